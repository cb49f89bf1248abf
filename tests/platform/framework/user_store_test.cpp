// The user table of the framework's log-in: accounts made only on request, salted
// hashes in place of passwords, checks that accept and refuse, and damage reported.
#include "platform/framework/user_store.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/table/table.h"
#include "tests/support/test_util.h"

namespace {

// A cheap cost keeps the tests quick; the cost is stored with each hash.
constexpr framework::PasswordCost kCheap{1, 1};

// The encoded length includes room for a terminating NUL, which libsodium writes and the resize
// cuts off. The unpadded variant is the one used inside Argon2 hash strings: 16 bytes become 22
// characters and 32 bytes become 43.
std::string b64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

// Two hex digits make one byte, so the 64 characters of a stored hash give 32 bytes. With no end
// pointer passed, libsodium reports an error unless the whole text is valid hex.
std::string unhex(const std::string& text) {
  std::string out(text.size() / 2, '\0');
  size_t got = 0;
  EXPECT_EQ(sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                           text.size(), nullptr, &got, nullptr),
            0);
  out.resize(got);
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // 65 characters: 64 hex digits and the NUL that sodium_bin2hex writes, which pop_back removes.
  std::string hex(2 * sizeof digest + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest, sizeof digest);
  hex.pop_back();
  return hex;
}

// Gives each test an empty in-memory file system with a folder for the user table. The store is
// given a path without an extension, and the file it makes is AppUser.dbf.
class UserStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(env_.create_dir("/run").ok()); }
  std::string bytes() { return core::read_file(env_, "/run/AppUser.dbf").value(); }

  // The order matters: the catalog is built on the environment and the store on the catalog, so
  // each must exist before the next.
  core::MemoryEnv env_;
  table::Catalog catalog_{env_};
  framework::UserStore store_{catalog_, "/run/AppUser", kCheap};
};

TEST_F(UserStoreTest, NoTableUntilTheFirstAdministratorIsSetUp) {
  EXPECT_FALSE(store_.exists());
  // A missing table is an error with its own code, distinct from the plain false that a wrong
  // password gives. A caller can use that to tell first-time setup from a failed log-in.
  EXPECT_EQ(store_.verify("admin", "").status().code(), core::StatusCode::kNotFound);
  EXPECT_EQ(store_.add_user("clerk", "password1", false).code(), core::StatusCode::kNotFound);
  EXPECT_FALSE(env_.exists("/run/AppUser.dbf")) << "nothing made by asking";

  ASSERT_TRUE(store_.create_with_administrator("  Boss ", "Open Sesame").ok());
  EXPECT_TRUE(store_.exists());
  const std::vector<framework::UserInfo> users = store_.users().value();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].name, "Boss") << "the name is kept trimmed";
  EXPECT_TRUE(users[0].administrator);
  // Setup works only once: with a table present it is refused, even for a new name, and adds no
  // record.
  EXPECT_EQ(store_.create_with_administrator("other", "password2").code(), core::StatusCode::kExists);
  EXPECT_EQ(store_.users().value().size(), 1u);
}

// A refused log-in is a successful call that returns false. An unknown name, an empty name and a
// wrong password all look the same to the caller; error statuses are kept for a missing or
// unreadable account.
TEST_F(UserStoreTest, VerifyAcceptsOnlyTheExactPassword) {
  ASSERT_TRUE(store_.create_with_administrator("Boss", "Open Sesame").ok());
  ASSERT_TRUE(store_.add_user("clerk", "parts-2024", false).ok());
  struct Case {
    std::string user;
    std::string password;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"Boss", "Open Sesame", true},
      {"boss", "Open Sesame", true},   // names ignore case
      {" clerk ", "parts-2024", true},  // and surrounding blanks
      {"Boss", "open sesame", false},  // passwords do not
      {"Boss", "Open Sesame ", false},
      {"Boss", "Open", false},  // a prefix
      {"Boss", "", false},
      {"clerk", "Open Sesame", false},  // another user's password
      {"nobody", "Open Sesame", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    const core::Result<bool> r = store_.verify(c.user, c.password);
    ASSERT_TRUE(r.ok()) << r.status().to_string();
    EXPECT_EQ(*r, c.accepted) << "'" << c.user << "' / '" << c.password << "'";
  }
}

