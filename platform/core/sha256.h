// SHA-256 (FIPS 180-2), HMAC-SHA256 (RFC 2104) and PBKDF2-HMAC-SHA256 (RFC 8018),
// written out here so password hashing needs no outside library.
//
// All functions work on bytes held in std::string / std::string_view (any byte
// values, embedded zeros included). Digests are 32 raw bytes; hex() turns bytes into
// lower-case hexadecimal for storage. Nothing here keeps or logs its input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace core {

inline constexpr size_t kSha256Bytes = 32;

// Incremental SHA-256: update() any number of times, then finish() once. After
// finish() the object must be reset() before it is used again.
class Sha256 {
 public:
  Sha256() { reset(); }
  void reset();
  void update(std::string_view bytes);
  std::array<uint8_t, kSha256Bytes> finish();

 private:
  void block(const uint8_t* p);

  uint32_t h_[8];
  uint8_t buf_[64];
  size_t buffered_ = 0;
  uint64_t total_ = 0;  // bytes seen
};

// The 32-byte digest of `bytes`.
std::string sha256(std::string_view bytes);
// HMAC-SHA256 of `message` under `key` (any length; longer than 64 bytes is hashed).
std::string hmac_sha256(std::string_view key, std::string_view message);
// PBKDF2-HMAC-SHA256: `length` bytes derived from `password` and `salt` over
// `iterations` rounds. kInvalidArgument for iterations 0 or length 0.
Result<std::string> pbkdf2_sha256(std::string_view password, std::string_view salt,
                                  uint32_t iterations, size_t length);

// Lower-case hex of `bytes`, and back. from_hex: kInvalidArgument for odd length or a
// character that is not a hex digit.
std::string hex(std::string_view bytes);
Result<std::string> from_hex(std::string_view text);

// Compares two byte strings in time that depends only on their lengths, never on
// where they first differ.
bool constant_time_equal(std::string_view a, std::string_view b);

// `n` bytes from the system's random source (getrandom(2)). kIOError when the source
// fails.
Result<std::string> random_bytes(size_t n);

}  // namespace core
