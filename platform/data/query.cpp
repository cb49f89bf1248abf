// The public calls of queries: prepare a selection (sources, rows, order, fields), then
// write it into a table file or an in-memory cursor.
#include "platform/data/query.h"

#include "platform/core/memory_env.h"
#include "platform/core/value.h"
#include "platform/data/query_internal.h"
#include "platform/table/table_ops.h"

namespace data {

namespace query_internal {

// Each stage leans on the ones before it. Names are settled before order(), which matches ORDER BY
// keys against columns_, and types come last because a column without a spec is typed from its
// first non-null value in result order. The first failing stage ends the call and the half-built
// selection is dropped.
core::Result<std::unique_ptr<Selection>> Selection::prepare(const Query& query,
                                                            const QueryEnvironment& environment) {
  // On the heap from the start: ctx_ refers to the member sources_, so returning the selection may
  // move only the pointer, not the object.
  std::unique_ptr<Selection> sel(new Selection());
  // The index in this list is the source's number everywhere later: FROM is 0 and the first join
  // is 1.
  std::vector<const QuerySource*> sources{&query.from};
  for (const QueryJoin& j : query.joins) {
    sources.push_back(&j.source);
  }
  // Source numbers become bit positions in a 64-bit set, so FROM plus 63 joins is the most that
  // fits; a larger number would shift past the word.
  if (sources.size() > kMaxSources) {
    return core::Status::InvalidArgument("a query reads at most " + std::to_string(kMaxSources) +
                                         " tables");
  }
  for (const QuerySource* qs : sources) {
    if (qs->table == nullptr) {
      return core::Status::InvalidArgument("a query source has no table");
    }
    SourceState s;
    s.table = qs->table;
    s.alias = core::upper(core::trim(qs->alias));
    if (s.alias.empty()) {
      s.alias = file_stem(qs->table->path());
    }
    // Tested after the default is filled in, so a table file called m.dbf without an alias is
    // refused too.
    if (s.alias == "M") {
      return core::Status::InvalidArgument(qs->table->path() +
                                           ": the alias M is taken by m. (variables); give "
                                           "the table another alias");
    }
    // Derived aliases count as well: joining a table to itself needs at least one explicit alias.
    // source_index() stops at the first match, so a second source of the same alias could not be
    // reached.
    for (const SourceState& other : sel->sources_) {
      if (other.alias == s.alias) {
        return core::Status::InvalidArgument("the alias " + s.alias +
                                             " is given to two tables of the query");
      }
    }
    s.store = RecordStore(qs->table->record_length());
    s.blank = qs->table->layout().blank_record();
    sel->sources_.push_back(std::move(s));
  }
  // Only the FROM table decides the mark; a joined table with another mark has no say, and 0 is
  // replaced by 0x03.
  const uint8_t mark = query.from.table->code_page_mark();
  sel->mark_ = mark != 0 ? mark : uint8_t{0x03};

  // The context keeps a reference to sources_, which no longer changes size.
  sel->ctx_ = std::make_unique<RowContext>(sel->sources_, query, environment);
  INV_ASSIGN_OR_RETURN(sel->rows_, collect_rows(query, sel->sources_, *sel->ctx_, environment));
  INV_RETURN_IF_ERROR(sel->plan_columns(query));
  INV_RETURN_IF_ERROR(sel->name_columns());
  INV_RETURN_IF_ERROR(sel->order(query, environment));
  INV_RETURN_IF_ERROR(sel->type_columns());
  return sel;
}

// Turns each key into an OrderTerm and lets order_rows() compute the permutation. A bare name is
// looked up among the result columns first, so an AS name hides a source field of the same name;
// an `alias.field` key goes straight to the sources.
core::Status Selection::order(const Query& query, const QueryEnvironment& environment) {
  std::vector<OrderTerm> terms;
  order_exprs_.reserve(query.order_by.size());  // terms point into it
  for (const QueryOrder& o : query.order_by) {
    INV_ASSIGN_OR_RETURN(const std::shared_ptr<const expr::Node> tree, parse_expr(o.key));
    const OutColumn* column = nullptr;
    if (tree->kind == expr::NodeKind::kName) {
      const std::string name = core::upper(tree->name);
      for (const OutColumn& c : columns_) {
        if (c.name == name) {
          column = &c;
          break;
        }
      }
    }
    OrderTerm term;
    term.descending = o.direction == SortDirection::kDescending;
    // The term borrows the column's bound expression, so columns_ must not grow or shrink until
    // order_rows() has returned.
    if (column != nullptr && column->expr) {
      term.expr = &*column->expr;
    } else if (column != nullptr) {
      // A plain field column has no program yet, so one is built from its alias and field name.
      // The explicit alias keeps the reference unambiguous even when two sources have that field.
      const SourceState& s = sources_[column->field->first];
      const expr::NodePtr node =
          expr::field_ref(s.alias, s.table->fields()[column->field->second].name);
      INV_ASSIGN_OR_RETURN(BoundExpr e, bind_node(*node, *ctx_, column->text));
      order_exprs_.push_back(std::move(e));
      term.expr = &order_exprs_.back();
    } else {
      // At most one expression is added per key, which is what makes the reserve above sufficient;
      // a reallocation here would leave earlier terms dangling.
      INV_ASSIGN_OR_RETURN(BoundExpr e, bind_node(*tree, *ctx_, o.key.text()));
      order_exprs_.push_back(std::move(e));
      term.expr = &order_exprs_.back();
    }
    std::optional<FieldRef> ref;
    if (column != nullptr && column->field) {
      ref = column->field;
    } else if (column == nullptr && (tree->kind == expr::NodeKind::kField ||
                                     tree->kind == expr::NodeKind::kName)) {
      // A failure is not an error here: the key has already been bound, so a name that is no field
      // is a parameter or variable and simply goes without the field shortcut.
      auto resolved = ctx_->resolve(tree->alias, tree->name);
      if (resolved.ok()) {
        ref = *resolved;
      }
    }
    if (ref) {
      const table::FieldType type = sources_[ref->first].table->fields()[ref->second].type;
      if (type == table::FieldType::kCharacter || type == table::FieldType::kDate) {
        term.field = ref;
      }
    }
    terms.push_back(term);
  }
  INV_ASSIGN_OR_RETURN(order_, order_rows(terms, rows_, *ctx_, environment.collation));
  return core::Status::Ok();
}

}  // namespace query_internal

namespace {

// The memory Env, catalog and table of one cursor; the table handle given out shares
// ownership of all three, so the Env outlives the table.
struct CursorHolder {
  // The order of the members matters: catalog is built from env, and destruction runs backwards,
  // so the table goes first, then the catalog, then the Env.
  core::MemoryEnv env;
  table::Catalog catalog{env};
  std::shared_ptr<table::Table> table;
};

bool valid_cursor_name(std::string_view name) { return core::is_identifier(name, 128); }

// The outcome of the removal is dropped because the caller is already reporting an earlier
// failure.
void remove_if_present(core::Env& env, const std::string& path) {
  if (env.exists(path)) {
    (void)env.remove(path);
  }
}

}  // namespace

core::Result<QueryResult> select_into_table(const Query& query, table::Catalog& catalog,
                                            const std::string& path,
                                            const QueryEnvironment& environment,
                                            table::ShareMode mode) {
  // The whole selection runs before anything is written, so an error in the query itself never
  // touches the target path.
  INV_ASSIGN_OR_RETURN(auto selection, query_internal::Selection::prepare(query, environment));
  INV_ASSIGN_OR_RETURN(std::shared_ptr<query_internal::BitNullMask> nulls,
                       selection->write(catalog.env(), path));
  table::OpenOptions options;
  options.mode = mode;
  auto opened = catalog.open(path, options);
  if (!opened.ok()) {
    // write() refuses existing names, so once it has succeeded the table and memo at these paths
    // are this call's own and may be removed.
    remove_if_present(catalog.env(), path);
    remove_if_present(catalog.env(), table::memo_path_for(path));
    return core::Status(opened.status().code(),
                        path + ": the new table could not be opened, it was removed: " +
                            opened.status().message());
  }
  QueryResult r;
  r.table = std::move(*opened);
  r.nulls = std::move(nulls);
  r.name = query_internal::file_stem(path);
  r.path = path;
  r.rows = selection->rows();
  return r;
}

core::Result<QueryResult> select_into_cursor(const Query& query, std::string_view name,
                                             const QueryEnvironment& environment) {
  if (!valid_cursor_name(name)) {
    return core::Status::InvalidArgument("'" + std::string(name) +
                                         "' is not a valid cursor name");
  }
  INV_ASSIGN_OR_RETURN(auto selection, query_internal::Selection::prepare(query, environment));
  // A fresh Env for each call, so two cursors of the same name do not collide. If a later step
  // fails, dropping the holder discards the files with it.
  auto holder = std::make_shared<CursorHolder>();
  const std::string path = "/" + core::upper(name) + ".DBF";
  INV_ASSIGN_OR_RETURN(std::shared_ptr<query_internal::BitNullMask> nulls,
                       selection->write(holder->env, path));
  table::OpenOptions options;
  options.mode = table::ShareMode::kExclusive;
  INV_ASSIGN_OR_RETURN(holder->table, holder->catalog.open(path, options));
  QueryResult r;
  // An aliasing pointer: it points at the table but shares ownership of the holder. Handing out
  // holder->table itself would let the Env and catalog die at the end of this call.
  r.table = std::shared_ptr<table::Table>(holder, holder->table.get());
  r.nulls = std::move(nulls);
  r.name = core::upper(name);
  r.path = path;
  r.rows = selection->rows();
  return r;
}

}  // namespace data
