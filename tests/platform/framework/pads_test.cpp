// The framework's File, Edit, Go and Window operations on the active form and its data
// context, over a small parts table and forms of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "platform/framework/application.h"
#include "platform/table/table_ops.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/memory_data.h"
#include "platform/ui/menu.h"

namespace {

// A form with a data context of its own holding the parts table, and a text box
// bound to a variable for the editing operations.
class PartsForm final : public ui::Form {
 public:
  // The base form receives its variable store first, and the session member is constructed after
  // it. Each form has its own session, so record pointers and pending edits of two open forms stay
  // apart.
  PartsForm(ui::Runtime& rt, table::Catalog& catalog, std::string name = "forms/parts")
      : ui::Form(rt, std::move(name), std::make_shared<ui::MemoryData>()), session(catalog) {
    set_caption("Parts");
    auto* vars = dynamic_cast<ui::MemoryData*>(data());
    // The value is padded to ten characters, as a character field would be; the editing test
    // expects the text box to give back "BOLT" without the blanks.
    vars->set_variable("cnote", core::Value::text("BOLT      "));
    auto& note = add<ui::TextBox>("txtNote", {10, 10, 100, 22});
    note.set_binding("cnote");
    add<ui::EditBox>("edtMemo", {10, 40, 200, 60});
  }
  data::Session session;
};

// Runs a real Application on a headless host and an in-memory file system. Tests act through
// run(), and dialogs and message boxes are answered by scripts and replies given to the host
// beforehand. Messages passed to the host's callback are collected in failures_ and fail the test
// in TearDown.
class PadsTest : public ::testing::Test {
 protected:
  PadsTest()
      : host_([this](const std::string& m) { failures_.push_back(m); }),
        rt_(host_),
        catalog_(env_),
        app_(rt_, settings()) {}

  static framework::AppSettings settings() {
    framework::AppSettings s;
    s.caption = "Pads";
    return s;
  }

  // Builds four records, P1 WASHER 10, P2 BOLT 20, P3 NUT 30 and P4 SPRING 40. The navigation,
  // search and filter tests rely on this order and these quantities.
  void SetUp() override {
    ASSERT_TRUE(env_.create_dir("/d").ok());
    ASSERT_TRUE(table::create_table(catalog_, "/d/parts.dbf",
                                    {{"PARTNO", table::FieldType::kCharacter, 6, 0},
                                     {"NAME", table::FieldType::kCharacter, 12, 0},
                                     {"QTY", table::FieldType::kNumeric, 5, 0}})
                    .ok());
    {
      // The inner scope ends this session, and with it its use of the table, before any form opens
      // the same file.
      data::Session s(catalog_);
      data::Cursor* c = s.use("/d/parts.dbf").value();
      const char* names[] = {"WASHER", "BOLT", "NUT", "SPRING"};
      for (int i = 0; i < 4; ++i) {
        const std::vector<data::Assignment> row = {
            {"PARTNO", core::Value::text("P" + std::to_string(i + 1))},
            {"NAME", core::Value::text(names[i])},
            {"QTY", core::Value::integer(10 * (i + 1))}};
        ASSERT_TRUE(c->append(row).ok());
      }
    }
    framework::FormHooks hooks;
    // Yields null for a form that is not a PartsForm, so such a form counts as having no data
    // session.
    hooks.session = [](ui::Form& f) -> data::Session* {
      auto* parts = dynamic_cast<PartsForm*>(&f);
      return parts != nullptr ? &parts->session : nullptr;
    };
    app_.set_form_hooks(hooks);
    auto menu = std::make_unique<ui::Menu>();
    ui::Popup& file = menu->add_pad("file", "File").popup();
    for (const char* b : {"Close", "Save", "Revert", "Print..."}) file.add_bar(b);
    menu->add_pad("window", "Window").popup().add_bar("Cascade");
    rt_.set_menu(std::move(menu));
    // The names must match the pads added above, because the application finds its File and Window
    // pads by them.
    app_.set_pads("file", "window");
  }
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  void TearDown() override { EXPECT_TRUE(failures_.empty()) << failures_.front(); }

