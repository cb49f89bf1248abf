// Modal forms run inside the call that opened them; keys bound for the run reach every
// form; the keyboard buffer is read after the handler that filled it.

#include <gtest/gtest.h>

#include "platform/ui/grid.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui_test {
namespace {

using core::Value;
using ui::CommandButton;
using ui::Grid;
using ui::Key;
using ui::KeyCode;
using ui::Script;
using ui::TextBox;

// An entry form whose key handler takes F5 as the first pop-up request, as the
// program's forms do, and records the binding of the focused control.
class PopupForm : public ui::Form {
 public:
  // The two boxes are bound to fields of rsal and the grid to rawparts, while the button has no
  // binding. Those are the three outcomes the key handler has to tell apart.
  PopupForm(ui::Runtime& rt, std::shared_ptr<ui::DataBinding> data) : Form(rt, "rsal", data) {
    add<TextBox>("tagnum1", {}).set_binding("rsal.tagnum");
    add<TextBox>("loc1", {}).set_binding("rsal.loc");
    Grid& grid = add<Grid>("grid1", {});
    grid.set_record_source("rawparts");
    grid.add_column("part", "tagnum2");
    grid.add_column("vendor", "supnum");
    add<CommandButton>("exit", {});
  }
  std::vector<std::string> requests;

