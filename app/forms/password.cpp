/*
 * One masked entry decides whether the program may start: its validation handler runs check, which
 * leaves the answer in `runnow` and closes the dialog. The form registers itself through a static
 * declaration that passes in the program's variables, so the answer outlives the form.
 */
#include "app/forms/password.h"

#include <memory>

#include "app/libs/declare.h"

#include <cctype>
#include <string>
#include <string_view>

#include "platform/ui/runtime.h"

namespace forms {

namespace {

// Only spaces are trimmed and inner ones stay: " ab c " becomes "AB C". The cast to unsigned char
// is needed because toupper is undefined for negative values.
std::string trimmed_upper(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  std::string out(text.substr(begin, end - begin));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

password::password(ui::Runtime& runtime, data::Variables& vars)
    : ui::Form(runtime, "forms/password"), vars_(vars) {
  set_caption("Please Enter Password");
  set_modal(true);
  set_closable(false);
  set_always_on_top(true);
  set_rect({0, 0, 320, 110});
  auto& heading = add<ui::Label>("lblHeading", {16, 12, 290, 18});
  heading.set_caption("Please Enter password to Begin Program");
  entry_ = &add<ui::TextBox>("okpass", {16, 44, 120, 22});
  entry_->set_max_length(10);
  entry_->set_password(true);
  entry_->on_valid = [this] { return check(); };
}

// Returns true on a mismatch too, since `runnow` carries the outcome and the dialog closes after
// one try.
bool password::check() {
  bool match = false;
  {
    // The block ends the life of both copies before the message waits.
    const core::Result<core::Value> stored = vars_.get("xxpwenter");
    const core::Value typed = entry_->value();
    if (stored.ok() && stored->kind() == core::ValueKind::kText &&
        typed.kind() == core::ValueKind::kText) {
      match = trimmed_upper(stored->as_text()) == trimmed_upper(typed.as_text());
    }
  }
  (void)vars_.set_or_create("runnow", core::Value::logical(match));
  if (!match) runtime().wait_message("Sorry - incorrect password");
  release();
  return true;
}

namespace {

const libs::Declare kDeclared([](libs::Program& program) {
  program.runtime().register_form("forms/password", [&program](ui::Runtime& rt) {
    return std::make_unique<password>(rt, program.vars());
  });
});

}  // namespace

}  // namespace forms
