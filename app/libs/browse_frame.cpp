/*
 * Runs a dialog that collects From and To limits, a sort order and other choices, and then shows
 * the caller's table in a browse window under the matching filter. A BrowseScreenDecl describes
 * the screen: build() makes the controls from it, load() creates the public variables they are
 * bound to, and unload() releases them. The buttons read those variables back, prepare the filter
 * and order on the table remembered by load(), and end in run_browse(), which closes the form
 * after the browse. A limit left at its default adds no term to the filter, so the defaults used
 * by load() and by the filter code must be the same.
 */
#include "app/libs/browse_frame.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/libs/dfilter.h"
#include "app/libs/layout.h"
#include "app/libs/lz.h"
#include "app/libs/messages.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/path.h"
#include "platform/expr/filter.h"
#include "platform/expr/parser.h"
#include "platform/expr/printer.h"
#include "platform/ui/binding.h"

namespace libs {

namespace {

constexpr int kRowPitch = 30;
constexpr int kLabelLeft = 16;
constexpr int kFromLeft = 170;
constexpr int kToLeft = 560;
constexpr int kCharWidth = 9;
// The widest field must fit between the two columns: 170 + 380 = 550, which leaves 10 units before
// the To column at 560.
constexpr int kFieldMax = 380;
constexpr int kChoiceLeft = 290;

core::Value no_limit_to_date() { return core::Value::date(*core::Date::from_ymd(2099, 12, 31)); }

// The mask's nines as a number ("9999999.999" -> 9999999.999).
core::Decimal nines(std::string_view mask) {
  // Mask characters other than nines and the point are skipped, so "999,999.99" gives 999999.99.
  // If what remains is not a number, the result is a default Decimal.
  std::string digits;
  for (char c : mask) {
    if (c == '9' || c == '.') digits.push_back(c == '.' ? '.' : '9');
  }
  const core::Result<core::Decimal> d = core::Decimal::parse(digits);
  return d.ok() ? *d : core::Decimal();
}

// The value that means "no lower limit". A default in the declaration wins; otherwise it is blanks
// over the field's length, zero or the empty date. load() puts it in the variable and
// limiting_bounds() compares against it.
core::Value from_default(const BoundDecl& b) {
  if (!b.from_default.is_null()) return b.from_default;
  switch (b.kind) {
    case BoundKind::kText:
      return core::Value::text(std::string(static_cast<size_t>(b.length), ' '));
    case BoundKind::kNumber:
      return core::Value::number(core::Decimal());
    case BoundKind::kDate:
      return core::Value::date(core::Date());
  }
  return {};
}

// The upper counterpart of from_default(): a text of length 3 gets "ZZZ", a number the largest
// value its mask can show, a date the last day of 2099. The Z's suit the upper-case comparison
// made by bound_term().
core::Value to_default(const BoundDecl& b) {
  if (!b.to_default.is_null()) return b.to_default;
  switch (b.kind) {
    case BoundKind::kText:
      return core::Value::text(std::string(static_cast<size_t>(b.length), 'Z'));
    case BoundKind::kNumber:
      return core::Value::number(nines(b.mask));
    case BoundKind::kDate:
      return no_limit_to_date();
  }
  return {};
}

std::string upper_trimmed(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? core::upper(core::trim_right(v.as_text())) : "";
}

// Whether `value` of bound `b` is no limit: its default, and for a To date also the
// emptied date.
bool no_limit(const BoundDecl& b, const core::Value& value, const core::Value& dflt, bool is_to) {
  switch (b.kind) {
    case BoundKind::kText:
      // Case and trailing blanks do not count, so "zzz" typed into a To field of length 3 is still
      // no limit.
      return value.kind() == core::ValueKind::kText && upper_trimmed(value) == upper_trimmed(dflt);
    case BoundKind::kNumber: {
      const core::Result<core::Decimal> a = value.to_decimal();
      const core::Result<core::Decimal> d = dflt.to_decimal();
      // A number that can't be converted is treated as a limit, so the problem is not hidden by
      // dropping the term.
      return a.ok() && d.ok() && *a == *d;
    }
    case BoundKind::kDate:
      // A null date is no limit; any other value that is not a date counts as one.
      if (value.kind() != core::ValueKind::kDate) return value.is_null();
      return value.as_date() == dflt.as_date() || (is_to && value.as_date().empty());
  }
  return true;
}

// The term of one bound value: the field (in upper case for texts) against the value.
core::Result<expr::NodePtr> bound_term(const BoundDecl& b, const core::Value& value, bool is_to) {
  // Both ends are inclusive: From uses >= and To uses <=.
  const expr::BinaryOp op = is_to ? expr::BinaryOp::kLe : expr::BinaryOp::kGe;
  expr::NodePtr subject = expr::filter::field("", b.field);
  if (b.kind == BoundKind::kText) {
    // Both sides are in upper case, so a From of "abc " on field NAME tests UPPER(NAME) >= "ABC"
    // and finds names in any case.
    subject = expr::call(expr::Function::kUpper, std::move(subject));
    return expr::filter::compare(*subject, op, core::Value::text(upper_trimmed(value)));
  }
  return expr::filter::compare(*subject, op, value);
}

core::Result<expr::NodePtr> fixed_term(const std::string& text) { return expr::parse(text); }

// The digits of a whole-number mask ("9999999" -> 7); 0 for a mask with decimals.
int whole_digits(std::string_view mask) {
  // A result of 0 tells bound_term_text() to leave the number to the expression printer, as its lz
  // call writes whole numbers only.
  if (mask.find('.') != std::string_view::npos) return 0;
  return static_cast<int>(std::count(mask.begin(), mask.end(), '9'));
}

core::Result<std::string> lz_int(int64_t n, int width) {
  return lz(core::Decimal::from_int(n), width, 0);
}

// The text of one bound term with its literal written through lz (see lz_literals).
core::Result<std::string> bound_term_text(const BoundDecl& b, const core::Value& value,
                                          bool is_to) {
  // Numbers with a whole-number mask and dates are written out here; texts and numbers with
  // decimals go through the same tree as bound_term() and are printed from it.
  const std::string op = is_to ? " <= " : " >= ";
  switch (b.kind) {
    case BoundKind::kText: {
      INV_ASSIGN_OR_RETURN(const expr::NodePtr term, bound_term(b, value, is_to));
      return expr::print(*term);
    }
    case BoundKind::kNumber: {
      const int width = whole_digits(b.mask);
      INV_ASSIGN_OR_RETURN(const core::Decimal d, value.to_decimal());
      if (width == 0) {
        INV_ASSIGN_OR_RETURN(const expr::NodePtr term, bound_term(b, value, is_to));
        return expr::print(*term);
      }
      INV_ASSIGN_OR_RETURN(const std::string digits, lz(d, width, 0));
      return b.field + op + digits;
    }
    case BoundKind::kDate: {
      const core::Date date = value.as_date();
      // The widths 4, 2 and 2 give the strict date form, which does not depend on the date
      // settings: a To of 31 December 2024 becomes field <= {^2024-12-31}.
      INV_ASSIGN_OR_RETURN(const std::string y, lz_int(date.year(), 4));
      INV_ASSIGN_OR_RETURN(const std::string m, lz_int(date.month(), 2));
      INV_ASSIGN_OR_RETURN(const std::string d, lz_int(date.day(), 2));
      return b.field + op + "{^" + y + "-" + m + "-" + d + "}";
    }
  }
  return core::Status::InvalidArgument("unknown bound kind");
}

}  // namespace

// Turns declared columns into the browse window's own. The Y/N check keeps a reference to runtime,
// so the columns must not outlive it.
std::vector<ui::BrowseColumn> browse_columns(ui::Runtime& runtime,
                                             const std::vector<BrowseColumnDecl>& decls) {
  std::vector<ui::BrowseColumn> out;
  out.reserve(decls.size());
  for (const BrowseColumnDecl& d : decls) {
    ui::BrowseColumn& c = out.emplace_back(d.field, d.header, d.read_only);
    c.computed = d.computed;
    c.input_mask = d.mask;
    // A computed column may have no field to take its name from, so its header serves as the name.
    if (d.computed && d.field.empty()) c.name = d.header;
    if (d.yes_no) {
      c.valid = [&runtime](const core::Value& v) {
        // Lower case and trailing blanks are accepted: "y " passes. Anything else, a value that is
        // not text included, shows the message and is refused.
        const std::string t = upper_trimmed(v);
        if (t == "Y" || t == "N") return true;
        transient(runtime, std::string(kMustBeYesOrNo));
        return false;
      };
    }
  }
  return out;
}

// Builds the function that computes a cell as the product of two fields of its row. A field that
// can't be read, a value that is not a number and an overflowing product all come back as the
// cell's failure.
ui::Column::Computed product(std::string a, std::string b, int decimals) {
  return [a = std::move(a), b = std::move(b), decimals](ui::RowSource& rows,
                                                        int row) -> core::Result<core::Value> {
    INV_ASSIGN_OR_RETURN(const core::Value x, rows.get(row, a));
    INV_ASSIGN_OR_RETURN(const core::Value y, rows.get(row, b));
    INV_ASSIGN_OR_RETURN(const core::Decimal dx, x.to_decimal());
    INV_ASSIGN_OR_RETURN(const core::Decimal dy, y.to_decimal());
    INV_ASSIGN_OR_RETURN(const core::Decimal p, core::Decimal::checked_mul(dx, dy));
    // Rounding comes after the multiplication: 1.5 * 1.333 = 1.9995 gives 2.00 with two decimals,
    // while rounding 1.333 first would give 1.995.
    return core::Value::number(p.rounded(decimals));
  };
}

// The form works in the caller's data context, because the table to browse is the one the caller
// has selected. decl is kept by reference and the handlers point into it, so it must outlive the
// form.
browse_frame::browse_frame(Program& program, std::string name, const BrowseScreenDecl& decl)
    : rptform(program, std::move(name), DataContext::kCaller), decl_(decl) {
  build();
}

void browse_frame::build() {
  set_caption(decl_.caption);
  set_modal(true);
  Label1->set_caption(decl_.title);

  std::vector<ControlDecl> controls;
  controls.push_back({.kind = Ctl::kLabel, .name = "lblfrom", .caption = "From", .column = 1});
  controls.push_back({.kind = Ctl::kLabel, .name = "lblto", .caption = "To", .column = 2,
                      .place = Place::kSameRow});
  for (const BoundDecl& b : decl_.bounds) {
    // The width follows from the characters to show: a date takes 10 * 9 + 12 = 102 units, the
    // mask "9999999.999" takes (11 + 1) * 9 + 12 = 120, and a text of 60 would need 552 and is cut
    // to kFieldMax.
    const int chars = b.kind == BoundKind::kText   ? b.length
                      : b.kind == BoundKind::kDate ? 10
                                                   : static_cast<int>(b.mask.size()) + 1;
    const int width = std::min(kFieldMax, chars * kCharWidth + 12);
    const std::string format = b.kind == BoundKind::kText && b.upper ? "!" : "";
    // The control and its variable share the name b.from, which lets the loop further down find
    // the control by the variable's name.
    controls.push_back({.name = b.from, .caption = b.label, .binding = b.from, .width = width,
                        .length = b.kind == BoundKind::kText ? b.length : 0, .mask = b.mask,
                        .format = format});
    controls.push_back({.name = b.to, .binding = b.to, .width = width,
                        .length = b.kind == BoundKind::kText ? b.length : 0, .mask = b.mask,
                        .format = format, .column = 2, .place = Place::kSameRow});
  }
  // The lists use column 3, whose controls start further right than the From fields to make room
  // for longer captions.
  const auto list = [&](const std::string& label, const std::string& variable,
                        std::vector<std::string> items, int gap) {
    controls.push_back({.kind = Ctl::kDropDownList, .name = variable, .caption = label,
                        .binding = variable, .width = 200, .column = 3, .gap = gap,
                        .items = std::move(items)});
  };
  std::vector<std::string> sort_items;
  for (const auto& [item, tag] : decl_.sort.tags) sort_items.push_back(item);
  list("Sort Order", decl_.sort.variable, std::move(sort_items), 10);
  list("Allow Editing in Browse Window?", decl_.edit_variable, {"Yes", "No"}, 0);
  for (const ChoiceDecl& c : decl_.choices) list(c.label, c.variable, c.items, 0);

  const struct {
    const char* name;
    const char* caption;
    char access;
  } buttons[] = {{"cmdcont", "Browse/New Filter", 0},
                 {"cmdexit", "Exit", 'E'},
                 {"Command1", "Browse/Previous Filter", 0},
                 {"Command2", "Browse/Clear Filter", 0}};
  for (const auto& b : buttons) {
    controls.push_back({.kind = Ctl::kButton, .name = b.name, .caption = b.caption,
                        .access = b.access, .place = Place::kBar});
  }

  // One row for the From/To headings, one for each bound, two for the sort and editing lists and
  // one for each choice. With 3 bounds and 1 choice that is 7 rows and a height of 44 + 7 * 30 +
  // 84 = 338. A new row in the controls must be counted here too.
  const int rows = 1 + static_cast<int>(decl_.bounds.size()) + 2 +
                   static_cast<int>(decl_.choices.size());
  const int top = 44;
  set_rect({0, 0, kToLeft + kFieldMax + 24, top + rows * kRowPitch + 10 + 20 + 30 + 24});
  const LayoutSpec spec = {
      .top = top,
      .pitch = kRowPitch,
      .columns = {{kLabelLeft, kFromLeft - kLabelLeft - 8, kFromLeft},
                  {kFromLeft, 100, kFromLeft},
                  {kToLeft, 100, kToLeft},
                  {kLabelLeft, kChoiceLeft - kLabelLeft - 8, kChoiceLeft}},
      .button_width = 170,
      .button_gap = 16,
  };
  place_controls(*this, controls, spec);

  // This must follow place_controls(), which creates the controls that find() looks up.
  for (const BoundDecl& b : decl_.bounds) {
    for (const std::string* v : {&b.from, &b.to}) {
      ui::Control* c = find(*v);
      if (!b.status.empty()) c->set_status_text(b.status);
      if (!b.justify_marker.empty() || b.justify_always) {
        // The name is copied because v points into a list that ends with the loop; b refers to the
        // declaration itself and stays valid.
        c->on_lost_focus = [this, &b, name = *v] { justify(b, name); };
      }
    }
  }
  find("cmdcont")->on_click = [this] { new_filter_click(); };
  find("cmdexit")->on_click = [this] { exit_click(); };
  find("Command1")->on_click = [this] { previous_filter_click(); };
  find("Command2")->on_click = [this] { clear_filter_click(); };
}

bool browse_frame::load() {
  // The alias is remembered here because the selected table may change while the form is open. The
  // buttons and unload() go by this name and not by the current selection.
  alias_ = session().selected_alias();
  data::Variables& vars = program().vars();
  const auto put = [&vars](const std::string& name, core::Value value) {
    (void)vars.declare_public(name);
    (void)vars.set_existing(name, std::move(value));
  };
  // The variables get their values before rptform::load() runs, so the bound controls have
  // something to show. Each opening starts again from the defaults, with editing set to "No".
  for (const BoundDecl& b : decl_.bounds) {
    put(b.from, from_default(b));
    put(b.to, to_default(b));
  }
  put(decl_.sort.variable, core::Value::text(decl_.sort.initial));
  put(decl_.edit_variable, core::Value::text("No"));
  for (const ChoiceDecl& c : decl_.choices) put(c.variable, core::Value::text(c.initial));
  return rptform::load();
}

void browse_frame::unload() {
  data::Variables& vars = program().vars();
  for (const BoundDecl& b : decl_.bounds) {
    (void)vars.release(b.from);
    (void)vars.release(b.to);
  }
  (void)vars.release(decl_.sort.variable);
  (void)vars.release(decl_.edit_variable);
  for (const ChoiceDecl& c : decl_.choices) (void)vars.release(c.variable);
  // The caller's table is selected again before the browse filter is saved. An alias that has been
  // closed in the meantime is skipped.
  if (!alias_.empty() && session().find(alias_) != nullptr) (void)session().select(alias_);
  // A failure to save is reported but does not stop the form from unloading.
  if (const core::Status s = save_browse_filter(program(), session()); !s.ok()) {
    runtime().report_failure(name(), s);
  }
  rptform::unload();
}

// A variable that can't be read gives a null value, so callers need no error path of their own.
core::Value browse_frame::var(std::string_view name) const {
  const core::Result<core::Value> v = program().vars().get(name);
  return v.ok() ? *v : core::Value();
}

// Trailing blanks are removed so that the result can be compared directly with the items of the
// declaration.
std::string browse_frame::choice(std::string_view name) const {
  const core::Value v = var(name);
  return v.kind() == core::ValueKind::kText ? std::string(core::trim_right(v.as_text())) : "";
}

void browse_frame::popup(int request) {
  // A request other than 1 or 2 gives an empty name and, like a routine that the runtime does not
  // have, does nothing.
  const std::string& dispatcher = request == 1 ? decl_.popup1 : request == 2 ? decl_.popup2 : "";
  if (dispatcher.empty() || !runtime().has_routine(dispatcher)) return;
  request_popup(dispatcher);
}

// Moves a typed text to the right end of its field, for keys stored with leading blanks: "AB12" in
// a field of 8 becomes four blanks and "AB12". Repeating it changes nothing, since leading blanks
// are part of the kept text.
void browse_frame::justify(const BoundDecl& bound, const std::string& variable) {
  const core::Value v = var(variable);
  if (v.kind() != core::ValueKind::kText) return;
  const std::string text = v.as_text();
  const std::string_view kept = core::trim_right(text);
  if (kept.empty()) return;
  // Without justify_always the step depends on a marker file in the configured data folder. If its
  // path can't be resolved or the file isn't found, the text stays as typed.
  if (!bound.justify_always) {
    const core::Result<std::string> marker =
        program().host_path(program().text_var("cfsysdrv") + program().text_var("cfsysdir") +
                            program().text_var("cfi") + bound.justify_marker);
    if (!marker.ok() || !core::find_file(program().env(), *marker).ok()) return;
  }
  // Taking the larger of the two sizes keeps the subtraction below from going under zero when the
  // text is longer than the declared length.
  const size_t width = std::max(text.size(), static_cast<size_t>(bound.length));
  std::string justified(width - kept.size(), ' ');
  justified += kept;
  (void)program().vars().set_existing(variable, core::Value::text(std::move(justified)));
  refresh();
}

// Lists the bounds that really limit something, in the order in which their terms appear in the
// filter.
std::vector<std::pair<const BoundDecl*, bool>> browse_frame::limiting_bounds() const {
  std::vector<std::pair<const BoundDecl*, bool>> order;  // bound, is To
  if (decl_.term_order.empty()) {
    for (const BoundDecl& b : decl_.bounds) {
      order.emplace_back(&b, false);
      order.emplace_back(&b, true);
    }
  } else {
    // With a term order given, a bound it does not name adds no term at all, so a new bound must
    // be entered there as well.
    for (const std::string& name : decl_.term_order) {
      for (const BoundDecl& b : decl_.bounds) {
        if (expr::names_equal(b.from, name)) order.emplace_back(&b, false);
        if (expr::names_equal(b.to, name)) order.emplace_back(&b, true);
      }
    }
  }
  // A form left untouched loses all its bounds here, and the filter is then made of the base and
  // choice terms alone.
  std::erase_if(order, [this](const std::pair<const BoundDecl*, bool>& e) {
    const auto& [b, is_to] = e;
    return no_limit(*b, var(is_to ? b->to : b->from), is_to ? to_default(*b) : from_default(*b),
                    is_to);
  });
  return order;
}

core::Result<expr::NodePtr> browse_frame::new_filter() const {
  // The two filter functions call each other, but on opposite values of lz_literals, so neither
  // call comes back. With the flag set the text is built first and parsed; without it the tree is
  // built first and printed.
  if (decl_.lz_literals) {
    INV_ASSIGN_OR_RETURN(const std::string text, new_filter_text());
    return expr::parse(text);
  }
  std::vector<expr::NodePtr> parts;
  if (!decl_.base.empty()) {
    INV_ASSIGN_OR_RETURN(expr::NodePtr base, fixed_term(decl_.base));
    parts.push_back(std::move(base));
  }
  for (const auto& [b, is_to] : limiting_bounds()) {
    INV_ASSIGN_OR_RETURN(expr::NodePtr term, bound_term(*b, var(is_to ? b->to : b->from), is_to));
    parts.push_back(std::move(term));
  }
  for (const ChoiceDecl& c : decl_.choices) {
    const std::string value = choice(c.variable);
    for (const auto& [item, text] : c.terms) {
      // An item with an empty text, such as one that stands for all records, adds no term.
      if (item == value && !text.empty()) {
        INV_ASSIGN_OR_RETURN(expr::NodePtr term, fixed_term(text));
        parts.push_back(std::move(term));
      }
    }
  }
  return expr::filter::all_of(std::move(parts));
}

core::Result<std::string> browse_frame::new_filter_text() const {
  if (!decl_.lz_literals) {
    INV_ASSIGN_OR_RETURN(const expr::NodePtr tree, new_filter());
    return expr::print(*tree);
  }
  std::vector<std::string> parts;
  if (!decl_.base.empty()) parts.push_back(decl_.base);
  for (const auto& [b, is_to] : limiting_bounds()) {
    INV_ASSIGN_OR_RETURN(std::string term,
                         bound_term_text(*b, var(is_to ? b->to : b->from), is_to));
    parts.push_back(std::move(term));
  }
  for (const ChoiceDecl& c : decl_.choices) {
    const std::string value = choice(c.variable);
    for (const auto& [item, text] : c.terms) {
      if (item == value && !text.empty()) parts.push_back(text);
    }
  }
  // The text must stay a valid expression because new_filter() parses it, so having no terms is
  // written as true.
  if (parts.empty()) return std::string(".T.");
  std::string out;
  for (const std::string& p : parts) {
    // The parts are joined as they stand, without parentheses. A base or choice text that contains
    // .OR. must bring its own, since .AND. binds tighter.
    if (!out.empty()) out += " .AND. ";
    out += p;
  }
  return out;
}

data::Cursor* browse_frame::table() const {
  return alias_.empty() ? nullptr : session().find(alias_);
}

void browse_frame::new_filter_click() {
  data::Cursor* c = table();
  if (c == nullptr) return;
  (void)c->set_filter("");
  const std::string sort = choice(decl_.sort.variable);
  // The declared fallback tag applies when the chosen sort item is not in the list.
  std::string tag = decl_.sort.other_tag;
  for (const auto& [item, t] : decl_.sort.tags) {
    if (item == sort) tag = t;
  }
  // From here the first failure is kept and the later table steps are skipped. top() comes last
  // because the first record depends on both the order and the filter.
  core::Status s = c->set_order(tag);
  core::Result<std::string> filter = new_filter_text();
  if (s.ok()) s = filter.status();
  if (s.ok()) s = c->set_filter(*filter);
  if (s.ok()) s = c->top();
  browse_or_report(s);
}

// Leaves filter, order and record position as they are, so the window shows what the table was
// last set to.
void browse_frame::previous_filter_click() { run_browse(); }

void browse_frame::clear_filter_click() {
  data::Cursor* c = table();
  if (c == nullptr) return;
  // "Clear" means the declaration's own filter, which need not be empty. The order is not changed.
  core::Status s = c->set_filter(decl_.clear_filter);
  if (s.ok()) s = c->top();
  browse_or_report(s);
}

// A failed preparation is reported and closes the form, so no window opens on a half-prepared
// table.
void browse_frame::browse_or_report(const core::Status& prepared) {
  if (prepared.ok()) {
    run_browse();
    return;
  }
  runtime().report_failure(name(), prepared);
  release();
}

BrowseMode browse_frame::browse_mode() const {
  // Any value but "Yes" gives the read-only mode with its own layout; append_delete is passed on
  // in edit mode alone.
  if (choice(decl_.edit_variable) == "Yes") {
    return {.edit = true, .append_delete = decl_.append_delete, .layout = decl_.layout};
  }
  return {.layout = decl_.layout_ro};
}

void browse_frame::run_browse() {
  data::Cursor* c = table();
  // The rows come from the form's data environment. If the table has been closed or there is no
  // environment, the form closes without a window.
  ui::RowSource* rows = c != nullptr && data() != nullptr ? data()->rows(c->alias()) : nullptr;
  if (rows == nullptr) {
    release();
    return;
  }
  const BrowseMode mode = browse_mode();
  ui::BrowseOptions options;
  options.title = decl_.window_title.empty() ? c->alias() : decl_.window_title;
  options.layout_name = mode.layout;
  options.columns = browse_columns(runtime(), decl_.columns);
  for (ui::BrowseColumn& col : options.columns) {
    // Locking can only take editing away: a column declared read-only stays so when it is not in
    // the locked list.
    if (std::find(mode.locked.begin(), mode.locked.end(), col.field) != mode.locked.end()) {
      col.read_only = true;
    }
  }
  options.allow_edit = mode.edit;
  // Adding and deleting need edit mode as well as the declaration's permission.
  options.allow_append = mode.edit && mode.append_delete;
  options.allow_delete = mode.edit && mode.append_delete;
  options.rect = {0, 0, 900, 480};
  {
    // The inner block limits the declared keys to the time the browse window is open; they are
    // gone before the form is released.
    ui::ScopedKeyBindings keys(runtime().key_bindings());
    for (const KeyDecl& k : decl_.keys) runtime().key_bindings().set(k.key, k.routine);
    (void)ui::browse(runtime(), *rows, std::move(options));
  }
  // When the whole program is quitting, the form is not released from here.
  if (!runtime().quitting()) release();
}

}  // namespace libs
