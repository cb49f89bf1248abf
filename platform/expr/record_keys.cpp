/*
 * Compiles index key and filter expressions that read a single table record.
 * RecordKeyCompiler::compile() parses the text, checks which names it reads, binds it to a
 * RecordContext and packs program, context and optional plan into a RecordKey. For each record the
 * key points its context at the raw bytes and runs the program, which calls back into
 * field_value(), deleted() or recno(). The context refers to the table without owning it, so the
 * table must outlive the key.
 */
#include "platform/expr/record_keys.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/expr/parser.h"
#include "platform/expr/printer.h"
#include "platform/expr/program.h"

namespace expr {

namespace {

// "data/orders.dbf" gives "ORDERS". Only the last extension is dropped, so "a.b.dbf" gives "A.B".
std::string stem_alias(const std::string& path) {
  return core::upper(std::filesystem::path(path).stem().string());
}

// The field `name` stands for: the first field of that name, else (native tables, a
// name longer than a descriptor can hold) the field named by its first 10 characters.
std::optional<size_t> resolve_field(const table::Table& table, std::string_view name) {
  if (auto i = table.field_index(name)) {
    return i;
  }
  constexpr size_t kDescriptorName = 10;
  // A name of 10 characters or fewer would only repeat the lookup that just failed.
  if (table.native() && name.size() > kDescriptorName) {
    return table.field_index(name.substr(0, kDescriptorName));
  }
  return std::nullopt;
}

// A column of 0 means the position is unknown and adds nothing to the message.
std::string at_column(const Node& n) {
  return n.column > 0 ? " at column " + std::to_string(n.column) : std::string();
}

// The field a name node stands for (its alias was checked with the whole expression).
std::optional<size_t> field_of(const Node& n, const table::Table& table) {
  if (n.kind != NodeKind::kName && n.kind != NodeKind::kField) {
    return std::nullopt;
  }
  return resolve_field(table, n.name);
}

// Appends the pieces of a text joined with +: character fields and DTOS(date field).
bool text_pieces(const Node& n, const table::Table& table, std::vector<table::KeyPlan::Piece>* out) {
  // The left side goes first, which keeps the pieces in the order of the text: a + b + c is
  // visited as a, b, c. Subtraction is left out because it moves trailing blanks and so is no
  // plain join.
  if (n.kind == NodeKind::kBinary && n.binary_op == BinaryOp::kAdd && n.operands.size() == 2) {
    return text_pieces(*n.operands[0], table, out) && text_pieces(*n.operands[1], table, out);
  }
  if (const auto f = field_of(n, table)) {
    // + on number or date fields is arithmetic, so a field of another type rules out a plan.
    // Pieces already appended stay in `out`; plan_of() drops them with the failed plan.
    if (table.fields()[*f].type != table::FieldType::kCharacter) {
      return false;
    }
    out->push_back({table::KeyPlan::Part::kField, *f});
    return true;
  }
  if (n.kind == NodeKind::kCall && n.function == Function::kDtos && n.operands.size() == 1) {
    const auto f = field_of(*n.operands[0], table);
    if (!f || table.fields()[*f].type != table::FieldType::kDate) {
      return false;
    }
    out->push_back({table::KeyPlan::Part::kDtos, *f});
    return true;
  }
  return false;
}

// The plan of `root`: one field alone, or a join of text pieces.
std::optional<table::KeyPlan> plan_of(const Node& root, const table::Table& table) {
  table::KeyPlan plan;
  // A lone field gets a plan whatever its type; the character-only rule applies just to joins.
  if (const auto f = field_of(root, table)) {
    plan.pieces.push_back({table::KeyPlan::Part::kField, *f});
    return plan;
  }
  if (!text_pieces(root, table, &plan.pieces)) {
    return std::nullopt;
  }
  return plan;
}

// A compiled key that owns its program and context. evaluate() changes the shared context, so one
// RecordKey must not be used by two threads at once. The table passed in is ignored: fields are
// decoded by the layout of the table the key was compiled for.
class RecordKey : public table::KeyFunction {
 public:
  RecordKey(Program program, std::unique_ptr<RecordContext> ctx,
            std::optional<table::KeyPlan> plan)
      : program_(std::move(program)), ctx_(std::move(ctx)), plan_(std::move(plan)) {}

  core::Result<core::Value> evaluate(const table::Table& table, std::string_view record,
                                     uint32_t recno) override {
    (void)table;
    // The context keeps a view and copies nothing, so the record bytes must stay valid until
    // evaluate() returns.
    ctx_->set_record(record, recno);
    return program_.evaluate(*ctx_);
  }

  // Null means there is no plan and the key has to be computed through evaluate(). The pointer is
  // valid only while this object lives.
  const table::KeyPlan* plan() const override { return plan_ ? &*plan_ : nullptr; }

