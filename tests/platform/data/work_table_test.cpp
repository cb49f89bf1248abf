// Work tables: names in both forms, names that exist (as any file of the table, in any
// case) never reused, the table opened exclusively, every file deleted afterwards, and
// two processes creating work tables at the same moment without ever sharing one.
#include "platform/data/work_table.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/env.h"
#include "platform/data/query.h"
#include "tests/platform/data/query_testing.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_util.h"

namespace {

using data::WorkTableNameForm;
using data::WorkTableNamer;
using data::WorkTableOptions;
using namespace query_testing;

// Drives work table creation and deletion against a real temporary folder and checks what is on
// disk as well as what the calls return. Fixture tests start from a two-row source table, so
// rsal.dbf and rsal.fpt are the baseline that directory listings are measured against. Seeded
// namers make the candidate names predictable, which lets a test occupy them beforehand. The last
// test moves the contention to two peer processes. A table handle has to be released before its
// files can be deleted.
std::vector<std::string> list_names(const std::string& dir) {
  std::vector<std::string> out;
  auto entries = core::posix_env()->list(dir);
  // A failed listing yields an empty vector. The comparisons below all expect at least the two
  // source files, so they fail cleanly in that case.
  if (entries.ok()) {
    for (const core::DirEntry& e : *entries) {
      out.push_back(e.name);
    }
  }
  return out;
}

// Splits on runs of whitespace. An empty reply gives an empty vector, which the count assertions
// catch before any name is used.
std::vector<std::string> split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) {
    out.push_back(w);
  }
  return out;
}

class WorkTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored with B before A, so an A, B result proves that the query's order was applied. The
    // memo field is what gives the source its .fpt file.
    source_ = make_table(catalog_, dir_.file("rsal.dbf"),
                         {c_field("TAGNUM", 18), d_field("RCVDATE"), m_field("NOTES")},
                         {{{text("B"), date(2024, 2, 1), text("second")}},
                          {{text("A"), date(2024, 1, 1), text("first")}}});
    ASSERT_NE(source_, nullptr);
    folder_ = dir_.path().string();
  }

  data::Query by_item() {
    data::Query q;
    q.from = {source_, ""};
    q.order("tagnum");
    return q;
  }

  // Declared first so that it is destroyed last: the table and the catalog go before the temporary
  // folder does.
  testing_support::TempDir dir_;
  table::Catalog catalog_{*core::posix_env()};
  std::shared_ptr<table::Table> source_;
  std::string folder_;
};

TEST(WorkTableNames, BothFormsHaveTheirShapeAndASeedFixesTheSequence) {
  for (const WorkTableNameForm form : {WorkTableNameForm::kDigits, WorkTableNameForm::kUnderscore}) {
    WorkTableNamer a(42);
    WorkTableNamer b(42);
    // Has no seed, so only the shape of its names can be checked, not their sequence.
    WorkTableNamer fresh;
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
      const std::string name = a.next(form);
      EXPECT_TRUE(data::is_work_table_name(name, form)) << name;
      EXPECT_EQ(name, b.next(form));
      EXPECT_TRUE(data::is_work_table_name(fresh.next(form), form));
      seen.insert(name);
    }
    // A namer may repeat itself: up to nine duplicates in 1000 draws are tolerated.
    EXPECT_GT(seen.size(), 990u);
  }
  // One broken rule per line: seven digits instead of eight, a letter among digits, a lower-case
  // letter, and no leading underscore.
  EXPECT_FALSE(data::is_work_table_name("1234567", WorkTableNameForm::kDigits));
  EXPECT_FALSE(data::is_work_table_name("1234567A", WorkTableNameForm::kDigits));
  EXPECT_FALSE(data::is_work_table_name("_ABCdEF1", WorkTableNameForm::kUnderscore));
  EXPECT_FALSE(data::is_work_table_name("AABCDEF1", WorkTableNameForm::kUnderscore));
}

TEST_F(WorkTableTest, ASelectionBecomesAnExclusiveWorkTableInTheFolder) {
  for (const WorkTableNameForm form : {WorkTableNameForm::kDigits, WorkTableNameForm::kUnderscore}) {
    WorkTableOptions options;
    options.form = form;
    auto w = data::select_into_work_table(by_item(), catalog_, folder_, options);
    ASSERT_OK(w);
    EXPECT_TRUE(data::is_work_table_name(w->name, form)) << w->name;
    EXPECT_EQ(w->path, folder_ + "/" + w->name + ".DBF");
    EXPECT_TRUE(w->table->exclusive());
    EXPECT_EQ(rows_of(*w), (std::vector<std::string>{"A|20240101|first", "B|20240201|second"}));
    // A second catalog has its own view of the file, so kInUse here comes from the exclusive open
    // and not from a handle this catalog already holds.
    table::Catalog other(*core::posix_env());
    EXPECT_CODE(other.open(w->path), kInUse);

    // Deletion answers kInUse while the table is open, so the handle goes first.
    w->table.reset();
    ASSERT_OK(data::delete_work_table(catalog_, folder_, w->name));
  }
  EXPECT_EQ(list_names(folder_), (std::vector<std::string>{"rsal.dbf", "rsal.fpt"}));
}

