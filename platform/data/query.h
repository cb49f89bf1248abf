// Queries: a small SQL-style selection, stated as data and run over open tables.
//
//   SELECT columns | *            Query::columns (empty: every field of every source)
//   FROM table [alias]            Query::from
//   [INNER | LEFT] JOIN t ON ...  Query::joins, in order
//   WHERE condition               Query::where (an expression) and/or Query::predicate
//   ORDER BY key [DESC], ...      Query::order_by, under QueryEnvironment::collation
//   INTO TABLE path | CURSOR name select_into_table() / select_into_cursor()
//
// Expressions are those of platform/expr, read over the row being built: a field is
// `alias.field` (`alias->field`) or a bare name, which names the field of the one
// source that has it (a name two sources have must be qualified: kInvalidArgument).
// A bare name that no source has, and `m.name`, read Query::parameters first and then
// the run's variables. Bound values are parameters, never pasted into text: a value
// holding quotes or ".OR." is compared as itself.
//
// Rows. The FROM table's records are read in record order; each join pairs every row
// so far with every record of its table for which the ON condition is true, in record
// order: a row matching two records is selected twice. A LEFT join keeps a row that
// matches none, with every field of that table null (distinct from blank: see
// NullMask). An ON condition must hold, among the parts of its top-level .AND., at least
// one equality (`=` or `==`) between an expression of the joined table alone and an
// expression of the sources before it (or a constant); the joined table is indexed on
// those keys once (sorted), never scanned per row. Its other parts are tested on each
// pair the keys give, and may read no source joined after it. Key equality follows `=` and `==`
// (texts whole, trailing blanks ignored for `=`; numbers by value; a date equals its
// midnight); a null key matches nothing. Deleted records take no part unless the
// environment shows them. WHERE keeps the rows for which both the expression and the
// predicate are .T. (.NULL. and .F. drop the row); a condition that is not logical is
// kInvalidArgument.
//
// Order. ORDER BY keys are expressions over the row, or the name of a result column
// (its AS name). Texts sort by the collation (collation.h), numbers by value, dates
// chronologically with the empty date first; .NULL. sorts before every value (last
// when descending). Rows equal in every key keep their selection order. Without ORDER
// BY the result is in selection order.
//
// Result. A new table in the older format (version 0x03, or 0xF5 with memo fields; the
// FROM table's code-page mark), one record per row in result order, and a NullMask
// for it. Field names are the AS names, else the field's name, else EXP_1, EXP_2...
// in column order; a field name that two sources give (SELECT * over a join) becomes
// NAME_A, NAME_B... by the letter of its source (the name cut to 8 characters
// first). Types and widths:
//   - a bare field reference keeps its field's type and width (native types as a
//     copy to the older format makes them: I -> N(11), B -> F(20), Y -> F(20,4),
//     T -> D, V -> C, W -> M);
//   - an expression takes the type of its first non-null value in result order (or
//     of its value on blank records when every row is null or there is none): text
//     C of that value's length (1..254; longer: M), numbers N(20) with the value's
//     decimals (at most 18), dates and datetimes D, logicals L; later values are
//     stored into that field as a table stores them (text cut to the width, numbers
//     rounded to the decimals, kOverflow for a number too wide); a column with no
//     type (null everywhere, also on blank records) is kInvalidArgument unless
//     QueryColumn::spec gives one;
//   - QueryColumn::spec overrides both (type, width, decimals; its name is ignored).
// Null values are stored blank and marked in the mask.
//
// Failures leave nothing behind: no file at the target path, no open table. Errors:
// kSyntax / kUnsupported for expression text that does not parse; kNotFound for an
// alias or field that does not exist (a bare name that is neither field, parameter nor
// variable fails when evaluated); kInvalidArgument for two sources of one alias (or the
// alias M, which `m.` takes), an ambiguous bare name, an ON condition without a usable
// equality or reading a source joined after it, a non-logical condition, join keys or
// sort keys of kinds that cannot be compared, a value of another kind than its column's
// type, a result field name that is taken twice or is no valid field name, a column
// without a type; the evaluator's and the table layer's statuses otherwise (kOverflow
// for a number too wide for its field, kCorruption naming file, record and field for
// damaged records).
//
// A query reads its sources shared, without locks, once: it sees the records as they
// are when it reads them. It never moves a record pointer of any view (it has none).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/data/collation.h"
#include "platform/data/null_mask.h"
#include "platform/data/variables.h"
#include "platform/expr/ast.h"
#include "platform/table/field.h"
#include "platform/table/table.h"

namespace data {

// An expression of a query: text, parsed when the query runs, or a tree built in code
// (expr::filter builders, whose bounds are literal nodes). Copies share the tree.
class QueryExpr {
 public:
  QueryExpr() = default;
  QueryExpr(std::string text) : text_(std::move(text)) {}  // NOLINT: implicit by design
  QueryExpr(const char* text) : text_(text) {}             // NOLINT: implicit by design
  QueryExpr(expr::NodePtr tree);                           // NOLINT: implicit by design