 protected:
  // Only F5 is taken and marked as handled; other keys pass through. The handler looks at the
  // focus when F5 arrives, so a key that merely puts F5 into the buffer leads to the same entry.
  void key_press(ui::KeyEvent& ev) override {
    if (ev.key.code() != KeyCode::kF5) return;
    ev.handled = true;
    ui::Control* c = focused();
    // A grid's binding depends on the column that is active, so it is asked for it. Other controls
    // have one fixed binding, and no focus at all gives an empty entry.
    if (auto* g = dynamic_cast<Grid*>(c)) {
      requests.push_back(g->active_binding());
    } else {
      requests.push_back(c != nullptr ? c->binding() : "");
    }
  }
};

class PopupTest : public UiTest {
 protected:
  // Both tables must exist before a form is built on them. rsal gets one blank row for the boxes;
  // rawparts gets two, so that row 2 can be told from the first.
  void SetUp() override {
    ASSERT_TRUE(
        data_->add_table("rsal", {{"tagnum", chars(18)}, {"loc", chars(10)}}).add_row({}).ok());
    ui::MemoryTable& parts =
        data_->add_table("rawparts", {{"tagnum2", chars(20)}, {"supnum", numeric(7, 0)}});
    ASSERT_TRUE(parts.add_row({{"tagnum2", text("P-1")}}).ok());
    ASSERT_TRUE(parts.add_row({{"tagnum2", text("P-2")}}).ok());
    // The key routine of F10 types F5, the first pop-up request, into the buffer.
    rt_.register_routine("f10key", [this] { ASSERT_TRUE(rt_.keyboard("{F5}").ok()); });
    rt_.key_bindings().set(Key(KeyCode::kF10), "f10key");
  }
};

TEST_F(PopupTest, F10ReachesTheKeyHandlerAsFirstPopupWithTheFocusedBinding) {
  PopupForm form(rt_, data_);
  host_.show(form);
  ASSERT_TRUE(host_.focus("loc1"));
  // F10 runs f10key, which buffers F5; after that F5 is delivered to the form as if typed, with
  // loc1 still focused, and rsal.loc is recorded.
  host_.press("F10");
  EXPECT_EQ(form.requests, std::vector<std::string>{"rsal.loc"});
  // A key read from the buffer counts as the last key, so F5 has replaced the F10 that was really
  // pressed.
  EXPECT_EQ(rt_.last_key(), Key(KeyCode::kF5));

  host_.press("F5");  // the request key pressed directly does the same
  host_.focus("exit");
  host_.press("F10");  // a button has no binding
  EXPECT_EQ(form.requests, (std::vector<std::string>{"rsal.loc", "rsal.loc", ""}));
}

TEST_F(PopupTest, F10OnAGridTakesTheColumnShownAtTheActivePosition) {
  PopupForm form(rt_, data_);
  host_.show(form);
  // Moving comes before clicking, because the click names a position on the screen. Position 1 now
  // shows vendor, so the binding is rawparts.supnum; by order of creation it would have been
  // rawparts.tagnum2.
  host_.active().move_column("grid1", "vendor", 1);  // the user drags it to the front
  host_.active().click_cell("grid1", 2, 1);
  host_.press("F10");
  EXPECT_EQ(form.requests, std::vector<std::string>{"rawparts.supnum"});
  EXPECT_EQ(form.find_as<Grid>("grid1")->active_row(), 2);
}

TEST_F(PopupTest, KeysBoundForTheRunActInsideModalForms) {
  PopupForm form(rt_, data_);
  form.set_modal(true);
  int ended = 0;
  // The action is passed along with the name, so no routine called endprg has to be registered.
  rt_.key_bindings().set(Key::alt(KeyCode::kF1), "endprg", [&] { ++ended; });
  // Showing a modal form returns only once it has closed, so its steps must be queued beforehand
  // under the form's name. The last step closes it, which lets show return.
  host_.when_opens("rsal", Script().focus("tagnum1").press("F10").press("ALT+F1").close());
  host_.show(form);
  EXPECT_EQ(form.requests, std::vector<std::string>{"rsal.tagnum"});
  EXPECT_EQ(ended, 1);
}

// form -> modal list -> modal editor -> message box, each call returning to its
// caller's next statement.
class EditorForm : public ui::Form {
 public:
  // The log is kept by reference, so it must outlive the form. In these tests it is a local of the
  // test, declared before the forms.
  EditorForm(ui::Runtime& rt, std::shared_ptr<ui::DataBinding> data, Log& log)
      : Form(rt, "editor", data) {
    set_modal(true);
    add<TextBox>("desc", {}).set_binding("items.desc");
    // Capturing the parameter log by reference refers to the caller's object, which is why the
    // handler may use it long after the constructor has returned.
    add<CommandButton>("save", {}).on_click = [this, &log] {
      log.push_back("editor: before the box");
      const ui::Answer a = runtime().message_box(
          {"Save changes?", "Editor", ui::Icon::kQuestion, ui::Buttons::kYesNo, 1});
      log.push_back(std::string("editor: after the box, ") + ui::answer_name(a));
      // Closes the form and makes this value the result of the show call that opened it: Yes
      // becomes logical true, displayed as .T. by the list.
      release(Value::logical(a == ui::Answer::kYes));
    };
  }
};

class ListForm : public ui::Form {
 public:
  ListForm(ui::Runtime& rt, std::shared_ptr<ui::DataBinding> data, Log& log)
      : Form(rt, "list", data) {
    set_modal(true);
    Grid& grid = add<Grid>("list", {});
    grid.set_record_source("items");
    grid.add_column("desc", "desc");
    // The captured grid is a control of this form and not a local object, so the reference stays
    // valid as long as the form can receive a double click.
    grid.on_double_click = [this, &grid, &log] {
      log.push_back("list: before the editor, row " + std::to_string(grid.active_row()));
      // A local form is enough because show blocks until the modal editor closes. Passing
      // data_ptr() gives the editor the list's own data and current row, so what it saves lands in
      // the row that was double-clicked.
      EditorForm editor(runtime(), data_ptr(), log);
      const Value saved = runtime().show(editor);
      log.push_back("list: after the editor, " + saved.display());
      release(Value::text("picked " + std::to_string(grid.active_row())));
    };
  }
};

// Follows three levels of blocking calls plus a message box. The log must read like a plain call
// stack, with each after line written once the level below has ended.
TEST_F(UiTest, NestedModalChainReturnsToEachCallersNextStatement) {
  ui::MemoryTable& items = data_->add_table("items", {{"desc", chars(8)}});
  for (const char* d : {"ONE", "TWO", "THREE"})
    ASSERT_TRUE(items.add_row({{"desc", text(d)}}).ok());
  // Starts on row 1, so a change that ends up in row 3 proves that the double click moved the
  // current row.
  ASSERT_TRUE(items.go_to(1).ok());
  Log log;
  ui::Form main(rt_, "main", data_);
  main.add<CommandButton>("pop", {}).on_click = [&] {
    log.push_back("main: before the list");
    ListForm list(rt_, main.data_ptr(), log);
    const Value picked = rt_.show(list);
    log.push_back("main: after the list, " + picked.display());
  };
  // Scripts are found by form name and the box answer by its text, so all of them can be set up
  // before the first click starts the chain.
  host_.when_opens("list", Script().double_click_row("list", 3));
  host_.when_opens("editor", Script().type("NEW{TAB}").click("save"));
  host_.answer_box(ui::Answer::kYes, "Save changes?");

  host_.show(main);
  host_.click("pop");

  EXPECT_EQ(log, (Log{"main: before the list", "list: before the editor, row 3",
                      "editor: before the box", "editor: after the box, Yes",
                      "list: after the editor, .T.", "main: after the list, picked 3"}));
  // Typing overwrites from the start: N, E and W replace the first three letters of THREE and
  // leave EE, padded with blanks to the field's 8 characters.
  EXPECT_EQ(stored("items.desc"), "NEWEE   ") << "the editor wrote the caller's row";
  EXPECT_EQ(rt_.active_form(), &main);
  EXPECT_EQ(rt_.modal_depth(), 0);
}

// A modal form that opens the next one from its init, seven deep.
class Nested : public ui::Form {
 public:
  // The depth is part of the name, so each level from level1 on can be given a script of its own.
  Nested(ui::Runtime& rt, int depth, Log& log)
      : Form(rt, "level" + std::to_string(depth)), depth_(depth), log_(log) {
    set_modal(true);
    add<CommandButton>("deeper", {}).on_click = [this] {
      log_.push_back("open " + std::to_string(depth_ + 1) + " at depth " +
                     std::to_string(runtime().modal_depth()));
      // The next level lives on this handler's stack. Its show returns only after it has closed,
      // so the back entry always follows everything the deeper levels logged.
      Nested next(runtime(), depth_ + 1, log_);
      runtime().show(next);
      log_.push_back("back in " + std::to_string(depth_));
    };
    // Escape is how the scripts close a level; without this setting they would run out with the
    // form still open.
    set_escape_closes(true);
  }

