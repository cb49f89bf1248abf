// The evaluation context of queries and the small pieces every stage shares.
#include <algorithm>

#include "platform/data/query_internal.h"
#include "platform/expr/parser.h"
#include "platform/expr/printer.h"

namespace data {

QueryExpr::QueryExpr(expr::NodePtr tree) : tree_(std::move(tree)) {}

// A given tree is shared with the caller of this method, while text is parsed anew on each call,
// so hold on to the result instead of asking repeatedly.
core::Result<std::shared_ptr<const expr::Node>> QueryExpr::tree() const {
  if (tree_ != nullptr) {
    return tree_;
  }
  INV_ASSIGN_OR_RETURN(expr::NodePtr parsed, expr::parse(text_));
  return std::shared_ptr<const expr::Node>(std::move(parsed));
}

std::string QueryExpr::text() const { return tree_ != nullptr ? expr::print(*tree_) : text_; }

Query& Query::select(QueryExpr expression, std::string as) {
  QueryColumn c;
  c.expression = std::move(expression);
  c.name = std::move(as);
  columns.push_back(std::move(c));
  return *this;
}

Query& Query::select_all_of(std::string alias) {
  columns.push_back(QueryColumn::all_of(std::move(alias)));
  return *this;
}

Query& Query::join(JoinKind kind, std::shared_ptr<table::Table> table, std::string alias,
                   QueryExpr on) {
  joins.push_back(QueryJoin{kind, QuerySource{std::move(table), std::move(alias)}, std::move(on)});
  return *this;
}

// Replaces the condition set before; two calls do not combine with .AND., the last one wins.
Query& Query::filter(QueryExpr condition) {
  where = std::move(condition);
  return *this;
}

// Duplicates are kept in the list; RowContext::variable() settles them by searching from the end.
Query& Query::parameter(std::string name, core::Value value) {
  parameters.emplace_back(std::move(name), std::move(value));
  return *this;
}

Query& Query::order(QueryExpr key, SortDirection direction) {
  order_by.push_back(QueryOrder{std::move(key), direction});
  return *this;
}

namespace query_internal {

// Records are packed back to back and found again by arithmetic alone, so `record` must hold at
// least record_length_ bytes: a shorter one would shift those after it in the block. Longer input
// is cut. With 100-byte records a block takes 1048576 / 100 = 10485 of them, and position 10485
// opens the second block.
uint32_t RecordStore::add(std::string_view record, uint32_t recno) {
  const auto pos = static_cast<uint32_t>(recnos_.size());
  if (pos % per_block_ == 0) {
    blocks_.emplace_back();
    // Reserving the full block up front keeps later appends from moving bytes that record() has
    // already given out as views.
    blocks_.back().reserve(per_block_ * record_length_);
  }
  recnos_.push_back(recno);
  blocks_.back().append(record.substr(0, record_length_));
  return pos;
}

// The folder is cut off before the dot is sought, so a dot in a folder name does no harm:
// "/d.x/rsal" gives "RSAL". Only the last extension goes: "a.b.dbf" gives "A.B".
std::string file_stem(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) {
    name = name.substr(0, dot);
  }
  return core::upper(name);
}

// Every source starts out missing until a set call places it. The date is fixed here once, so all
// rows of a run see the same day even across midnight.
RowContext::RowContext(std::vector<SourceState>& sources, const Query& query,
                       const QueryEnvironment& environment)
    : sources_(sources),
      current_(sources.size()),
      variables_(environment.variables),
      today_(environment.today ? *environment.today : core::Date::today()) {
  for (const auto& [name, value] : query.parameters) {
    std::string key = core::upper(name);
    // Parameters may be given with or without the prefix: "m.total" and "total" both become TOTAL.
    // A bare "M." is left alone, as nothing would remain of it.
    if (key.size() > 2 && key.compare(0, 2, "M.") == 0) {
      key.erase(0, 2);
    }
    parameters_.emplace_back(std::move(key), value);
  }
}

core::Result<size_t> RowContext::source_index(std::string_view alias) const {
  const std::string a = core::upper(core::trim(alias));
  for (size_t i = 0; i < sources_.size(); ++i) {
    if (sources_[i].alias == a) {
      return i;
    }
  }
  return core::Status::NotFound("Alias '" + a + "' is not found");
}

// System fields are treated as absent in both branches, so a query can neither name them nor find
// a bare name ambiguous because of them.
core::Result<FieldRef> RowContext::resolve(std::string_view alias, std::string_view name) const {
  if (!alias.empty()) {
    INV_ASSIGN_OR_RETURN(const size_t s, source_index(alias));
    const auto f = sources_[s].table->field_index(name);
    if (!f || sources_[s].table->fields()[*f].is_system()) {
      return core::Status::NotFound("Field '" + core::upper(name) + "' of alias '" +
                                    sources_[s].alias + "' is not found");
    }
    return FieldRef{s, *f};
  }
  std::optional<FieldRef> found;
  for (size_t s = 0; s < sources_.size(); ++s) {
    const auto f = sources_[s].table->field_index(name);
    if (!f || sources_[s].table->fields()[*f].is_system()) {
      continue;
    }
    // The search goes on after a hit precisely to find a second owner; stopping early would
    // silently pick the first source.
    if (found) {
      return core::Status::InvalidArgument("Ambiguous field name '" + core::upper(name) +
                                           "': aliases " + sources_[found->first].alias +
                                           " and " + sources_[s].alias + " both have it");
    }
    found = FieldRef{s, *f};
  }
  if (!found) {
    // Worded for a variable because the name may still be one; references() relies on the
    // kNotFound code to tell this case from an ambiguous name.
    return core::Status::NotFound("Variable '" + core::upper(name) + "' is not found");
  }
  return *found;
}

// Keeps a view, not a copy: the record's bytes must stay in place until this source is set again.
void RowContext::set(size_t source, std::string_view record, uint32_t recno) {
  current_[source] = Current{record, recno, true};
}

void RowContext::set_missing(size_t source) { current_[source] = Current{}; }

void RowContext::set_row(const uint32_t* positions) {
  for (size_t s = 0; s < sources_.size(); ++s) {
    const uint32_t p = positions[s];
    // The marker must be tested before the store is touched, since 0xFFFFFFFF is no position in
    // it.
    if (p == kMissing) {
      set_missing(s);
    } else {
      set(s, sources_[s].store.record(p), sources_[s].store.recno(p));
    }
  }
}

// Sources from `count` upwards keep whatever they stood on before, so an expression evaluated now
// should read only sources below `count`.
void RowContext::set_joined(const uint32_t* positions, size_t count) {
  for (size_t s = 1; s < count; ++s) {
    const uint32_t p = positions[s];
    if (p == kMissing) {
      set_missing(s);
    } else {
      set(s, sources_[s].store.record(p), sources_[s].store.recno(p));
    }
  }
}

// Blank is not missing: the sources count as present, so fields give their blank values instead of
// .NULL., and the record number reads 0.
void RowContext::set_blank() {
  for (size_t s = 0; s < sources_.size(); ++s) {
    set(s, sources_[s].blank, 0);
  }
}

core::Result<core::Value> RowContext::field(const FieldRef& ref) const {
  const Current& c = current_[ref.first];
  if (!c.present) {
    return core::Value::null();
  }
  return sources_[ref.first].table->value(c.record, ref.second, c.recno);
}

// Asking again for the same field gives the same slot: A.X, B.Y, A.X yields 0, 1, 0. Slots are
// only ever appended, so numbers given out earlier stay valid.
core::Result<int> RowContext::field_slot(std::string_view alias, std::string_view name) {
  INV_ASSIGN_OR_RETURN(const FieldRef ref, resolve(alias, name));
  const auto it = std::find(slots_.begin(), slots_.end(), ref);
  if (it != slots_.end()) {
    return static_cast<int>(it - slots_.begin());
  }
  slots_.push_back(ref);
  return static_cast<int>(slots_.size() - 1);
}

core::Result<core::Value> RowContext::field_value(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) {
    return core::Status::InvalidArgument("no field slot " + std::to_string(slot));
  }
  return field(slots_[static_cast<size_t>(slot)]);
}

