// Private pieces of the query engine (query.h): the evaluation context over the row
// being built, the records kept per source, the row set, and the stages that the
// public calls chain: collect rows (query_rows.cpp), order them (query_order.cpp),
// plan and write the result (query_output.cpp). Not part of the layer's interface.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/data/null_mask.h"
#include "platform/data/query.h"
#include "platform/expr/ast.h"
#include "platform/expr/eval_context.h"
#include "platform/expr/program.h"
#include "platform/table/field.h"
#include "platform/table/table.h"

namespace data::query_internal {

// A row's position for a source that has no record in it (missing side of a left join).
inline constexpr uint32_t kMissing = 0xFFFFFFFFu;
// Sources a query may read (bits of a 64-bit reference set).
inline constexpr size_t kMaxSources = 64;

// Copies of the records of one source that the query's rows use, by position. Kept in
// blocks of about 1 MiB, so that growing never moves the records already kept.
class RecordStore {
 public:
  explicit RecordStore(size_t record_length = 0)
      : record_length_(record_length),
        per_block_(std::max<size_t>(1, kBlockBytes / std::max<size_t>(record_length, 1))) {}
  uint32_t add(std::string_view record, uint32_t recno);
  std::string_view record(uint32_t pos) const {
    return std::string_view(blocks_[pos / per_block_])
        .substr((pos % per_block_) * record_length_, record_length_);
  }
  uint32_t recno(uint32_t pos) const { return recnos_[pos]; }
  size_t size() const { return recnos_.size(); }
  // Room for `records` record numbers without reallocation.
  void reserve(size_t records) { recnos_.reserve(records); }

 private:
  static constexpr size_t kBlockBytes = size_t{1} << 20;
  size_t record_length_;
  size_t per_block_;
  std::vector<uint32_t> recnos_;
  std::vector<std::string> blocks_;
};

struct SourceState {
  std::shared_ptr<table::Table> table;
  std::string alias;  // upper case
  RecordStore store;
  std::string blank;  // a blank record of the table
};

// A field of a source: (source index, field index).
using FieldRef = std::pair<size_t, size_t>;

// The EvalContext of every expression of a query: each source stands on one record (or
// on none, for the missing side of a left join, whose fields read .NULL.). Slots are
// FieldRefs. Also the QueryRow handed to native predicates.
class RowContext final : public expr::EvalContext, public QueryRow {
 public:
  RowContext(std::vector<SourceState>& sources, const Query& query,
             const QueryEnvironment& environment);

  size_t source_count() const { return sources_.size(); }
  // The source called `alias` (any case); kNotFound "Alias 'X' is not found".
  core::Result<size_t> source_index(std::string_view alias) const;
  // The field `name` of `alias`, or for an empty alias of the one source that has it.
  // kNotFound when there is none; kInvalidArgument for a bare name two sources have.
  core::Result<FieldRef> resolve(std::string_view alias, std::string_view name) const;

  void set(size_t source, std::string_view record, uint32_t recno);
  void set_missing(size_t source);
  // Every source on the stored record of `positions` (one per source; kMissing: none).
  void set_row(const uint32_t* positions);
  // Sources 1..count-1 from `positions`; source 0 is left as it is.
  void set_joined(const uint32_t* positions, size_t count);
  // Every source on its blank record.
  void set_blank();
  table::Table& source_table(size_t source) const { return *sources_[source].table; }
  bool present(size_t source) const { return current_[source].present; }
  std::string_view record(size_t source) const { return current_[source].record; }
  uint32_t recno(size_t source) const { return current_[source].recno; }

  // The value of a field on the current records (.NULL. for a missing source).
  core::Result<core::Value> field(const FieldRef& ref) const;

  // expr::EvalContext
  core::Result<int> field_slot(std::string_view alias, std::string_view name) override;
  core::Result<core::Value> field_value(int slot) override;
  core::Result<core::Value> variable(std::string_view name) override;
  core::Result<bool> deleted(std::string_view alias) override;
  core::Result<int64_t> recno(std::string_view alias) override;
  core::Date today() override { return today_; }

  // QueryRow
  core::Result<core::Value> value(std::string_view alias, std::string_view field) const override;
  bool matched(std::string_view alias) const override;

 private:
  struct Current {
    std::string_view record;
    uint32_t recno = 0;
    bool present = false;
  };

