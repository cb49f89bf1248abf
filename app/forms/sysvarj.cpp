/*
 * Shows the program's settings, which live in several places, and writes them back together on
 * Confirm. Text settings are variables whose names start with cf, saved to control.mem; switches
 * are marker files that count by being present; the warning sound is told by which sound file is
 * missing; the requisition number is a buffered table record. load() opens the table and copies
 * the variables, and init() fills the controls from those copies and the files, so it needs load()
 * first. confirm() writes variables, control.mem, files and table in that order, and a failed save
 * or commit keeps the form open.
 */
#include "app/forms/sysvarj.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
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

std::string pad(std::string_view text, size_t width) { return core::pad_right(text, width); }
std::string trim_right(std::string_view text) { return std::string(core::trim_right(text)); }

std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : std::string();
}

using libs::Ctl;
using libs::Place;

// Must stand before kControls, which copies it while the file's constants are built from top to
// bottom.
const std::vector<std::string> kYesNo = {"Yes", "No"};

// The upper rows in column 0; the option rows in two columns of their own.
const libs::LayoutSpec kLayout = {
    .top = 16,
    .row_height = 24,
    .pitch = 30,
    .columns = {{16, 150, 176}, {16, 210, 236}, {392, 220, 620}},
    .field_width = 130,
    .button_width = 110,
    .button_height = 30,
    .button_gap = 30,
    .bar_gap = 20,
};

// Boxes with a binding edit their variable or table field directly. Those without one, the data
// location and the drop-down lists among them, are filled by init() and have to be read back by
// confirm(), so a new unbound control needs a line in both.
const std::vector<libs::ControlDecl> kControls = {
    {.name = "txtcompany", .caption = "Program Owner", .width = 420, .read_only = true,
     .tab_stop = false},
    {.name = "txtaddr1", .caption = "Address 1", .binding = "cfaddr1", .width = 420},
    {.name = "txtaddr2", .caption = "Address 2", .binding = "cfaddr2", .width = 420},
    {.name = "txtphone", .caption = "Phone", .binding = "cfphone", .width = 300,
     .length = kDefaultTextWidth, .format = "!"},
    {.name = "txtfax", .caption = "Fax", .binding = "cffax", .width = 300,
     .length = kDefaultTextWidth, .format = "!"},
    {.name = "txtdataloc", .caption = "Data Location", .width = 340, .format = "!"},
    {.kind = Ctl::kButton, .name = "cmdselect", .caption = "Select Directory", .width = 130,
     .access = 'S', .place = Place::kBeside},
    {.name = "txtinvmsg", .caption = "Invoice Message", .binding = "cfinvmsg", .width = 420},
    {.kind = Ctl::kDropDownList, .name = "cborightj", .caption = "Right Adjust Inventory Number",
     .column = 1, .gap = 10, .items = kYesNo},
    {.name = "txtlstpono", .caption = "Last Garage Requisition Number",
     .binding = "hvljpono.lstpono", .length = kLocationWidth, .format = "!", .column = 2,
     .place = Place::kSameRow},
    {.kind = Ctl::kDropDownList, .name = "cbomaxk", .caption = "Initial  Window Size",
     .column = 1, .items = {"Maximized", "Normal"}},
    {.kind = Ctl::kDropDownList, .name = "cbosound", .caption = "Warning Sound", .column = 2,
     .place = Place::kSameRow, .items = {"Silence", "Beep", "Whoops"}},
    {.name = "txtinvloc", .caption = "Default Inventory Location", .binding = "cfinvloc",
     .length = kLocationWidth, .format = "!", .column = 1},
    {.kind = Ctl::kDropDownList, .name = "cbocapslock", .caption = "Caps Lock On?", .column = 2,
     .place = Place::kSameRow, .items = kYesNo},
    {.kind = Ctl::kDropDownList, .name = "cboqtyedit", .caption = "Allow change to QTY ON HAND?",
     .column = 1, .items = kYesNo},
    {.kind = Ctl::kDropDownList, .name = "cboreqcomp", .caption = "Req. completed when Approved?",
     .column = 2, .place = Place::kSameRow, .items = kYesNo},
    {.kind = Ctl::kButton, .name = "cmdconfirm", .caption = "Confirm", .access = 'C',
     .place = Place::kBar},
    {.kind = Ctl::kButton, .name = "cmdabort", .caption = "Abort", .access = 'A',
     .place = Place::kBar},
};

