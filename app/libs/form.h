// libs/form: the plain form of the module, the base of every screen (qmform, qmframe,
// rptform, the pickers and System Variables derive from it), and the data helpers the
// screens share.
//
// A form is made from the run context and its name. Its data session is its own
// (DataContext::kOwn: entry forms, dialogs, System Variables) or its caller's
// (kCaller: pickers, record editors, browse selection screens, which see and move the
// caller's records): within a pop-up request the session of the form that asked
// (Program::popup()), else the session of the active form, else the main session. The
// form's controls are bound through a bind::SessionBinding over that session. An own
// session is enrolled in the run's registry while the form lives and leaves it when
// the form unloads, its pending changes discarded and its views closed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/libs/program.h"
#include "platform/data/cursor.h"
#include "platform/data/session.h"
#include "platform/data/session_registry.h"
#include "platform/ui/form.h"

namespace libs {

enum class DataContext { kOwn, kCaller };

// Opens the module table `structure` ("raw", "rinvloc"; app/schema) from the data
// folder (the current folder for the tables that live there), its file found in any
// case, in `session`. The alias defaults to the structure's name. kNotFound naming the
// structure when the module has none of that name, or naming the file when the table
// is missing; the data layer's failures of the open.
core::Result<data::Cursor*> use_table(Program& program, data::Session& session,
                                      std::string_view structure,
                                      data::UseOptions options = {});

// A view of the caller held for a while: the selected alias, and that view's order,
// filter and record position, as they were when the PrivateView was made. However the
// scope is left, its end gives them back (a view closed meanwhile is passed over).
class PrivateView {
 public:
  explicit PrivateView(data::Session& session);
  ~PrivateView();
  PrivateView(const PrivateView&) = delete;
  PrivateView& operator=(const PrivateView&) = delete;

 private:
  data::Session& session_;
  std::string alias_;
  data::ViewState state_;
  uint32_t recno_ = 0;
  bool bof_ = false;
};

class form : public ui::Form {
 public:
  form(Program& program, std::string name, DataContext context = DataContext::kOwn);
  ~form() override;

  Program& program() const { return program_; }
  data::Session& session() const { return *session_; }
  bool owns_session() const { return owned_ != nullptr; }

  // use_table() in the form's session.
  core::Result<data::Cursor*> use_table(std::string_view structure, data::UseOptions options = {});

  // A pop-up request (F10, F11): the binding of the focused control (a grid's focused
  // column) goes into the global `popfield1` and is the target of the dispatcher
  // routine `dispatcher`, run within a Program::PopupScope over this form's session;
  // then the form redraws. With no control or a button focused nothing happens.
  void request_popup(std::string_view dispatcher);

 protected:
  // An own session: pending changes discarded, views closed, the registry left.
  void unload() override;

 private:
  Program& program_;
  std::unique_ptr<data::Session> owned_;
  data::Session* session_;
  data::SessionRegistry::Entry entry_;
};

}  // namespace libs