TEST_F(UserStoreTest, TableHoldsSaltedHashesNeverThePassword) {
  const std::string password = "Tr0ub4dor&3";
  ASSERT_TRUE(store_.create_with_administrator("first", password).ok());
  ASSERT_TRUE(store_.add_user("second", password, false).ok());
  const std::string file = bytes();
  // Looks for the password as typed, in base64 and as an unsalted SHA-256, so a merely encoded or
  // plainly hashed copy would be found too.
  for (const std::string& leak : {password, b64(password), sha256_hex(password)}) {
    EXPECT_EQ(file.find(leak), std::string::npos) << "found " << leak;
  }

  auto t = catalog_.open("/run/AppUser.dbf").value();
  const size_t algorithm = *t->field_index("ALGORITHM");
  const size_t passes = *t->field_index("ITERATIONS");
  const size_t salt = *t->field_index("SALT");
  const size_t hash = *t->field_index("PWHASH");
  ASSERT_EQ(t->record_count(), 2u);
  EXPECT_NE(t->value(1, hash).value().as_text(), t->value(2, hash).value().as_text())
      << "the same password gives different hashes";
  EXPECT_NE(t->value(1, salt).value().as_text(), t->value(2, salt).value().as_text());
  // Records are numbered from 1, so the loop covers both accounts.
  for (uint32_t r = 1; r <= 2; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(core::trim_right(t->value(r, algorithm).value().as_text()), "ARGON2ID13 1M");
    EXPECT_EQ(t->value(r, passes).value().as_number().to_int64().value(), 1);
    // The columns are the parts of libsodium's own string: its checker agrees.
    const std::string phc = "$argon2id$v=19$m=1024,t=1,p=1$" +
                            b64(unhex(t->value(r, salt).value().as_text())) + "$" +
                            b64(unhex(t->value(r, hash).value().as_text()));
    EXPECT_EQ(crypto_pwhash_str_verify(phc.c_str(), password.data(), password.size()), 0) << phc;
    // Same length but a different last character, so the checker is shown to refuse as well as
    // accept. 11 is the length of that text.
    EXPECT_NE(crypto_pwhash_str_verify(phc.c_str(), "Tr0ub4dor&4", 11), 0);
  }
}

TEST_F(UserStoreTest, StoredCostOutlivesAChangeOfTheDefault) {
  ASSERT_TRUE(store_.create_with_administrator("Boss", "secret-gear").ok());
  // Three passes over 2 MiB, and the path in lower case: it must find the existing table rather
  // than start another.
  framework::UserStore stronger(catalog_, "/run/appuser", {3, 2});
  EXPECT_TRUE(stronger.verify("Boss", "secret-gear").value()) << "found in any case, old cost used";
  ASSERT_TRUE(stronger.add_user("newer", "secret-gear", false).ok());
  // The store with the cheap cost can check the costlier hash because passes and memory are read
  // from the account's record, not from the store's own setting. Changing the default therefore
  // locks nobody out.
  EXPECT_TRUE(store_.verify("newer", "secret-gear").value());
  EXPECT_FALSE(store_.verify("newer", "secret-gears").value());
  auto t = catalog_.open("/run/AppUser.dbf").value();
  EXPECT_EQ(core::trim_right(t->value(2, *t->field_index("ALGORITHM")).value().as_text()),
            "ARGON2ID13 2M");
  EXPECT_EQ(t->value(2, *t->field_index("ITERATIONS")).value().as_number().to_int64().value(), 3);
}