  // Numbers the form names by how many were opened before, giving forms/parts0, forms/parts1 and
  // so on, so that a driver can find each by name. The forms are held by pointer, so a returned
  // reference stays valid when the vector grows.
  PartsForm& open_parts(bool with_table = true) {
    forms_.push_back(std::make_unique<PartsForm>(rt_, catalog_, "forms/parts" + std::to_string(forms_.size())));
    PartsForm& f = *forms_.back();
    if (with_table) {
      data::UseOptions o;
      // With table buffering an edit stays pending in the session until it is saved or reverted,
      // which is what the Save and Revert test depends on.
      o.buffering = data::Buffering::kOptimisticTable;
      EXPECT_TRUE(f.session.use("/d/parts.dbf", o).ok());
    }
    rt_.handle_input([&] { rt_.show(f); });
    return f;
  }
  // Runs the action as if it came from user input, the same way open_parts shows a form.
  void run(const std::function<void()>& fn) { rt_.handle_input(fn); }
  // NAME is 12 characters wide and padded with blanks, so it is trimmed before comparison.
  std::string current(PartsForm& f) {
    return std::string(core::trim_right(f.session.get("NAME").value().display()));
  }
  bool enabled(const char* bar) { return rt_.menu()->find_bar({"file", bar})->enabled(); }