TEST_F(WorkTableTest, NamesThatExistAsAnyFileInAnyCaseAreSkipped) {
  // Same seed as the namer used below, so this learns in advance the five names that one will
  // propose.
  WorkTableNamer probe(7);
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) {
    names.push_back(probe.next(WorkTableNameForm::kUnderscore));
  }
  // One extension per name, in mixed case. A check for .DBF alone would stop at names[1]; only
  // names[4] is really free.
  const std::vector<std::string> taken = {names[0] + ".dbf", names[1] + ".FPT",
                                          names[2] + ".Cdx", names[3] + ".idx"};
  for (const std::string& f : taken) {
    testing_support::write_bytes(dir_.path() / f, "other table's file");
  }
  WorkTableNamer namer(7);
  WorkTableOptions options;
  options.form = WorkTableNameForm::kUnderscore;
  options.namer = &namer;
  auto w = data::select_into_work_table(by_item(), catalog_, folder_, options);
  ASSERT_OK(w);
  EXPECT_EQ(w->name, names[4]);
  for (const std::string& f : taken) {
    EXPECT_EQ(testing_support::read_bytes(dir_.path() / f), "other table's file") << f;
  }

  // With every candidate taken the call gives up, leaving nothing.
  WorkTableNamer again(7);
  options.namer = &again;
  // Exactly the four occupied candidates, so the free fifth name is never reached.
  options.max_attempts = 4;
  EXPECT_CODE(data::select_into_work_table(by_item(), catalog_, folder_, options), kExists);
  // Two source files, four planted files, and the .DBF and .FPT of the table created above, which
  // is still there: 8.
  EXPECT_EQ(list_names(folder_).size(), 2u + taken.size() + 2u);
}

TEST_F(WorkTableTest, DeletionRemovesTableMemoAndBothIndexFilesInAnyCase) {
  auto w = data::create_work_table(catalog_, folder_,
                                   {c_field("SORT1", 30), m_field("NOTES")});
  ASSERT_OK(w);
  EXPECT_EQ(w->rows, 0u);
  const std::string name = w->name;
  testing_support::write_bytes(dir_.path() / (name + ".cdx"), "tags");
  testing_support::write_bytes(dir_.path() / (name + ".Idx"), "sort1 index");
  EXPECT_EQ(list_names(folder_).size(), 6u);

  // Not while it is open.
  EXPECT_CODE(data::delete_work_table(catalog_, folder_, name), kInUse);
  // The refusal must come before any file is removed, not halfway through.
  EXPECT_EQ(list_names(folder_).size(), 6u);

  w->table.reset();
  ASSERT_OK(data::delete_work_table(catalog_, folder_, name));
  EXPECT_EQ(list_names(folder_), (std::vector<std::string>{"rsal.dbf", "rsal.fpt"}));
  EXPECT_OK(data::delete_work_table(catalog_, folder_, name));  // nothing left: still ok
  // Not shaped like a work table name, so it is refused instead of reaching a file outside the
  // folder.
  EXPECT_CODE(data::delete_work_table(catalog_, folder_, "../rsal"), kInvalidArgument);
  EXPECT_CODE(data::create_work_table(catalog_, folder_ + "/missing", {c_field("X", 1)}),
              kNotFound);
  EXPECT_CODE(data::create_work_table(catalog_, folder_, {c_field("1X", 1)}), kInvalidArgument);
}

// Two processes create work tables in one folder at the same moment, both drawing the
// same candidate names, so that every name is contended: each name ends up with exactly
// one table, and after deletion no file of any of them remains.
TEST_F(WorkTableTest, TwoProcessesCreatingAtTheSameMomentNeverShareATable) {
  constexpr int kEach = 60;
  for (const char* form : {"digits", "underscore"}) {
    testing_support::PeerProcess a;
    testing_support::PeerProcess b;
    const std::string command = std::string("query.work_tables ") + folder_ + " " +
                                dir_.file("rsal.dbf") + " " + std::to_string(kEach) + " " +
                                form + " 99";
    std::string reply_a;
    std::string reply_b;
    // Each thread writes only its own reply, and both are read after the joins. Sending from one
    // thread in turn would let the first peer finish before the second began.
    std::thread ta([&] { reply_a = a.send(command); });
    std::thread tb([&] { reply_b = b.send(command); });
    ta.join();
    tb.join();
    const std::vector<std::string> names_a = split(reply_a);
    const std::vector<std::string> names_b = split(reply_b);
    ASSERT_EQ(names_a.size(), static_cast<size_t>(kEach)) << reply_a;
    ASSERT_EQ(names_b.size(), static_cast<size_t>(kEach)) << reply_b;

    std::set<std::string> all(names_a.begin(), names_a.end());
    all.insert(names_b.begin(), names_b.end());
    // A name handed to both peers would collapse in the set and leave fewer than 120.
    EXPECT_EQ(all.size(), 2u * kEach) << "a work table name was given to both processes";
    for (const std::string& name : all) {
      auto t = catalog_.open(folder_ + "/" + name + ".DBF");
      ASSERT_OK(t) << name;
      EXPECT_EQ((*t)->record_count(), 2u) << name;
    }
    EXPECT_EQ(list_names(folder_).size(), 2u + 4u * kEach);  // each table has its .FPT

    // Half deleted by one peer, half here.
    for (size_t i = 0; i < names_a.size(); ++i) {
      // Peer b deletes tables that peer a created, so deletion cannot depend on being the creator.
      if (i % 2 == 0) {
        EXPECT_EQ(b.send("query.delete_work_table " + folder_ + " " + names_a[i]), "ok");
      } else {
        EXPECT_OK(data::delete_work_table(catalog_, folder_, names_a[i]));
      }
    }
    for (const std::string& name : names_b) {
      EXPECT_OK(data::delete_work_table(catalog_, folder_, name));
    }
    EXPECT_EQ(list_names(folder_), (std::vector<std::string>{"rsal.dbf", "rsal.fpt"}));
    EXPECT_EQ(a.exit(), 0);
    EXPECT_EQ(b.exit(), 0);
  }
}

}  // namespace
