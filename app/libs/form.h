// libs/form: the plain form of the module, the base of every screen (qmform, qmframe,
// rptform, the pickers and System Variables derive from it), and the data helpers the
// screens share.
//
// A form is made from the run context and its name. Its data session is its own
// (DataContext::kOwn: entry forms, dialogs, System Variables), its caller's
// (kCaller: pickers, record editors, browse selection screens, which see and move the
// caller's records; see caller_session()), or the main session whoever opens it
// (kMain: dialogs of the System menu that share the routines' data context, the table
// export). The form's controls are bound through a bind::SessionBinding over that
// session. An own session is enrolled in the run's registry while the form lives and
// leaves it when the form unloads, its pending changes discarded and its views closed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/libs/program.h"
#include "platform/bind/session_binding.h"
#include "platform/data/cursor.h"
#include "platform/data/session.h"
#include "platform/data/session_registry.h"
#include "platform/ui/form.h"

namespace libs {

enum class DataContext { kOwn, kCaller, kMain };

// Opens the module table `structure` ("raw", "rinvloc"; app/schema) from the data
// folder (the current folder for the tables that live there), its file found in any
// case, in `session`; a name the module has no structure for is a sibling module's
// table in the data folder ("mail"). The alias defaults to the name. kNotFound naming
// the file when the table is missing; the data layer's failures of the open.
core::Result<data::Cursor*> use_table(Program& program, data::Session& session,
                                      std::string_view structure,
                                      data::UseOptions options = {});

// The session a form or routine opened now runs in when it shares its caller's: within
// a pop-up request the session of the form that asked (Program::popup()), else the
// session of the topmost open form that has one (a browse window or message above it
// has none), else the main session.
data::Session& caller_session(Program& program);

// An alias that no view of `session` uses: `base` ("DFILTER"), else `base` + "_2",
// "_3", ... (a free work area for a table a routine opens beside its caller's views).
std::string free_alias(const data::Session& session, std::string_view base);

// A view of the caller held for a while: the selected alias, and that view's order,
// filter and record position, as they were when the PrivateView was made. However the
// scope is left, its end gives them back (a view closed meanwhile is passed over).
// Made over one `cursor` of the session, it holds that view's order, filter and record
// position only and leaves the selected alias alone (nullptr: it holds nothing).
class PrivateView {
 public:
  explicit PrivateView(data::Session& session);
  PrivateView(data::Session& session, const data::Cursor* cursor);
  ~PrivateView();
  PrivateView(const PrivateView&) = delete;
  PrivateView& operator=(const PrivateView&) = delete;

 private:
  data::Session& session_;
  std::string alias_;
  data::ViewState state_;
  uint32_t recno_ = 0;
  bool bof_ = false;
  bool reselect_ = true;
};

// Shown when a form that takes pop-ups on text boxes only gets one elsewhere.
inline constexpr std::string_view kTextBoxFirst = "Place cursor in textbox first";

class form : public ui::Form {
 public:
  form(Program& program, std::string name, DataContext context = DataContext::kOwn);
  ~form() override;

  Program& program() const { return program_; }
  data::Session& session() const { return *session_; }
  bool owns_session() const { return owned_ != nullptr; }
  // The form's data: its session as its controls' binding.
  bind::SessionBinding& binding() const { return *binding_; }

  // use_table() in the form's session.
  core::Result<data::Cursor*> use_table(std::string_view structure, data::UseOptions options = {});

  // The pop-up a key asks for on this form: 1 for F10 and F5 (what the F10 key routine
  // temp/f10key types), 2 for F11 and F6 (what temp/f11key types), 0 for any other
  // key. On a form that takes F11 itself as its second request (take_f11_itself()),
  // F6 is no request.
  int popup_request(const ui::Key& key) const;

  // A pop-up request (F10, F11): the binding of the focused control (a grid's focused
  // column; "" for a button, an unbound control or no focus) goes into the global
  // `popfield1` and is the target of the dispatcher routine `dispatcher`, run within a
  // Program::PopupScope over this form's session; then the form redraws. On a form
  // that takes pop-ups on text boxes only (popups_on_text_boxes_only()), any other
  // focused control (a grid's cell counts as a text box) gets kTextBoxFirst in the
  // transient window instead, and nothing else happens.
  void request_popup(std::string_view dispatcher);
  // The same request for `control`'s binding, whichever control has the focus.
  void request_popup(ui::Control& control, std::string_view dispatcher);

  // From now on, the focus entering `control` while its value is blank (only blanks,
  // or empty) asks `dispatcher` for a pop-up on its binding; the handler `control`
  // had for its focus runs first. The control then keeps the focus with whatever the
  // picker wrote.
  void popup_on_blank_entry(ui::Control& control, std::string dispatcher);
  // The same request for `target` whatever has the focus (a pop-up a form asks for
  // itself, such as one on entering a field).
  void request_popup(std::string_view dispatcher, std::string target);

 protected:
  void take_f11_itself() { f6_requests_second_ = false; }
  void popups_on_text_boxes_only() { text_boxes_only_ = true; }

  // An own session: pending changes discarded, views closed, the registry left.
  void unload() override;

 private:

  Program& program_;
  std::unique_ptr<data::Session> owned_;
  data::Session* session_;
  std::shared_ptr<bind::SessionBinding> binding_;
  data::SessionRegistry::Entry entry_;
  bool f6_requests_second_ = true;
  bool text_boxes_only_ = false;
};

}  // namespace libs