// Searched backwards so that the later of two equal names wins: N = 1 followed by N = 2 reads 2. A
// parameter also hides a run variable of the same name.
core::Result<core::Value> RowContext::variable(std::string_view name) {
  for (auto it = parameters_.rbegin(); it != parameters_.rend(); ++it) {
    if (expr::names_equal(it->first, name)) {
      return it->second;
    }
  }
  if (variables_ != nullptr) {
    return variables_->get(name);
  }
  return core::Status::NotFound("Variable '" + core::upper(name) + "' is not found");
}

core::Result<bool> RowContext::deleted(std::string_view alias) {
  INV_ASSIGN_OR_RETURN(const size_t s, alias.empty() ? size_t{0} : source_index(alias));
  // The presence test comes first because a missing source has an empty record with no deletion
  // flag to read.
  return current_[s].present && table::Table::is_deleted(current_[s].record);
}

core::Result<int64_t> RowContext::recno(std::string_view alias) {
  INV_ASSIGN_OR_RETURN(const size_t s, alias.empty() ? size_t{0} : source_index(alias));
  return static_cast<int64_t>(current_[s].present ? current_[s].recno : 0);
}

core::Result<core::Value> RowContext::value(std::string_view alias, std::string_view name) const {
  INV_ASSIGN_OR_RETURN(const FieldRef ref, resolve(alias, name));
  return field(ref);
}

