/*
 * Binds a layout's expressions to a source, then walks the rows and keeps the report variables.
 * prepare registers the variable names, compiles groups, variables and bands, and fails before the
 * first row when a name is unknown. walk then calls back for each record; there group_break must
 * come before reset_for_break, which ends the first-record state, and update_variables after both,
 * so that the record counts towards its new group. Expressions read through RunContext, which can
 * answer with saved copies of the fields that footers use.
 */
#include "platform/report/prepared.h"

#include <algorithm>

#include "platform/expr/parser.h"

namespace report::internal {
namespace {

using core::Decimal;
using core::Result;
using core::Status;
using core::Value;

// Both names are upper case because they are compared with names folded by core::upper.
constexpr std::string_view kPageNo = "_PAGENO";
constexpr std::string_view kPageTotal = "_PAGETOTAL";

std::string element_where(const Element& e, size_t index, const std::string& band) {
  std::string w = "element " + std::to_string(index + 1);
  if (!e.name.empty()) {
    w += " (" + e.name + ")";
  }
  return w + " of the " + band;
}

// Only the variable's side is folded, so what must be given in upper case.
bool is_reset(const Variable& v, const char* what) { return core::upper(v.reset) == what; }

}  // namespace

std::string display_text(const Value& v) {
  switch (v.kind()) {
    case core::ValueKind::kText:
      return std::string(core::trim_right(v.as_text()));
    case core::ValueKind::kNumber:
      return v.as_number().format(v.as_number().scale());
    case core::ValueKind::kCurrency:
      return v.as_currency().format(2);
    case core::ValueKind::kDate:
      return v.as_date().empty() ? std::string() : v.as_date().mdy();
    case core::ValueKind::kDateTime:
      return v.as_datetime().empty() ? std::string() : v.as_datetime().text();
    default:
      return v.display();
  }
}

// ---------------------------------------------------------------- RunContext

Result<int> RunContext::field_slot(std::string_view alias, std::string_view name) {
  Result<int> slot = base_.field_slot(alias, name);
  // Each slot is kept once, and its position in slots_ is also its position in snapshot_.
  if (slot.ok() && recording_ && std::find(slots_.begin(), slots_.end(), *slot) == slots_.end()) {
    slots_.push_back(*slot);
  }
  return slot;
}

// A slot that was not recorded falls through to the live row even while the snapshot is on, so
// only fields met while recording can be replayed.
Result<Value> RunContext::field_value(int slot) {
  if (use_snapshot_) {
    const auto it = std::find(slots_.begin(), slots_.end(), slot);
    if (it != slots_.end()) {
      return snapshot_[static_cast<size_t>(it - slots_.begin())];
    }
  }
  return base_.field_value(slot);
}

// Looks in three places in turn: the report variables, the two page names, the source's variables.
// A report variable therefore hides a source variable of the same name.
Result<Value> RunContext::variable(std::string_view name) {
  const int index = find_variable(name);
  if (index >= 0) {
    return values_[static_cast<size_t>(index)];
  }
  const std::string upper = core::upper(name);
  if (upper == kPageNo) {
    return Value::number(Decimal::from_int(page_no_));
  }
  if (upper == kPageTotal) {
    // Set on reading, so page_total_used() tells whether an evaluated expression needed the total.
    page_total_used_ = true;
    return Value::number(Decimal::from_int(page_total_));
  }
  return base_.variable(name);
}

// Only the driving alias, asked for as "", has a saved record number; a named alias answers with
// its live one.
Result<int64_t> RunContext::recno(std::string_view alias) {
  if (use_snapshot_ && alias.empty()) {
    return snapshot_recno_;
  }
  return base_.recno(alias);
}

// A name and a value are appended together, so one declaration index addresses both lists.
void RunContext::add_variable(const std::string& name) {
  names_.push_back(core::upper(name));
  values_.emplace_back();
}

int RunContext::find_variable(std::string_view name) const {
  const std::string upper = core::upper(name);
  const auto it = std::find(names_.begin(), names_.end(), upper);
  return it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
}

// Compares the page names instead of asking variable() for them, so that checking _PAGETOTAL does
// not mark the total as used.
bool RunContext::is_variable(std::string_view name) {
  const std::string upper = core::upper(name);
  return find_variable(upper) >= 0 || upper == kPageNo || upper == kPageTotal ||
         base_.variable(name).ok();
}

// Reads through base_ rather than field_value, so the copy comes from the live rows even while an
// older snapshot is being replayed. has_snapshot_ is set last: if the first attempt fails, replay
// stays unavailable.
Status RunContext::take_snapshot() {
  snapshot_.resize(slots_.size());
  for (size_t i = 0; i < slots_.size(); ++i) {
    INV_ASSIGN_OR_RETURN(snapshot_[i], base_.field_value(slots_[i]));
  }
  INV_ASSIGN_OR_RETURN(snapshot_recno_, base_.recno(""));
  has_snapshot_ = true;
  return Status::Ok();
}

// ---------------------------------------------------------------- Prepared

Status Prepared::decorate(const Status& s, const std::string& where, int line) {
  // Builds, for example, "layout 'sales', group 'region' (sales.txt:12), row 3 of WORKFILE: "
  // followed by the original message; the status code is kept.
  std::string m = "layout '" + layout_.name + "', " + where;
  if (!layout_.file.empty()) {
    m += " (" + layout_.file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ")";
  }
  // Before walk has positioned the source, and past its last row, there is no row to name. The
  // number comes through ctx_, so it is the saved row's while the snapshot is on.
  if (walking_ && !source_.eof()) {
    auto recno = ctx_.recno("");
    if (recno.ok()) {
      m += ", row " + std::to_string(*recno) + " of " + source_.alias();
    }
  }
  return Status(s.code(), m + ": " + s.message());
}

// Visits the tree from the root down and stops at the first unknown name. The messages carry no
// place because compile adds it.
Status Prepared::check_names(const expr::Node& n, const std::string& where, int line) {
  switch (n.kind) {
    case expr::NodeKind::kName:
      if (!ctx_.field_slot("", n.name).ok() && !ctx_.is_variable(n.name)) {
        return Status::NotFound("'" + n.name + "' is neither a field of " + source_.alias() +
                                " nor a variable");
      }
      break;
    case expr::NodeKind::kVariable:
      if (!ctx_.is_variable(n.name)) {
        return Status::NotFound("variable 'm." + n.name + "' does not exist");
      }
      break;
    case expr::NodeKind::kField: {
      Result<int> slot = ctx_.field_slot(n.alias, n.name);
      if (!slot.ok()) {
        // Only a missing field is reworded; another failure keeps its own code and text.
        if (slot.status().is(core::StatusCode::kNotFound)) {
          return Status::NotFound("'" + n.alias + "." + n.name +
                                  "' is not a field of an open alias");
        }
        return slot.status();
      }
      break;
    }
    default:
      break;
  }
  for (const expr::NodePtr& op : n.operands) {
    INV_RETURN_IF_ERROR(check_names(*op, where, line));
  }
  return Status::Ok();
}

// Parses, checks the names, then binds. Empty text is not an error: the result has no program and
// present() is false.
Result<CompiledExpr> Prepared::compile(const std::string& text, const std::string& format,
                                       const std::string& where, int line) {
  CompiledExpr c;
  c.text = text;
  c.where = where;
  c.line = line;
  if (text.empty()) {
    return c;
  }
  auto parsed = expr::parse(text);
  if (!parsed.ok()) {
    return decorate(parsed.status(), where + ", expression '" + text + "'", line);
  }
  expr::NodePtr root = std::move(parsed).value();
  Status names = check_names(*root, where, line);
  if (!names.ok()) {
    return decorate(names, where + ", expression '" + text + "'", line);
  }
  // The format becomes a TRANSFORM call around the whole expression, so evaluating the program
  // already gives the formatted value.
  if (!format.empty()) {
    root =
        expr::call(expr::Function::kTransform, std::move(root), expr::literal(Value::text(format)));
  }
  auto program = expr::Program::bind(*root, ctx_);
  if (!program.ok()) {
    return decorate(program.status(), where + ", expression '" + text + "'", line);
  }
  c.program.emplace(std::move(program).value());
  return c;
}

// The result points into the layout's bands and elements instead of copying them, so the layout
// must outlive it and stay unchanged.
Result<CompiledBand> Prepared::compile_band(const Band& band, const std::string& what) {
  CompiledBand out;
  out.band = &band;
  for (size_t i = 0; i < band.elements.size(); ++i) {
    const Element& e = band.elements[i];
    CompiledElement ce;
    ce.element = &e;
    const std::string where = element_where(e, i, what);
    if (e.kind == ElementKind::kText || e.kind == ElementKind::kBarcode) {
      INV_ASSIGN_OR_RETURN(
          ce.value, compile(e.expr, e.kind == ElementKind::kText ? e.format : "", where, e.line));
    }
    INV_ASSIGN_OR_RETURN(ce.when, compile(e.when, "", where + ", condition 'when'", e.line));
    if (e.kind == ElementKind::kBarcode) {
      // Without an object name the element gets a default BarcodeObject. A given name must resolve
      // now, so that a missing object stops the run before its first row.
      if (e.object.empty()) {
        ce.barcode = std::make_shared<const BarcodeObject>();
      } else {
        const data::ObjectRef ref = source_.object(e.object);
        ce.barcode = ref.as<BarcodeObject>();
        if (ce.barcode == nullptr) {
          return decorate(
              Status::NotFound("the variable '" + e.object + "' holds no bar-code object"), where,
              e.line);
        }
      }
    }
    out.elements.push_back(std::move(ce));
  }
  return out;
}

Result<std::unique_ptr<Prepared>> Prepared::prepare(const Layout& layout, ReportSource& source,
                                                    const RunOptions& options) {
  // The constructor is private, which std::make_unique could not reach.
  std::unique_ptr<Prepared> p(new Prepared(layout, source));
  if (!layout.children.empty() && !source.has_children(layout.children)) {
    return p->decorate(Status::NotFound("the alias '" + layout.children +
                                        "' is not related one-to-many to " + source.alias()),
                       "'children'", 0);
  }
  // Every name goes in before anything is compiled, so an expression can refer to any report
  // variable whatever the declaration order.
  for (const Variable& v : layout.variables) {
    p->ctx_.add_variable(v.name);
  }
  for (size_t gi = 0; gi < layout.groups.size(); ++gi) {
    const Group& g = layout.groups[gi];
    CompiledGroup cg;
    cg.group = &g;
    const std::string what = "group '" + g.name + "'";
    INV_ASSIGN_OR_RETURN(cg.key, p->compile(g.expr, "", what, g.line));
    INV_ASSIGN_OR_RETURN(cg.header, p->compile_band(g.header, "header of " + what));
    // Recording is on just for bands that can print after the source has moved on: group footers
    // here, the summary and the page footer below.
    p->ctx_.set_recording(true);
    INV_ASSIGN_OR_RETURN(cg.footer, p->compile_band(g.footer, "footer of " + what));
    p->ctx_.set_recording(false);
    p->groups_.push_back(std::move(cg));
  }
  // variables_ fills in the order in which add_variable was called, so index i means the same
  // variable here and in ctx_. The reset and update loops rely on that.
  for (const Variable& v : layout.variables) {
    CompiledVariable cv;
    cv.variable = &v;
    // REPORT and PAGE are tested first, so a group with either name cannot be picked as a scope.
    if (is_reset(v, "REPORT")) {
      cv.scope = kReportScope;
    } else if (is_reset(v, "PAGE")) {
      cv.scope = kPageScope;
    } else {
      for (size_t gi = 0; gi < layout.groups.size(); ++gi) {
        if (core::upper(layout.groups[gi].name) == core::upper(v.reset)) {
          cv.scope = static_cast<int>(gi);
        }
      }
    }
    const std::string what = "variable '" + v.name + "'";
    // A count has no value to compile: update_variables adds one per record without evaluating
    // anything.
    if (v.calc != Calc::kCount) {
      INV_ASSIGN_OR_RETURN(cv.value, p->compile(v.value, "", what, v.line));
    }
    INV_ASSIGN_OR_RETURN(cv.initial, p->compile(v.initial, "", what + ", initial value", v.line));
    p->variables_.push_back(std::move(cv));
  }
  INV_ASSIGN_OR_RETURN(p->title_, p->compile_band(layout.title, "title band"));
  INV_ASSIGN_OR_RETURN(p->page_header_, p->compile_band(layout.page_header, "page header"));
  INV_ASSIGN_OR_RETURN(p->detail_, p->compile_band(layout.detail, "detail band"));
  p->ctx_.set_recording(true);
  INV_ASSIGN_OR_RETURN(p->summary_, p->compile_band(layout.summary, "summary band"));
  INV_ASSIGN_OR_RETURN(p->page_footer_, p->compile_band(layout.page_footer, "page footer"));
  p->ctx_.set_recording(false);
  INV_ASSIGN_OR_RETURN(p->condition_,
                       p->compile(options.condition, "", "the run-time condition", 0));
  p->clear_variables();
  return p;
}

// Call it only with a present() expression, as the program is dereferenced without a test.
Result<Value> Prepared::eval(const CompiledExpr& e) {
  Result<Value> v = e.program->evaluate(ctx_);
  if (!v.ok()) {
    return decorate(v.status(), e.where + ", expression '" + e.text + "'", e.line);
  }
  return v;
}

Result<bool> Prepared::allowed(const CompiledElement& e) {
  if (!e.when.present()) {
    return true;
  }
  INV_ASSIGN_OR_RETURN(const Value v, eval(e.when));
  // A null condition hides the element, just as .F. does.
  if (v.is_null()) {
    return false;
  }
  if (v.kind() != core::ValueKind::kLogical) {
    return decorate(Status::InvalidArgument("'when' must give .T. or .F., not " + v.display()),
                    e.when.where, e.when.line);
  }
  return v.as_logical();
}

// Initial values are not evaluated here, as no row is current yet; reset_for_break does that at
// the first record.
void Prepared::clear_variables() {
  for (size_t i = 0; i < variables_.size(); ++i) {
    CompiledVariable& cv = variables_[i];
    cv.count = 0;
    cv.sum = Decimal();
    const Calc calc = cv.variable->calc;
    ctx_.set_variable(static_cast<int>(i), calc == Calc::kSum || calc == Calc::kCount
                                               ? Value::number(Decimal())
                                               : Value());
  }
}

// Works in declaration order, so an initial value that names an earlier variable of the same scope
// sees it already reset.
Status Prepared::reset_variables(const std::function<bool(int scope)>& in_scope) {
  for (size_t i = 0; i < variables_.size(); ++i) {
    CompiledVariable& cv = variables_[i];
    if (!in_scope(cv.scope)) {
      continue;
    }
    const Calc calc = cv.variable->calc;
    cv.count = 0;
    cv.sum = Decimal();
    Value start;
    if (cv.initial.present()) {
      INV_ASSIGN_OR_RETURN(start, eval(cv.initial));
    }
    if (calc == Calc::kSum || calc == Calc::kCount) {
      // A null initial value leaves the sum or count at 0.
      if (!start.is_null()) {
        auto d = start.to_decimal();
        auto n = d.ok() ? d->to_int64() : Result<int64_t>(d.status());
        // Comparing the converted integer with the decimal rejects 2.5 for a count whether the
        // conversion fails or drops the fraction. A sum ignores n, so it may start from a
        // fraction.
        if (!d.ok() || (calc == Calc::kCount && (!n.ok() || Decimal::from_int(*n) != *d))) {
          return decorate(
              Status::InvalidArgument("the initial value " + start.display() + " is not " +
                                      (calc == Calc::kSum ? "a number" : "a whole number")),
              cv.initial.where, cv.initial.line);
        }
        cv.sum = *d;
        cv.count = calc == Calc::kCount ? *n : 0;
      }
      // Sums and counts continue from this start: an initial 5 followed by a value of 2 gives 7.
      // For averages the initial value only shows until the first non-null value, since sum and
      // count restart at 0.
      start = Value::number(calc == Calc::kSum ? cv.sum : Decimal::from_int(cv.count));
    }
    ctx_.set_variable(static_cast<int>(i), std::move(start));
  }
  return Status::Ok();
}

// Call it once per record: it replaces the remembered keys, so a second call on a later record
// would find no change.
Result<size_t> Prepared::group_break() {
  std::vector<Value> keys(groups_.size());
  for (size_t g = 0; g < groups_.size(); ++g) {
    INV_ASSIGN_OR_RETURN(keys[g], eval(groups_[g].key));
  }
  // groups_.size() stands for no break. With two groups, going from keys (A, 1) to (A, 2) gives
  // level 1, and to (B, 1) gives level 0, whatever the inner key does.
  size_t level = groups_.size();
  if (first_record_) {
    level = 0;
  } else {
    for (size_t g = 0; g < groups_.size() && level == groups_.size(); ++g) {
      if (!core::values_identical(keys[g], keys_[g])) {
        auto eq = core::values_equal(keys[g], keys_[g]);  // "AB " = "AB"; 1.5 = 1.50
        // A comparison that fails counts as a change of group, not as an error of the run.
        if (!eq.ok() || !*eq) {
          level = g;
        }
      }
    }
  }
  keys_ = std::move(keys);
  return level;
}

Status Prepared::reset_for_break(size_t level) {
  // Tested before the level, because a layout without groups has level 0 equal to groups_.size()
  // and would otherwise never get its initial values.
  if (first_record_) {
    first_record_ = false;
    return reset_variables([](int) { return true; });
  }
  if (level == groups_.size()) {
    return Status::Ok();
  }
  // The page and report scopes are negative, so no group break touches them. At level 1 of three
  // groups, scopes 1 and 2 are reset and 0 is kept.
  return reset_variables([level](int s) { return s >= static_cast<int>(level); });
}

// Since the order is that of declaration, a variable sees the new values of those declared before
// it and the previous record's values of those after it.
Status Prepared::update_variables() {
  for (size_t i = 0; i < variables_.size(); ++i) {
    CompiledVariable& cv = variables_[i];
    const Calc calc = cv.variable->calc;
    if (calc == Calc::kCount) {
      ++cv.count;
      ctx_.set_variable(static_cast<int>(i), Value::number(Decimal::from_int(cv.count)));
      continue;
    }
    INV_ASSIGN_OR_RETURN(Value v, eval(cv.value));
    // A plain value is stored even when it is null; the null test below concerns the calculations
    // only.
    if (calc == Calc::kValue) {
      ctx_.set_variable(static_cast<int>(i), std::move(v));
      continue;
    }
    if (v.is_null()) {
      continue;  // nulls take no part in totals, as in the family's calculations
    }
    if (calc == Calc::kMin || calc == Calc::kMax) {
      const Value& cur = ctx_.variable_value(static_cast<int>(i));
      // A null current value means nothing was taken since the reset. A non-null initial value
      // competes like any other: a minimum starting at 10 stays 10 when 12 arrives.
      bool take = cur.is_null();
      if (!take) {
        auto cmp = core::values_compare(v, cur);
        if (!cmp.ok()) {
          return decorate(cmp.status(), cv.value.where, cv.value.line);
        }
        take = calc == Calc::kMin ? *cmp < 0 : *cmp > 0;
      }
      if (take) {
        ctx_.set_variable(static_cast<int>(i), std::move(v));
      }
      continue;
    }
    auto d = v.to_decimal();
    if (!d.ok()) {
      return decorate(
          Status::InvalidArgument("a total of " + v.display() + ", which is not a number"),
          cv.value.where, cv.value.line);
    }
    auto sum = Decimal::checked_add(cv.sum, *d);
    if (!sum.ok()) {
      return decorate(sum.status(), cv.value.where, cv.value.line);
    }
    cv.sum = *sum;
    // Reached only by non-null numbers, so nulls do not lower an average.
    ++cv.count;
    if (calc == Calc::kSum) {
      ctx_.set_variable(static_cast<int>(i), Value::number(cv.sum));
    } else {
      // Four more decimals than the sum has, up to the limit. For 1.50 and 2.25 the sum 3.75 has
      // scale 2, so dividing by 2 at scale 6 gives 1.875.
      const int scale = std::min(Decimal::kMaxScale, cv.sum.scale() + 4);
      auto avg = Decimal::divide(cv.sum, Decimal::from_int(cv.count), scale);
      if (!avg.ok()) {
        return decorate(avg.status(), cv.value.where, cv.value.line);
      }
      ctx_.set_variable(static_cast<int>(i), Value::number(*avg));
    }
  }
  return Status::Ok();
}

// Stops at the first failure, including one returned by on_record, and passes it on.
Status Prepared::walk(const std::function<Status()>& on_record) {
  INV_RETURN_IF_ERROR(source_.first());
  walking_ = true;
  while (!source_.eof()) {
    bool take = true;
    // The condition is evaluated once per driving row, before first_child, so it accepts or
    // rejects the row together with all its related rows.
    if (condition_.present()) {
      INV_ASSIGN_OR_RETURN(const Value c, eval(condition_));
      if (!c.is_null() && c.kind() != core::ValueKind::kLogical) {
        return decorate(
            Status::InvalidArgument("the condition must give .T. or .F., not " + c.display()),
            condition_.where, 0);
      }
      take = !c.is_null() && c.as_logical();
    }
    if (take) {
      if (layout_.children.empty()) {
        INV_RETURN_IF_ERROR(on_record());
      } else {
        INV_RETURN_IF_ERROR(source_.first_child(layout_.children));
        // A driving row without related rows still counts as one record, its related fields being
        // blank; a row with three related rows gives three records.
        if (source_.child_eof(layout_.children)) {
          INV_RETURN_IF_ERROR(on_record());
        }
        while (!source_.child_eof(layout_.children)) {
          INV_RETURN_IF_ERROR(on_record());
          INV_RETURN_IF_ERROR(source_.next_child(layout_.children));
        }
      }
    }
    // Rejected rows come here too; without this step the loop would stay on them.
    INV_RETURN_IF_ERROR(source_.next());
  }
  return Status::Ok();
}

}  // namespace report::internal
