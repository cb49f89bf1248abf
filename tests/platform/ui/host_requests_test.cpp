// Messages, dialogs and outputs are requests to the host, answered in order.

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

namespace ui_test {
namespace {

using Kind = ui::HeadlessHost::Message::Kind;
using ui::Answer;
using ui::Key;

// Each call goes through the runtime and leaves one entry in the headless host's message log, so
// the styles can be compared as one sequence at the end. Scripted keys are queued before the
// windows that consume them.
TEST_F(UiTest, TransientMessageWindowKinds) {
  rt_.nowait_message("File Maintenance In Progress - Please Wait");
  EXPECT_EQ(host_.standing_message(), "File Maintenance In Progress - Please Wait");
  rt_.clear_wait_window();
  EXPECT_EQ(host_.standing_message(), "");
  rt_.wait_message("Item already exists-Please change Inventory Item or Location");
  EXPECT_EQ(rt_.last_key(), Key(ui::KeyCode::kEnter)) << "the wait ended as by a key";
  // No key is queued here, and none is needed: a window with a time-out ends by itself, returns
  // nullopt and is logged as kTimeout.
  EXPECT_EQ(rt_.wait_window({"Saved", true, 2000}), std::nullopt) << "a time-out gives no key";
  // The first answer also names the message it belongs to, the second goes to whichever prompt
  // comes next. Both wait in one queue, so two identical calls return y and then n.
  host_.answer_key("y", "Press Y to Confirm");
  host_.answer_key("n");
  const ui::WaitWindow confirm{"Press Y to Confirm", true, 0, true};
  EXPECT_EQ(rt_.wait_window(confirm), Key::character('y'));
  EXPECT_EQ(rt_.last_key(), Key::character('y'));
  EXPECT_EQ(rt_.wait_window(confirm), Key::character('n'));

  // Clearing a window is logged as a message of its own. The entries are therefore no-wait 0,
  // clear 1, wait 2, time-out 3 and the prompts 4 and 5, which makes index 4 the prompt answered
  // with y.
  std::vector<Kind> kinds;
  for (const auto& m : host_.messages()) kinds.push_back(m.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kNoWait, Kind::kClear, Kind::kWait, Kind::kTimeout,
                                      Kind::kPrompt, Kind::kPrompt}));
  EXPECT_EQ(host_.messages()[4].answer, "y");
}

TEST_F(UiTest, MessageBoxesKeepIconButtonsTitleAndDefault) {
  // The last field picks the default button by position, counted from 1: button 2 of a Yes/No box
  // is No.
  const ui::MessageBox question{"Would you like to add this record to the Inventory Master File?",
                                "Item is not in the Inventory Master File", ui::Icon::kQuestion,
                                ui::Buttons::kYesNo, 2};
  EXPECT_EQ(ui::default_answer(question), Answer::kNo);
  // A box with a single button has no other way out, so escaping it also gives OK.
  EXPECT_EQ(ui::escape_answer({"", "", ui::Icon::kNone, ui::Buttons::kOk, 1}), Answer::kOk);
  // The scripted Yes differs from the default No, which proves that the result comes from the host
  // and not from the box itself.
  host_.answer_box(Answer::kYes);
  EXPECT_EQ(rt_.message_box(question), Answer::kYes);
  const auto& m = host_.messages().back();
  EXPECT_EQ(m.kind, Kind::kBox);
  EXPECT_EQ(m.title, "Item is not in the Inventory Master File");
  EXPECT_EQ(m.icon, ui::Icon::kQuestion);
  EXPECT_EQ(m.buttons, ui::Buttons::kYesNo);
  EXPECT_EQ(m.answer, "Yes");
}

