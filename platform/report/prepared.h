// Private to the report layer: a layout prepared for one run over one source. The
// page engine (engine.cpp) and the spreadsheet output (workbook.cpp) share it: both
// compile the layout the same way, fail before their first row the same way, walk the
// rows under the run-time condition and a one-to-many relation the same way, and keep
// the report variables the same way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/expr/program.h"
#include "platform/report/barcode.h"
#include "platform/report/engine.h"
#include "platform/report/layout.h"
#include "platform/report/source.h"

namespace report::internal {

// What the layout's expressions read: the source's fields and variables, with the
// report variables and the page numbers in front. It can replay the fields of the
// last row printed (the snapshot) so that footers see the rows they close.
class RunContext final : public expr::EvalContext {
 public:
  explicit RunContext(ReportSource& source) : source_(source), base_(source.context()) {}

  core::Result<int> field_slot(std::string_view alias, std::string_view name) override;
  core::Result<core::Value> field_value(int slot) override;
  core::Result<core::Value> variable(std::string_view name) override;
  core::Result<bool> deleted(std::string_view alias) override { return base_.deleted(alias); }
  core::Result<int64_t> recno(std::string_view alias) override;
  core::Date today() override { return base_.today(); }

  // Report variables, by index of declaration.
  void add_variable(const std::string& name);
  int find_variable(std::string_view name) const;  // -1 when none
  void set_variable(int index, core::Value v) {
    values_[static_cast<size_t>(index)] = std::move(v);
  }
  const core::Value& variable_value(int index) const { return values_[static_cast<size_t>(index)]; }
  // A report variable, a page number or a variable of the source.
  bool is_variable(std::string_view name);

  void set_page(int page_no) { page_no_ = page_no; }
  void set_page_total(int total) { page_total_ = total; }
  bool page_total_used() const { return page_total_used_; }

  // While recording, every slot bound is remembered: the slots the snapshot keeps.
  void set_recording(bool on) { recording_ = on; }
  // Copies the recorded fields of the current rows.
  core::Status take_snapshot();
  bool has_snapshot() const { return has_snapshot_; }
  // While on (and a snapshot exists), recorded fields read from the snapshot.
  void use_snapshot(bool on) { use_snapshot_ = on && has_snapshot_; }
  bool using_snapshot() const { return use_snapshot_; }

 private:
  ReportSource& source_;
  expr::EvalContext& base_;
  std::vector<std::string> names_;  // upper case
  std::vector<core::Value> values_;
  int page_no_ = 1;
  int page_total_ = 1;
  bool page_total_used_ = false;
  bool recording_ = false;
  std::vector<int> slots_;
  std::vector<core::Value> snapshot_;
  int64_t snapshot_recno_ = 0;
  bool has_snapshot_ = false;
  bool use_snapshot_ = false;
};

// While it lives, recorded fields read from the snapshot (footers see the rows they
// close); the mode before it comes back when it goes.
class SnapshotScope {
 public:
  explicit SnapshotScope(RunContext& ctx) : ctx_(ctx), was_(ctx.using_snapshot()) {
    ctx_.use_snapshot(true);
  }
  ~SnapshotScope() { ctx_.use_snapshot(was_); }
  SnapshotScope(const SnapshotScope&) = delete;
  SnapshotScope& operator=(const SnapshotScope&) = delete;