// The existing file at `path` in any case of its components, or none.
std::optional<std::string> existing(core::Env& env, const std::string& path) {
  core::Result<std::string> found = core::find_file(env, path);
  if (!found.ok()) return std::nullopt;
  return *found;
}

// Where a file written as `path` goes: an existing one in another case of the name,
// else the name inside its folder as that folder exists on disk.
std::string target_of(core::Env& env, const std::string& path) {
  // Keeps one file from turning into two that differ only in case. If /d/new is on disk, the path
  // /d/New/Urgent.wav becomes /d/new/Urgent.wav, or the full name on disk if the file is there
  // too. When the file is not found, a path with no folder part, or with the root as its folder,
  // is returned as it is.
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
    libs::stop_box(runtime, text, "System Variables");
  }

 private:
  std::vector<std::string> lines_;
};

core::Status copy_file(core::Env& env, const std::string& from, const std::string& to) {
  // The source is read in full before the target is written, so a failed read leaves the target as
  // it was.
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
    // The deletion uses the name found on disk, which can differ in case from `path`.
    problems.add(*found, env.remove(*found));
  }
}

}  // namespace

// Accepts blanks, or digits with at most one point, once outer blanks are dropped: " 12.5 " and
// ".5" pass, while "-5", "1 2", "1.2.3" and a lone "." fail.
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

sysvarj::sysvarj(libs::Program& program, std::string name)
    : libs::form(program, std::move(name)), commit_ui_(program.runtime()), resizable_(*this) {
  set_caption("System Variables");
  set_rect({0, 0, 780, 430});
  take_f11_itself();
  libs::place_controls(*this, kControls, kLayout);
  // This box has no binding to give it a type and width, so both are set here.
  find_as<ui::TextBox>("txtdataloc")->set_field_info({core::ValueKind::kText, kFolderWidth, 0});
  auto* lstpono = find_as<ui::TextBox>("txtlstpono");
  lstpono->on_valid = [this, lstpono] {
    if (requisition_number_ok(text_of(lstpono->value()))) return true;
    libs::transient(runtime(), std::string(kPoNotNumeric));
    return false;
  };
  find("cmdselect")->on_click = [this] { select_directory(); };
  find("cmdconfirm")->on_click = [this] { confirm(); };
  find("cmdabort")->on_click = [this] { abort(); };
  // Comes last, when the form's size and controls are in place, because resize() adjusts them
  // through the same object.
  resizable_.remember();
}

sysvarj::~sysvarj() = default;

core::Status sysvarj::open_counter() {
  data::UseOptions options;
  // Edits to the counter stay in the buffer until confirm() commits them.
  options.buffering = data::Buffering::kOptimisticTable;
  INV_ASSIGN_OR_RETURN(data::Cursor * counter, use_table("hvljpono", options));
  if (!counter->on_record()) {
    // The counter holds its one record from the system update on; one that lacks it
    // gets it here, pending like any change of the form.
    INV_RETURN_IF_ERROR(counter->append());
  }
  return core::Status::Ok();
}

// Takes padded copies of the variables the form has no bound box for. cfinvloc is padded in place
// instead, since its box is bound to the variable itself.
void sysvarj::fill_copies() {
  libs::Program& run = program();
  for (size_t i = 0; i < kFolders; ++i) {
    folders_[i] = pad(run.text_var(kFolderVars[i]), kFolderWidth);
  }
  bakdrv_ = pad(run.text_var("cfbakdrv"), kFolderWidth);
  run.put_var("cfinvloc", pad(run.text_var("cfinvloc"), kLocationWidth));
  city_ = pad(run.text_var("cfcity"), 20);
  state_ = pad(run.text_var("cfstate"), 2);
  zip_ = pad(run.text_var("cfzip"), 12);
  twp_ = pad(run.text_var("cftwp"), 3);
  // The fields bound to variables need the variables; a control.mem that lacks one
  // gains it blank at the next Confirm.
  for (std::string_view name : {"cfaddr1", "cfaddr2", "cfphone", "cffax", "cfinvmsg"}) {
    if (!run.vars().exists(name)) run.put_var(name, std::string(kDefaultTextWidth, ' '));
  }
  for (std::string_view box : {"txtaddr1", "txtaddr2", "txtinvmsg"}) {
    auto* text = find_as<ui::TextBox>(box);
    // Each box accepts as many characters as its variable now holds, padding included, and 40 when
    // that is none: a variable of 60 characters lets 60 be typed.
    const size_t width = run.text_var(text->binding()).size();
    text->set_max_length(static_cast<int>(width > 0 ? width : kDefaultTextWidth));
  }
}

