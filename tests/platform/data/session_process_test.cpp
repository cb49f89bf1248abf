// Two processes on one table: session scripts whose session B (and, for the counter,
// P and Q) runs in a test peer process (tests/support/peer/peer_session_commands.cpp).
// Every step waits for the other process's reply, never for time.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

#include "tests/platform/data/session_test_util.h"

namespace {

// One script and the name it is reported under. The name becomes part of the gtest test name, so
// it must be unique and made of letters and digits; the lines go unchanged to ScriptRunner::run.
struct ProcessCase {
  std::string name;
  std::vector<std::string> lines;
};

// gtest finds this through the argument's namespace and prints the case by name in failures;
// otherwise it would dump the struct's bytes.
std::ostream& operator<<(std::ostream& os, const ProcessCase& c) { return os << c.name; }

class TwoProcesses : public ::testing::TestWithParam<ProcessCase> {
 protected:
  // Fresh tables for each case: the scripts count on the record numbers and quantities listed at
  // Fixture, such as qty 7 in record 2.
  void SetUp() override { fixture_.build(); }
  session_test::Fixture fixture_;
};

TEST_P(TwoProcesses, Runs) {
  // B is named as a peer, so its lines go to another process; A is not, so it runs as a local
  // session here.
  session_test::ScriptRunner runner(fixture_, {"B"});
  runner.run(GetParam().lines);
}

// A and B both buffer a change to record 2 (A200, qty 7, "wiper"); A commits first.
const std::vector<std::string> kBothEdit = {
    "A use $DIR/items.dbf buffer=table => 1",
    "B use $DIR/items.dbf buffer=table => 1",
    "A goto items 2 => 2",
    "B goto items 2 => 2",
    "A replace items.qty 10",
    "B replace items.qty 20",
    "B replace items.descr mine",
    "A commit items => true",
};

// Returns a copy, so the shared opening stays as it is for the next case. kBothEdit must stay
// defined above kCases, whose initialiser calls this function during static initialisation.
std::vector<std::string> both_edit(std::vector<std::string> tail) {
  std::vector<std::string> lines = kBothEdit;
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

// Two of the numbers need a trace. With record 2 locked by B, A's commit also gives up its change
// to record 1 (qty 5 again, not 30), while the separate table lines keeps its 8. In the append
// case B writes B160 at once as record 6, so A's pending B150, shown as 6 until then, is stored as
// record 7 and the tag order becomes 1,2,3,7,6,4,5.
const std::vector<ProcessCase> kCases = {
    {"OverwriteAnsweredNoFailsWithoutMessageAndDiscards",
     both_edit({"B commit items answer=no => false / asked ITEMS",
                "B pending items => none",
                "B pos items => 2",
                "B get items.qty => 10",
                "B get items.descr => wiper",
                "A goto items 2 => 2",
                "A get items.qty => 10"})},
    {"OverwriteAnsweredYesStoresTheSecondUsersValues",
     both_edit({"B commit items answer=yes => true / asked ITEMS",
                "B pending items => none",
                "A goto items 2 => 2",
                "A get items.qty => 20",
                "A get items.descr => mine"})},
    {"TheQuestionIsAskedOncePerTable",
     {"A use $DIR/items.dbf buffer=table => 1",
      "B use $DIR/items.dbf buffer=table => 1",
      "A replace items.qty 31",
      "A goto items 3 => 3",
      "A replace items.qty 33",
      "B replace items.qty 41",
      "B goto items 3 => 3",
      "B replace items.qty 43",
      "A commit items => true",
      "B commit items answer=yes => true / asked ITEMS",
      "A goto items 1 => 1",
      "A get items.qty => 41",
      "A goto items 3 => 3",
      "A get items.qty => 43"}},
    {"AnUnchangedRecordIsStoredWithoutAQuestion",
     {"A use $DIR/items.dbf buffer=table => 1",
      "B use $DIR/items.dbf buffer=table => 1",
      "A replace items.qty 31",
      "A commit items => true",
      "B goto items 2 => 2",
      "B replace items.qty 42",
      "B commit items => true",
      "A goto items 2 => 2",
      "A get items.qty => 42"}},
    {"AForcedCommitDoesNotCompare",
     both_edit({"B force items => true",
                "A goto items 2 => 2",
                "A get items.qty => 20"})},
    {"ARecordLockHeldByTheOtherProcessFailsTheTable",
     {"B use $DIR/items.dbf => 1",
      "B lock items 2 => ok",
      "A use $DIR/items.dbf buffer=table => 1",
      "A use $DIR/lines.dbf buffer=table => 1",
      "A replace items.qty 30",
      "A goto items 2 => 2",
      "A replace items.qty 32",
      "A replace lines.qty 8",
      "A commit * => false / Failed to update table: Record in use by another user",
      "A pending items => none",
      "A pending lines => none",
      "A goto items 1 => 1",
      "A get items.qty => 5",
      "A get lines.qty => 8",
      "B lock items 1 => ok",
      "B unlock items 2 => ok",
      "B goto items 2 => 2",
      "B get items.qty => 7"}},
    {"AnUnbufferedWriteToALockedRecordIsRefused",
     {"B use $DIR/items.dbf => 1",
      "B lock items 2 => ok",
      "A use $DIR/items.dbf => 1",
      "A goto items 2 => 2",
      "A replace items.qty 1 => error Locked*",
      "A get items.qty => 7"}},
    {"TheOtherProcessSeesAPendingAppendOnlyAfterTheCommit",
     {"A use $DIR/items.dbf order=TAGNUM buffer=table => 1",
      "B use $DIR/items.dbf order=TAGNUM => 1",
      "A append items TAGNUM=B150 => 6",
      "B append items TAGNUM=B160 => 6",
      "A count items => 6",
      "A rows items => 1,2,3,6,4,5",
      "A commit items => true",
      "A pos items => 7",
      "A rows items => 1,2,3,7,6,4,5",
      "B seek items B150 => true 7"}},
};

// The lambda replaces gtest's running index with the case name, so a single script can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Commit, TwoProcesses, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return param_info.param.name; });

// Cuts at commas: "4,7" gives "4" and "7", and an empty text gives no items, which the size check
// in the test then reports.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    out.push_back(item);
  }
  return out;
}

