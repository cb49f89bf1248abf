// The user table of the framework's log-in: accounts made only on request, salted
// hashes in place of passwords, checks that accept and refuse, and damage reported.
#include "platform/framework/user_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/core/sha256.h"
#include "platform/table/table.h"
#include "tests/support/test_util.h"

namespace {

// Few rounds keep the tests quick; the count is stored with each hash.
constexpr uint32_t kRounds = 64;

class UserStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(env_.create_dir("/run").ok()); }
  std::string bytes() { return core::read_file(env_, "/run/AppUser.dbf").value(); }

  core::MemoryEnv env_;
  table::Catalog catalog_{env_};
  framework::UserStore store_{catalog_, "/run/AppUser", kRounds};
};

TEST_F(UserStoreTest, NoTableUntilTheFirstAdministratorIsSetUp) {
  EXPECT_FALSE(store_.exists());
  EXPECT_EQ(store_.verify("admin", "").status().code(), core::StatusCode::kNotFound);
  EXPECT_EQ(store_.add_user("clerk", "password1", false).code(), core::StatusCode::kNotFound);
  EXPECT_FALSE(env_.exists("/run/AppUser.dbf")) << "nothing made by asking";

  ASSERT_TRUE(store_.create_with_administrator("  Boss ", "Open Sesame").ok());
  EXPECT_TRUE(store_.exists());
  const std::vector<framework::UserInfo> users = store_.users().value();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].name, "Boss") << "the name is kept trimmed";
  EXPECT_TRUE(users[0].administrator);
  EXPECT_EQ(store_.create_with_administrator("other", "password2").code(), core::StatusCode::kExists);
  EXPECT_EQ(store_.users().value().size(), 1u);
}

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
  for (const std::string& leak :
       {password, core::hex(password), core::hex(core::sha256(password))}) {
    EXPECT_EQ(file.find(leak), std::string::npos) << "found " << leak;
  }

  auto t = catalog_.open("/run/AppUser.dbf").value();
  const size_t hash = *t->field_index("PWHASH");
  const size_t salt = *t->field_index("SALT");
  const size_t rounds = *t->field_index("ITERATIONS");
  ASSERT_EQ(t->record_count(), 2u);
  EXPECT_NE(t->value(1, hash).value().as_text(), t->value(2, hash).value().as_text())
      << "the same password gives different hashes";
  EXPECT_NE(t->value(1, salt).value().as_text(), t->value(2, salt).value().as_text());
  EXPECT_EQ(t->value(1, rounds).value().as_number().to_int64().value(), kRounds);
  // The stored hash is PBKDF2 of the password under the stored salt and count.
  const std::string expected =
      core::pbkdf2_sha256(password, core::from_hex(t->value(1, salt).value().as_text()).value(),
                          kRounds, 32)
          .value();
  EXPECT_EQ(t->value(1, hash).value().as_text(), core::hex(expected));
}

TEST_F(UserStoreTest, StoredCountOutlivesAChangeOfTheDefault) {
  ASSERT_TRUE(store_.create_with_administrator("Boss", "secret-gear").ok());
  framework::UserStore stronger(catalog_, "/run/appuser", kRounds * 4);
  EXPECT_TRUE(stronger.verify("Boss", "secret-gear").value()) << "found in any case, old count used";
  ASSERT_TRUE(stronger.add_user("newer", "secret-gear", false).ok());
  EXPECT_TRUE(store_.verify("newer", "secret-gear").value());
}

TEST_F(UserStoreTest, RefusesBadNamesPasswordsAndTakenNames) {
  ASSERT_TRUE(store_.create_with_administrator("Boss", "secret-gear").ok());
  struct Case {
    std::string user;
    std::string password;
    core::StatusCode code;
  };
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
}

TEST_F(UserStoreTest, DamagedHashIsCorruptionNamingRecordAndField) {
  ASSERT_TRUE(store_.create_with_administrator("Boss", "secret-gear").ok());
  ASSERT_TRUE(store_.add_user("clerk", "secret-gear", false).ok());
  struct Case {
    std::string field;
    core::Value value;
  };
  const std::vector<Case> cases = {
      {"PWHASH", core::Value::text("not hex")},
      {"SALT", core::Value::text("00ff")},
      {"ITERATIONS", core::Value::integer(0)},
      {"ALGORITHM", core::Value::text("MD5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    {
      auto t = catalog_.open("/run/AppUser.dbf").value();
      const core::Value good = t->value(2, *t->field_index(c.field)).value();
      ASSERT_TRUE(t->replace(2, *t->field_index(c.field), c.value).ok());
      const core::Result<bool> r = store_.verify("clerk", "secret-gear");
      ASSERT_EQ(r.status().code(), core::StatusCode::kCorruption);
      EXPECT_NE(r.status().message().find("record 2, field " + c.field), std::string::npos)
          << r.status().message();
      EXPECT_TRUE(store_.verify("Boss", "secret-gear").value()) << "other accounts still work";
      ASSERT_TRUE(t->replace(2, *t->field_index(c.field), good).ok());
    }
  }
  EXPECT_TRUE(store_.verify("clerk", "secret-gear").value());
}

TEST(UserStoreOracle, AnIndependentReaderSeesHashesAndNoPassword) {
  if (!std::filesystem::exists("/usr/bin/python3") ||
      testing_support::run_command("/usr/bin/python3 -c 'import dbfread' 2>/dev/null").exit_code != 0) {
    GTEST_SKIP() << "python3-dbfread is not installed";
  }
  testing_support::TempDir dir;
  table::Catalog catalog(*core::posix_env());
  framework::UserStore store(catalog, dir.file("AppUser"), kRounds);
  ASSERT_TRUE(store.create_with_administrator("Boss", "Open Sesame").ok());
  ASSERT_TRUE(store.add_user("clerk", "Open Sesame", false).ok());
  testing_support::write_bytes(dir.file("dump.py"), R"(import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding='latin1'):
    print(r['USERNAME'], r['ALGORITHM'], int(r['ITERATIONS']), len(r['SALT']), len(r['PWHASH']), r['ADMIN'])
)");
  const testing_support::CommandOutput out = testing_support::run_command(
      "/usr/bin/python3 " + dir.file("dump.py") + " " + dir.file("AppUser.dbf"));
  ASSERT_EQ(out.exit_code, 0) << out.output;
  EXPECT_EQ(out.output,
            "Boss PBKDF2-SHA256 64 32 64 True\n"
            "clerk PBKDF2-SHA256 64 32 64 False\n");
  EXPECT_EQ(testing_support::read_bytes(dir.file("AppUser.dbf")).find("Sesame"), std::string::npos);
}

}  // namespace
