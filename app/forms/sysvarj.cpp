#include "app/forms/sysvarj.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/path.h"
#include "platform/core/value.h"
#include "platform/ui/keys.h"
#include "platform/ui/runtime.h"

namespace forms {

namespace {

constexpr int kFolderWidth = 45;
constexpr int kLocationWidth = 10;
constexpr int kDefaultTextWidth = 40;

// cfi first: it is the one the form shows.
constexpr std::array<std::string_view, 11> kFolderVars = {"cfi", "cfb", "cfc", "cfs", "cfg", "cfbu",
                                                          "cff", "cft", "cfm", "cfv", "cfz"};
// The order in which Confirm sets them.
constexpr std::array<std::string_view, 11> kConfirmOrder = {
    "cfb", "cfc", "cfs", "cfg", "cfi", "cfbu", "cff", "cft", "cfm", "cfv", "cfz"};

const std::vector<std::string> kYesNo = {"Yes", "No"};

std::string pad(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

std::string trim_right(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : std::string();
}

// Assigns to the visible variable or makes a public one.
void put_var(data::Variables& vars, std::string_view name, const std::string& value) {
  if (vars.exists(name)) {
    (void)vars.set_existing(name, core::Value::text(value));
  } else {
    (void)vars.declare_public(name, core::Value::text(value));
  }
}

// The existing file at `path` in any case of its components, or none.
std::optional<std::string> existing(core::Env& env, const std::string& path) {
  core::Result<std::string> found = core::find_file(env, path);
  if (!found.ok()) return std::nullopt;
  return *found;
}

// Where a file written as `path` goes: an existing one in another case of the name,
// else the name inside its folder as that folder exists on disk.
std::string target_of(core::Env& env, const std::string& path) {
  if (std::optional<std::string> found = existing(env, path)) return *found;
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return path;
  if (std::optional<std::string> dir = existing(env, path.substr(0, slash))) {
    return *dir + path.substr(slash);
  }
  return path;
}

// What Confirm could not do with the files, gathered for one message.
class FileProblems {
 public:
  void add(const std::string& path, const core::Status& st) {
    if (!st.ok()) lines_.push_back("Could not update " + path + ": " + st.message());
  }
  void show(ui::Runtime& runtime) const {
    if (lines_.empty()) return;
    std::string text;
    for (const std::string& line : lines_) text += (text.empty() ? "" : "\n") + line;
    ui::MessageBox box;
    box.text = text;
    box.title = "System Variables";
    box.icon = ui::Icon::kStop;
    runtime.message_box(box);
  }

 private:
  std::vector<std::string> lines_;
};

core::Status copy_file(core::Env& env, const std::string& from, const std::string& to) {
  INV_ASSIGN_OR_RETURN(const std::string bytes, core::read_file(env, from));
  return core::write_file_atomic(env, target_of(env, to), bytes);
}

// Makes the marker `path` when `on` and it is missing (a copy of `template_path`
// when that exists, else an empty file); deletes it when not `on` and present.
void set_marker(core::Env& env, const std::string& path, bool on,
                const std::optional<std::string>& template_path, FileProblems& problems) {
  const std::optional<std::string> found = existing(env, path);
  if (on && !found) {
    problems.add(path, template_path ? copy_file(env, *template_path, path)
                                     : core::write_file_atomic(env, target_of(env, path), ""));
  } else if (!on && found) {
    problems.add(*found, env.remove(*found));
  }
}

ui::Label& label(ui::Form& form, std::string name, std::string caption, ui::Rect rect) {
  ui::Label& l = form.add<ui::Label>(std::move(name), rect);
  l.set_caption(std::move(caption));
  return l;
}

ui::ComboBox& choice(ui::Form& form, std::string name, std::vector<std::string> items,
                     ui::Rect rect) {
  ui::ComboBox& c = form.add<ui::ComboBox>(std::move(name), rect);
  c.set_style(ui::ComboBox::Style::kDropDownList);
  c.set_items(std::move(items));
  return c;
}

std::string choice_of(const ui::ComboBox* box) { return trim_right(text_of(box->value())); }

}  // namespace

bool requisition_number_ok(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  if (begin == end) return true;
  int points = 0;
  int digits = 0;
  for (size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c == '.') {
      ++points;
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      ++digits;
    } else {
      return false;
    }
  }
  return points <= 1 && digits > 0;
}

sysvarj::sysvarj(temp::Program& program)
    : ui::Form(program.runtime(), "forms/sysvarj"),
      program_(program),
      session_(program.catalog(), &program.vars()),
      commit_ui_(program.runtime()),
      resizable_(*this) {
  set_caption("System Variables");
  set_rect({0, 0, 780, 430});
  set_data(std::make_shared<libs::SessionBinding>(session_));

  const int lx = 16;    // labels of the upper rows
  const int fx = 176;   // their fields
  const int rh = 24;    // row height
  const int step = 30;  // row pitch
  int top = 16;
  const auto text_row = [&](const char* name, const char* caption, int width) -> ui::TextBox& {
    label(*this, std::string(name) + "_label", caption, {lx, top, 150, rh});
    ui::TextBox& box = add<ui::TextBox>(name, {fx, top, width, rh});
    top += step;
    return box;
  };

  txtcompany = &text_row("txtcompany", "Program Owner", 420);
  txtcompany->set_read_only(true);
  txtcompany->set_tab_stop(false);
  txtaddr1 = &text_row("txtaddr1", "Address 1", 420);
  txtaddr1->set_binding("cfaddr1");
  txtaddr2 = &text_row("txtaddr2", "Address 2", 420);
  txtaddr2->set_binding("cfaddr2");
  txtphone = &text_row("txtphone", "Phone", 300);
  txtphone->set_binding("cfphone");
  txtphone->set_max_length(kDefaultTextWidth);
  txtphone->set_format("!");
  txtfax = &text_row("txtfax", "Fax", 300);
  txtfax->set_binding("cffax");
  txtfax->set_max_length(kDefaultTextWidth);
  txtfax->set_format("!");
  const int data_top = top;
  txtdataloc = &text_row("txtdataloc", "Data Location", 340);
  txtdataloc->set_field_info({core::ValueKind::kText, kFolderWidth, 0});
  txtdataloc->set_format("!");
  cmdselect = &add<ui::CommandButton>("cmdselect", {fx + 350, data_top - 2, 130, rh + 4});
  cmdselect->set_caption_with_key("\\<Select Directory");
  txtinvmsg = &text_row("txtinvmsg", "Invoice Message", 420);
  txtinvmsg->set_binding("cfinvmsg");

  // The option rows: two columns, each a label and its field.
  top += 10;
  const int fx1 = 236;
  const int lx2 = 392;
  const int fx2 = 620;
  const int cw = 130;
  cborightj = &choice(*this, "cborightj", kYesNo, {fx1, top, cw, rh});
  label(*this, "cborightj_label", "Right Adjust Inventory Number", {lx, top, 210, rh});
  label(*this, "txtlstpono_label", "Last Garage Requisition Number", {lx2, top, 220, rh});
  txtlstpono = &add<ui::TextBox>("txtlstpono", {fx2, top, cw, rh});
  txtlstpono->set_binding("hvljpono.lstpono");
  txtlstpono->set_max_length(kLocationWidth);
  txtlstpono->set_format("!");
  top += step;
  label(*this, "cbomaxk_label", "Initial  Window Size", {lx, top, 210, rh});
  cbomaxk = &choice(*this, "cbomaxk", {"Maximized", "Normal"}, {fx1, top, cw, rh});
  label(*this, "cbosound_label", "Warning Sound", {lx2, top, 220, rh});
  cbosound = &choice(*this, "cbosound", {"Silence", "Beep", "Whoops"}, {fx2, top, cw, rh});
  top += step;
  label(*this, "txtinvloc_label", "Default Inventory Location", {lx, top, 210, rh});
  txtinvloc = &add<ui::TextBox>("txtinvloc", {fx1, top, cw, rh});
  txtinvloc->set_binding("cfinvloc");
  txtinvloc->set_max_length(kLocationWidth);
  txtinvloc->set_format("!");
  label(*this, "cbocapslock_label", "Caps Lock On?", {lx2, top, 220, rh});
  cbocapslock = &choice(*this, "cbocapslock", kYesNo, {fx2, top, cw, rh});
  top += step;
  label(*this, "cboqtyedit_label", "Allow change to QTY ON HAND?", {lx, top, 210, rh});
  cboqtyedit = &choice(*this, "cboqtyedit", kYesNo, {fx1, top, cw, rh});
  label(*this, "cboreqcomp_label", "Req. completed when Approved?", {lx2, top, 220, rh});
  cboreqcomp = &choice(*this, "cboreqcomp", kYesNo, {fx2, top, cw, rh});
  top += step + 20;

  cmdconfirm = &add<ui::CommandButton>("cmdconfirm", {260, top, 110, 30});
  cmdconfirm->set_caption_with_key("\\<Confirm");
  cmdabort = &add<ui::CommandButton>("cmdabort", {400, top, 110, 30});
  cmdabort->set_caption_with_key("\\<Abort");

  txtlstpono->on_valid = [this] {
    if (requisition_number_ok(text_of(txtlstpono->value()))) return true;
    runtime().wait_message(std::string(kPoNotNumeric));
    return false;
  };
  cmdselect->on_click = [this] { select_directory(); };
  cmdconfirm->on_click = [this] { confirm(); };
  cmdabort->on_click = [this] { abort(); };

  resizable_.remember();
}

sysvarj::~sysvarj() = default;

core::Status sysvarj::open_counter() {
  INV_ASSIGN_OR_RETURN(const std::string stem, program_.data_path("hvljpono"));
  INV_ASSIGN_OR_RETURN(const std::string path, core::find_table(program_.env(), stem));
  data::UseOptions options;
  options.alias = "hvljpono";
  options.buffering = data::Buffering::kOptimisticTable;
  INV_ASSIGN_OR_RETURN(data::Cursor * counter, session_.use(path, options));
  if (!counter->on_record()) {
    // The counter holds its one record from the system update on; one that lacks it
    // gets it here, pending like any change of the form.
    INV_RETURN_IF_ERROR(counter->append());
  }
  return core::Status::Ok();
}

void sysvarj::fill_copies() {
  data::Variables& vars = program_.vars();
  for (size_t i = 0; i < kFolders; ++i) {
    folders_[i] = pad(program_.text_var(kFolderVars[i]), kFolderWidth);
  }
  bakdrv_ = pad(program_.text_var("cfbakdrv"), kFolderWidth);
  put_var(vars, "cfinvloc", pad(program_.text_var("cfinvloc"), kLocationWidth));
  city_ = pad(program_.text_var("cfcity"), 20);
  state_ = pad(program_.text_var("cfstate"), 2);
  zip_ = pad(program_.text_var("cfzip"), 12);
  twp_ = pad(program_.text_var("cftwp"), 3);
  // The fields bound to variables need the variables; a control.mem that lacks one
  // gains it blank at the next Confirm.
  for (std::string_view name : {"cfaddr1", "cfaddr2", "cfphone", "cffax", "cfinvmsg"}) {
    if (!vars.exists(name)) put_var(vars, name, std::string(kDefaultTextWidth, ' '));
  }
  for (ui::TextBox* box : {txtaddr1, txtaddr2, txtinvmsg}) {
    const size_t width = program_.text_var(box->binding()).size();
    box->set_max_length(static_cast<int>(width > 0 ? width : kDefaultTextWidth));
  }
}

bool sysvarj::load() {
  session_.set_hide_deleted(true);
  const core::Status st = open_counter();
  if (!st.ok()) {
    session_.close_all();
    ui::MessageBox box;
    box.text = "The requisition counter could not be opened: " + st.message();
    box.title = "System Variables";
    box.icon = ui::Icon::kStop;
    runtime().message_box(box);
    return false;
  }
  fill_copies();
  // The F10 key routine, when the run has one, types the first pop-up request (F5).
  if (runtime().has_routine("temp/f10key")) {
    runtime().key_bindings().set(ui::Key(ui::KeyCode::kF10), "temp/f10key");
  }
  return true;
}

bool sysvarj::init() {
  core::Env& env = program_.env();
  const auto in_data = [&](std::string_view stem) {
    core::Result<std::string> p = program_.data_path(stem);
    return p.ok() && existing(env, *p).has_value();
  };
  const auto in_program = [&](std::string_view stem) {
    core::Result<std::string> p = program_.program_path(stem);
    return p.ok() && existing(env, *p).has_value();
  };
  const std::string owner = program_.text_var("cfcompany");
  txtcompany->set_field_info(
      {core::ValueKind::kText, std::max(1, static_cast<int>(owner.size())), 0});
  (void)txtcompany->set_value(core::Value::text(owner));
  (void)txtdataloc->set_value(core::Value::text(folders_[0]));
  (void)cborightj->set_value(core::Value::text(in_data("rightj") ? "Yes" : "No"));
  (void)cbomaxk->set_value(core::Value::text(in_program("maxk") ? "Maximized" : "Normal"));
  (void)cboqtyedit->set_value(core::Value::text(in_data("qtyedit") ? "Yes" : "No"));
  (void)cboreqcomp->set_value(core::Value::text(in_data("reqcomp") ? "No" : "Yes"));
  (void)cbocapslock->set_value(core::Value::text(in_program("capslock") ? "Yes" : "No"));
  const bool beep = in_program("beep.wav");
  const bool whoops = in_program("whoops.wav");
  const bool silence = in_program("silence.wav");
  const char* sound = "Beep";
  if (whoops && silence) {
    sound = "Beep";
  } else if (beep && silence) {
    sound = "Whoops";
  } else if (beep && whoops) {
    sound = "Silence";
  }
  (void)cbosound->set_value(core::Value::text(sound));
  return true;
}

void sysvarj::unload() {
  session_.revert_all();
  session_.close_all();
}

void sysvarj::resize() { resizable_.AdjustControls(); }

void sysvarj::key_press(ui::KeyEvent& ev) {
  const ui::Key& k = ev.key;
  int request = 0;
  if (k == ui::Key(ui::KeyCode::kF10) || k == ui::Key(ui::KeyCode::kF5)) {
    request = 1;
  } else if (k == ui::Key(ui::KeyCode::kF11)) {
    request = 2;
  }
  if (request == 0) return;
  ev.handled = true;
  popup(request);
}

void sysvarj::popup(int request) {
  ui::Control* focus = focused();
  if (focus == nullptr || focus->kind() == ui::ControlKind::kCommandButton) return;
  const std::string target = focus->binding();
  data::Variables& vars = program_.vars();
  if (!vars.exists("popfield1")) (void)vars.declare_public("popfield1");
  (void)vars.set_existing("popfield1", core::Value::text(target));
  const char* dispatcher = request == 1 ? "temp/hvljpop" : "temp/hvljpop2";
  if (runtime().has_routine(dispatcher)) {
    (void)runtime().run_routine(dispatcher);
  } else {
    local_popup(request, target);
  }
  refresh();
}

// The dispatchers' rule for this form's fields, while the run has no dispatcher.
void sysvarj::local_popup(int request, const std::string& target) {
  if (request != 1 || target != "cfinvloc") {
    runtime().wait_message(std::string(kNoPopup));
    return;
  }
  core::Result<std::string> stem = program_.data_path("rinvloc");
  if (!stem.ok() || !core::find_table(program_.env(), *stem).ok()) {
    runtime().wait_message(std::string(kNoLocationsFile));
    return;
  }
  if (runtime().has_form("forms/getinvl")) {
    (void)runtime().open_form("forms/getinvl");
    return;
  }
  ui::MessageBox box;
  box.text = std::string(kFeatureNotAvailable);
  box.title = libs::kCaption;
  box.icon = ui::Icon::kInformation;
  runtime().message_box(box);
}

void sysvarj::select_directory() {
  ui::FolderDialog dialog;
  dialog.title = "Select Directory";
  if (core::Result<std::string> data = program_.data_path(); data.ok()) dialog.initial = *data;
  const std::optional<std::string> chosen = runtime().folder_dialog(dialog);
  std::string stored;
  if (chosen && !chosen->empty()) {
    // The stored form of the folder: relative to the program folder when it lies
    // inside it (cfi is read after cfsysdrv), else the whole path; backslashes, and
    // one at the end.
    std::string path = *chosen;
    const core::Result<std::string> base = program_.program_path();
    if (base.ok() && !base->empty() && path.compare(0, base->size(), *base) == 0) {
      path = path.substr(base->size());
    }
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    if (path.empty() || path.back() != '\\') path += '\\';
    stored = path;
  }
  (void)txtdataloc->set_value(core::Value::text(pad(stored, kFolderWidth)));
  txtdataloc->refresh();
}

void sysvarj::abort() { release(); }

bool sysvarj::confirm() {
  data::Variables& vars = program_.vars();
  core::Env& env = program_.env();

  // The folder values: the typed data location for all eleven.
  folders_.fill(text_of(txtdataloc->value()));
  for (std::string_view name : kConfirmOrder) {
    std::string folder = trim_right(folders_[0]);
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    put_var(vars, name, trim_right(pad(folder, kFolderWidth)));
  }
  if (vars.exists("cfbakdrv")) put_var(vars, "cfbakdrv", trim_right(bakdrv_));
  put_var(vars, "cfcity", city_);
  put_var(vars, "cfstate", state_);
  put_var(vars, "cfzip", zip_);
  put_var(vars, "cftwp", twp_);

  const core::Status saved = vars.save(env, program_.path("control.mem"), "cf");
  if (!saved.ok()) {
    ui::MessageBox box;
    box.text = "The configuration (control.mem) could not be saved: " + saved.message();
    box.title = "System Variables";
    box.icon = ui::Icon::kStop;
    runtime().message_box(box);
    return false;
  }

  FileProblems problems;
  const auto data_file = [&](std::string_view name) {
    core::Result<std::string> p = program_.data_path(name);
    if (!p.ok()) problems.add(std::string(name), p.status());
    return p.ok() ? std::optional<std::string>(*p) : std::nullopt;
  };
  const auto program_file = [&](std::string_view name) {
    core::Result<std::string> p = program_.program_path(name);
    if (!p.ok()) problems.add(std::string(name), p.status());
    return p.ok() ? std::optional<std::string>(*p) : std::nullopt;
  };

  // Markers of the (new) data folder, made from its template.
  std::optional<std::string> marker_template;
  if (std::optional<std::string> t = data_file("FXPCOPY.EXE")) marker_template = existing(env, *t);
  const std::pair<std::string_view, bool> data_markers[] = {
      {"qtyedit", choice_of(cboqtyedit) == "Yes"},
      {"reqcomp", choice_of(cboreqcomp) == "No"},
      {"rightj", choice_of(cborightj) == "Yes"},
  };
  for (const auto& [stem, on] : data_markers) {
    if (std::optional<std::string> p = data_file(stem)) {
      set_marker(env, *p, on, marker_template, problems);
    }
  }
  const bool caps = choice_of(cbocapslock) == "Yes";
  const std::pair<std::string_view, bool> program_markers[] = {
      {"maxk", choice_of(cbomaxk) == "Maximized"},
      {"capslock", caps},
  };
  for (const auto& [stem, on] : program_markers) {
    if (std::optional<std::string> p = program_file(stem)) {
      set_marker(env, *p, on, marker_template, problems);
    }
  }
  runtime().set_caps_lock(caps);

  // The warning sound: the chosen sound's file leaves the program folder, the one it
  // replaces comes back from NEWTALVO, and Urgent.wav becomes a copy of the chosen one.
  struct SoundRow {
    const char* chosen;
    const char* test;     // present in the program folder
    const char* restore;  // copied from NEWTALVO under its own name
  };
  static constexpr SoundRow kRows[] = {
      {"Beep", "silence.wav", "whoops.wav"}, {"Beep", "whoops.wav", "silence.wav"},
      {"Silence", "beep.wav", "whoops.wav"}, {"Silence", "whoops.wav", "beep.wav"},
      {"Whoops", "beep.wav", "silence.wav"}, {"Whoops", "silence.wav", "beep.wav"},
  };
  const std::string sound = choice_of(cbosound);
  std::string sound_file = sound + ".wav";
  for (char& c : sound_file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::optional<std::string> chosen_path = program_file(sound_file);
  const std::optional<std::string> chosen_found =
      chosen_path ? existing(env, *chosen_path) : std::nullopt;
  if (chosen_found) {
    for (const SoundRow& row : kRows) {
      if (sound != row.chosen) continue;
      const std::optional<std::string> test = program_file(row.test);
      if (!test || !existing(env, *test)) continue;
      const std::string update = program_.path("NEWTALVO/");
      const std::pair<std::string, std::string> copies[] = {{row.restore, row.restore},
                                                            {sound_file, "Urgent.wav"}};
      for (const auto& [from, to] : copies) {
        const std::optional<std::string> source = existing(env, update + from);
        const std::optional<std::string> dest = program_file(to);
        if (source && dest) problems.add(*dest, copy_file(env, *source, *dest));
      }
      problems.add(*chosen_found, env.remove(*chosen_found));
      break;
    }
  }
  problems.show(runtime());

  if (!session_.commit_all(commit_ui_)) {
    // The commit said why; the counter now shows what is stored.
    refresh();
    return false;
  }
  release();
  (void)runtime().keyboard("{ALT+S}");
  return true;
}

void register_sysvarj(temp::Program& program) {
  program.runtime().register_form(
      "forms/sysvarj", [&program](ui::Runtime&) { return std::make_unique<sysvarj>(program); });
}

}  // namespace forms