  bool empty() const { return text_.empty() && tree_ == nullptr; }
  // The tree: the one given, or the parse of the text (kSyntax / kUnsupported).
  core::Result<std::shared_ptr<const expr::Node>> tree() const;
  // The text given, or the readable print of the tree (for messages).
  std::string text() const;

 private:
  std::string text_;
  std::shared_ptr<const expr::Node> tree_;
};

// A table read by the query under an alias. An empty alias is the table's file name
// without folder and extension. Aliases ignore case.
struct QuerySource {
  std::shared_ptr<table::Table> table;
  std::string alias;
};

enum class JoinKind {
  kInner,
  kLeft,
};

struct QueryJoin {
  JoinKind kind = JoinKind::kInner;
  QuerySource source;
  QueryExpr on;
};

// One column of the result: an expression with an optional AS name, or every field of
// one source (`alias.*`, see all_of()).
struct QueryColumn {
  QueryExpr expression;
  std::string name;                      // AS name; empty: derived (see the file comment)
  std::optional<table::FieldSpec> spec;  // the result field's type and width, when given
  std::string all_of_alias;              // not empty: every field of this source

  static QueryColumn all_of(std::string alias) {
    QueryColumn c;
    c.all_of_alias = std::move(alias);
    return c;
  }
};

enum class SortDirection {
  kAscending,
  kDescending,
};

struct QueryOrder {
  QueryExpr key;  // an expression over the row, or a result column's name
  SortDirection direction = SortDirection::kAscending;
};

// What a native predicate sees of the row being tested.
class QueryRow {
 public:
  virtual ~QueryRow() = default;
  // The value of `field` of the source `alias` (any case) in this row: .NULL. when
  // that source is the missing side of a left join. kNotFound for an unknown alias or
  // field.
  virtual core::Result<core::Value> value(std::string_view alias, std::string_view field) const = 0;
  // False when `alias` is the missing side of a left join (or unknown).
  virtual bool matched(std::string_view alias) const = 0;
};

// A condition written in C++ with typed values captured by the caller. A failure
// stops the query with that Status.
using QueryPredicate = std::function<core::Result<bool>(const QueryRow& row)>;

struct Query {
  QuerySource from;
  std::vector<QueryJoin> joins;
  std::vector<QueryColumn> columns;  // empty: SELECT *
  QueryExpr where;                   // empty: every row
  QueryPredicate predicate;          // empty: every row
  // Named values the expressions read as variables (names ignore case; a later entry
  // of the same name wins).
  std::vector<std::pair<std::string, core::Value>> parameters;
  std::vector<QueryOrder> order_by;

  // Builders for readable call sites; each returns *this.
  Query& select(QueryExpr expression, std::string as = {});
  Query& select_all_of(std::string alias);
  Query& join(JoinKind kind, std::shared_ptr<table::Table> table, std::string alias, QueryExpr on);
  Query& filter(QueryExpr condition);
  Query& parameter(std::string name, core::Value value);
  Query& order(QueryExpr key, SortDirection direction = SortDirection::kAscending);
};

// The settings of the run that a query follows.
struct QueryEnvironment {
  const Variables* variables = nullptr;  // variables the expressions may read; may be null
  bool show_deleted = false;             // deleted records take part (default: hidden)
  Collation collation = Collation::kMachine;
  std::optional<core::Date> today;  // DATE(); the system date when unset
};

// A result handed to a session: the open table and its null mask.
struct QueryResult {
  std::shared_ptr<table::Table> table;
  // Never null; nothing is null in it when the result holds no null.
  std::shared_ptr<const NullMask> nulls;
  std::string name;  // the cursor's name, or the table file's stem
  std::string path;  // the table file (for a cursor: its path inside its memory Env)
  uint32_t rows = 0;
};

// Runs `query` into a new table file at `path` (host path of the .dbf, created with an
// exclusive create) and opens it through `catalog` in `mode`. kExists, with nothing
// written, when a file of that name or its memo (.fpt), structural index (.cdx) or
// separate index (.idx) exists in any case. The query's errors as listed above, and
// the file layer's; on any failure no file of the new table is left.
core::Result<QueryResult> select_into_table(const Query& query, table::Catalog& catalog,
                                            const std::string& path,
                                            const QueryEnvironment& environment = {},
                                            table::ShareMode mode = table::ShareMode::kExclusive);

// Runs `query` into an in-memory cursor called `name` (a valid table name: letters,
// digits and '_'; kInvalidArgument otherwise): a table of its own in a core::MemoryEnv
// that lives as long as the returned table handle, opened exclusively, never written
// to any folder. Each call makes a new cursor; dropping the handle drops it.
core::Result<QueryResult> select_into_cursor(const Query& query, std::string_view name,
                                             const QueryEnvironment& environment = {});

}  // namespace data
