// SessionContext: the expression language's view of a session (expr::EvalContext):
// fields of every open alias, the run-wide variables, DELETED() and RECNO().
// BoundExpression: an expression compiled against such a context, bound again
// whenever the session's set of open aliases has changed since.
//
// A context has a current alias: a fixed cursor (a filter, a relation key, a locate
// condition are evaluated in their own view whichever alias is selected), or the
// session's selected alias at the time of each call. Bare names are fields of the
// current alias first, then variables; alias.field names any open alias. A field of a
// view with no current record reads as the field's blank value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/expr/ast.h"
#include "platform/expr/eval_context.h"
#include "platform/expr/program.h"

namespace data {

class Cursor;
class Session;

class SessionContext final : public expr::EvalContext {
 public:
  // `current` null: the session's selected alias. Neither is owned.
  SessionContext(Session& session, Cursor* current) : session_(session), current_(current) {}

  // kNotFound "Alias 'X' is not found" for an alias that is not open (or, for "",
  // when no alias is current); kNotFound "Variable 'X' is not found" for a name that
  // is no field of the alias (a bare name then becomes a variable).
  core::Result<int> field_slot(std::string_view alias, std::string_view name) override;
  // kNotFound when the slot's alias has been closed since.
  core::Result<core::Value> field_value(int slot) override;
  // The variable from the session's Variables; kNotFound when there is none (or the
  // session has no store).
  core::Result<core::Value> variable(std::string_view name) override;
  core::Result<bool> deleted(std::string_view alias) override;
  // The current record's number; when no record is current, record_count() + 1.
  core::Result<int64_t> recno(std::string_view alias) override;
  core::Date today() override;

  Session& session() const { return session_; }

 private:
  core::Result<Cursor*> resolve(std::string_view alias) const;

  Session& session_;
  Cursor* current_;
};

class BoundExpression {
 public:
  // Parses and binds `text`. kSyntax / kUnsupported for text that does not parse;
  // the context's kNotFound for an alias that is not open.
  static core::Result<std::unique_ptr<BoundExpression>> compile(std::string_view text,
                                                                SessionContext& context);

  const std::string& text() const { return text_; }
  const expr::Node& tree() const { return *tree_; }
  // Evaluates in `context` (the one it was compiled with), binding again first when
  // aliases were opened or closed since; a failed rebind is returned.
  core::Result<core::Value> evaluate(SessionContext& context);

 private:
  BoundExpression() = default;

  std::string text_;
  expr::NodePtr tree_;
  std::optional<expr::Program> program_;
  uint64_t generation_ = 0;
};

}  // namespace data
