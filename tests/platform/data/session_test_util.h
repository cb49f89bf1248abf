// Helpers of the session tests: the fixture tables, Status assertions and the script
// runner, which plays session scripts (tests/support/session_script.h) line by line in
// this process or, for sessions named as peers, in a test peer process each.
//
// A script line is "SESSION COMMAND WORDS... [=> EXPECTED]". Without "=>" the reply
// must not be an error; with it the reply must equal EXPECTED, or begin with it when
// EXPECTED ends in "*". "$DIR" is replaced by the test's folder. Lines starting with
// '#' are comments.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/data/session.h"
#include "platform/data/variables.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/support/peer_process.h"
#include "tests/support/session_script.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace session_test {

// ok(status_or_result): status_testing::is_ok under the name these tests use.
inline constexpr auto ok = [](const auto& s) { return status_testing::is_ok(s); };

inline core::Value text(std::string s) { return core::Value::text(std::move(s)); }
inline core::Value num(int64_t i) { return core::Value::number(core::Decimal::from_int(i)); }

// A folder with a catalog that attaches structural indexes, and the fixture tables:
//
//   items.dbf  TAGNUM C(10), LOC C(4), QTY N(9,2), DESCR C(20)
//              tags TAGNUM (tagnum), RTAG (tagnum+loc), QTYD (qty, descending)
//              1 A100 A 5   2 A200 A 7   3 B100 B 1   4 B200 A 3   5 C100 B 9
//   lines.dbf  TAGNUM C(10), QTY N(7,2), LINE N(4), tag TAGNUM (tagnum)
//              1 A100 1 1   2 A100 2 2   3 B100 4 3
//   counter.dbf NAME C(10), VALUE N(10,0): 1 "ORDERS" 0
class Fixture {
 public:
  Fixture() { catalog_.set_key_compiler(&compiler_); }

  const std::string& dir() const { return dir_; }
  table::Catalog& catalog() { return catalog_; }
  expr::RecordKeyCompiler& compiler() { return compiler_; }
  data::Variables& variables() { return variables_; }
  std::string path(const std::string& name) const { return folder_.file(name); }

  void build() {
    using table::FieldType;
    make("items.dbf",
         {{"TAGNUM", FieldType::kCharacter, 10},
          {"LOC", FieldType::kCharacter, 4},
          {"QTY", FieldType::kNumeric, 9, 2},
          {"DESCR", FieldType::kCharacter, 20}},
         {{"A100", "A", "5", "brake pad"},
          {"A200", "A", "7", "wiper"},
          {"B100", "B", "1", "fuse"},
          {"B200", "A", "3", "bulb"},
          {"C100", "B", "9", "filter"}},
         {{"TAGNUM", "tagnum"},
          {"RTAG", "tagnum+loc"},
          {"QTYD", "qty", "", table::TagKind::kRegular, true}});
    make("lines.dbf",
         {{"TAGNUM", FieldType::kCharacter, 10},
          {"QTY", FieldType::kNumeric, 7, 2},
          {"LINE", FieldType::kNumeric, 4}},
         {{"A100", "1", "1"}, {"A100", "2", "2"}, {"B100", "4", "3"}}, {{"TAGNUM", "tagnum"}});
    make("counter.dbf",
         {{"NAME", FieldType::kCharacter, 10}, {"VALUE", FieldType::kNumeric, 10}},
         {{"ORDERS", "0"}}, {});
  }

  // Creates `name` with `fields`, appends `rows` (texts read as each field's type) and
  // creates `tags`.
  void make(const std::string& name, std::vector<table::FieldSpec> fields,
            const std::vector<std::vector<std::string>>& rows,
            std::vector<table::TagDefinition> tags) {
    const std::string p = path(name);
    ASSERT_TRUE(ok(table::create_table(catalog_, p, fields)));
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = catalog_.open(p, exclusive);
    ASSERT_TRUE(ok(t));
    for (const auto& row : rows) {
      std::vector<table::FieldValue> values;
      for (size_t i = 0; i < row.size(); ++i) {
        if ((*t)->fields()[i].type == table::FieldType::kNumeric) {
          values.push_back({i, core::Value::number(*core::Decimal::parse(row[i])), false});
        } else {
          values.push_back({i, core::Value::text(row[i]), false});
        }
      }
      ASSERT_TRUE(ok((*t)->append(values)));
    }
    if (!tags.empty()) {
      ASSERT_TRUE(ok(table::create_tags(**t, compiler_, std::move(tags))));
    }
  }

 private:
  testing_support::TempDir folder_;
  std::string dir_ = folder_.path().string();
  expr::RecordKeyCompiler compiler_;
  table::Catalog catalog_{*core::posix_env()};
  data::Variables variables_;
};

class ScriptRunner {
 public:
  ScriptRunner(Fixture& fixture, std::set<std::string> peers = {})
      : fixture_(fixture), peer_names_(std::move(peers)) {}

  // One line's reply.
  std::string reply(const std::string& line) {
    std::string expanded = line;
    for (size_t at = expanded.find("$DIR"); at != std::string::npos;
         at = expanded.find("$DIR", at)) {
      expanded.replace(at, 4, fixture_.dir());
    }
    const size_t blank = expanded.find(' ');
    const std::string name = expanded.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : expanded.substr(blank + 1);
    if (peer_names_.count(name) > 0) {
      // find() first: two threads may each drive their own peer once both exist.
      auto it = peers_.find(name);
      if (it == peers_.end()) {
        it = peers_.emplace(name, std::make_unique<testing_support::PeerProcess>()).first;
      }
      return it->second->send("ses " + name + " " + rest);
    }
    auto& s = locals_[name];
    if (s == nullptr) {
      s = std::make_unique<session_script::ScriptSession>(fixture_.catalog(),
                                                          &fixture_.variables());
    }
    return s->run(session_script::split_words(rest));
  }

  // Runs every line, failing the test (and going on) at each line whose reply is not
  // the expected one.
  void run(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.empty() || line[0] == '#') {
        continue;
      }
      std::string command = line;
      std::optional<std::string> expected;
      const size_t arrow = line.rfind(" =>");
      if (arrow != std::string::npos) {
        command = line.substr(0, arrow);
        expected = arrow + 3 < line.size() ? line.substr(arrow + 4) : "";
      }
      const std::string got = reply(command);
      if (!expected) {
        EXPECT_NE(got.rfind("error", 0), 0u) << "line " << i + 1 << ": " << line << "\n  got "
                                             << got;
      } else if (!expected->empty() && expected->back() == '*') {
        EXPECT_EQ(got.rfind(expected->substr(0, expected->size() - 1), 0), 0u)
            << "line " << i + 1 << ": " << line << "\n  got " << got;
      } else {
        EXPECT_EQ(got, *expected) << "line " << i + 1 << ": " << line;
      }
    }
  }

  session_script::ScriptSession* local(const std::string& name) {
    const auto it = locals_.find(name);
    return it == locals_.end() ? nullptr : it->second.get();
  }

 private:
  Fixture& fixture_;
  std::set<std::string> peer_names_;
  std::map<std::string, std::unique_ptr<session_script::ScriptSession>> locals_;
  std::map<std::string, std::unique_ptr<testing_support::PeerProcess>> peers_;
};

}  // namespace session_test