TEST_F(UiTest, FileFolderAndPrintDialogsAnswerOrCancel) {
  const ui::FileDialog pdf{ui::FileDialog::Mode::kSave,
                           "PDF File to be Created",
                           {{"PDF files", {"*.pdf"}}},
                           "pdffiles"};
  // Two answers are queued for the same dialog shown twice: the first call takes the path, the
  // second takes the cancel and returns nullopt.
  host_.answer_file("/data/pdffiles/QMRORD.pdf");
  host_.answer_cancel();
  EXPECT_EQ(rt_.file_dialog(pdf), std::optional<std::string>("/data/pdffiles/QMRORD.pdf"));
  EXPECT_EQ(rt_.file_dialog(pdf), std::nullopt);
  // A cancelled dialog is recorded too, hence two entries. The assertion stops the test before the
  // indexing below could run past the end.
  ASSERT_EQ(host_.dialogs().size(), 2u);
  EXPECT_EQ(host_.dialogs()[0].kind, "file save");
  EXPECT_EQ(host_.dialogs()[0].types[0].patterns, std::vector<std::string>{"*.pdf"});

  host_.answer_folder("/data/");
  EXPECT_EQ(rt_.folder_dialog({"Select Directory", ""}), std::optional<std::string>("/data/"));

  // The same cancel answer serves print dialogs as well as file dialogs.
  host_.answer_print({"Shop Laser", 2});
  host_.answer_cancel();
  EXPECT_EQ(rt_.print_dialog(),
            (std::optional<ui::PrintSettings>(ui::PrintSettings{"Shop Laser", 2})));
  EXPECT_EQ(rt_.print_dialog(), std::nullopt) << "a cancelled print dialog";
}

// The smallest printable the outputs need: a fixed title and page count that the host can copy
// into its records.
class Pages : public ui::Printable {
 public:
  std::string title() const override { return "RAWTYPE"; }
  int page_count() const override { return 3; }
};

TEST_F(UiTest, OutputsSoundsCapsLockAndStatusAreRecorded) {
  Pages pages;
  ASSERT_TRUE(rt_.print(pages, {"", 1}).ok());
  rt_.preview(pages);
  ASSERT_TRUE(rt_.open_in_viewer("/data/pdffiles/RAWTYPE.pdf").ok());
  // Printing and previewing the same object go to separate lists, so the preview adds nothing to
  // this count.
  ASSERT_EQ(host_.printed().size(), 1u);
  EXPECT_EQ(host_.printed()[0].pages, 3);
  EXPECT_EQ(host_.previews()[0].title, "RAWTYPE");
  EXPECT_EQ(host_.viewer_files(), std::vector<std::string>{"/data/pdffiles/RAWTYPE.pdf"});

  // A warning: the bell plays the warning sound once, then the default sound again.
  rt_.set_bell_sound("urgent.wav");
  rt_.ring_bell();
  rt_.set_bell_sound("");
  rt_.ring_bell();
  // The host logs the sound in force at each ring and not the calls that change it: two rings, two
  // entries.
  EXPECT_EQ(host_.bells(), (std::vector<std::string>{"urgent.wav", ""}));

  rt_.set_caps_lock(true);
  EXPECT_TRUE(rt_.caps_lock());
  rt_.set_status_text("Runs the Report");
  EXPECT_EQ(host_.status_text(), "Runs the Report");
}

// The button's handler asks for a folder and writes the answer into the bound box, once with a
// folder chosen and once cancelled.
TEST_F(UiTest, FolderChooserFillsAFieldAndCancelEmptiesIt) {
  data_->set_variable("newcfi", text("OLD\\"));
  ui::Form form(rt_, "sysvarj", data_);
  auto& dir = form.add<ui::TextBox>("cfi", {});
  dir.set_binding("newcfi");
  // The limit sets the padded width of the shown text: the 8 characters of the chosen folder plus
  // 4 blanks make 12. The variable keeps the 8 characters alone.
  dir.set_max_length(12);
  form.add<ui::CommandButton>("select", {}).on_click = [&] {
    // The dialog is answered inside this call, so the answer must be queued before the click. A
    // cancel arrives as nullopt and becomes an empty text, which replaces the old value instead of
    // leaving it.
    const auto chosen = rt_.folder_dialog({"Select Directory", ""});
    ASSERT_TRUE(dir.set_value(text(chosen.value_or(""))).ok());
  };
  host_.show(form);
  host_.answer_folder("C:\\DATA\\");
  host_.click("select");
  EXPECT_EQ(stored("newcfi"), "C:\\DATA\\");
  EXPECT_EQ(dir.value_text(), "C:\\DATA\\    ") << "shown in the box's width";
  host_.answer_cancel();
  host_.click("select");
  EXPECT_EQ(stored("newcfi"), "");
}

}  // namespace
}  // namespace ui_test
