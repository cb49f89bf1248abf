/*
 * Builds the log-in dialog and decides how it ends. The constructor asks the store once whether it
 * exists, and that answer fixes both the fields shown and the branch ok() takes. ok() reads the
 * fields through entry() and either releases the form with a result or shows a message and leaves
 * it open for another try. The result starts as false and becomes a user name only after a
 * successful check or set-up, so the caller can tell the two by the kind of value.
 */
#include "platform/framework/user_login.h"

#include <utility>

#include "platform/core/value.h"
#include "platform/ui/runtime.h"

namespace framework {

UserLoginForm::UserLoginForm(ui::Runtime& runtime, UserStore& store, std::string title)
    : ui::Form(runtime, "app_userlogin"), store_(store), title_(std::move(title)) {
  set_up_ = !store_.exists();
  set_modal(true);
  set_caption(set_up_ ? "Set Up the First Administrator" : "User Login");
  // The extra 30 in set-up mode make room for the row that confirms the password.
  set_rect({0, 0, 360, set_up_ ? 200 : 170});
  auto& heading = add<ui::Label>("lblHeading", {12, 10, 336, 36});
  heading.set_caption(set_up_ ? "No user accounts exist yet. Choose the name and password "
                                "of the first administrator."
                              : "Enter your user name and password.");
  ui::RowBuilder rows(*this, {.left = 12, .top = 52, .label_width = 120});
  rows.field<ui::TextBox>("User name:", "txtUser", 160)
      .set_max_length(static_cast<int>(UserStore::kMaxNameLength));
  auto& password = rows.field<ui::TextBox>("Password:", "txtPassword", 160);
  password.set_password(true);
  password.set_max_length(static_cast<int>(UserStore::kMaxPasswordLength));
  if (set_up_) {
    auto& confirm = rows.field<ui::TextBox>("Confirm password:", "txtConfirm", 160);
    confirm.set_password(true);
    confirm.set_max_length(static_cast<int>(UserStore::kMaxPasswordLength));
  }
  // Taken after the last row was added, so the buttons move down when the confirm field is there.
  const int top = rows.top() + 8;
  auto& ok_button = add<ui::CommandButton>("cmdOK", {152, top, 90, 26});
  ok_button.set_caption("OK");
  ok_button.set_default(true);
  ok_button.on_click = [this] { ok(); };
  auto& cancel_button = add<ui::CommandButton>("cmdCancel", {252, top, 90, 26});
  cancel_button.set_caption("Cancel");
  cancel_button.set_cancel(true);
  cancel_button.on_click = [this] { cancel(); };
  set_result(core::Value::logical(false));
}

// Closing by this way is not refused, and it sets the result to false again.
bool UserLoginForm::query_unload() {
  set_result(core::Value::logical(false));
  return true;
}

// A control that is missing or holds no text reads as an empty entry, so callers need no test of
// their own.
std::string UserLoginForm::entry(const char* control) const {
  const ui::Control* c = find(control);
  if (c == nullptr) return "";
  const core::Value v = c->value();
  if (v.kind() != core::ValueKind::kText) return "";
  // A text box pads its text with blanks to its width: trailing blanks cannot be
  // told from the padding, so they are not part of a name or a password.
  return std::string(core::trim_right(v.as_text()));
}

void UserLoginForm::clear(const char* control) {
  if (ui::Control* c = find(control)) (void)c->set_value(core::Value::text(""));
}

void UserLoginForm::say(const std::string& text, ui::Icon icon) {
  runtime().message_box(ui::MessageBox{text, title_, icon});
}

void UserLoginForm::cancel() { release(core::Value::logical(false)); }

void UserLoginForm::ok() {
  // entry() has cut the trailing blanks and the loop below cuts the leading ones, so a name of
  // blanks alone ends up empty and is refused. This does not count as a miss.
  std::string user = entry("txtUser");
  while (!user.empty() && user.front() == ' ') user.erase(user.begin());
  if (user.empty()) {
    say("Please enter a user name.", ui::Icon::kExclamation);
    return;
  }
  if (set_up_) {
    // Leading blanks are part of the password.
    const std::string password = entry("txtPassword");
    // The length is that left after entry() cut trailing blanks: seven letters and a blank count
    // as 7.
    if (password.size() < UserStore::kMinPasswordLength) {
      clear("txtPassword");
      clear("txtConfirm");
      // The limit is written out in the text, so a change of kMinPasswordLength needs a change
      // here as well.
      say("The password must have at least 8 characters.", ui::Icon::kExclamation);
      return;
    }
    if (password != entry("txtConfirm")) {
      clear("txtPassword");
      clear("txtConfirm");
      say("The two passwords differ. Please type them again.", ui::Icon::kExclamation);
      return;
    }
    const core::Status made = store_.create_with_administrator(user, password);
    // The form stays open with its fields filled, so OK can be tried again.
    if (!made.ok()) {
      say("The user table could not be made: " + made.message(), ui::Icon::kStop);
      return;
    }
    release(core::Value::text(user));
    return;
  }
  const core::Result<bool> match = store_.verify(user, entry("txtPassword"));
  // Told apart from other failures because it concerns one account, not the whole table: it goes
  // on as a miss below, while the others end the dialog.
  const bool outdated = match.status().is(core::StatusCode::kUnsupported);
  if (!match.ok() && !outdated) {
    say("The user table cannot be read: " + match.status().message(), ui::Icon::kStop);
    release(core::Value::logical(false));
    return;
  }
  if (match.ok() && *match) {
    release(core::Value::text(user));
    return;
  }
  clear("txtPassword");
  ++misses_;
  say(outdated ? "The password of this account was saved by an earlier version and cannot be "
                 "checked. Please ask the administrator to reset it."
               : "Unknown user name or wrong password.",
      ui::Icon::kStop);
  // Tested after the message, so the user also sees the reason for the last miss before the form
  // goes.
  if (misses_ >= kMaxTries) {
    release(core::Value::logical(false));
    return;
  }
  // The name is kept and the emptied password field gets the focus, ready for the next try.
  if (ui::Control* c = find("txtPassword")) (void)set_focus(*c);
}

}  // namespace framework