std::string sysvarj::choice(std::string_view control) const {
  return trim_right(text_of(find(control)->value()));
}

void sysvarj::show(std::string_view control, const std::string& text) {
  (void)find(control)->set_value(core::Value::text(text));
}

bool sysvarj::load() {
  session().set_hide_deleted(true);
  const core::Status st = open_counter();
  if (!st.ok()) {
    // Closes whatever open_counter() had opened before it failed, as its append can fail with the
    // table already open.
    session().close_all();
    libs::stop_box(runtime(), "The requisition counter could not be opened: " + st.message(),
                   "System Variables");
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
  libs::Program& run = program();
  const auto in_program = [&](std::string_view stem) {
    core::Result<std::string> p = run.program_path(stem);
    return p.ok() && existing(run.env(), *p).has_value();
  };
  const std::string owner = run.text_var("cfcompany");
  auto* company = find_as<ui::TextBox>("txtcompany");
  // The width follows the owner's name, with 1 as the least so that an empty name does not give a
  // width of 0.
  company->set_field_info({core::ValueKind::kText, std::max(1, static_cast<int>(owner.size())), 0});
  show("txtcompany", owner);
  show("txtdataloc", folders_[0]);
  show("cborightj", run.in_data_folder("rightj") ? "Yes" : "No");
  show("cbomaxk", in_program("maxk") ? "Maximized" : "Normal");
  show("cboqtyedit", run.in_data_folder("qtyedit") ? "Yes" : "No");
  // Turned round against the others: the marker reqcomp stands for "No". confirm() uses the same
  // reversal, and the two must agree.
  show("cboreqcomp", run.in_data_folder("reqcomp") ? "No" : "Yes");
  show("cbocapslock", in_program("capslock") ? "Yes" : "No");
  // The sound in use is the one whose file is absent from the program folder, because confirm()
  // removes it there. With beep.wav and silence.wav present and whoops.wav gone, the list shows
  // "Whoops". When fewer than two of the files are found, or all three, it shows "Beep".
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
  show("cbosound", sound);
  return true;
}

void sysvarj::resize() { resizable_.AdjustControls(); }

void sysvarj::key_press(ui::KeyEvent& ev) {
  // 0 means the key asks for no pop-up and goes on unhandled; 1 picks the first pop-up, any other
  // number the second.
  const int request = popup_request(ev.key);
  if (request == 0) return;
  ev.handled = true;
  request_popup(request == 1 ? "temp/hvljpop" : "temp/hvljpop2");
}

void sysvarj::select_directory() {
  libs::Program& run = program();
  ui::FolderDialog dialog;
  dialog.title = "Select Directory";
  if (core::Result<std::string> data = run.data_path(); data.ok()) dialog.initial = *data;
  const std::optional<std::string> chosen = runtime().folder_dialog(dialog);
  std::string stored;
  if (chosen && !chosen->empty()) {
    // The stored form of the folder: relative to the program folder when it lies
    // inside it (cfi is read after cfsysdrv), else the whole path; backslashes, and
    // one at the end.
    std::string path = *chosen;
    const core::Result<std::string> base = run.program_path();
    // With a program folder of /hv/, the choice /hv/data is stored as data\, while /srv/data
    // becomes \srv\data\.
    if (base.ok() && !base->empty() && path.compare(0, base->size(), *base) == 0) {
      path = path.substr(base->size());
    }
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    if (path.empty() || path.back() != '\\') path += '\\';
    stored = path;
  }
  show("txtdataloc", pad(stored, kFolderWidth));
  find("txtdataloc")->refresh();
}

void sysvarj::abort() { release(); }


// Returns true only when the commit went through and the form has been released. File problems on
// the way are shown but do not stop it.
bool sysvarj::confirm() {
  libs::Program& run = program();
  data::Variables& vars = run.vars();
  core::Env& env = run.env();

  // The folder values: the typed data location for all eleven.
  folders_.fill(text_of(find("txtdataloc")->value()));
  // Must come before the data_path() calls further down, which have to lead to the newly typed
  // folder. A typed "data" becomes "data\" in all eleven variables, and a blank box gives a lone
  // "\".
  for (std::string_view name : kConfirmOrder) {
    std::string folder = trim_right(folders_[0]);
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    run.put_var(name, trim_right(pad(folder, kFolderWidth)));
  }
  // Written back only if it exists, while the four after it are written regardless.
  if (vars.exists("cfbakdrv")) run.put_var("cfbakdrv", trim_right(bakdrv_));
  run.put_var("cfcity", city_);
  run.put_var("cfstate", state_);
  run.put_var("cfzip", zip_);
  run.put_var("cftwp", twp_);

  // The first step that touches the disk. If it fails, the markers, the sound files and the
  // counter have not been written.
  const core::Status saved = vars.save(env, run.path("control.mem"), "cf");
  if (!saved.ok()) {
    libs::stop_box(runtime(), "The configuration (control.mem) could not be saved: " +
                                  saved.message(),
                   "System Variables");
    return false;
  }

  FileProblems problems;
  // A path that cannot be built is noted as a problem and skipped, so that the other files are
  // still dealt with.
  const auto data_file = [&](std::string_view name) {
    core::Result<std::string> p = run.data_path(name);
    if (!p.ok()) problems.add(std::string(name), p.status());
    return p.ok() ? std::optional<std::string>(*p) : std::nullopt;
  };
  const auto program_file = [&](std::string_view name) {
    core::Result<std::string> p = run.program_path(name);
    if (!p.ok()) problems.add(std::string(name), p.status());
    return p.ok() ? std::optional<std::string>(*p) : std::nullopt;
  };

  // Markers of the (new) data folder, made from its template.
  std::optional<std::string> marker_template;
  // Stays empty when the data folder has no such file; set_marker() then makes empty markers. The
  // program folder's markers use the same template.
  if (std::optional<std::string> t = data_file("FXPCOPY.EXE")) marker_template = existing(env, *t);
  const std::pair<std::string_view, bool> data_markers[] = {
      {"qtyedit", choice("cboqtyedit") == "Yes"},
      {"reqcomp", choice("cboreqcomp") == "No"},
      {"rightj", choice("cborightj") == "Yes"},
  };
  for (const auto& [stem, on] : data_markers) {
    if (std::optional<std::string> p = data_file(stem)) {
      set_marker(env, *p, on, marker_template, problems);
    }
  }
  const bool caps = choice("cbocapslock") == "Yes";
  const std::pair<std::string_view, bool> program_markers[] = {
      {"maxk", choice("cbomaxk") == "Maximized"},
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
  // Each row reads: for this choice, if the test file is present, bring back the restore file. In
  // each row the two files are the two sounds not chosen, so init() will recognise the choice next
  // time.
  static constexpr SoundRow kRows[] = {
      {"Beep", "silence.wav", "whoops.wav"}, {"Beep", "whoops.wav", "silence.wav"},
      {"Silence", "beep.wav", "whoops.wav"}, {"Silence", "whoops.wav", "beep.wav"},
      {"Whoops", "beep.wav", "silence.wav"}, {"Whoops", "silence.wav", "beep.wav"},
  };
  const std::string sound = choice("cbosound");
  std::string sound_file = sound + ".wav";
  for (char& c : sound_file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::optional<std::string> chosen_path = program_file(sound_file);
  const std::optional<std::string> chosen_found =
      chosen_path ? existing(env, *chosen_path) : std::nullopt;
  // If the chosen file is already gone, that sound is the one in use and nothing needs to change.
  if (chosen_found) {
    // Going from Whoops to Beep: beep.wav and silence.wav are present, so the first row matches.
    // whoops.wav is copied back, NEWTALVO's beep.wav becomes Urgent.wav, and beep.wav leaves the
    // program folder.
    for (const SoundRow& row : kRows) {
      if (sound != row.chosen) continue;
      const std::optional<std::string> test = program_file(row.test);
      if (!test || !existing(env, *test)) continue;
      const std::string update = run.path("NEWTALVO/");
      const std::pair<std::string, std::string> copies[] = {{row.restore, row.restore},
                                                            {sound_file, "Urgent.wav"}};
      for (const auto& [from, to] : copies) {
        const std::optional<std::string> source = existing(env, update + from);
        const std::optional<std::string> dest = program_file(to);
        if (source && dest) problems.add(*dest, copy_file(env, *source, *dest));
      }
      problems.add(*chosen_found, env.remove(*chosen_found));
      // Needed because the restored file would make the second row for this sound match too: for
      // Beep, whoops.wav is now back.
      break;
    }
  }
  problems.show(runtime());

  // By now control.mem and the files have been dealt with; a refused commit holds back the counter
  // alone and keeps the form open for another try.
  if (!session().commit_all(commit_ui_)) {
    // The commit said why; the counter now shows what is stored.
    refresh();
    return false;
  }
  release();
  (void)runtime().keyboard("{ALT+S}");
  return true;
}

const libs::DeclareForm<sysvarj> kDeclared("forms/sysvarj");

}  // namespace forms
