/*
 * Maps control bindings to box numbers through fixed tables and uses the result to limit a
 * drop-down list's shared option view while the list has the focus. The lists differ only in the
 * ListSpec they pass to OptionList, whose focus handlers do the session work: selecting, filtering
 * and loading on entry, unfiltering and reselecting on exit. account adds typing on top: its key
 * handling keeps value_, cursor_ and selection_ in step, and finish_edit() settles a text that is
 * no item, appending it through add_option() or emptying it. The view and the session's selection
 * are shared state, so each entry relies on the exit that follows to restore them.
 */
#include "app/libs/combos.h"

#include <array>

#include "app/libs/messages.h"
#include "platform/bind/session_binding.h"
#include "platform/core/value.h"
#include "platform/ui/runtime.h"

namespace libs::combos {

namespace {

// One stem of the oh1 boxes: the bindings "oh1." + stem + suffix, for each suffix of
// the space-separated list ("" the stem alone), all give `box`.
struct StemRule {
  std::string_view stem;
  int box;
  std::string_view suffixes;
};

constexpr std::string_view kAB = "_a _b";
constexpr std::string_view kABCD = "_a _b _c _d";

// Order does not matter to options_box(), because the whole remainder after the stem must match a
// suffix: "airbags_a" fails "airbag" (remainder "s_a") and goes on to "airbags", box 64. Keep the
// array size equal to the number of rows; a larger size adds rows with an empty stem and box 0.
constexpr std::array<StemRule, 41> kStems = {{
    {"severe", 2, ""},       {"hitskip", 4, ""},    {"pos", 61, kABCD},
    {"safe", 62, kABCD},     {"airbag", 63, kABCD}, {"airbags", 64, kABCD},
    {"eject", 65, kABCD},    {"trap", 66, kABCD},   {"injury", 67, kABCD},
    {"locnm", 70, kAB},      {"type", 71, kAB},     {"preca", 79, kAB},
    {"contc", 80, kAB},      {"defect", 81, kAB},   {"soe", 82, "_a1 _a2 _a3 _a4 _b1 _b2 _b3 _b4"},
    {"firsthe", 83, kAB},    {"mosthe", 83, kAB},   {"control", 88, kAB},
    {"frdir", 89, kAB},      {"todir", 89, kAB},    {"cond", 90, kAB},
    {"dui", 91, kAB},        {"duits", 92, kAB},    {"duitt", 93, kAB},
    {"drugts", 92, kAB},     {"drugtt", 96, kAB},   {"drugtr", 97, "_a1 _a2 _b1 _b2"},
    {"type_int", 98, "er"},  {"occur", 99, ""},     {"roadcont", 100, ""},
    {"roadc", 101, "_1 _2"}, {"impact", 105, ""},   {"weather", 106, ""},
    {"light", 107, "_1 _2"}, {"bus", 108, ""},      {"workzone", 109, ""},
    {"typezone", 110, ""},   {"loczone", 111, ""},  {"workers", 109, ""},
    {"hazmat", 109, ""},     {"hazmatre", 129, ""},
}};

// sqlopt's order: a longer stem before a shorter one that begins it.
constexpr std::array<std::string_view, 41> kSqloptOrder = {
    "severe",  "hitskip",  "pos",      "safe",    "airbags",  "airbag",   "eject",
    "trap",    "injury",   "locnm",    "preca",   "contc",    "defect",   "soe",
    "firsthe", "mosthe",   "control",  "frdir",   "todir",    "cond",     "duits",
    "duitt",   "dui",      "drugts",   "drugtt",  "drugtr",   "type_int", "typezone",
    "type",    "occur",    "roadcont", "roadc",   "impact",   "weather",  "light",
    "bus",     "workzone", "loczone",  "workers", "hazmatre", "hazmat"};

struct BindingRule {
  std::string_view binding;
  int box;
};

// Compared as whole texts, so the order of rows is free as long as no binding appears twice; the
// first match would win. Several fields can share one box: the three shape fields all show the
// options of box 13.
constexpr std::array<BindingRule, 21> kCr87 = {{
    {"culvert.class", 1},    {"culvert.roadid", 8},   {"culvert.maintres", 9},
    {"culvert.shape", 13},   {"culvert.inshape", 13}, {"culvert.outshape", 13},
    {"culvert.matmake", 14}, {"culvert.inmat", 14},   {"culvert.outmat", 14},
    {"culvert.gage1", 18},   {"culvert.gage2", 18},   {"culvert.ingage", 18},
    {"culvert.outgage", 18}, {"culvert.protect", 20}, {"culvert.hcondi", 23},
    {"culvert.hcondo", 23},  {"culvert.modtype", 26}, {"culvert.modmat", 28},
    {"culvert.abrcond", 46}, {"culvert.cpinlet", 48}, {"culvert.cpoutlet", 48},
}};

constexpr std::array<BindingRule, 18> kCr86 = {{
    {"cr86.one", 1},
    {"cr86.two", 1},
    {"cr86.three", 1},
    {"cr86.four", 1},
    {"cr86.five", 1},
    {"cr86.six", 1},
    {"cr86.seven", 1},
    {"cr86.eight", 1},
    {"cr86.nine", 1},
    {"cr86.ten", 1},
    {"cr86.eleven", 1},
    {"cr86.twelve", 1},
    {"cr86.thirteen", 1},
    {"cr86.fourteen", 1},
    {"cr86.fifteen", 1},
    {"cr86.sixteen", 16},
    {"cr86.seventeen", 17},
    {"cr86.eighteen", 18},
}};

// The table size is a template parameter so that tables of different lengths share this search.
template <size_t N>
std::optional<int> whole_text_box(const std::array<BindingRule, N>& rules,
                                  std::string_view binding) {
  for (const BindingRule& rule : rules) {
    if (core::text_equal(binding, rule.binding)) return rule.box;
  }
  return std::nullopt;
}

// An empty list accepts only a blank remainder, so the stem must be the entire name.
bool suffix_matches(std::string_view rest, std::string_view suffixes) {
  if (suffixes.empty()) return core::text_equal(rest, "");
  size_t pos = 0;
  while (pos <= suffixes.size()) {
    // For the last suffix find() gives npos, which min() cuts to the list's length; pos then
    // becomes length + 1 and ends the loop. With "_a _b" the pieces are (0, 2) and (3, 2), then
    // pos is 6, past 5.
    const size_t space = std::min(suffixes.find(' ', pos), suffixes.size());
    if (core::text_equal(rest, suffixes.substr(pos, space - pos))) return true;
    pos = space + 1;
  }
  return false;
}

// The first column is also the field account::add_option() writes the typed text to, so its place
// matters beyond display.
const std::vector<ui::ComboBox::Column> kOptionColumns = {{"option", 49}, {"desc", 350}};
const std::vector<ui::ComboBox::Column> kCulvertColumns = {
    {"option", 49}, {"desc", 250}, {"desc2", 250}};

}  // namespace

// "oh1.type_inter" gives 98: "type" is tried first but leaves "_inter", which is not in its list,
// and "type_int" then leaves "er", which is. A name without the "oh1." prefix has no box.
std::optional<int> options_box(std::string_view binding) {
  constexpr std::string_view kPrefix = "oh1.";
  if (!binding.starts_with(kPrefix)) return std::nullopt;
  const std::string_view name = binding.substr(kPrefix.size());
  for (const StemRule& rule : kStems) {
    if (name.starts_with(rule.stem) &&
        suffix_matches(name.substr(rule.stem.size()), rule.suffixes)) {
      return rule.box;
    }
  }
  return std::nullopt;
}

// Only the beginning counts and whatever follows the stem is ignored, so "severeb" gives 2 and
// "typezoneb" gives 110; were "type" tried before "typezone", the latter would give 71. Bindings
// here carry no "oh1." prefix.
std::optional<int> sqlopt_box(std::string_view binding) {
  for (std::string_view stem : kSqloptOrder) {
    if (!binding.starts_with(stem)) continue;
    // The box numbers stay in kStems alone; a stem added there must also be added to kSqloptOrder
    // before sqlopt can find it.
    for (const StemRule& rule : kStems) {
      if (rule.stem == stem) return rule.box;
    }
  }
  return std::nullopt;
}

std::optional<int> cr87_box(std::string_view binding) { return whole_text_box(kCr87, binding); }

std::optional<int> cr86_box(std::string_view binding) { return whole_text_box(kCr86, binding); }

// ------------------------------------------------------------------------ OptionList

OptionList::OptionList(ui::Form& form, std::string name, ui::Rect rect, ListSpec spec)
    : ui::ComboBox(form, std::move(name), rect), spec_(std::move(spec)) {
  set_style(Style::kDropDownList);
  set_row_source(spec_.option_table, spec_.columns);
  // Only a starting value: box() reads the binding at every call, so one set later takes effect
  // the next time the list gets the focus.
  set_binding(spec_.default_binding);
  on_got_focus = [this] { got_focus(); };
  on_lost_focus = [this] { lost_focus(); };
}

std::optional<int> OptionList::box() const {
  return spec_.box_of == nullptr ? std::nullopt : spec_.box_of(binding());
}

// The cast also gives nullptr for a form without data, so callers need only the one null check.
data::Session* OptionList::session() const {
  auto* bound = dynamic_cast<bind::SessionBinding*>(form().data());
  return bound == nullptr ? nullptr : &bound->session();
}

// Finds the view by alias without changing which table is selected.
data::Cursor* OptionList::option_view() const {
  data::Session* s = session();
  return s == nullptr ? nullptr : s->find(spec_.option_table);
}

// The order matters: selecting makes the option view current, the filter must be in place before
// top() so that it lands on a row of the box, and the rows are read last. If the table cannot be
// selected, the rows already loaded stay.
void OptionList::got_focus() {
  data::Session* s = session();
  if (s == nullptr || !s->select(spec_.option_table).ok()) return;
  data::Cursor* view = s->selected();
  if (spec_.box_of != nullptr) {
    // For "oh1.severe" the filter is "box = 2". A binding without a box sets an empty filter,
    // which also clears a limit left on the view.
    const std::optional<int> b = box();
    (void)view->set_filter(b ? "box = " + std::to_string(*b) : std::string());
  }
  (void)view->top();
  load_rows();
}

// Looks the view up by alias because another table may have been selected since got_focus().
// Several list classes share oh1opt, so a limit left behind would hide the other boxes' rows from
// them. The record table is selected even when the option view is not open.
void OptionList::lost_focus() {
  data::Session* s = session();
  if (s == nullptr) return;
  if (data::Cursor* view = option_view(); view != nullptr && spec_.box_of != nullptr) {
    (void)view->set_filter("");
  }
  (void)s->select(spec_.record_table);
}

// Without a box function neither focus handler touches the view's filter.
township::township(ui::Form& form, std::string name, ui::Rect rect)
    : OptionList(form, std::move(name), rect,
                 {"town", "oh1", {{"unit", 60}, {"tname", 200}}, "OH1.UNIT", nullptr}) {}

options::options(ui::Form& form, std::string name, ui::Rect rect)
    : OptionList(form, std::move(name), rect,
                 {"oh1opt", "oh1", kOptionColumns, "oh1.severe", &options_box}) {}

sqlopt::sqlopt(ui::Form& form, std::string name, ui::Rect rect)
    : OptionList(form, std::move(name), rect,
                 {"oh1opt", "oh1", kOptionColumns, "severeb", &sqlopt_box}) {}

cr87::cr87(ui::Form& form, std::string name, ui::Rect rect)
    : OptionList(form, std::move(name), rect,
                 {"copts", "culvert", kCulvertColumns, "culvert.roadid", &cr87_box}) {}

cr86::cr86(ui::Form& form, std::string name, ui::Rect rect)
    : OptionList(form, std::move(name), rect,
                 {"cr86opts", "cr86", kCulvertColumns, "cr86.one", &cr86_box}) {}

// --------------------------------------------------------------------------- account

account::account(ui::Form& form, std::string name, ui::Rect rect)
    : OptionList(form, std::move(name), rect,
                 {"oh1opt", "oh1", kOptionColumns, "oh1.severe", &options_box}) {}

// value_ need not hold text, for example when the bound field is a number; the typing code works
// on its displayed form then.
std::string account::text() const {
  return value_.kind() == core::ValueKind::kText ? value_.as_text() : value_.display();
}

// Cursor at 0 with everything selected means the first typed character replaces the old text,
// since handle_key() keeps only what stands before the cursor.
void account::entered() {
  cursor_ = 0;
  selection_ = static_cast<int>(text().size());
}

// With an item "NORTH", typing "no" gives the value "NORTH" in the item's own capitals, cursor 2
// and selection 3. Callers pass at least one character; an empty text would match the first item.
void account::show_typed(const std::string& typed) {
  cursor_ = static_cast<int>(typed.size());
  for (const std::string& item : items()) {
    if (item.size() >= typed.size() &&
        core::equals_ignore_case(std::string_view(item).substr(0, typed.size()), typed)) {
      value_ = core::Value::text(item);
      selection_ = static_cast<int>(item.size() - typed.size());
      return;
    }
  }
  value_ = core::Value::text(typed);
  selection_ = 0;
}

void account::handle_key(ui::KeyEvent& ev) {
  const ui::Key& k = ev.key;
  const bool printable = k.is_text() && k.ch() >= 32 && k.ch() <= 126;
  if (!read_only() && printable) {
    // This class does not set the style back, so Backspace below stays available once a character
    // has been typed.
    set_style(Style::kDropDownCombo);
    show_typed(text().substr(0, static_cast<size_t>(cursor_)) + k.ch());
    user_changed();
    ev.handled = true;
    return;
  }
  if (!read_only() && style() == Style::kDropDownCombo && k.code() == ui::KeyCode::kBackspace) {
    // Nothing is matched again here, or the completion would put the removed letters straight
    // back. "NORTH" with the cursor at 2 becomes "N"; right after entered(), with the cursor at 0,
    // the text becomes empty.
    std::string kept = text().substr(0, static_cast<size_t>(cursor_));
    if (!kept.empty()) kept.pop_back();
    value_ = core::Value::text(kept);
    cursor_ = static_cast<int>(kept.size());
    selection_ = 0;
    user_changed();
    ev.handled = true;
    return;
  }
  // Other keys belong to the base list. One it handles may have changed the value, so the cursor
  // moves to the end of the present text with nothing selected.
  ComboBox::handle_key(ev);
  if (ev.handled) {
    cursor_ = static_cast<int>(text().size());
    selection_ = 0;
  }
}

// Returns true on every path, so the user can leave whatever the answer. A blank text is accepted
// without a question. When the append is refused, the typed text stays and the rows are not read
// again.
bool account::finish_edit() {
  const std::string shown(core::trim_right(text()));
  if (shown.empty()) return true;
  for (const std::string& item : items()) {
    if (core::text_equal(item, shown)) return true;
  }
  if (yes_no(runtime(), std::string(kNotFoundQuestion))) {
    if (add_option(shown)) load_rows();
    return true;
  }
  value_ = core::Value::text("");
  // Assigning value_ neither sets dirty_ nor calls changed(), so both are done by hand here.
  dirty_ = true;
  cursor_ = 0;
  selection_ = 0;
  changed();
  return true;
}

// Returns false without a message when the option table is not open. For the binding "oh1.severe"
// the new row gets box 2, so it passes the filter "box = 2" when the rows are read again.
bool account::add_option(const std::string& text) {
  data::Cursor* view = option_view();
  if (view == nullptr) return false;
  bind::HostCommitUi ui(runtime());
  std::vector<data::Assignment> values = {{spec().columns.front().field, core::Value::text(text)}};
  if (const std::optional<int> b = box(); b && view->field_index("box").has_value()) {
    values.push_back({"box", core::Value::number(core::Decimal::from_int(*b))});
  }
  const core::Status appended = view->append(values);
  if (!appended.ok()) {
    ui.show_failure("Failed to update table: " + appended.message());
    return false;
  }
  // An unbuffered view has nothing left to commit after the append.
  if (view->buffering() == data::Buffering::kNone) return true;
  return view->commit(ui, /*force=*/true);
}

// ---------------------------------------------------------------------- graphpreview

graphpreview::graphpreview(Program& program, std::string name)
    : form(program, std::move(name), DataContext::kCaller) {
  set_caption("Graph Preview");
  set_modal(true);
  set_always_on_top(true);
  // With the title bar's close disabled, the cmdReturn button is the way out this window offers,
  // so its handler must keep calling release().
  set_closable(false);
  set_rect({0, 0, 640, 480});
  auto& chart = add<ui::Image>("oleGraph", {8, 8, 624, 420});
  chart.set_stretch(true);
  auto& back = add<ui::CommandButton>("cmdReturn", {500, 438, 132, 28});
  back.set_caption("Return To Wizard");
  back.on_click = [this] { release(); };
}

void graphpreview::set_chart(std::string picture) {
  // The name must stay the one the constructor gives the image, as the result is used without a
  // null check.
  find_as<ui::Image>("oleGraph")->set_picture(std::move(picture));
}

}  // namespace libs::combos