bool RowContext::matched(std::string_view alias) const {
  auto s = source_index(alias);
  return s.ok() && current_[*s].present;
}

core::Result<std::shared_ptr<const expr::Node>> parse_expr(const QueryExpr& e) {
  if (e.empty()) {
    return core::Status::InvalidArgument("an empty expression");
  }
  return e.tree();
}

// Builds the set bottom-up, one bit per source: with sources A and B, `A.X = B.Y` gives 1 | 2 = 3.
// Literals, parameters and variables add nothing, so 0 means the expression depends on no row.
core::Result<uint64_t> references(const expr::Node& node, const RowContext& ctx) {
  // Shifting a 64-bit value by 64 is undefined, so the full set of 64 sources is written out
  // separately. Three sources give 7.
  const uint64_t all = ctx.source_count() >= 64 ? ~uint64_t{0}
                                                : (uint64_t{1} << ctx.source_count()) - 1;
  switch (node.kind) {
    case expr::NodeKind::kField: {
      INV_ASSIGN_OR_RETURN(const FieldRef ref, ctx.resolve(node.alias, node.name));
      return uint64_t{1} << ref.first;
    }
    case expr::NodeKind::kName: {
      auto ref = ctx.resolve("", node.name);
      if (ref.ok()) {
        return uint64_t{1} << ref->first;
      }
      // Only a name that is not found counts as a variable; an ambiguous one is passed on as an
      // error.
      if (ref.status().is(core::StatusCode::kNotFound)) {
        return uint64_t{0};  // a parameter or variable
      }
      return ref.status();
    }
    case expr::NodeKind::kCall:
      // These calls depend on a record without naming a field, so walking their operands alone
      // would miss the source.
      if (node.function == expr::Function::kDeleted || node.function == expr::Function::kRecno) {
        if (node.operands.empty()) {
          return uint64_t{1};
        }
        const expr::Node& arg = *node.operands[0];
        if (arg.kind == expr::NodeKind::kLiteral && arg.value.kind() == core::ValueKind::kText) {
          INV_ASSIGN_OR_RETURN(const size_t s, ctx.source_index(arg.value.as_text()));
          return uint64_t{1} << s;
        }
        // The alias is known only at evaluation and may differ from row to row, so the call is
        // taken to read every source.
        return all;
      }
      break;
    default:
      break;
  }
  uint64_t refs = 0;
  for (const expr::NodePtr& op : node.operands) {
    INV_ASSIGN_OR_RETURN(const uint64_t r, references(*op, ctx));
    refs |= r;
  }
  return refs;
}

