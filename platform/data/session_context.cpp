/*
 * Answers a running expression's questions about the session: which alias a name belongs to, and
 * what its fields, variables and record state hold now. field_slot() turns a name into a number in
 * the session's slot table, and field_value() reads through that number later. BoundExpression
 * keeps the parsed tree beside the bound program, so it can bind again without parsing when the
 * session's generation has moved.
 */
#include "platform/data/session_context.h"

#include "platform/data/cursor.h"
#include "platform/data/session.h"
#include "platform/expr/parser.h"

namespace data {

core::Result<Cursor*> SessionContext::resolve(std::string_view alias) const {
  if (alias.empty()) {
    // A fixed cursor wins over the selection. Without one the selection is read at each call, so a
    // select() between two calls changes the answer for an empty alias.
    Cursor* c = current_ != nullptr ? current_ : session_.selected();
    if (c == nullptr) {
      return core::Status::NotFound("No alias is selected");
    }
    return c;
  }
  return session_.cursor(alias);
}

core::Result<int> SessionContext::field_slot(std::string_view alias, std::string_view name) {
  INV_ASSIGN_OR_RETURN(Cursor * c, resolve(alias));
  const auto field = c->field_index(name);
  if (!field) {
    return core::Status::NotFound("Variable '" + core::upper(name) + "' is not found");
  }
  return session_.slot_for(c, *field);
}

core::Result<core::Value> SessionContext::field_value(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= session_.slots_.size()) {
    return core::Status::InvalidArgument("field slot " + std::to_string(slot) + " out of range");
  }
  const Session::Slot& s = session_.slots_[static_cast<size_t>(slot)];
  // The slot of a closed view stays in the table with a null cursor, so an old number gives an
  // error here instead of reading freed memory.
  if (s.cursor == nullptr) {
    return core::Status::NotFound("Alias is not found: the view was closed");
  }
  return s.cursor->field_value(s.field);
}

core::Result<core::Value> SessionContext::variable(std::string_view name) {
  if (session_.variables() == nullptr) {
    return core::Status::NotFound("Variable '" + core::upper(name) + "' is not found");
  }
  return session_.variables()->get(name);
}

core::Result<bool> SessionContext::deleted(std::string_view alias) {
  INV_ASSIGN_OR_RETURN(Cursor * c, resolve(alias));
  return c->record_deleted();
}

core::Result<int64_t> SessionContext::recno(std::string_view alias) {
  INV_ASSIGN_OR_RETURN(Cursor * c, resolve(alias));
  return c->expression_recno();
}

core::Date SessionContext::today() { return session_.today(); }

core::Result<std::unique_ptr<BoundExpression>> BoundExpression::compile(std::string_view text,
                                                                        SessionContext& context) {
  std::unique_ptr<BoundExpression> e(new BoundExpression());
  e->text_ = std::string(text);
  INV_ASSIGN_OR_RETURN(e->tree_, expr::parse(text));
  INV_ASSIGN_OR_RETURN(expr::Program program, expr::Program::bind(*e->tree_, context));
  e->program_.emplace(std::move(program));
  e->generation_ = context.session().generation();
  return e;
}

core::Result<core::Value> BoundExpression::evaluate(SessionContext& context) {
  // The generation is stored only after a successful bind. If binding fails, the old number stays
  // and the next call tries again.
  if (generation_ != context.session().generation()) {
    INV_ASSIGN_OR_RETURN(expr::Program program, expr::Program::bind(*tree_, context));
    program_.emplace(std::move(program));
    generation_ = context.session().generation();
  }
  return program_->evaluate(context);
}

}  // namespace data
