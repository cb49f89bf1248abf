// forms/password: the start-up password dialog. Modal, titled "Please Enter
// Password", no close box, kept above other windows; one masked entry of 10
// characters. Leaving the entry (Enter or Tab) compares it with `xxpwenter` (both
// trimmed at both ends and upper-cased, compared as whole texts): equal sets `runnow`
// true; unequal shows "Sorry - incorrect password", waits for a key and sets `runnow`
// false. The dialog then closes. The stored password is read only for the
// comparison: it is never shown, logged or kept by the form.
#pragma once

#include "platform/data/variables.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace forms {

class password : public ui::Form {
 public:
  // `vars` must outlive the form.
  password(ui::Runtime& runtime, data::Variables& vars);

 private:
  bool check();

  data::Variables& vars_;
  ui::TextBox* entry_ = nullptr;
};

}  // namespace forms