  std::vector<SourceState>& sources_;
  std::vector<Current> current_;
  std::vector<FieldRef> slots_;
  std::vector<std::pair<std::string, core::Value>> parameters_;  // upper-case names
  const Variables* variables_ = nullptr;
  core::Date today_;
};

// An expression bound to a RowContext.
struct BoundExpr {
  expr::Program program;
  std::string text;
  uint64_t refs = 0;  // bit i: reads source i
};

core::Result<std::shared_ptr<const expr::Node>> parse_expr(const QueryExpr& e);
// The sources `node` reads (DELETED() and RECNO() read the source they name, the FROM
// source when they name none, every source when the name is not a literal).
core::Result<uint64_t> references(const expr::Node& node, const RowContext& ctx);
core::Result<BoundExpr> bind_node(const expr::Node& node, RowContext& ctx, std::string text);
// The operands of a top-level .AND. chain (the node itself when it is no .AND.).
std::vector<const expr::Node*> conjuncts(const expr::Node& root);
// The expression as a condition: .T. true; .F. and .NULL. false; another kind is
// kInvalidArgument naming `what` and the expression.
core::Result<bool> test(const BoundExpr& e, RowContext& ctx, std::string_view what);

// Kinds of values that compare with each other.
enum class KeyClass : uint8_t { kNone, kText, kNumber, kTemporal, kLogical };
KeyClass key_class(const core::Value& v);
const char* key_class_name(KeyClass c);

// The rows a query selected: `width` positions per row (one per source, into the
// source's RecordStore, kMissing for none), in selection order.
struct RowSet {
  size_t width = 0;
  std::vector<uint32_t> positions;
  size_t size() const { return width == 0 ? 0 : positions.size() / width; }
  const uint32_t* row(size_t i) const { return positions.data() + i * width; }
};

// Reads the sources, joins and filters (query_rows.cpp).
core::Result<RowSet> collect_rows(const Query& query, std::vector<SourceState>& sources,
                                  RowContext& ctx, const QueryEnvironment& environment);

struct OrderTerm {
  const BoundExpr* expr = nullptr;
  bool descending = false;
  // Set when the key is a C or D field: its stored bytes order as its values do
  // (dates as YYYYMMDD, the empty date blank), so they are read without decoding.
  std::optional<FieldRef> field;
};

// The permutation of `rows` that the terms give (query_order.cpp).
core::Result<std::vector<uint32_t>> order_rows(const std::vector<OrderTerm>& terms,
                                               const RowSet& rows, RowContext& ctx,
                                               Collation collation);

// A NullMask as a bit set of records x fields.
class BitNullMask final : public NullMask {
 public:
  explicit BitNullMask(size_t fields) : fields_(fields) {}
  void set(uint32_t recno, size_t field);
  bool is_null(uint32_t recno, size_t field) const override;

 private:
  size_t fields_;
  std::vector<uint64_t> bits_;
};

// One field of the result.
struct OutColumn {
  std::string name;
  bool named = false;          // the name was given (AS), not derived
  std::optional<FieldRef> field;  // a bare field reference
  std::optional<BoundExpr> expr;  // every other column (and field columns, for ORDER BY)
  std::optional<table::FieldSpec> spec;  // given by the caller
  std::string text;
};

// A selection run up to the writing: its rows in order, its result fields. write() may
// be called again after kExists (a name taken), as work tables do.
class Selection {
 public:
  static core::Result<std::unique_ptr<Selection>> prepare(const Query& query,
                                                          const QueryEnvironment& environment);
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

  uint32_t rows() const { return static_cast<uint32_t>(order_.size()); }
  const std::vector<table::FieldSpec>& specs() const { return specs_; }
  uint8_t code_page_mark() const { return mark_; }
  // Writes the result as a new table file at `path` in `env` (kExists, nothing
  // written, when it or a companion exists in any case) and returns its null mask.
  // On failure no file of the new table is left.
  core::Result<std::shared_ptr<BitNullMask>> write(core::Env& env, const std::string& path);

 private:
  Selection() = default;
  core::Status plan_columns(const Query& query);
  core::Status name_columns();
  core::Status type_columns();
  core::Status order(const Query& query, const QueryEnvironment& environment);

  std::vector<SourceState> sources_;
  std::unique_ptr<RowContext> ctx_;
  RowSet rows_;
  std::vector<uint32_t> order_;
  std::vector<OutColumn> columns_;
  std::vector<BoundExpr> order_exprs_;
  std::vector<table::FieldSpec> specs_;
  uint8_t mark_ = 0x03;
};

// The upper-case file stem of a path ("/d/rsal.dbf" -> "RSAL").
std::string file_stem(std::string_view path);

}  // namespace data::query_internal
