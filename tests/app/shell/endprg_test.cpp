// The emergency exit over real files: ALT+F1 in a modal dialog, while an entry form
// holds a table with buffered changes, ends the run at once and leaves every table
// closed and as it was on disk, so another process can have it exclusively.
// A routine's tracked session is closed the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/quillmere.h"
#include "app/libs/schema.h"
#include "app/libs/program.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/env.h"
#include "platform/data/session.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"
#include "tests/support/app_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

using status_testing::is_ok;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }
core::Value num(int64_t n) { return core::Value::number(core::Decimal::from_int(n)); }

// An entry form holding `raw` in item-and-location order, table-buffered.
class HoldingForm : public libs::qmform {
 public:
  HoldingForm(libs::Program& program, std::string raw)
      : qmform(program, "forms/holding"),
        raw_(std::move(raw)) {}

 protected:
  core::Status open_tables() override {
    data::UseOptions options;
    options.alias = "raw";
    options.order = "rtag";
    return session().use(raw_, options).status();
  }

 private:
  std::string raw_;
};

struct Item {
  const char* tagnum;
  const char* loc;
  int qtyhand;
};

const std::vector<Item> kItems = {{"C300", "MAIN", 3}, {"A100", "MAIN", 5}, {"B200", "YARD", 7}};

TEST(EndprgTest, AltF1InAModalDialogClosesEveryTableUnchangedAndEndsTheRun) {
  testing_support::TempDir dir;
  core::Env& env = *core::posix_env();
  testing_support::AppFixture app(env, dir.path().string());
  const std::string raw = app.install("raw");
  for (const Item& item : kItems) {
    app.add(
        "raw",
        {{"tagnum", text(item.tagnum)}, {"loc", text(item.loc)}, {"qtyhand", num(item.qtyhand)}});
  }
  {
    std::vector<table::TagDefinition> tags;
    for (const auto& t : app::schema::find_table("raw")->tags) {
      tags.emplace_back(t.name, t.key, t.for_clause, table::TagKind::kRegular, t.descending);
    }
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = app.catalog().open(raw, exclusive);
    ASSERT_TRUE(is_ok(t));
    ASSERT_TRUE(is_ok(table::create_tags(**t, *app.catalog().key_compiler(), tags)));
  }
  const std::string before = testing_support::read_bytes(raw);

  libs::Program& program = app.program();
  ui::Runtime& rt = app.runtime();
  temp::Outcome outcome = temp::Outcome::kEnded;
  rt.handle_input([&] { outcome = temp::hvljv9_app(program); });
  ASSERT_EQ(outcome, temp::Outcome::kRunning);

  // The entry form is editing: a changed quantity, a changed key, a pending deletion
  // and a pending append; the main session holds the table too.
  HoldingForm form(program, raw);
  rt.handle_input([&] { rt.show(form); });
  ASSERT_TRUE(form.is_open());
  app.host().form("forms/holding").click("cmdedit");
  ASSERT_TRUE(form.EditMode);
  data::Cursor& view = *form.session().find("raw");
  ASSERT_TRUE(is_ok(view.go_to(2)));
  ASSERT_TRUE(is_ok(view.replace("qtyhand", num(99))));
  ASSERT_TRUE(is_ok(view.go_to(3)));
  ASSERT_TRUE(is_ok(view.replace("tagnum", text("Z999"))));
  ASSERT_TRUE(is_ok(view.go_to(1)));
  ASSERT_TRUE(is_ok(view.delete_record()));
  ASSERT_TRUE(is_ok(view.append({{{"tagnum", text("NEW1")}, {"loc", text("MAIN")}}})));
  ASSERT_TRUE(form.session().has_pending());
  data::UseOptions shared;
  shared.alias = "rawmain";
  ASSERT_TRUE(is_ok(program.main_session().use(raw, shared)));
  // A routine's own session, enrolled with the run.
  data::Session routine(program.catalog(), &program.vars());
  data::SessionRegistry::Entry enrolled = program.sessions().enroll(routine);
  shared.alias = "rawwork";
  shared.buffering = data::Buffering::kOptimisticRow;
  ASSERT_TRUE(is_ok(routine.use(raw, shared)));
  ASSERT_TRUE(is_ok((*routine.cursor("rawwork"))->replace("qtyhand", num(-1))));

  ui::Form dialog(rt, "dlgconfirm");
  dialog.set_modal(true);
  app.host().when_opens("dlgconfirm", ui::Script().press("ALT+F1"));
  rt.handle_input([&] { rt.show(dialog); });

  EXPECT_TRUE(rt.quitting());
  EXPECT_FALSE(dialog.is_open());
  EXPECT_FALSE(form.is_open());
  EXPECT_TRUE(app.host().messages().empty()) << "nothing asked, not even to save";
  EXPECT_TRUE(form.session().aliases().empty());
  EXPECT_TRUE(program.main_session().aliases().empty());
  EXPECT_TRUE(routine.aliases().empty());
  enrolled.reset();
  EXPECT_FALSE(program.lock_held());
  EXPECT_TRUE(app.failures().empty()) << app.failures().front();

  // Nothing pending reached the file, and nothing of this run holds it any more.
  EXPECT_EQ(testing_support::read_bytes(raw), before);
  {
    testing_support::PeerProcess peer;
    EXPECT_EQ(peer.send("tix.open " + raw + " exclusive"), "ok");
    EXPECT_EQ(peer.send("tix.order " + raw + " rtag"), "2,3,1");
    EXPECT_EQ(peer.send("tix.close " + raw), "ok");
    EXPECT_EQ(peer.exit(), 0);
  }

  // Reopened: the header's count is the records in the file, and every tag holds
  // exactly the keys of the records, in order.
  expr::RecordKeyCompiler compiler;
  table::Catalog fresh(env);
  fresh.set_key_compiler(&compiler);
  auto t = fresh.open(raw);
  ASSERT_TRUE(is_ok(t));
  table::Table& table = **t;
  const core::Result<uint64_t> size = env.file_size(raw);
  ASSERT_TRUE(is_ok(size));
  const uint64_t in_file = (*size - table.header_length()) / table.record_length();
  EXPECT_EQ(table.header_record_count(), kItems.size());
  EXPECT_EQ(in_file, kItems.size());
  for (uint32_t recno = 1; recno <= kItems.size(); ++recno) {
    EXPECT_FALSE(*table.deleted(recno)) << recno;
  }
  std::shared_ptr<table::StructuralIndex> index = table::StructuralIndex::of(table);
  ASSERT_NE(index, nullptr);
  ASSERT_TRUE(is_ok(index->status()));
  for (const std::string& tag : index->tag_names()) {
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (uint32_t recno = 1; recno <= table.record_count(); ++recno) {
      const core::Result<std::string> record = table.read_record(recno);
      ASSERT_TRUE(is_ok(record));
      const auto key = index->record_key(tag, *record, recno);
      ASSERT_TRUE(is_ok(key)) << tag;
      if (key->has_value()) expected.emplace_back(**key, recno);
    }
    auto walk = table::TagCursor::open(table, tag);
    ASSERT_TRUE(is_ok(walk)) << tag;
    std::vector<std::pair<std::string, uint32_t>> found;
    for (auto on = walk->first(); on.ok() && *on; on = walk->next()) {
      found.emplace_back(walk->key(), walk->recno());
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<std::string, uint32_t>> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected) << "tag " << tag << " holds the records' keys";
  }
}

}  // namespace