 private:
  Program program_;
  std::unique_ptr<RecordContext> ctx_;
  std::optional<table::KeyPlan> plan_;
};

}  // namespace

RecordContext::RecordContext(const table::Table& table)
    : table_(table), alias_(stem_alias(table.path())) {}

core::Status RecordContext::check_alias(std::string_view alias) const {
  if (alias.empty() || core::upper(alias) == alias_) {
    return core::Status::Ok();
  }
  return core::Status::InvalidArgument("alias " + std::string(alias) + " is not " + alias_ +
                                       " (an index expression reads its own table only)");
}

core::Result<int> RecordContext::field_slot(std::string_view alias, std::string_view name) {
  INV_RETURN_IF_ERROR(check_alias(alias));
  const std::optional<size_t> i = resolve_field(table_, name);
  // Program::emit() relies on kNotFound here to treat a bare name as a variable; another code
  // would make the bind fail.
  if (!i) {
    return core::Status::NotFound("Variable '" + core::upper(name) + "' is not found");
  }
  if (table_.fields()[*i].is_memo()) {
    return core::Status::InvalidArgument("memo field " + table_.fields()[*i].name +
                                         " cannot be part of an index expression");
  }
  return static_cast<int>(*i);
}

core::Result<core::Value> RecordContext::field_value(int slot) {
  const auto i = static_cast<size_t>(slot);
  // Also catches evaluation before set_record(), when the record is still empty. The size check
  // comes before decode() so that it gets a full record.
  if (record_.size() != table_.record_length() || i >= table_.fields().size()) {
    return core::Status::InvalidArgument(table_.path() + ": no record to read field " +
                                         std::to_string(slot) + " from");
  }
  auto v = table_.layout().decode(record_, i);
  if (!v.ok()) {
    // The original status code is kept, and only the message gains the table, record and field.
    return core::Status(v.status().code(), table_.path() + ": record " + std::to_string(recno_) +
                                               ", field " + table_.fields()[i].name + ": " +
                                               v.status().message());
  }
  return v;
}

core::Result<core::Value> RecordContext::variable(std::string_view name) {
  return core::Status::InvalidArgument("variable " + std::string(name) +
                                       " cannot be used in an index expression");
}

core::Result<bool> RecordContext::deleted(std::string_view alias) {
  INV_RETURN_IF_ERROR(check_alias(alias));
  return table::Table::is_deleted(record_);
}

core::Result<int64_t> RecordContext::recno(std::string_view alias) {
  INV_RETURN_IF_ERROR(check_alias(alias));
  return static_cast<int64_t>(recno_);
}

// Walks the tree depth first and left to right, so the first offending name in that order is
// reported. A qualified field passes the alias check and then falls through to the name lookup it
// shares with bare names.
core::Status check_record_expression(const Node& root, const table::Table& table) {
  const std::string alias = stem_alias(table.path());
  switch (root.kind) {
    case NodeKind::kVariable:
      return core::Status::InvalidArgument("variable m." + root.name + at_column(root) +
                                           ": an index expression cannot use variables");
    case NodeKind::kField:
      if (core::upper(root.alias) != alias) {
        return core::Status::InvalidArgument("alias " + root.alias + at_column(root) + " is not " +
                                             alias +
                                             ": an index expression reads its own table only");
      }
      [[fallthrough]];
    case NodeKind::kName: {
      const std::optional<size_t> i = resolve_field(table, root.name);
      if (!i) {
        return core::Status::NotFound(root.name + at_column(root) + " is not a field of " + alias +
                                      " (an index expression cannot use variables)");
      }
      if (table.fields()[*i].is_memo()) {
        return core::Status::InvalidArgument("memo field " + table.fields()[*i].name +
                                             at_column(root) +
                                             " cannot be part of an index expression");
      }
      return core::Status::Ok();
    }
    default:
      break;
  }
  for (const NodePtr& op : root.operands) {
    INV_RETURN_IF_ERROR(check_record_expression(*op, table));
  }
  return core::Status::Ok();
}

core::Result<std::unique_ptr<table::KeyFunction>> RecordKeyCompiler::compile(
    const table::Table& table, std::string_view expr_text) {
  INV_ASSIGN_OR_RETURN(const NodePtr root, parse(expr_text));
  // Must come before the bind: Program::bind() accepts an unknown bare name as a variable, and the
  // mistake would then show only when a record is evaluated. The messages here also carry the
  // column.
  INV_RETURN_IF_ERROR(check_record_expression(*root, table));
  auto ctx = std::make_unique<RecordContext>(table);
  INV_ASSIGN_OR_RETURN(Program program, Program::bind(*root, *ctx));
  // Program and context move into the key together, as the slots in the program are field indexes
  // for that context. The tree is needed only until plan_of() has read it.
  return std::unique_ptr<table::KeyFunction>(
      std::make_unique<RecordKey>(std::move(program), std::move(ctx), plan_of(*root, table)));
}

// Needs no table, so names are not checked: an expression over unknown fields normalises as long
// as it parses.
core::Result<std::string> RecordKeyCompiler::normalize(std::string_view expr_text) {
  INV_ASSIGN_OR_RETURN(const NodePtr root, parse(expr_text));
  return print(*root, PrintStyle::kKey);
}

}  // namespace expr