core::Result<BoundExpr> bind_node(const expr::Node& node, RowContext& ctx, std::string text) {
  INV_ASSIGN_OR_RETURN(const uint64_t refs, references(node, ctx));
  auto program = expr::Program::bind(node, ctx);
  if (!program.ok()) {
    return core::Status(program.status().code(),
                        program.status().message() + " (in " + text + ")");
  }
  return BoundExpr{std::move(*program), std::move(text), refs};
}

// The right operand is pushed before the left, so the parts come out as written: `a .AND. b .AND.
// c` gives a, b, c. An .OR. is kept whole, with any .AND. below it. The pointers lead into the
// tree, which must outlive them.
std::vector<const expr::Node*> conjuncts(const expr::Node& root) {
  std::vector<const expr::Node*> out;
  std::vector<const expr::Node*> stack{&root};
  while (!stack.empty()) {
    const expr::Node* n = stack.back();
    stack.pop_back();
    if (n->kind == expr::NodeKind::kBinary && n->binary_op == expr::BinaryOp::kAnd) {
      stack.push_back(n->operands[1].get());
      stack.push_back(n->operands[0].get());
    } else {
      out.push_back(n);
    }
  }
  return out;
}

// `what` names the clause being tested and appears only in messages. An evaluation failure keeps
// its status code and gains the expression's text.
core::Result<bool> test(const BoundExpr& e, RowContext& ctx, std::string_view what) {
  auto v = e.program.evaluate(ctx);
  if (!v.ok()) {
    return core::Status(v.status().code(), v.status().message() + " (in " + std::string(what) +
                                               " " + e.text + ")");
  }
  if (v->is_null()) {
    return false;
  }
  if (v->kind() != core::ValueKind::kLogical) {
    return core::Status::InvalidArgument(std::string(what) + " " + e.text +
                                         " is not a logical expression");
  }
  return v->as_logical();
}

// Dates and datetimes share a class because they compare with each other. Any kind not listed
// counts as a number, so a new kind of value needs a case of its own unless it compares as one.
KeyClass key_class(const core::Value& v) {
  switch (v.kind()) {
    case core::ValueKind::kNull:
      return KeyClass::kNone;
    case core::ValueKind::kText:
      return KeyClass::kText;
    case core::ValueKind::kDate:
    case core::ValueKind::kDateTime:
      return KeyClass::kTemporal;
    case core::ValueKind::kLogical:
      return KeyClass::kLogical;
    default:
      return KeyClass::kNumber;
  }
}

const char* key_class_name(KeyClass c) {
  switch (c) {
    case KeyClass::kText:
      return "text";
    case KeyClass::kNumber:
      return "number";
    case KeyClass::kTemporal:
      return "date";
    case KeyClass::kLogical:
      return "logical";
    case KeyClass::kNone:
      break;
  }
  return "null";
}

// Bits run record by record, with record numbers starting at 1: with 3 fields, field 1 of record 2
// is bit (2 - 1) * 3 + 1 = 4. Without the range check, field 3 of record 1 would land on bit 3,
// which belongs to field 0 of record 2.
void BitNullMask::set(uint32_t recno, size_t field) {
  if (recno == 0 || field >= fields_) {
    return;
  }
  const size_t bit = (static_cast<size_t>(recno) - 1) * fields_ + field;
  // Grows just far enough for the word needed: bit 130 lies in word 2, so the vector becomes 3
  // words long, the new ones zero.
  if (bits_.size() <= bit / 64) {
    bits_.resize(bit / 64 + 1, 0);
  }
  bits_[bit / 64] |= uint64_t{1} << (bit % 64);
}

bool BitNullMask::is_null(uint32_t recno, size_t field) const {
  if (recno == 0 || field >= fields_) {
    return false;
  }
  const size_t bit = (static_cast<size_t>(recno) - 1) * fields_ + field;
  // Words past the end were never set and read as not null; the size test must come before the
  // access.
  return bit / 64 < bits_.size() && (bits_[bit / 64] >> (bit % 64) & 1) != 0;
}

}  // namespace query_internal
}  // namespace data
