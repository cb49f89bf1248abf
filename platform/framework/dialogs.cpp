/*
 * Builds three small forms whose controls are created in the constructors and whose buttons call
 * back into the form. The picker and the options form read the Application while they are built
 * and call it again only from their OK handlers; Cancel just releases the form. Both OK handlers
 * copy what they need, release the form and only then call the Application, and that order must
 * stay. The help window just shows the text it was given.
 */
#include "platform/framework/dialogs.h"

#include "platform/framework/application.h"
#include "platform/ui/runtime.h"

namespace framework {

FavoritePicker::FavoritePicker(ui::Runtime& runtime, Application& app, bool add_mode)
    : ui::Form(runtime, "app_favoritepicker"), app_(app), add_mode_(add_mode) {
  set_caption(add_mode ? "Add to Favorites" : "Quick Start");
  set_rect({0, 0, 440, 150});
  set_escape_closes(true);
  const FavoriteList& favorites = app.favorites();
  // Favourites go in first and the loop below skips them, so one that is also in the table is
  // offered once. In add mode the skipped ones are left out altogether.
  if (!add_mode) offered_ = favorites.items();
  for (const Document& doc : app.documents().documents()) {
    if (!favorites.contains(doc.target)) offered_.push_back(doc);
  }
  std::vector<std::string> labels;
  labels.reserve(offered_.size());
  for (const Document& doc : offered_) labels.push_back(document_label(doc));

  auto& prompt = add<ui::Label>("lblPrompt", {12, 12, 416, 20});
  if (add_mode && offered_.empty()) {
    prompt.set_caption("Every document is among your favorites already.");
  } else {
    prompt.set_caption(add_mode ? "Choose a document to add to your favorites:"
                                : "Choose a form or report to run:");
  }
  auto& list = add<ui::ComboBox>("cboDocuments", {12, 40, 416, 24});
  // Copied before labels is moved into the list, since the moved-from vector can't be relied on
  // for its first entry.
  const std::string first = labels.empty() ? std::string() : labels.front();
  list.set_items(std::move(labels));
  if (!first.empty()) (void)list.set_value(core::Value::text(first));
  auto& ok_button = add<ui::CommandButton>("cmdOK", {238, 100, 90, 26});
  ok_button.set_caption(add_mode ? "Add" : "Run");
  ok_button.set_default(true);
  ok_button.on_click = [this] { ok(); };
  auto& cancel_button = add<ui::CommandButton>("cmdCancel", {338, 100, 90, 26});
  cancel_button.set_caption("Cancel");
  cancel_button.set_cancel(true);
  cancel_button.on_click = [this] { release(); };
}

void FavoritePicker::ok() {
  const auto* list = find_as<ui::ComboBox>("cboDocuments");
  const int chosen = list != nullptr ? list->list_index() : 0;
  // list_index() counts from 1 here, so 0 means nothing is chosen and entry 3 is offered_[2].
  // offered_ must therefore stay in the order of the labels given to the list.
  if (chosen < 1 || static_cast<size_t>(chosen) > offered_.size()) {
    runtime().message_box(
        ui::MessageBox{"Please choose a document.", caption(), ui::Icon::kExclamation});
    return;
  }
  // Taken by value, along with the application and the mode, so that nothing after release()
  // depends on the form's members.
  const Document doc = offered_[static_cast<size_t>(chosen) - 1];
  Application& app = app_;
  const bool adding = add_mode_;
  release();
  // The picker is closed: what runs now opens on top of whatever was under it.
  if (adding) {
    app.add_favorite(doc);
  } else {
    app.run_document(doc);
  }
}

OptionsForm::OptionsForm(ui::Runtime& runtime, Application& app)
    : ui::Form(runtime, "app_options"), app_(app) {
  set_caption("Options");
  set_modal(true);
  set_rect({0, 0, 340, 170});
  const UserOptions& now = app.options();
  const struct {
    const char* name;
    const char* caption;
    bool on;
  } boxes[] = {{"chkToolbar", "Show the standard toolbar", now.show_toolbar},
               {"chkQuickStart", "Show Quick Start at start-up", now.show_quick_start},
               {"chkAskExit", "Ask before leaving the program", now.ask_before_exit}};
  // The boxes sit at 12, 40 and 68, which leaves top at 96 and the buttons at 112 to 138, inside
  // the form's height of 170.
  int top = 12;
  for (const auto& b : boxes) {
    auto& box = add<ui::CheckBox>(b.name, {12, top, 316, 22});
    box.set_caption(b.caption);
    (void)box.set_value(core::Value::logical(b.on));
    top += 28;
  }
  auto& ok_button = add<ui::CommandButton>("cmdOK", {138, top + 16, 90, 26});
  ok_button.set_caption("OK");
  ok_button.set_default(true);
  ok_button.on_click = [this] { ok(); };
  auto& cancel_button = add<ui::CommandButton>("cmdCancel", {238, top + 16, 90, 26});
  cancel_button.set_caption("Cancel");
  cancel_button.set_cancel(true);
  cancel_button.on_click = [this] { release(); };
}

bool OptionsForm::checked(const char* control) const {
  const auto* box = find_as<ui::CheckBox>(control);
  return box != nullptr && box->checked();
}

void OptionsForm::ok() {
  // Starts from the defaults, not from the current options, so a new option needs a check box here
  // or OK resets it.
  UserOptions chosen;
  chosen.show_toolbar = checked("chkToolbar");
  chosen.show_quick_start = checked("chkQuickStart");
  chosen.ask_before_exit = checked("chkAskExit");
  Application& app = app_;
  release();
  app.apply_options(chosen);
}

HelpWindow::HelpWindow(ui::Runtime& runtime, const std::string& topic, const std::string& text)
    : ui::Form(runtime, "app_helptopic") {
  set_caption("Help: " + topic);
  set_rect({0, 0, 480, 360});
  set_escape_closes(true);
  auto& title = add<ui::Label>("lblTopic", {12, 10, 456, 20});
  title.set_caption(topic);
  auto& body = add<ui::EditBox>("edtText", {12, 36, 456, 270});
  (void)body.set_value(core::Value::text(text));
  body.set_read_only(true);
  auto& close_button = add<ui::CommandButton>("cmdClose", {378, 318, 90, 26});
  close_button.set_caption("Close");
  close_button.on_click = [this] { release(); };
}

}  // namespace framework
