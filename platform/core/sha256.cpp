/*
 * Hashes bytes with SHA-256 and builds HMAC, PBKDF2, hex conversion, byte comparison and random
 * bytes around it. Input passes from update() through a 64-byte buffer into block(), which folds
 * one full block at a time into the eight state words. finish() sends its padding down the same
 * path, so it changes the state it reads the digest from. Hmac holds two hash states that have
 * already absorbed the key and works on copies of them, which lets PBKDF2 run its rounds without
 * processing the password again.
 */
#include "platform/core/sha256.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace core {

namespace {

// One constant per round, picked by round number in block(), so the order matters as much as the
// values.
constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

// n must stay within 1..31, because a shift by 32 is undefined; the calls here use 2 to 25.
constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

// buf_ needs no clearing: with buffered_ at 0 its old bytes are overwritten before block() reads
// them.
void Sha256::reset() {
  static constexpr uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(h_, kInit, sizeof h_);
  buffered_ = 0;
  total_ = 0;
}

// Reads exactly 64 bytes from p, which needs no alignment because words are put together byte by
// byte.
void Sha256::block(const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Words are big-endian whatever the machine: bytes 61 62 63 80 give 0x61626380. Widening to
    // uint32_t before the shift keeps a byte of 0x80 or more from overflowing a signed int.
    w[i] = (uint32_t{p[4 * i]} << 24) | (uint32_t{p[4 * i + 1]} << 16) |
           (uint32_t{p[4 * i + 2]} << 8) | uint32_t{p[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    // Each new word depends on words up to 16 places back, so the schedule has to be filled in
    // ascending order. The sums wrap modulo 2^32 on purpose, as unsigned arithmetic does.
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6],
           h = h_[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
    const uint32_t ch = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + ch + kK[i] + w[i];
    const uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
    const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + maj;
    // The variables move down one place starting from the end, so each takes its neighbour's old
    // value; e needs the old d, and a is written last because b needs the old a.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding to the earlier state instead of replacing it chains this block to the ones before it.
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
  h_[5] += f;
  h_[6] += g;
  h_[7] += h;
}

// Tops up a partly filled buffer first, then hashes whole blocks, then keeps the tail. With 60
// bytes buffered and 10 new ones, 4 complete the block and 6 stay for the next call.
void Sha256::update(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size();
  total_ += n;
  if (buffered_ > 0) {
    const size_t take = std::min(n, sizeof buf_ - buffered_);
    std::memcpy(buf_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    n -= take;
    // The input is used up but the block is still short, so it must wait for more bytes.
    if (buffered_ < sizeof buf_) return;
    block(buf_);
    buffered_ = 0;
  }
  // Whole blocks are hashed straight from the caller's memory, without a copy.
  while (n >= 64) {
    block(p);
    p += 64;
    n -= 64;
  }
  // The buffer is empty by now, so the tail belongs at its start.
  if (n > 0) {
    std::memcpy(buf_, p, n);
    buffered_ = n;
  }
}

std::array<uint8_t, kSha256Bytes> Sha256::finish() {
  // Must be taken before the padding goes through update(), which adds to total_ as well.
  const uint64_t bits = total_ * 8;
  uint8_t pad[72] = {0x80};
  // Brings the data to 56 bytes past a block boundary, leaving 8 for the length, and is at least 1
  // so that the 0x80 byte fits. With 3 bytes buffered it is 53, and 3 + 53 + 8 = 64. With 56
  // buffered it is 64, which fills all 72 bytes of pad and ends at 128.
  const size_t pad_len = (buffered_ < 56 ? 56 - buffered_ : 120 - buffered_);
  for (int i = 0; i < 8; ++i) pad[pad_len + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  update(std::string_view(reinterpret_cast<const char*>(pad), pad_len + 8));
  std::array<uint8_t, kSha256Bytes> out{};
  for (int i = 0; i < 8; ++i) {
    out[4 * i] = static_cast<uint8_t>(h_[i] >> 24);
    out[4 * i + 1] = static_cast<uint8_t>(h_[i] >> 16);
    out[4 * i + 2] = static_cast<uint8_t>(h_[i] >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(h_[i]);
  }
  return out;
}

std::string sha256(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  const auto d = h.finish();
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

namespace {

// HMAC with the key's inner and outer pads absorbed once, so PBKDF2's many rounds
// only hash the message blocks.
class Hmac {
 public:
  explicit Hmac(std::string_view key) {
    // A 65-byte key becomes its 32-byte digest, while a 64-byte key is used as it is; the resize
    // then fills up with zeros to one block.
    std::string k = key.size() > 64 ? sha256(key) : std::string(key);
    k.resize(64, '\0');
    std::string ipad(64, '\0');
    std::string opad(64, '\0');
    for (size_t i = 0; i < 64; ++i) {
      ipad[i] = static_cast<char>(k[i] ^ 0x36);
      opad[i] = static_cast<char>(k[i] ^ 0x5c);
    }
    // Each pad is exactly one block, so it is compressed here and nothing stays buffered in the
    // states that mac() copies.
    inner_.update(ipad);
    outer_.update(opad);
    std::fill(k.begin(), k.end(), '\0');
  }
  std::string mac(std::string_view message) const {
    // Working on copies leaves inner_ and outer_ at the keyed state, so mac() can be called
    // repeatedly.
    Sha256 in = inner_;
    in.update(message);
    const auto d = in.finish();
    Sha256 out = outer_;
    out.update(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
    const auto r = out.finish();
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
  }

 private:
  Sha256 inner_;
  Sha256 outer_;
};

}  // namespace

std::string hmac_sha256(std::string_view key, std::string_view message) {
  return Hmac(key).mac(message);
}

// Builds the output in 32-byte blocks, each the XOR of a chain of `iterations` MACs. A length of
// 40 takes two blocks, 64 bytes, cut back to 40 at the end.
Result<std::string> pbkdf2_sha256(std::string_view password, std::string_view salt,
                                  uint32_t iterations, size_t length) {
  if (iterations == 0) return Status::InvalidArgument("pbkdf2: iteration count 0");
  if (length == 0) return Status::InvalidArgument("pbkdf2: derived length 0");
  const Hmac prf(password);
  std::string out;
  out.reserve(length + kSha256Bytes);
  for (uint32_t block = 1; out.size() < length; ++block) {
    std::string first(salt);
    // The block number follows the salt as four big-endian bytes, so block 1 appends 00 00 00 01.
    for (int i = 3; i >= 0; --i) first.push_back(static_cast<char>(block >> (8 * i)));
    std::string u = prf.mac(first);
    std::string t = u;
    // Starts at 1 because the MAC of the salt above is already the first round; with one iteration
    // the loop does not run.
    for (uint32_t r = 1; r < iterations; ++r) {
      u = prf.mac(u);
      for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char>(t[i] ^ u[i]);
    }
    out += t;
  }
  out.resize(length);
  return out;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Without the cast a byte above 0x7F could be a negative char and give a negative index.
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

Result<std::string> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return Status::InvalidArgument("hex text of odd length");
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]);
    const int lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) {
      // Reports the first bad character of the pair, counted from 0: "0g" gives offset 1.
      return Status::InvalidArgument("not a hex digit at offset " + std::to_string(hi < 0 ? i : i + 1));
    }
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // OR keeps a differing bit once it is set, so the loop can run to the end instead of stopping
    // at the first difference.
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

Result<std::string> random_bytes(size_t n) {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    // getrandom may deliver fewer bytes than asked for, so the loop continues after those already
    // received; a call interrupted by a signal is simply repeated.
    const ssize_t r = getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::IOError(std::string("random source: ") + std::strerror(errno));
    }
    got += static_cast<size_t>(r);
  }
  return out;
}

}  // namespace core