TEST_F(UserStoreTest, RefusesBadNamesPasswordsAndTakenNames) {
  ASSERT_TRUE(store_.create_with_administrator("Boss", "secret-gear").ok());
  struct Case {
    std::string user;
    std::string password;
    core::StatusCode code;
  };
  // Names are trimmed before they are checked, so three blanks count as empty. A name of 21
  // characters and passwords of 7 and 129 are each one past a limit; the calls after the loop use
  // 20, 8 and 128, which must pass. "BOSS" collides with "Boss" because names ignore case.
  const std::vector<Case> cases = {
      {"   ", "long enough", core::StatusCode::kInvalidArgument},
      {std::string(21, 'n'), "long enough", core::StatusCode::kInvalidArgument},
      {"tab\tname", "long enough", core::StatusCode::kInvalidArgument},
      {"clerk", "", core::StatusCode::kInvalidArgument},
      {"clerk", "7 chars", core::StatusCode::kInvalidArgument},
      {"clerk", std::string(129, 'p'), core::StatusCode::kInvalidArgument},
      {"BOSS", "long enough", core::StatusCode::kExists},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store_.add_user(c.user, c.password, false).code(), c.code) << c.user;
  }
  EXPECT_EQ(store_.users().value().size(), 1u);
  EXPECT_TRUE(store_.add_user(std::string(20, 'n'), std::string(128, 'p'), false).ok());
  EXPECT_TRUE(store_.add_user("short", std::string(8, 'p'), false).ok())
      << "the limits themselves are allowed";

  // Each cost has one value out of range and the other at 1, so each refusal has a single cause.
  // Constructing the store with such a cost succeeds; the refusal comes when a hash would be made.
  for (const framework::PasswordCost cost :
       {framework::PasswordCost{0, 1}, framework::PasswordCost{101, 1},
        framework::PasswordCost{1, 0}, framework::PasswordCost{1, 4097}}) {
    framework::UserStore odd(catalog_, "/run/AppUser", cost);
    EXPECT_EQ(odd.add_user("costly", "long enough", false).code(),
              core::StatusCode::kInvalidArgument)
        << cost.passes << " passes, " << cost.memory_mib << " MiB";
  }
  // Boss and the two accounts at the limits; none of the refused calls left a record behind.
  EXPECT_EQ(store_.users().value().size(), 3u);
}

