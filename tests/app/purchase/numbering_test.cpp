// Garage requisition numbers: the width-keeping next number as the F11 draw of a
// quote line issues and stores it, the headers the draws open, the requisition
// form's draw, and the counter between two processes.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/libs/next_number.h"
#include "app/libs/pono.h"
#include "app/libs/program.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "tests/support/app_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_util.h"

namespace {

using core::Value;
using testing_support::AppFixture;

core::Date day(int y, int m, int d) { return *core::Date::from_ymd(y, m, d); }

struct Header {
  std::string req;
  core::Date date;
  std::string supnum;
  std::string supname;
  bool operator==(const Header&) const = default;
};
void PrintTo(const Header& h, std::ostream* os) {
  *os << "{'" << h.req << "' " << h.date.dtos() << " " << h.supnum << " '" << h.supname << "'}";
}

// A run with the counter and the header table, and a line form's data context of its
// own, its tables buffered as an entry form buffers them.
class Station {
 public:
  Station(core::Env& env, const std::string& folder) : app(env, folder) {
    app.install("hvljpono");
    app.install("rhead");
  }

  void seed(const std::string& stored) { app.add("hvljpono", {{"lstpono", Value::text(stored)}}); }

  // A new pending line of `table` dated `date` from vendor 42.
  data::Cursor* line(const std::string& table, core::Date date) {
    data::UseOptions options;
    options.buffering = data::Buffering::kOptimisticTable;
    auto c = session.use(app.install(table), options);
    EXPECT_TRUE(c.ok()) << c.status().to_string();
    EXPECT_TRUE((*c)->append({{{"rcvdate", Value::date(date)},
                               {"supnum", Value::number(core::Decimal::from_int(42))},
                               {"supname", Value::text("ACME SUPPLY")}}})
                    .ok());
    return *c;
  }

  // The pop-up key on the form: the dispatcher's routine in the form's data context.
  core::Status press(const std::string& routine) {
    core::Status result;
    app.runtime().handle_input([&] {
      libs::Program::PopupScope scope(app.program(), {"", &session});
      result = app.runtime().run_routine(routine);
    });
    return result;
  }

  std::string counter() { return text_field("hvljpono", 1, "lstpono"); }
  std::string req(data::Cursor* c) { return c->get("req")->as_text(); }

  std::vector<Header> headers() {
    std::vector<Header> out;
    auto t = app.catalog().open(app.table_path("rhead"), table::OpenOptions{});
    EXPECT_TRUE(t.ok() && (*t)->refresh().ok());
    for (uint32_t r = 1; r <= (*t)->record_count(); ++r) {
      out.push_back({text_field("rhead", r, "req"),
                     (*t)->value(r, *(*t)->field_index("date"))->as_date(),
                     (*t)->value(r, *(*t)->field_index("supnum"))->as_number().to_string(),
                     std::string(core::trim_right(text_field("rhead", r, "supname")))});
    }
    return out;
  }

  AppFixture app;
  data::Session session{app.catalog(), &app.program().vars()};