 private:
  RunContext& ctx_;
  bool was_;
};

struct CompiledExpr {
  std::optional<expr::Program> program;
  std::string text;
  std::string where;  // "element 3 (qty1) of the detail band"
  int line = 0;
  bool present() const { return program.has_value(); }
};

struct CompiledElement {
  const Element* element = nullptr;
  CompiledExpr value;  // kText (with its format), kBarcode
  CompiledExpr when;
  std::shared_ptr<const BarcodeObject> barcode;
};

struct CompiledBand {
  const Band* band = nullptr;
  std::vector<CompiledElement> elements;
};

struct CompiledGroup {
  const Group* group = nullptr;
  CompiledExpr key;
  CompiledBand header;
  CompiledBand footer;
};

// Scopes of a variable's reset.
inline constexpr int kReportScope = -2;
inline constexpr int kPageScope = -1;

struct CompiledVariable {
  const Variable* variable = nullptr;
  int scope = kReportScope;  // or the group's index
  CompiledExpr value;
  CompiledExpr initial;
  core::Decimal sum;
  int64_t count = 0;
};

class Prepared {
 public:
  // Compiles everything `layout` evaluates against `source`, checking every name.
  // Failures as engine.h's preparation step.
  static core::Result<std::unique_ptr<Prepared>> prepare(const Layout& layout, ReportSource& source,
                                                         const RunOptions& options);

  // Compiles one more expression (with `format`, through TRANSFORM) the same way.
  core::Result<CompiledExpr> compile(const std::string& text, const std::string& format,
                                     const std::string& where, int line);

  // The value of `e` for the current rows; failures name the layout, `e.where`, its
  // line and the row.
  core::Result<core::Value> eval(const CompiledExpr& e);
  // Whether an element's condition allows it (no condition: true).
  core::Result<bool> allowed(const CompiledElement& e);
  // Adds the layout, the place and the row to a failure.
  core::Status decorate(const core::Status& s, const std::string& where, int line);

  // Gives every variable its value before any row: 0 for sums and counts, else .NULL..
  void clear_variables();
  // Resets the variables whose scope `in_scope` accepts, evaluating their initial
  // values on the current rows.
  core::Status reset_variables(const std::function<bool(int scope)>& in_scope);
  // For the current record: the outermost group whose value differs from the previous
  // record's (0 for the first record of the run; the number of groups when none
  // changed). Remembers the values for the next record.
  core::Result<size_t> group_break();
  // Resets what a group break at `level` resets: every variable at the first record,
  // else those of the groups from `level` inwards.
  core::Status reset_for_break(size_t level);
  // Updates every variable with the current rows, in declaration order.
  core::Status update_variables();

  // Calls `on_record` for each record of the run: each row that meets the run-time
  // condition, once per related row of the one-to-many alias (once when it has none).
  core::Status walk(const std::function<core::Status()>& on_record);

  const Layout& layout() const { return layout_; }
  ReportSource& source() { return source_; }
  RunContext& context() { return ctx_; }
  std::vector<CompiledGroup>& groups() { return groups_; }
  std::vector<CompiledVariable>& variables() { return variables_; }
  CompiledBand& title() { return title_; }
  CompiledBand& page_header() { return page_header_; }
  CompiledBand& detail() { return detail_; }
  CompiledBand& summary() { return summary_; }
  CompiledBand& page_footer() { return page_footer_; }

 private:
  Prepared(const Layout& layout, ReportSource& source)
      : layout_(layout), source_(source), ctx_(source) {}
  core::Status check_names(const expr::Node& n, const std::string& where, int line);
  core::Result<CompiledBand> compile_band(const Band& band, const std::string& what);

  const Layout& layout_;
  ReportSource& source_;
  RunContext ctx_;
  CompiledExpr condition_;
  std::vector<CompiledVariable> variables_;
  std::vector<CompiledGroup> groups_;
  CompiledBand title_;
  CompiledBand page_header_;
  CompiledBand detail_;
  CompiledBand summary_;
  CompiledBand page_footer_;
  bool walking_ = false;  // rows are being read: failures name the row
  bool first_record_ = true;
  std::vector<core::Value> keys_;  // the group values of the previous record
};

// The text a value prints as when its element has no format: texts without their
// trailing blanks, numbers at their scale, currency at 2 decimals, dates MM/DD/YYYY
// (the empty date as nothing), logicals .T./.F., null .NULL..
std::string display_text(const core::Value& v);

}  // namespace report::internal
