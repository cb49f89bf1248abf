// SHA-256, HMAC-SHA256 and PBKDF2-HMAC-SHA256 against their published test vectors,
// and the helpers the password store relies on.
#include "platform/core/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The longer expected values are written as byte pairs with blanks between them, so the blanks are
// dropped before decoding.
std::string unhex(std::string_view text) {
  std::string compact;
  for (const char c : text) {
    if (c != ' ') compact.push_back(c);
  }
  return core::from_hex(compact).value();
}

// The message holds raw bytes, the digest lower-case hex as core::hex prints it.
struct HashCase {
  std::string message;
  std::string digest;
};

TEST(Sha256, Fips180Vectors) {
  // The third message is 56 bytes long. With the padding byte and the 8-byte length it needs 65
  // bytes, so it spills into a second 64-byte block. The million letters fill exactly 15625
  // blocks, which leaves the padding in a block of its own.
  const std::vector<HashCase> cases = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const HashCase& c : cases) {
    EXPECT_EQ(core::hex(core::sha256(c.message)), c.digest) << c.message.size() << " bytes";
  }
}

TEST(Sha256, PiecesFedInAnySplitGiveTheWholeDigest) {
  // Splits around the 55/56/64-byte padding boundaries, where a buffering slip shows.
  const std::string message(130, 'q');
  const std::string whole = core::sha256(message);
  // Cut 0 makes the first update empty, 64 ends it on a block boundary, and 119 is 64 + 55, the
  // same padding edge one block later. The total is 130 bytes each time, so the digest must not
  // depend on the cut.
  for (size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 129u}) {
    core::Sha256 h;
    h.update(std::string_view(message).substr(0, cut));
    h.update(std::string_view(message).substr(cut));
    const auto d = h.finish();
    // The digest is copied by pointer and size because it may contain zero bytes, which would end
    // a C string early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data()), d.size()), whole) << cut;
  }
}

struct MacCase {
  std::string name;
  std::string key;
  std::string data;
  std::string mac;
};

TEST(HmacSha256, Rfc4231Vectors) {
  // HMAC fills keys shorter than the 64-byte block with zeros and hashes longer ones first. The
  // keys of 4, 20 and 25 bytes take the first path, those of 131 bytes the second.
  const std::vector<MacCase> cases = {
      {"1", std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3", std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4", unhex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
       std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"6 (key longer than a block)", std::string(131, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"7 (key and data longer than a block)", std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size "
       "data. The key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const MacCase& c : cases) {
    EXPECT_EQ(core::hex(core::hmac_sha256(c.key, c.data)), c.mac) << "test case " << c.name;
  }
}

// The length counts output bytes, while the derived text is spaced hex that goes through unhex
// before comparing.
struct KdfCase {
  std::string password;
  std::string salt;
  uint32_t iterations;
  size_t length;
  std::string derived;
};

TEST(Pbkdf2Sha256, Rfc7914Vectors) {
  // 64 bytes of output take two 32-byte HMAC blocks, so the block counter is exercised as well as
  // the iteration loop.
  const std::vector<KdfCase> cases = {
      {"passwd", "salt", 1, 64,
       "55 ac 04 6e 56 e3 08 9f ec 16 91 c2 25 44 b6 05 f9 41 85 21 6d de 04 65 e6 8b 9d 57 c2 "
       "0d ac bc 49 ca 9c cc f1 79 b6 45 99 16 64 b3 9d 77 ef 31 7c 71 b8 45 b1 e3 0b d5 09 11 "
       "20 41 d3 a1 97 83"},
      {"Password", "NaCl", 80000, 64,
       "4d dc d8 f6 0b 98 be 21 83 0c ee 5e f2 27 01 f9 64 1a 44 18 d0 4c 04 14 ae ff 08 87 6b "
       "34 ab 56 a1 d4 25 a1 22 58 33 54 9a db 84 1b 51 c9 b3 17 6a 27 2b de bb a1 d0 78 47 8f "
       "62 b3 97 f3 3c 8d"},
  };
  for (const KdfCase& c : cases) {
    const core::Result<std::string> dk =
        core::pbkdf2_sha256(c.password, c.salt, c.iterations, c.length);
    ASSERT_TRUE(dk.ok()) << dk.status().to_string();
    EXPECT_EQ(*dk, unhex(c.derived)) << c.password << " / " << c.iterations;
  }
}

// The requested length does not enter the derivation itself, so 20 bytes are simply the start of
// the first 32-byte block.
TEST(Pbkdf2Sha256, ShortOutputIsThePrefixOfTheLongOne) {
  const std::string long_key = core::pbkdf2_sha256("passwd", "salt", 1, 64).value();
  EXPECT_EQ(core::pbkdf2_sha256("passwd", "salt", 1, 20).value(), long_key.substr(0, 20));
  // Zero iterations or zero length must be an error, not an empty or underived key.
  EXPECT_EQ(core::pbkdf2_sha256("passwd", "salt", 0, 32).status().code(),
            core::StatusCode::kInvalidArgument);
  EXPECT_EQ(core::pbkdf2_sha256("passwd", "salt", 1, 0).status().code(),
            core::StatusCode::kInvalidArgument);
}

TEST(HashHelpers, HexRoundTripAndBadText) {
  // The explicit length keeps the leading NUL byte in the string.
  const std::string bytes("\x00\x7f\x80\xff", 4);
  EXPECT_EQ(core::hex(bytes), "007f80ff");
  EXPECT_EQ(core::from_hex("007F80ff").value(), bytes);
  // One text has an odd length, one a bad second digit, one a bad first digit.
  for (const char* bad : {"abc", "0g", "zz00"}) {
    EXPECT_EQ(core::from_hex(bad).status().code(), core::StatusCode::kInvalidArgument) << bad;
  }
}

TEST(HashHelpers, ConstantTimeEqualComparesWholeStrings) {
  EXPECT_TRUE(core::constant_time_equal("same bytes", "same bytes"));
  EXPECT_FALSE(core::constant_time_equal("same bytes", "same byteS"));
  EXPECT_FALSE(core::constant_time_equal("same", "same bytes")) << "a prefix is not equal";
  EXPECT_TRUE(core::constant_time_equal("", ""));
}

TEST(HashHelpers, RandomBytesHaveTheLengthAskedAndDiffer) {
  const std::string a = core::random_bytes(16).value();
  const std::string b = core::random_bytes(16).value();
  EXPECT_EQ(a.size(), 16u);
  // Two uniformly random 16-byte strings match with a chance of 1 in 2^128, so a failure here
  // means repeated output rather than bad luck.
  EXPECT_NE(a, b);
}

}  // namespace