// Puts one bad value at a time into the second record, checks the error, and restores the good
// value, so each case is tested on an otherwise sound account. The first account must keep working
// throughout.
TEST_F(UserStoreTest, DamagedHashIsCorruptionNamingRecordAndField) {
  ASSERT_TRUE(store_.create_with_administrator("Boss", "secret-gear").ok());
  ASSERT_TRUE(store_.add_user("clerk", "secret-gear", false).ok());
  struct Case {
    std::string field;
    core::Value value;
  };
  // The values fail in different ways. 62 letters are valid hex but make 31 bytes instead of 32,
  // and "00ff" makes only 2; the 30 zeros with "zz" have the right length but are not hex. In
  // ALGORITHM the memory size must be a number in range followed by M, so "64" without the letter
  // and "M" without a number both fail.
  const std::vector<Case> cases = {
      {"PWHASH", core::Value::text("not hex")},
      {"PWHASH", core::Value::text(std::string(62, 'a'))},
      {"SALT", core::Value::text("00ff")},
      {"SALT", core::Value::text(std::string(30, '0') + "zz")},
      {"ITERATIONS", core::Value::integer(0)},
      {"ITERATIONS", core::Value::integer(101)},
      {"ALGORITHM", core::Value::text("MD5")},
      {"ALGORITHM", core::Value::text("ARGON2ID13 0M")},
      {"ALGORITHM", core::Value::text("ARGON2ID13 4097M")},
      {"ALGORITHM", core::Value::text("ARGON2ID13 64")},
      {"ALGORITHM", core::Value::text("ARGON2ID13 M")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    {
      auto t = catalog_.open("/run/AppUser.dbf").value();
      const core::Value good = t->value(2, *t->field_index(c.field)).value();
      ASSERT_TRUE(t->replace(2, *t->field_index(c.field), c.value).ok());
      const core::Result<bool> r = store_.verify("clerk", "secret-gear");
      ASSERT_EQ(r.status().code(), core::StatusCode::kCorruption);
      // The message must locate the damage by record number and column, so that someone can find
      // it in the table.
      EXPECT_NE(r.status().message().find("record 2, field " + c.field), std::string::npos)
          << r.status().message();
      EXPECT_TRUE(store_.verify("Boss", "secret-gear").value()) << "other accounts still work";
      ASSERT_TRUE(t->replace(2, *t->field_index(c.field), good).ok());
    }
  }
  // The correct password works again, which shows that the refusals came from the stored values
  // and that checking changed nothing in the record.
  EXPECT_TRUE(store_.verify("clerk", "secret-gear").value());
}

// An account as earlier versions wrote it: PBKDF2-HMAC-SHA256 of "secret-gear", 310000
// rounds. Such hashes are not checked any more, whatever the password.
TEST_F(UserStoreTest, AccountOfAnEarlierVersionIsRefusedForAReset) {
  ASSERT_TRUE(store_.create_with_administrator("Boss", "secret-gear").ok());
  ASSERT_TRUE(store_.add_user("clerk", "secret-gear", false).ok());
  {
    auto t = catalog_.open("/run/AppUser.dbf").value();
    const std::vector<table::FieldValue> earlier = {
        {*t->field_index("ALGORITHM"), core::Value::text("PBKDF2-SHA256"), false},
        {*t->field_index("ITERATIONS"), core::Value::integer(310000), false},
        {*t->field_index("SALT"), core::Value::text("8c0e5f3a1b2d4c6e7f9a0b1c2d3e4f50"), false},
        {*t->field_index("PWHASH"),
         core::Value::text("ea133253e2f2418f6584128b6085254a9793fabbaf35ec0d31f114df02512d5d"),
         false}};
    // All four columns change in one call, so the record never holds a mixture of the two formats.
    ASSERT_TRUE(t->replace(2, earlier).ok());
  }
  // The right and the wrong password get the same answer, since the refusal rests on the stored
  // algorithm alone. This name is recognised and reported as unsupported, unlike "MD5" in the
  // damage test, which counts as corruption.
  for (const std::string password : {"secret-gear", "wrong-gear"}) {
    const core::Result<bool> r = store_.verify("CLERK", password);
    ASSERT_EQ(r.status().code(), core::StatusCode::kUnsupported) << password;
    EXPECT_NE(r.status().message().find("AppUser.dbf: record 2"), std::string::npos)
        << r.status().message();
    EXPECT_NE(r.status().message().find("must reset"), std::string::npos) << r.status().message();
  }
  EXPECT_TRUE(store_.verify("Boss", "secret-gear").value()) << "other accounts still work";
  EXPECT_FALSE(store_.verify("nobody", "secret-gear").value());
}

// Reads the table with the Python dbfread package, so the file format is checked by code that
// shares nothing with this program. It needs real files on disk for that, and is skipped where
// Python or the package is absent.
TEST(UserStoreOracle, AnIndependentReaderSeesHashesAndNoPassword) {
  if (!std::filesystem::exists("/usr/bin/python3") ||
      testing_support::run_command("/usr/bin/python3 -c 'import dbfread' 2>/dev/null").exit_code != 0) {
    GTEST_SKIP() << "python3-dbfread is not installed";
  }
  testing_support::TempDir dir;
  table::Catalog catalog(*core::posix_env());
  framework::UserStore store(catalog, dir.file("AppUser"), kCheap);
  ASSERT_TRUE(store.create_with_administrator("Boss", "Open Sesame").ok());
  ASSERT_TRUE(store.add_user("clerk", "Open Sesame", false).ok());
  // The script's lines start at the left margin because Python would take any indentation inside
  // the raw string as part of the code.
  testing_support::write_bytes(dir.file("dump.py"), R"(import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding='latin1'):
    print(r['USERNAME'], r['ALGORITHM'], int(r['ITERATIONS']), len(r['SALT']), len(r['PWHASH']), r['ADMIN'])
)");
  const testing_support::CommandOutput out = testing_support::run_command(
      "/usr/bin/python3 " + dir.file("dump.py") + " " + dir.file("AppUser.dbf"));
  // Stops here when the script fails, showing its output, so that a Python error is not mistaken
  // for wrong table contents.
  ASSERT_EQ(out.exit_code, 0) << out.output;
  // Lengths are in hex characters: 32 for a 16-byte salt and 64 for a 32-byte hash. The last
  // column shows that only the first account is an administrator.
  EXPECT_EQ(out.output,
            "Boss ARGON2ID13 1M 1 32 64 True\n"
            "clerk ARGON2ID13 1M 1 32 64 False\n");
  // Searches for one word of the password, so even a partial copy in the file would be noticed.
  EXPECT_EQ(testing_support::read_bytes(dir.file("AppUser.dbf")).find("Sesame"), std::string::npos);
}

}  // namespace