// Two processes draw from one counter at the same time, each number under the record
// lock with a re-read: every number from 1 to 2000 is drawn exactly once.
TEST(CounterTwoProcesses, NoNumberIsDrawnTwice) {
  session_test::Fixture fixture;
  fixture.build();
  session_test::ScriptRunner runner(fixture, {"P", "Q"});
  // Besides opening the table, these two calls put both peers into the runner's map while one
  // thread is running. The threads below then just look them up; an insertion from a thread would
  // race with the other's lookup.
  ASSERT_EQ(runner.reply("P use $DIR/counter.dbf"), "1");
  ASSERT_EQ(runner.reply("Q use $DIR/counter.dbf"), "1");
  constexpr int kEach = 1000;
  std::string drawn_p;
  std::string drawn_q;
  // Each thread talks to its own peer only; the peers run at the same time.
  std::thread tp([&] { drawn_p = runner.reply("P draw counter 1 VALUE " + std::to_string(kEach)); });
  std::thread tq([&] { drawn_q = runner.reply("Q draw counter 1 VALUE " + std::to_string(kEach)); });
  // Both joins come before the first assertion. A failed ASSERT returns from the test, and
  // destroying a thread that is still joinable ends the whole program; the joins also make the two
  // strings ready to read.
  tp.join();
  tq.join();
  // rfind with position 0 yields 0 just when the reply begins with "error".
  ASSERT_NE(drawn_p.rfind("error", 0), 0u) << drawn_p;
  ASSERT_NE(drawn_q.rfind("error", 0), 0u) << drawn_q;
  std::set<long> seen;
  for (const std::string* d : {&drawn_p, &drawn_q}) {
    const auto numbers = split(*d);
    ASSERT_EQ(numbers.size(), static_cast<size_t>(kEach));
    for (const std::string& n : numbers) {
      EXPECT_TRUE(seen.insert(std::stol(n)).second) << n << " was drawn twice";
    }
  }
  // 2000 distinct whole numbers with smallest 1 and largest 2000 leave no gap, so these three
  // checks together prove the full range.
  EXPECT_EQ(seen.size(), 2u * kEach);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 2 * kEach);
  // A is a local session that opens the table after both peers are done, so it reads what they
  // stored: the last number drawn, 2000.
  EXPECT_EQ(runner.reply("A use $DIR/counter.dbf"), "1");
  EXPECT_EQ(runner.reply("A get counter.value"), std::to_string(2 * kEach));
}

}  // namespace