 private:
  std::string text_field(const std::string& table, uint32_t recno, const std::string& field) {
    auto t = app.catalog().open(app.table_path(table), table::OpenOptions{});
    EXPECT_TRUE(t.ok());
    auto v = (*t)->value(recno, *(*t)->field_index(field));
    EXPECT_TRUE(v.ok()) << v.status().to_string();
    return v.ok() ? v->as_text() : "";
  }
};

const std::string kBlank10(10, ' ');

struct DrawCase {
  const char* name;
  std::string stored;
  std::optional<std::string> issued;  // as stored; nullopt when nothing is issued
  std::string message = "";           // shown when nothing is issued
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class QuoteLineDrawTest : public ::testing::TestWithParam<DrawCase> {};

// F11 on the quote line's requisition field: the counter stores exactly the text the
// line and the new header receive (with blanks to 10 characters), or nothing changes.
TEST_P(QuoteLineDrawTest, StoresWhatItIssues) {
  const DrawCase& c = GetParam();
  core::MemoryEnv env;
  Station run(env, "/run");
  run.seed(c.stored);
  data::Cursor* quote = run.line("rquo", day(2026, 3, 9));
  ASSERT_TRUE(run.press("temp/getponoq").ok());

  EXPECT_EQ(run.session.selected_alias(), "RQUO");
  EXPECT_EQ(run.session.aliases(), std::vector<std::string>{"RQUO"}) << "work areas closed";
  if (c.issued) {
    const std::string number = libs::padded(*c.issued, 10);
    EXPECT_EQ(run.counter(), number);
    EXPECT_EQ(run.req(quote), number);
    EXPECT_EQ(run.headers(), (std::vector<Header>{{number, day(2026, 3, 9), "42", "ACME SUPPLY"}}));
    EXPECT_TRUE(run.app.host().messages().empty());
  } else {
    EXPECT_EQ(run.counter(), libs::padded(c.stored, 10));
    EXPECT_EQ(run.req(quote), kBlank10);
    EXPECT_TRUE(run.headers().empty());
    EXPECT_EQ(run.app.host().message_texts(),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
  for (const std::string& f : run.app.failures()) ADD_FAILURE() << "host: " << f;
}

INSTANTIATE_TEST_SUITE_P(
    Rule, QuoteLineDrawTest,
    ::testing::Values(
        DrawCase{"ZerosKeepFive", "00123", "00124"},
        DrawCase{"BlanksKeepTheWidth", "  123", "  124"},
        DrawCase{"BlankAndZeroKept", " 0123", " 0124"},
        DrawCase{"OneZeroGivesWay", "00999", "01000"}, DrawCase{"TheZeroGivesWay", "0999", "1000"},
        DrawCase{"TheBlankGivesWay", " 999", "1000"},
        DrawCase{"OneOfTwoBlanksGivesWay", "  999", " 1000"}, DrawCase{"PlainDigits", "123", "124"},
        DrawCase{"ZerosOnly", "000", "001"}, DrawCase{"NoNumberReadsAsZero", "A12", "001"},
        DrawCase{"LetterBehindDropped", "12A", "013"},
        DrawCase{"NegativeStopsSilently", "-5", std::nullopt},
        DrawCase{"PointRoundsTheNextNumber", "12.5", "0014"},
        // A blank counter, and a carry past the stored width, widen the number.
        DrawCase{"BlankCounterIssuesOne", "", "1"}, DrawCase{"CarryWidens", "999", "1000"},
        DrawCase{"CarryWidensToTen", "999999999", "1000000000"},
        DrawCase{"TenNinesAreFull", "9999999999", std::nullopt, std::string(libs::kCounterFull)}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(NextNumberTest, TheRuleOfOtherCounters) {
  using Outcome = libs::NextNumber::Outcome;
  const libs::NumberRule five_wide_negatives_go_on = {.width = 5, .negative_stops = false};
  EXPECT_EQ(libs::next_number("-5", five_wide_negatives_go_on).text, "04");
  EXPECT_EQ(libs::next_number("  999", five_wide_negatives_go_on).text, " 1000");
  EXPECT_EQ(libs::next_number("9999", five_wide_negatives_go_on).text, "10000");
  EXPECT_EQ(libs::next_number("99999", five_wide_negatives_go_on).outcome, Outcome::kFull);
}

// Two F11 presses on one order line, then a revert: two numbers, two headers, the
// line holding the second number until the revert; the counter and both headers stay.
TEST(LineDrawTest, EveryPressDrawsAndARevertGivesNothingBack) {
  core::MemoryEnv env;
  Station run(env, "/run");
  run.seed("0041");
  data::Cursor* order = run.line("rord", day(2026, 1, 5));
  ASSERT_TRUE(run.press("temp/getponoj").ok());
  ASSERT_TRUE(order->replace("rcvdate", Value::date(day(2026, 1, 6))).ok());
  ASSERT_TRUE(run.press("temp/getponoj").ok());
  EXPECT_EQ(run.req(order), "0043      ");
  run.session.revert_all();
  EXPECT_EQ(run.counter(), "0043      ");
  EXPECT_EQ(run.headers(),
            (std::vector<Header>{{"0042      ", day(2026, 1, 5), "42", "ACME SUPPLY"},
                                 {"0043      ", day(2026, 1, 6), "42", "ACME SUPPLY"}}));
}

TEST(LineDrawTest, ReceiptLineAndTheRequisitionForm) {
  core::MemoryEnv env;
  Station run(env, "/run");
  run.seed("  7");
  data::Cursor* receipt = run.line("rrcp", day(2026, 2, 1));
  ASSERT_TRUE(run.press("temp/getponor").ok());
  EXPECT_EQ(run.req(receipt), "  8       ");

  // The requisition form: its current header takes the number; no header is opened.
  data::UseOptions options;
  options.buffering = data::Buffering::kOptimisticTable;
  auto rhead = run.session.use(run.app.table_path("rhead"), options);
  ASSERT_TRUE(rhead.ok());
  ASSERT_TRUE((*rhead)->append().ok());
  ASSERT_TRUE(run.session.select("rrcp").ok());
  ASSERT_TRUE(run.press("temp/getgreqh").ok());
  EXPECT_EQ(run.req(*rhead), "  9       ");
  EXPECT_EQ(run.session.selected_alias(), "RHEAD");
  EXPECT_EQ(run.counter(), "  9       ");
  EXPECT_EQ(run.headers().size(), 1U) << "the receipt's header only";
}

// A missing header table: the open fails and nothing is issued.
TEST(LineDrawTest, AMissingHeaderTableIssuesNothing) {
  core::MemoryEnv env;
  Station run(env, "/run");
  run.seed("0041");
  data::Cursor* quote = run.line("rquo", day(2026, 1, 5));
  ASSERT_TRUE(env.remove(run.app.table_path("rhead")).ok());
  run.app.host().answer_box(ui::Answer::kOk);  // the run's report of the failure
  EXPECT_TRUE(run.press("temp/getponoq").is(core::StatusCode::kNotFound));
  EXPECT_EQ(run.counter(), "0041      ");
  EXPECT_EQ(run.req(quote), kBlank10);
  EXPECT_EQ(run.session.aliases(), std::vector<std::string>{"RQUO"});
}

// Another workstation holds the counter record: after a short retry nothing is drawn,
// and the line says so.
TEST(CounterLockTest, ACounterInUseIssuesNothingAndSaysSo) {
  testing_support::TempDir dir;
  Station run(*core::posix_env(), dir.path().string() + "/run");
  run.seed("0041");
  data::Cursor* quote = run.line("rquo", day(2026, 1, 5));
  testing_support::PeerProcess peer;
  ASSERT_EQ(peer.send("ses B use " + run.app.table_path("hvljpono")), "1");
  ASSERT_EQ(peer.send("ses B lock hvljpono 1"), "ok");
  ASSERT_TRUE(run.press("temp/getponoq").ok());
  EXPECT_EQ(run.app.host().message_texts(),
            std::vector<std::string>{std::string(libs::kCounterInUse)});
  EXPECT_EQ(run.req(quote), kBlank10);
  EXPECT_TRUE(run.headers().empty());
  ASSERT_EQ(peer.send("ses B unlock hvljpono 1"), "ok");
  ASSERT_TRUE(run.press("temp/getponoq").ok());
  EXPECT_EQ(run.req(quote), "0042      ");
  EXPECT_EQ(run.counter(), "0042      ");
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(item);
  return out;
}

// This process draws through the requisition form's routine while the peer draws
// through the counter's own draw: 2,000 numbers, none issued twice, the counter at
// the last.
TEST(CounterLockTest, TwoProcessesNeverDrawTheSameNumber) {
  constexpr int kDraws = 1000;
  testing_support::TempDir dir;
  Station run(*core::posix_env(), dir.path().string() + "/run");
  run.seed("0000");
  data::UseOptions options;
  options.buffering = data::Buffering::kOptimisticTable;
  auto rhead = run.session.use(run.app.table_path("rhead"), options);
  ASSERT_TRUE(rhead.ok() && (*rhead)->append().ok());
  testing_support::PeerProcess peer;
  const std::string draw = "draw_counter " + run.app.table_path("hvljpono") + " lstpono ";
  ASSERT_EQ(peer.send(draw + "0"), "");  // the peer is up, its table open

  std::string theirs;
  std::thread other([&] { theirs = peer.send(draw + std::to_string(kDraws)); });
  std::vector<std::string> ours;
  for (int i = 0; i < kDraws; ++i) {
    if (!run.press("temp/getgreqh").ok()) break;
    ours.push_back(run.req(*rhead).substr(0, 4));
  }
  other.join();

  std::set<std::string> all(ours.begin(), ours.end());
  const std::vector<std::string> peer_numbers = split(theirs);
  ASSERT_EQ(peer_numbers.size(), static_cast<size_t>(kDraws)) << theirs.substr(0, 200);
  ASSERT_EQ(ours.size(), static_cast<size_t>(kDraws));
  all.insert(peer_numbers.begin(), peer_numbers.end());
  EXPECT_EQ(all.size(), 2U * kDraws) << "a number was issued twice";
  EXPECT_EQ(*all.begin(), "0001");
  EXPECT_EQ(*all.rbegin(), "2000");
  EXPECT_EQ(run.counter(), "2000      ");
  EXPECT_TRUE(run.app.host().messages().empty());
}

}  // namespace