 private:
  int depth_;
  Log& log_;
};

TEST_F(UiTest, ModalFormsNestSevenDeepAndUnwindInOrder) {
  Log log;
  // The ESC step of a level waits until its click has returned, and that happens only when the
  // level below is closed. The forms therefore close from 7 back to 1.
  for (int d = 1; d <= 6; ++d)
    host_.when_opens("level" + std::to_string(d), Script().click("deeper").press("ESC"));
  // The deepest level clicks nothing. It logs the modal depth instead, which must be 7 with all
  // the callers still open.
  host_.when_opens("level7", Script()
                                 .then([&](ui::Form&) {
                                   log.push_back("depth " + std::to_string(rt_.modal_depth()));
                                 })
                                 .press("ESC"));
  Nested top(rt_, 1, log);
  host_.show(top);
  // Six openings going down, one depth entry at the bottom and six returns coming up make 13
  // entries.
  EXPECT_EQ(log,
            (Log{"open 2 at depth 1", "open 3 at depth 2", "open 4 at depth 3", "open 5 at depth 4",
                 "open 6 at depth 5", "open 7 at depth 6", "depth 7", "back in 6", "back in 5",
                 "back in 4", "back in 3", "back in 2", "back in 1"}));
  EXPECT_FALSE(top.is_open());
}

TEST_F(UiTest, EndingTheRunFromADeepModalClosesEverything) {
  Log log;
  rt_.key_bindings().set(Key::alt(KeyCode::kF1), "endprg", [this] { rt_.quit(); });
  host_.when_opens("level1", Script().click("deeper"));
  // The key ends the run in the middle of this script, so the step after it must be dropped. If it
  // ran, its text would appear in the log.
  host_.when_opens("level2", Script().press("ALT+F1").then(
                                 [&](ui::Form&) { log.push_back("a step after the end ran"); }));
  Nested top(rt_, 1, log);
  host_.show(top);
  EXPECT_TRUE(host_.quit_requested());
  EXPECT_TRUE(rt_.forms().empty());
  // Ending the run closes the forms but does not abort the calls in progress: show returns to
  // level 1's handler, which still logs its next line.
  EXPECT_EQ(log, (Log{"open 2 at depth 1", "back in 1"}));
  // Once the run has ended, show must return without opening the form, even for a form created
  // afterwards.
  ui::Form late(rt_, "late");
  host_.show(late);
  EXPECT_FALSE(late.is_open()) << "nothing opens once the run ends";
}

TEST_F(UiTest, ModelessWindowOutlivesItsModalOpener) {
  ui::Form map(rt_, "map");
  ui::Form sign(rt_, "signa");
  sign.set_modal(true);
  sign.set_escape_closes(true);
  // map is not modal, so this call returns at once and the script of signa goes on while both
  // forms are open.
  sign.add<CommandButton>("show", {}).on_click = [&] { rt_.show(map); };
  host_.when_opens("signa", Script()
                                .click("show")
                                .then([&](ui::Form&) {
                                  EXPECT_EQ(rt_.active_form(), &map)
                                      << "the modeless window opened on top";
                                })
                                .press("ESC"));
  // Returns when ESC has closed signa. map was opened from it but does not depend on it, so it
  // stays open and active.
  host_.show(sign);
  EXPECT_FALSE(sign.is_open());
  EXPECT_TRUE(map.is_open());
  EXPECT_EQ(rt_.active_form(), &map);
}

TEST_F(UiTest, FormsWorkInTheirOwnDataOrTheirCallers) {
  data_->set_variable("popfield", text("caller"));
  // A second data object with a variable of the same name, so a mix-up between the two would show
  // as a wrong value.
  auto own = std::make_shared<ui::MemoryData>();
  own->set_variable("popfield", text("own"));
  ui::Form caller(rt_, "caller", data_);
  // Receives the caller's own data pointer: a value set through the picker is read back from
  // data_, while the report keeps its separate text.
  ui::Form sharing(rt_, "picker", caller.data_ptr());
  ui::Form separate(rt_, "report", own);
  EXPECT_EQ(sharing.data(), caller.data());
  ASSERT_TRUE(sharing.data()->set("popfield", text("chosen")).ok());
  EXPECT_EQ(stored("popfield"), "chosen");
  EXPECT_EQ(separate.data()->get("popfield")->as_text(), "own");
}

// A failing case runs against a host of its own that collects the failures.
class DriverFailures : public ::testing::Test {
 protected:
  // The host reports a failure by calling this function, so the messages are collected here and do
  // not fail the running test.
  DriverFailures() : host_([this](const std::string& m) { failures_.push_back(m); }), rt_(host_) {}
  // Declared before the host so that it is built first and destroyed last. The host can still
  // report unused scripts or answers when it goes away, and the list must exist then.
  std::vector<std::string> failures_;
  ui::HeadlessHost host_;
  ui::Runtime rt_;
};

// With no script queued, a modal form would block forever. The host closes it instead, returns
// null and names the form in one failure.
TEST_F(DriverFailures, UnexpectedModalFormFailsNamingItAndReturns) {
  ui::Form picker(rt_, "getraw");
  picker.set_modal(true);
  const Value result = host_.show(picker);
  EXPECT_TRUE(result.is_null());
  EXPECT_FALSE(picker.is_open());
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_NE(failures_[0].find("unexpected modal form `getraw`"), std::string::npos);
}

TEST_F(DriverFailures, ScriptEndingWithItsFormOpenFails) {
  ui::Form picker(rt_, "getraw");
  picker.set_modal(true);
  // ENTER does not close this form, so the script runs out with it still open. The host reports
  // that and closes the form so that show can return.
  host_.when_opens("getraw", Script().press("ENTER"));
  host_.show(picker);
  EXPECT_FALSE(picker.is_open());
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_NE(failures_[0].find("still open after its script"), std::string::npos);
}

TEST_F(DriverFailures, UnexpectedBoxAndMismatchedAnswerFailNamingTheRequest) {
  const ui::MessageBox box{"Do you want to delete this record?", "", ui::Icon::kQuestion,
                           ui::Buttons::kYesNo, 1};
  // The default button is 1, Yes, yet the result is No: an unanswered box takes the answer of
  // escaping it and not its default.
  EXPECT_EQ(rt_.message_box(box), ui::Answer::kNo) << "an unanswered box takes its cancel answer";
  // An answer of the wrong type is reported but not used up. The box falls back to No, and the
  // file dialog after it still receives x.pdf.
  host_.answer_file("x.pdf");
  EXPECT_EQ(rt_.message_box(box), ui::Answer::kNo);
  EXPECT_EQ(rt_.file_dialog({}), std::optional<std::string>("x.pdf"));
  host_.answer_box(ui::Answer::kOk);
  EXPECT_EQ(rt_.message_box(box), ui::Answer::kNo) << "OK is not a button of a Yes/No box";
  // One failure for the box without an answer, one for the file answer in its way and one for the
  // OK it does not offer, in that order.
  ASSERT_EQ(failures_.size(), 3u);
  EXPECT_NE(failures_[0].find("unexpected message box \"Do you want to delete this record?\""),
            std::string::npos);
  EXPECT_NE(failures_[1].find("the next scripted answer is file \"x.pdf\""), std::string::npos);
  EXPECT_NE(failures_[2].find("has no OK button"), std::string::npos);
}

TEST_F(DriverFailures, HandlerExceptionFailsAndUnusedAnswersAreReported) {
  ui::Form form(rt_, "f");
  // The exception does not leave the click. Its text goes into the runtime's error list and is
  // also reported as a failure by the host.
  form.add<CommandButton>("boom", {}).on_click = [] { throw std::runtime_error("broken"); };
  host_.show(form);
  host_.click("boom");
  EXPECT_EQ(rt_.errors(), std::vector<std::string>{"broken"});
  {
    // This host lives only inside the block and reports to the same list. Its answer and script
    // are never asked for, so leaving the block adds two failures, the script before the box
    // answer.
    ui::HeadlessHost other([this](const std::string& m) { failures_.push_back(m); });
    ui::Runtime rt(other);
    other.answer_box(ui::Answer::kYes);
    other.when_opens("getraw", Script());
  }
  // One failure from the exception and two from the inner host.
  ASSERT_EQ(failures_.size(), 3u);
  EXPECT_NE(failures_[0].find("broken"), std::string::npos);
  EXPECT_NE(failures_[1].find("script for modal form `getraw` was never used"), std::string::npos);
  EXPECT_NE(failures_[2].find("box answer Yes was never used"), std::string::npos);
}

TEST_F(UiTest, KeyboardBufferIsReadAfterTheHandlerReturnsInOrder) {
  Log log;
  ui::Form form(rt_, "f");
  // Logs every key that arrives, and only F9 puts more keys in, so the replay ends by itself. Had
  // the buffer been read at once, F5 would stand before the handler done entry.
  form.add<TextBox>("t", {}).on_key_press = [&](ui::KeyEvent& ev) {
    log.push_back(ev.key.name());
    if (ev.key.code() == KeyCode::kF9) {
      ASSERT_TRUE(rt_.keyboard("{F5}ab").ok());
      log.push_back("handler done");
    }
  };
  host_.show(form);
  host_.press("F9");
  EXPECT_EQ(log, (Log{"F9", "handler done", "F5", "a", "b"}));
  EXPECT_EQ(rt_.last_key(), Key::character('b'));
  EXPECT_TRUE(rt_.keyboard_buffer().empty());
  // An unknown name refuses the request with a syntax status, as it does when key text is parsed
  // directly.
  EXPECT_EQ(rt_.keyboard("{NOSUCHKEY}").code(), core::StatusCode::kSyntax);
}

TEST_F(UiTest, BufferedKeysAreTypedIntoAModalFormOpenedByTheSameHandler) {
  ui::Form picker(rt_, "picker");
  picker.set_modal(true);
  auto& seek = picker.add<TextBox>("seek", {});
  seek.set_max_length(4);
  ui::Form form(rt_, "f");
  form.add<CommandButton>("go", {}).on_click = [&] {
    // The buffer is filled before the form opens, while this handler is still running. The modal
    // form reads it on opening, so A and B go into seek and not into the form behind it.
    ASSERT_TRUE(rt_.keyboard("AB").ok());
    rt_.show(picker);
  };
  // The first step already finds the typed text, so buffered keys are read before the script
  // begins. AB is padded to the box's 4 characters.
  host_.when_opens("picker",
                   Script().then([&](ui::Form&) { EXPECT_EQ(seek.value_text(), "AB  "); }).close());
  host_.show(form);
  host_.click("go");
}

}  // namespace
}  // namespace ui_test