  // Members are built in this order and destroyed in reverse. The host's callback uses failures_,
  // the runtime uses the host, and the application uses the runtime; forms_ comes last so that the
  // forms go while the runtime and catalog they refer to still exist.
  core::MemoryEnv env_;
  std::vector<std::string> failures_;
  ui::HeadlessHost host_;
  ui::Runtime rt_;
  table::Catalog catalog_;
  framework::Application app_;
  std::vector<std::unique_ptr<PartsForm>> forms_;
};

// Close needs only an active form, while Save, Revert and Print also need a table in its session.
// Releasing the parts form makes the bare one active again, so Print goes off first and Close only
// after the last form is gone.
TEST_F(PadsTest, FileBarsFollowTheActiveFormsDataContext) {
  for (const char* bar : {"Close", "Save", "Revert", "Print..."}) EXPECT_FALSE(enabled(bar)) << bar;
  PartsForm& bare = open_parts(false);
  EXPECT_TRUE(enabled("Close"));
  EXPECT_FALSE(enabled("Save")) << "no table is open in its data context";
  PartsForm& parts = open_parts();
  for (const char* bar : {"Close", "Save", "Revert", "Print..."}) EXPECT_TRUE(enabled(bar)) << bar;
  run([&] { parts.release(); });
  EXPECT_FALSE(enabled("Print..."));
  run([&] { bare.release(); });
  EXPECT_FALSE(enabled("Close"));
}

TEST_F(PadsTest, SaveCommitsAndRevertDiscardsThePendingEdits) {
  PartsForm& f = open_parts();
  ASSERT_TRUE(f.session.replace("NAME", core::Value::text("LOCK WASHER")).ok());
  run([&] { app_.revert(); });
  EXPECT_FALSE(f.session.has_pending());
  EXPECT_EQ(current(f), "WASHER");
  ASSERT_TRUE(f.session.replace("NAME", core::Value::text("LOCK WASHER")).ok());
  run([&] { app_.save(); });
  EXPECT_FALSE(f.session.has_pending());
  data::Session other(catalog_);
  // A second session sees only what was committed. "LOCK WASHER" has 11 characters, so the 12-wide
  // field returns it with one trailing blank.
  EXPECT_EQ(other.use("/d/parts.dbf").value()->get("NAME").value().as_text(), "LOCK WASHER ");
}

TEST_F(PadsTest, GoBarsMoveTheCurrentTableThroughSmallDialogs) {
  PartsForm& f = open_parts();
  run([&] { app_.go("END"); });
  EXPECT_EQ(current(f), "SPRING");
  run([&] { app_.go("PREV"); });
  EXPECT_EQ(current(f), "NUT");
  run([&] { app_.go("TOP"); });
  EXPECT_EQ(current(f), "WASHER");
  // Moving back from the first record sets the beginning-of-file state. The following NEXT lands
  // on WASHER, the first record, and does not skip on to BOLT.
  run([&] { app_.go("PREV"); });
  EXPECT_TRUE(f.session.selected()->bof());
  run([&] { app_.go("NEXT"); });
  EXPECT_EQ(current(f), "WASHER");

  // Scripts and box answers are set before the action, because the dialog opens and closes while
  // run() is still executing.
  host_.when_opens("app_goto", ui::Script().focus("txtRecord").type("3{ENTER}"));
  run([&] { app_.go_to_record(); });
  EXPECT_EQ(current(f), "NUT");
  host_.when_opens("app_goto", ui::Script().focus("txtRecord").type("9{ENTER}"));
  host_.answer_box(ui::Answer::kOk, "Record is out of range (PARTS record 9)");
  run([&] { app_.go_to_record(); });
  EXPECT_EQ(current(f), "NUT") << "a refused move leaves the pointer";

  host_.when_opens("app_locate",
                   ui::Script().choose("cboField", "NAME").focus("txtValue").type("rin{ENTER}"));
  run([&] { app_.locate(); });
  EXPECT_EQ(current(f), "SPRING");
  host_.when_opens("app_locate",
                   ui::Script().choose("cboField", "NAME").focus("txtValue").type("GASKET{ENTER}"));
  host_.answer_box(ui::Answer::kOk, "No record has \"GASKET\" in NAME.");
  run([&] { app_.locate(); });
  EXPECT_EQ(current(f), "SPRING");

  // Of the quantities 10, 20, 30 and 40 only the last two pass, so TOP now stops at NUT instead of
  // WASHER.
  host_.when_opens("app_setfilter", ui::Script().focus("txtFilter").type("QTY > 20{ENTER}"));
  run([&] { app_.set_filter(); });
  EXPECT_EQ(f.session.selected()->filter_text(), "QTY > 20");
  run([&] { app_.go("TOP"); });
  EXPECT_EQ(current(f), "NUT");
  // The expression lacks its right-hand side. The message box is answered whatever its text, and
  // the earlier filter must remain in force.
  host_.when_opens("app_setfilter", ui::Script().focus("txtFilter").type("QTY >{ENTER}"));
  host_.answer_box(ui::Answer::kOk);
  run([&] { app_.set_filter(); });
  EXPECT_EQ(f.session.selected()->filter_text(), "QTY > 20") << "a bad filter changes nothing";

  host_.answer_box(ui::Answer::kOk, "The table PARTS has no descending index order.");
  run([&] { app_.sort(true); });
}

TEST_F(PadsTest, GoBarsUseTheFormsOwnNavigationAndRefusals) {
  PartsForm& f = open_parts();
  std::vector<std::string> asked;
  bool editing = false;
  // Starts from a copy of the installed hooks, so the session hook from SetUp is kept and only
  // navigation and permission are added.
  framework::FormHooks hooks = app_.form_hooks();
  hooks.navigate = [&](ui::Form&, std::string_view d) -> std::optional<bool> {
    asked.emplace_back(d);
    // Returning true tells the application that the form has dealt with the move, so the table
    // pointer stays on WASHER.
    return true;
  };
  hooks.may_move = [&](ui::Form&) { return !editing; };
  app_.set_form_hooks(hooks);
  run([&] { app_.go("END"); });
  EXPECT_EQ(asked, std::vector<std::string>{"END"});
  EXPECT_EQ(current(f), "WASHER") << "the form moved, or not, by its own rules";
  editing = true;
  run([&] { app_.go("NEXT"); });
  run([&] { app_.go_to_record(); });  // no dialog: the form refuses moves while editing
  // The count is still 1 because may_move is consulted before navigate: a refused move never
  // reaches the form's own navigation.
  EXPECT_EQ(asked.size(), 1u);
  editing = false;
  run([&] { app_.open_document(); });
  EXPECT_EQ(rt_.active_form()->caption(), "Open") << "File > Open... offers the documents";
}

TEST_F(PadsTest, NoTableIsToldByTheGoBars) {
  open_parts(false);
  // The form is active but has no table, so the Go action ends in this message instead of a move.
  host_.answer_box(ui::Answer::kOk, "No table is open.");
  run([&] { app_.go("TOP"); });
}

TEST_F(PadsTest, PrintPreviewsTheCurrentTableAndPrintSetupKeepsTheChoice) {
  PartsForm& f = open_parts();
  run([&] { app_.print_current(); });
  ASSERT_EQ(host_.previews().size(), 1u);
  EXPECT_EQ(host_.previews()[0].title, "parts");
  EXPECT_EQ(host_.previews()[0].pages, 1);
  // Printing walks through the table's records, so the current record has to be restored
  // afterwards.
  EXPECT_EQ(current(f), "WASHER") << "the pointer is back where it was";

  host_.set_printers({"Garage laser"});
  host_.when_opens("app_printsetup", ui::Script().choose("cboPrinter", "Garage laser").press("ENTER"));
  run([&] { app_.print_setup(); });
  EXPECT_EQ(app_.printer().printer, "Garage laser");
}

TEST_F(PadsTest, EditOperationsActOnTheFocusedFieldAndItsCtrlKeys) {
  PartsForm& f = open_parts();
  ui::FormDriver d = host_.form(f.name());
  // The editing commands act on whatever control has the focus, so it is set before the first one.
  // Cut, undo and redo then build on each other: the box goes from BOLT to empty, back to BOLT and
  // to empty again.
  d.focus("txtNote");
  run([&] { app_.edit(ui::EditCommand::kCopy); });
  EXPECT_EQ(host_.clipboard_text(), "BOLT");
  d.type("{CTRL+X}");
  EXPECT_EQ(host_.clipboard_text(), "BOLT");
  EXPECT_EQ(f.find("txtNote")->edit_text(), "");
  run([&] { app_.edit(ui::EditCommand::kUndo); });
  EXPECT_EQ(f.find("txtNote")->edit_text(), "BOLT");
  d.type("{CTRL+R}");
  EXPECT_EQ(f.find("txtNote")->edit_text(), "") << "redo";
  host_.set_clipboard_text("nut");
  d.type("{CTRL+V}");
  EXPECT_EQ(f.find("txtNote")->edit_text(), "nut");

  d.focus("edtMemo");
  host_.set_clipboard_text("spring steel");
  run([&] { app_.edit(ui::EditCommand::kPaste); });
  host_.when_opens("app_find", ui::Script().focus("txtFind").type("STEEL{ENTER}"));
  run([&] { app_.find(); });
  // Counting from 0, "steel" begins at position 7 of "spring steel". The search text was typed in
  // capitals, so case is ignored.
  EXPECT_EQ(dynamic_cast<ui::EditBox*>(f.find("edtMemo"))->cursor(), 7);
  host_.when_opens("app_replace", ui::Script()
                                      .focus("txtFind").type("steel")
                                      .focus("txtReplace").type("wire{ENTER}"));
  run([&] { app_.replace(); });
  EXPECT_EQ(f.find("edtMemo")->edit_text(), "spring wire");
}

TEST_F(PadsTest, WindowBarsCascadeTileCycleAndListTheOpenWindows) {
  PartsForm& a = open_parts();
  PartsForm& b = open_parts();
  a.set_caption("Parts A");
  b.set_caption("Parts B");
  host_.set_work_area({0, 0, 800, 600});
  run([&] { app_.arrange_all(); });
  // The 800 by 600 work area is split into two columns of 400 at full height, in the order the
  // forms were opened.
  EXPECT_EQ(a.rect(), (ui::Rect{0, 0, 400, 600}));
  EXPECT_EQ(b.rect(), (ui::Rect{400, 0, 400, 600}));
  run([&] { app_.cascade(); });
  EXPECT_EQ(a.rect().left, 0);
  // Each cascaded window starts 24 further on than the one before, so the second of two is at 24.
  EXPECT_EQ(b.rect().left, 24);
  run([&] { app_.cycle(); });
  EXPECT_EQ(rt_.active_form(), &a);
  const ui::Popup& window = rt_.menu()->find_pad("window")->popup();
  ASSERT_EQ(window.bars().size(), 4u);
  // The window entries begin at index 2, after the pad's own Cascade bar. "Parts B" is listed
  // first even though cycling has just made A the active form.
  EXPECT_EQ(window.bars()[2]->prompt(), "Parts B");
  EXPECT_EQ(window.bars()[3]->prompt(), "Parts A");
  EXPECT_TRUE(rt_.choose_menu({"window", "Parts B"}).ok());
  EXPECT_EQ(rt_.active_form(), &b);
}

}  // namespace
