/*
 * Plays both the user and the screen for form code that runs without a display. A driver action
 * finds its control, then hands a closure to act(), which runs it through the runtime as one
 * input; handlers reached that way may call back into the host for a modal form, a message or a
 * dialog. Those callbacks draw on queues filled beforehand: scripts kept by folded form name, and
 * a single queue of answers shared by boxes, prompts, dialogs and shortcut menus, so answers must
 * be added in the order the requests will come. Problems go to fail(), which records them and
 * returns, so callers carry on with a fallback result. The runtime must be attached before
 * anything here that uses runtime().
 */
#include "platform/ui/headless_host.h"

#include "platform/ui/grid.h"
#include "platform/ui/memory_data.h"
#include "platform/ui/page_frame.h"
#include "platform/ui/runtime.h"

namespace ui {

using core::Status;
using core::Value;

// ------------------------------------------------------------------------- FormDriver

Control* FormDriver::find(std::string_view control) const {
  // A driver may hold a null form, since active() and form() build one even when they find
  // nothing; the mistake is reported here, at the first use.
  if (form_ == nullptr) {
    host_.fail("no form is open to find `" + std::string(control) + "` on");
    return nullptr;
  }
  Control* c = form_->find(control);
  if (c == nullptr) {
    host_.fail("form `" + form_->name() + "` has no control `" + std::string(control) + "`");
  }
  return c;
}

template <typename T>
T* FormDriver::find_as(std::string_view control, const char* kind) const {
  Control* c = find(control);
  // find() has already reported a missing control, so returning quietly avoids a second failure
  // for the same mistake.
  if (c == nullptr) return nullptr;
  // The cast checks the real type of the control; `kind` only supplies the wording of the failure.
  T* t = dynamic_cast<T*>(c);
  if (t == nullptr) {
    host_.fail("control `" + std::string(control) + "` on form `" + form_->name() + "` is a " +
               control_kind_name(c->kind()) + ", not a " + kind);
  }
  return t;
}

// The gate for driver actions: it refuses a null or closed form, and otherwise runs the action as
// one input. Callers capture locals by reference and read results such as `ok` straight
// afterwards, which relies on the action running before this returns. The form is not owned, so a
// driver must not be used once its form has been destroyed.
void FormDriver::act(const std::function<void()>& action) const {
  if (form_ == nullptr || !form_->is_open()) {
    // The null test comes first because the other message reads the form's name.
    host_.fail(form_ == nullptr ? "no form is open" : "form `" + form_->name() + "` is closed");
    return;
  }
  host_.runtime().handle_input(action);
}

// The whole text is parsed before the first key is pressed, so a mistake anywhere in it means that
// no key is sent.
void FormDriver::type(std::string_view keys) {
  auto parsed = parse_keys(keys);
  if (!parsed.ok()) {
    host_.fail("bad key text \"" + std::string(keys) + "\": " + parsed.status().message());
    return;
  }
  for (const Key& k : *parsed) {
    // Checked before each key because the one before may have closed the form or begun quitting.
    // The remaining keys are then dropped without a failure, whereas press() on a closed form
    // would report one: in "A{ESC}B", if Esc closes the form, B is never sent.
    if (form_ == nullptr || !form_->is_open() || host_.runtime().quitting()) return;
    press(k);
  }
}

void FormDriver::press(const Key& key) {
  Form* target = form_;
  // The driver's own form is passed as the target, so the key is aimed at that form and not at
  // whichever one happens to be active.
  act([&] { host_.runtime().dispatch_key(key, target); });
}

void FormDriver::press(std::string_view key_name) {
  auto k = Key::parse(key_name);
  if (!k.ok()) {
    host_.fail("bad key name \"" + std::string(key_name) + "\"");
    return;
  }
  press(*k);
}

bool FormDriver::focus(std::string_view control) {
  Control* c = find(control);
  if (c == nullptr) return false;
  // Stays false when act() refuses the form, so false covers a missing control, a closed form and
  // a refused focus. Only the first two are recorded as failures.
  bool ok = false;
  act([&] { ok = form_->set_focus(*c); });
  return ok;
}

void FormDriver::click(std::string_view control) {
  // The lookup happens outside the input; only the click itself runs through the runtime.
  if (Control* c = find(control)) act([&] { form_->mouse_click(*c); });
}

void FormDriver::double_click(std::string_view control) {
  if (Control* c = find(control)) act([&] { form_->mouse_double_click(*c); });
}

void FormDriver::right_click(std::string_view control) {
  if (Control* c = find(control)) act([&] { form_->mouse_right_click(*c, MouseEvent{}); });
}

void FormDriver::click_cell(std::string_view grid, int row, int column) {
  if (Grid* g = find_as<Grid>(grid, "grid")) {
    // The active column is read inside the action, at the moment of the click, and not when the
    // call was prepared.
    act([&] { g->click_cell(row, column == 0 ? g->active_column() : column); });
  }
}

void FormDriver::double_click_row(std::string_view grid, int row) {
  if (Grid* g = find_as<Grid>(grid, "grid")) {
    act([&] { g->double_click_cell(row, g->active_column()); });
  }
}

void FormDriver::right_click_row(std::string_view grid, int row, int column) {
  if (Grid* g = find_as<Grid>(grid, "grid")) {
    act([&] { g->right_click_cell(row, column == 0 ? g->active_column() : column); });
  }
}

void FormDriver::move_column(std::string_view grid, std::string_view column, int position) {
  Grid* g = find_as<Grid>(grid, "grid");
  if (g == nullptr) return;
  Column* c = g->column(column);
  // An unknown column is reported before act(), so no input reaches the runtime. The position is
  // handed to the grid as given.
  if (c == nullptr) {
    host_.fail("grid `" + std::string(grid) + "` has no column `" + std::string(column) + "`");
    return;
  }
  act([&] { g->move_column(*c, position); });
}

void FormDriver::set_column_width(std::string_view grid, std::string_view column, int width) {
  Grid* g = find_as<Grid>(grid, "grid");
  if (g == nullptr) return;
  Column* c = g->column(column);
  if (c == nullptr) {
    host_.fail("grid `" + std::string(grid) + "` has no column `" + std::string(column) + "`");
    return;
  }
  act([&] { g->set_width(*c, width); });
}

void FormDriver::activate_page(std::string_view frame, int page) {
  if (PageFrame* f = find_as<PageFrame>(frame, "page frame")) {
    act([&] { f->activate_page(page); });
  }
}

// Does in one input what a user does in several steps: take the focus, pick the entry, then click.
// Entries count from 1, as the caption overload shows by adding 1 to its vector index.
void FormDriver::choose(std::string_view control, int index) {
  Control* c = find(control);
  if (c == nullptr) return;
  auto* group = dynamic_cast<OptionGroup*>(c);
  auto* combo = dynamic_cast<ComboBox*>(c);
  if (group == nullptr && combo == nullptr) {
    host_.fail("control `" + std::string(control) + "` has nothing to choose");
    return;
  }
  act([&] {
    // When the focus is refused the entry stays unchosen and no failure is recorded; a test that
    // cares must check the control afterwards.
    if (!c->has_focus() && !form_->set_focus(*c)) return;
    const bool ok = group != nullptr ? group->choose(index) : combo->choose(index);
    if (!ok) {
      host_.fail("control `" + std::string(control) + "` has no entry " + std::to_string(index));
      return;
    }
    // The click comes after the entry is set, so a click handler sees the new choice. A rejected
    // index returns earlier and causes no click.
    c->click();
  });
}

// Turns the caption into a number and leaves focus, choice and click to the overload above. With
// entries "Red", "Green" and "Blue", the caption "Green" matches at i = 1 and gives index 2.
void FormDriver::choose(std::string_view control, std::string_view caption) {
  Control* c = find(control);
  if (c == nullptr) return;
  // Zero means no match, which is free for that use because entries count from 1. A control that
  // is neither an option group nor a drop-down list also stays at zero and is reported as having
  // no such entry.
  int index = 0;
  if (auto* group = dynamic_cast<OptionGroup*>(c)) {
    for (size_t i = 0; i < group->options().size(); ++i) {
      if (core::text_equal(group->options()[i], caption)) index = static_cast<int>(i) + 1;
    }
  } else if (auto* combo = dynamic_cast<ComboBox*>(c)) {
    for (size_t i = 0; i < combo->items().size() && index == 0; ++i) {
      if (core::text_equal(combo->items()[i], caption)) index = static_cast<int>(i) + 1;
    }
  }
  if (index == 0) {
    host_.fail("control `" + std::string(control) + "` has no entry \"" + std::string(caption) +
               "\"");
    return;
  }
  choose(control, index);
}

void FormDriver::pick_date(std::string_view control, core::Date date) {
  if (DatePicker* p = find_as<DatePicker>(control, "date drop-down")) {
    act([&] {
      // A refused focus ends the action before the list drops, leaving the date alone and
      // recording no failure.
      if (!p->has_focus() && !form_->set_focus(*p)) return;
      // The drop-down has to be opened before it can be closed with the date; both belong to the
      // same input.
      p->drop_down();
      p->close_drop_down(date);
    });
  }
}

void FormDriver::spin(std::string_view control, int direction) {
  if (Spinner* s = find_as<Spinner>(control, "spinner")) {
    act([&] {
      if (!s->has_focus() && !form_->set_focus(*s)) return;
      s->spin(direction);
    });
  }
}

void FormDriver::right_click_form(std::string_view page) {
  // Needed here although act() checks too, because the page search below reads the form before
  // act() is reached.
  if (form_ == nullptr) {
    host_.fail("no form is open");
    return;
  }
  // Stays null for an empty page name, which sends the click to the form itself.
  Page* target = nullptr;
  if (!page.empty()) {
    for (const auto& c : form_->controls()) {
      auto* frame = dynamic_cast<PageFrame*>(c.get());
      // Pages count from 1. The null test in the loop condition skips controls that are not page
      // frames, and names are compared folded. The search does not stop at a match, so if two
      // pages share a name the last one found is used.
      for (int i = 1; frame != nullptr && i <= frame->page_count(); ++i) {
        if (fold_name(frame->page(i).name()) == fold_name(page)) target = &frame->page(i);
      }
    }
    if (target == nullptr) {
      host_.fail("form `" + form_->name() + "` has no page `" + std::string(page) + "`");
      return;
    }
  }
  act([&] { form_->mouse_right_click_form(MouseEvent{}, target); });
}

void FormDriver::close() {
  act([&] { form_->close_box(); });
}

// A plain read: it sends no input, works on a closed form too, and records no failure for a
// missing form or control. A misspelt name therefore looks the same as an empty control.
std::string FormDriver::text(std::string_view control) const {
  if (form_ == nullptr) return "";
  Control* c = form_->find(control);
  return c == nullptr ? "" : c->value_text();
}

// ----------------------------------------------------------------------------- Script

Script& Script::type(std::string keys) {
  // As in the other builders here, the step keeps its own copies of the arguments, because it runs
  // later, when the modal form opens, and the caller's strings may be gone by then. Steps run in
  // the order they were added, and returning the script lets calls be chained.
  steps_.push_back([keys](FormDriver& d) { d.type(keys); });
  return *this;
}

Script& Script::press(std::string key_name) {
  // The key name is parsed when the step runs, so a bad one is reported then and not while the
  // script is being built.
  steps_.push_back([key_name](FormDriver& d) { d.press(key_name); });
  return *this;
}

Script& Script::focus(std::string control) {
  // The result is dropped: a refused focus neither fails nor stops the script, and the following
  // steps act on whatever has the focus.
  steps_.push_back([control](FormDriver& d) { d.focus(control); });
  return *this;
}

Script& Script::click(std::string control) {
  steps_.push_back([control](FormDriver& d) { d.click(control); });
  return *this;
}

Script& Script::double_click(std::string control) {
  steps_.push_back([control](FormDriver& d) { d.double_click(control); });
  return *this;
}

Script& Script::right_click(std::string control) {
  steps_.push_back([control](FormDriver& d) { d.right_click(control); });
  return *this;
}

Script& Script::click_cell(std::string grid, int row, int column) {
  steps_.push_back([grid, row, column](FormDriver& d) { d.click_cell(grid, row, column); });
  return *this;
}

Script& Script::double_click_row(std::string grid, int row) {
  steps_.push_back([grid, row](FormDriver& d) { d.double_click_row(grid, row); });
  return *this;
}

Script& Script::right_click_row(std::string grid, int row, int column) {
  steps_.push_back([grid, row, column](FormDriver& d) { d.right_click_row(grid, row, column); });
  return *this;
}

Script& Script::move_column(std::string grid, std::string column, int position) {
  steps_.push_back(
      [grid, column, position](FormDriver& d) { d.move_column(grid, column, position); });
  return *this;
}

Script& Script::activate_page(std::string frame, int page) {
  steps_.push_back([frame, page](FormDriver& d) { d.activate_page(frame, page); });
  return *this;
}

Script& Script::choose(std::string control, int index) {
  steps_.push_back([control, index](FormDriver& d) { d.choose(control, index); });
  return *this;
}

Script& Script::choose(std::string control, std::string caption) {
  steps_.push_back([control, caption](FormDriver& d) { d.choose(control, caption); });
  return *this;
}

Script& Script::pick_date(std::string control, core::Date date) {
  steps_.push_back([control, date](FormDriver& d) { d.pick_date(control, date); });
  return *this;
}

Script& Script::right_click_form(std::string page) {
  steps_.push_back([page](FormDriver& d) { d.right_click_form(page); });
  return *this;
}

Script& Script::close() {
  steps_.push_back([](FormDriver& d) { d.close(); });
  return *this;
}

Script& Script::then(std::function<void(Form&)> fn) {
  // Runs the function directly, not through act(), so it is not an input of its own. It may close
  // the form; run_modal() looks again before the next step.
  steps_.push_back([fn](FormDriver& d) {
    if (d.form() != nullptr) fn(*d.form());
  });
  return *this;
}

// ----------------------------------------------------------------------- HeadlessHost

HeadlessHost::HeadlessHost(FailureSink on_failure) : sink_(std::move(on_failure)) {}

// Reports one failure for each unused script and answer, so a form or request that never came does
// not go unnoticed. The sink is called from here, so whatever it refers to must outlive the host.
HeadlessHost::~HeadlessHost() {
  for (const auto& [name, queue] : scripts_) {
    for (size_t i = 0; i < queue.size(); ++i) {
      fail("the script for modal form `" + name + "` was never used");
    }
  }
  for (const Scripted& s : answers_) fail("the scripted answer " + describe(s) + " was never used");
}

// Dereferences the pointer set by attach(), which is null until then; nothing that needs the
// runtime may be called earlier.
Runtime& HeadlessHost::runtime() const { return *runtime_; }

void HeadlessHost::fail(const std::string& text) {
  // Recorded before the sink is called, so failures() already includes the text if the sink reads
  // it. An empty sink is allowed.
  failures_.push_back(text);
  if (sink_) sink_(text);
}

void HeadlessHost::when_opens(std::string form_name, Script script) {
  // The name is folded here and again in run_modal(), so both spellings meet on one key. Scripts
  // for the same form queue up, and each opening uses the oldest.
  scripts_[fold_name(form_name)].push_back(std::move(script));
}

void HeadlessHost::answer_box(Answer answer, std::string expect_text) {
  Scripted s;
  s.kind = Scripted::Kind::kBox;
  s.box = answer;
  // An empty text accepts any box; otherwise message_box() requires the whole text to be equal.
  s.expect = std::move(expect_text);
  answers_.push_back(std::move(s));
}

void HeadlessHost::answer_key(std::string key_name, std::string expect_text) {
  Scripted s;
  s.kind = Scripted::Kind::kKey;
  auto k = Key::parse(key_name);
  if (!k.ok()) {
    fail("bad key name \"" + key_name + "\" for an answer");
    // A bad name queues nothing, so the answers added after it move up one place and further
    // failures may follow from this one.
    return;
  }
  s.key = *k;
  s.expect = std::move(expect_text);
  answers_.push_back(std::move(s));
}

void HeadlessHost::answer_file(std::string path) {
  Scripted s;
  s.kind = Scripted::Kind::kFile;
  s.text = std::move(path);
  answers_.push_back(std::move(s));
}

void HeadlessHost::answer_folder(std::string path) {
  Scripted s;
  s.kind = Scripted::Kind::kFolder;
  s.text = std::move(path);
  answers_.push_back(std::move(s));
}

void HeadlessHost::answer_print(PrintSettings settings) {
  Scripted s;
  s.kind = Scripted::Kind::kPrint;
  s.print = std::move(settings);
  answers_.push_back(std::move(s));
}

void HeadlessHost::answer_menu(std::string prompt) {
  Scripted s;
  s.kind = Scripted::Kind::kMenu;
  s.text = std::move(prompt);
  answers_.push_back(std::move(s));
}

// A default Scripted has the kind kCancel, the one kind next_answer() accepts for every request.
void HeadlessHost::answer_cancel() { answers_.push_back(Scripted{}); }

std::string HeadlessHost::describe(const Scripted& s) {
  switch (s.kind) {
    case Scripted::Kind::kBox:
      return std::string("box answer ") + answer_name(s.box) +
             (s.expect.empty() ? "" : " for \"" + s.expect + "\"");
    case Scripted::Kind::kKey:
      return "key " + s.key.name() + (s.expect.empty() ? "" : " for \"" + s.expect + "\"");
    case Scripted::Kind::kFile:
      return "file \"" + s.text + "\"";
    case Scripted::Kind::kFolder:
      return "folder \"" + s.text + "\"";
    case Scripted::Kind::kPrint:
      return "print settings for \"" + s.print.printer + "\"";
    case Scripted::Kind::kMenu:
      return "menu entry \"" + s.text + "\"";
    case Scripted::Kind::kCancel:
      return "cancel";
  }
  return "?";
}

// Takes the front answer if it suits the request. On a mismatch the answer stays queued, so a
// later request of its own kind can still use it; if none comes, the destructor reports it.
// Callers must tell three results apart: nothing (already reported), a cancel, or an answer of the
// kind they asked for.
std::optional<HeadlessHost::Scripted> HeadlessHost::next_answer(Scripted::Kind kind,
                                                                const std::string& what) {
  if (answers_.empty()) {
    fail("unexpected " + what + " (no scripted answer)");
    return std::nullopt;
  }
  // Copied before pop_front(), which destroys the queued element.
  Scripted s = answers_.front();
  if (s.kind != kind && s.kind != Scripted::Kind::kCancel) {
    fail("unexpected " + what + ": the next scripted answer is " + describe(s));
    return std::nullopt;
  }
  answers_.pop_front();
  return s;
}

FormDriver HeadlessHost::active() { return FormDriver(*this, runtime().active_form()); }

FormDriver HeadlessHost::form(std::string_view name) {
  Form* f = runtime().find_form(name);
  if (f == nullptr) fail("no open form `" + std::string(name) + "`");
  // The driver is returned even without a form, so the test goes on and each action on it records
  // a further failure.
  return FormDriver(*this, f);
}

core::Result<Value> HeadlessHost::open(std::string_view form_name) {
  core::Result<Value> result = Value();
  runtime().handle_input([&] { result = runtime().open_form(form_name); });
  // A failed open is both recorded and returned. choose_menu() and click_tool() only return their
  // status, so there the caller has to check it.
  if (!result.ok()) fail(result.status().to_string());
  return result;
}

Value HeadlessHost::show(Form& form) {
  Value result;
  runtime().handle_input([&] { result = runtime().show(form); });
  return result;
}

Value HeadlessHost::show(std::unique_ptr<Form> form) {
  Value result;
  // Ownership of the form moves to the runtime with this call, so the caller must not rely on a
  // pointer to it afterwards.
  runtime().handle_input([&] { result = runtime().show(std::move(form)); });
  return result;
}

Status HeadlessHost::choose_menu(const std::vector<std::string>& path) {
  Status status;
  runtime().handle_input([&] { status = runtime().choose_menu(path); });
  return status;
}

Status HeadlessHost::click_tool(std::string_view name) {
  Status status;
  runtime().handle_input([&] { status = runtime().click_tool(name); });
  return status;
}

void HeadlessHost::highlight_menu(const std::vector<std::string>& path) {
  runtime().handle_input([&] { runtime().highlight_menu(path); });
}

std::vector<std::string> HeadlessHost::message_texts() const {
  std::vector<std::string> out;
  for (const Message& m : messages_) {
    // Clear entries carry no text; they appear only in messages(), where their place among the
    // others can be checked.
    if (m.kind != Message::Kind::kClear) out.push_back(m.text);
  }
  return out;
}

int HeadlessHost::redraws(std::string_view form_name) const {
  auto it = redraws_.find(fold_name(form_name));
  return it == redraws_.end() ? 0 : it->second;
}

void HeadlessHost::form_shown(Form& form) { shown_.push_back(form.name()); }

void HeadlessHost::form_hidden(Form& form) { hidden_.push_back(form.name()); }

// Counted under the folded name, which is why redraws() folds its argument as well. The shown and
// hidden lists keep names as the form gives them.
void HeadlessHost::redraw(Form& form) { ++redraws_[fold_name(form.name())]; }

// Runs inside the call that opened the form, and only plays the script; it does not release the
// form itself, even when it has recorded a failure.
void HeadlessHost::run_modal(Form& form) {
  auto it = scripts_.find(fold_name(form.name()));
  if (it == scripts_.end() || it->second.empty()) {
    fail("unexpected modal form `" + form.name() + "` (no script for it)");
    return;
  }
  // The script is moved out and its queue entry removed before any step runs. A step may open
  // another form of the same name, and that nested call must find the next script and be free to
  // change the map.
  const Script script = std::move(it->second.front());
  it->second.pop_front();
  if (it->second.empty()) scripts_.erase(it);
  FormDriver driver(*this, &form);
  for (const Script::Step& step : script.steps()) {
    // Once the form is closed or the runtime is quitting, the steps left over are skipped without
    // a failure.
    if (!form.is_open() || runtime().quitting()) return;
    step(driver);
  }
  if (form.is_open() && !runtime().quitting()) {
    fail("modal form `" + form.name() + "` is still open after its script");
  }
}

// Each path logs one message, and the result tells the caller what ended the wait: a key, or
// nothing for no-wait and time-out windows. Only a prompt for a key uses up a scripted answer.
std::optional<Key> HeadlessHost::wait_window(const WaitWindow& window) {
  Message m;
  m.text = window.text;
  if (!window.wait) {
    m.kind = Message::Kind::kNoWait;
    standing_ = window.text;
    messages_.push_back(m);
    return std::nullopt;
  }
  // A window that waits replaces the standing no-wait message, so standing_message() is empty
  // afterwards.
  standing_.clear();
  if (window.want_key) {
    m.kind = Message::Kind::kPrompt;
    auto s = next_answer(Scripted::Kind::kKey, "prompt \"" + window.text + "\"");
    std::optional<Key> key;
    if (s && s->kind == Scripted::Kind::kKey) {
      // A text mismatch is reported but the scripted key is still used. message_box() differs:
      // there a mismatch falls back to the escape answer.
      if (!s->expect.empty() && s->expect != window.text) {
        fail("prompt \"" + window.text + "\" took the " + describe(*s));
      }
      key = s->key;
    } else if (s) {
      // A scripted cancel becomes Esc, while a missing or unsuitable answer leaves the key empty.
      // Code under test can tell the two apart.
      key = Key(KeyCode::kEsc);
    }
    m.answer = key ? key->name() : "";
    messages_.push_back(m);
    return key;
  }
  if (window.timeout_ms > 0) {
    m.kind = Message::Kind::kTimeout;
    messages_.push_back(m);
    return std::nullopt;
  }
  m.kind = Message::Kind::kWait;
  m.answer = "ENTER";
  messages_.push_back(m);
  return Key(KeyCode::kEnter);
}

void HeadlessHost::clear_wait_window() {
  standing_.clear();
  Message m;
  m.kind = Message::Kind::kClear;
  messages_.push_back(m);
}

Answer HeadlessHost::message_box(const MessageBox& box) {
  Message m;
  m.kind = Message::Kind::kBox;
  m.text = box.text;
  m.title = box.title;
  m.icon = box.icon;
  m.buttons = box.buttons;
  // The fallback, replaced only when a box answer passes both checks below. A missing answer, a
  // cancel, a different text or a button the box does not offer all end with this one.
  Answer answer = escape_answer(box);
  auto s = next_answer(Scripted::Kind::kBox, "message box \"" + box.text + "\"");
  if (s && s->kind == Scripted::Kind::kBox) {
    const std::vector<Answer> offered = box_answers(box.buttons);
    // The answer has already left the queue here, so a mismatch uses it up and the next box gets
    // the one after it.
    if (!s->expect.empty() && s->expect != box.text) {
      fail("message box \"" + box.text + "\" took the " + describe(*s));
    } else if (std::find(offered.begin(), offered.end(), s->box) == offered.end()) {
      fail("message box \"" + box.text + "\" has no " + answer_name(s->box) + " button");
    } else {
      answer = s->box;
    }
  }
  m.answer = answer_name(answer);
  messages_.push_back(m);
  return answer;
}

std::optional<int> HeadlessHost::shortcut_menu(const ShortcutMenu& menu) {
  // Recorded before an answer is sought, so the test can read the menu even when the request
  // fails.
  shortcut_menus_.push_back(menu);
  std::string entries;
  for (const MenuEntry& e : menu.entries) {
    if (!e.separator) entries += (entries.empty() ? "" : ", ") + ("\"" + e.prompt + "\"");
  }
  auto s = next_answer(Scripted::Kind::kMenu, "shortcut menu (" + entries + ")");
  if (!s || s->kind == Scripted::Kind::kCancel) return std::nullopt;
  // The result is the position in menu.entries, counted from 0 with separators included: for
  // "Cut", a separator and "Paste", choosing "Paste" gives 2. The first entry with the prompt
  // decides, so a disabled one fails without looking further.
  for (size_t i = 0; i < menu.entries.size(); ++i) {
    const MenuEntry& e = menu.entries[i];
    if (!e.separator && e.prompt == s->text) {
      if (!e.enabled) {
        fail("shortcut menu entry \"" + s->text + "\" is disabled");
        return std::nullopt;
      }
      return static_cast<int>(i);
    }
  }
  fail("shortcut menu (" + entries + ") has no entry \"" + s->text + "\"");
  return std::nullopt;
}

std::optional<std::string> HeadlessHost::file_dialog(const FileDialog& dialog) {
  const bool save = dialog.mode == FileDialog::Mode::kSave;
  // Logged before the answer is taken, so a cancelled or failed request still appears in
  // dialogs().
  dialogs_.push_back({save ? "file save" : "file open", dialog.title, dialog.types});
  auto s = next_answer(Scripted::Kind::kFile, "file dialog \"" + dialog.title + "\"");
  if (!s || s->kind == Scripted::Kind::kCancel) return std::nullopt;
  return s->text;
}

std::optional<std::string> HeadlessHost::folder_dialog(const FolderDialog& dialog) {
  dialogs_.push_back({"folder", dialog.title, {}});
  auto s = next_answer(Scripted::Kind::kFolder, "folder dialog \"" + dialog.title + "\"");
  if (!s || s->kind == Scripted::Kind::kCancel) return std::nullopt;
  return s->text;
}

std::optional<PrintSettings> HeadlessHost::print_dialog(const PrintSettings& defaults) {
  // A print request has no title of its own, so the default printer's name is stored in that
  // field.
  dialogs_.push_back({"print", defaults.printer, {}});
  auto s = next_answer(Scripted::Kind::kPrint, "print dialog");
  if (!s || s->kind == Scripted::Kind::kCancel) return std::nullopt;
  return s->print;
}

Status HeadlessHost::print(const Printable& pages, const PrintSettings& settings) {
  printed_.push_back({pages.title(), pages.page_count(), settings});
  // The log keeps only the title, page count and settings; the pages themselves can be looked at
  // only during this call, through the inspector.
  if (print_inspector_) print_inspector_(pages);
  return Status::Ok();
}

void HeadlessHost::preview(const Printable& pages) {
  // No print settings are passed to a preview, so the entry carries default ones.
  previews_.push_back({pages.title(), pages.page_count(), {}});
}

Status HeadlessHost::open_in_viewer(const std::string& path) {
  viewer_files_.push_back(path);
  // Success is reported without opening the file or checking that it exists.
  return Status::Ok();
}

void HeadlessHost::set_status_text(const std::string& text) {
  status_text_ = text;
  status_log_.push_back(text);
}

void HeadlessHost::menu_changed(const Menu& menu) {
  (void)menu;
  ++menu_updates_;
}

void HeadlessHost::toolbar_changed(const Toolbar* toolbar) {
  // Cleared first, so a missing or hidden toolbar leaves the list empty instead of keeping the
  // captions of an earlier one.
  toolbar_buttons_.clear();
  if (toolbar == nullptr || !toolbar->visible()) return;
  for (const auto& b : toolbar->buttons()) toolbar_buttons_.push_back(b->caption());
}

void HeadlessHost::drop_down_pad(const Pad& pad) { dropped_pads_.push_back(pad.name()); }

void HeadlessHost::report_error(const std::string& text) { fail("a handler failed: " + text); }

}  // namespace ui
