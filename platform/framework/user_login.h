// UserLoginForm: the framework's log-in dialog ("app_userlogin"), modal.
//
// Log-in mode (the user table exists): a user name, a masked password, OK and
// Cancel. OK checks the pair against the UserStore: a match releases the form with
// the user's name (text) as result; a miss says "Unknown user name or wrong
// password." (the same words whichever was wrong), empties the password field and
// asks again; the third miss, Cancel or the close box release it with false. An
// account whose hash an earlier version wrote (UserStore::verify's kUnsupported)
// counts as a miss and says "The password of this account was saved by an earlier
// version and cannot be checked. Please ask the administrator to reset it."; any
// other failure to read the user table is shown and releases the form with false.
//
// Set-up mode (no user table yet): the first administrator is set up explicitly,
// with a user name and the password (at least 8 characters) typed twice. OK creates
// the table with that one account and releases the form with the name; Cancel
// releases it with false and no table is made.
//
// The password is read from its field only to be checked or hashed; it is never put
// into a message, a log or a variable.
#pragma once

#include <string>

#include "platform/framework/user_store.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"

namespace framework {

class UserLoginForm final : public ui::Form {
 public:
  static constexpr int kMaxTries = 3;

  // `title` heads the boxes the dialog shows. `store` must outlive the form.
  UserLoginForm(ui::Runtime& runtime, UserStore& store, std::string title);
  bool set_up_mode() const { return set_up_; }

 protected:
  bool query_unload() override;

 private:
  void ok();
  void cancel();
  void say(const std::string& text, ui::Icon icon);
  std::string entry(const char* control) const;
  void clear(const char* control);

  UserStore& store_;
  std::string title_;
  bool set_up_ = false;
  int misses_ = 0;
};

}  // namespace framework
