/*
 * Walks a session alias row by row for a report: first(), then next() until eof(), with
 * first_child(), next_child() and child_eof() doing the same for a related alias within each row.
 * Cursors are looked up by alias on every call and not kept, so an alias closed midway reads as
 * the end. In the current-record scope done_ ends the walk in place of a pointer move.
 */
#include "platform/bind/session_source.h"

#include <utility>

#include "platform/core/value.h"

namespace bind {

SessionSource::SessionSource(data::Session& session, std::string alias, Scope scope)
    : session_(session), alias_(std::move(alias)), scope_(scope) {}

data::Cursor* SessionSource::driving() const { return session_.find(alias_); }

std::optional<report::FieldInfo> SessionSource::field_info(std::string_view alias,
                                                           std::string_view name) const {
  // An empty alias means the driving one.
  data::Cursor* c = alias.empty() ? driving() : session_.find(alias);
  if (c == nullptr) {
    return std::nullopt;
  }
  const std::optional<size_t> index = c->field_index(name);
  if (!index) {
    return std::nullopt;
  }
  const table::Field& f = c->table().fields()[*index];
  return report::FieldInfo{f.name, f.type, f.width, f.decimals};
}

core::Status SessionSource::first() {
  data::Cursor* c = driving();
  if (c == nullptr) {
    return core::Status::NotFound("Alias '" + alias_ + "' is not found");
  }
  INV_RETURN_IF_ERROR(session_.select(alias_));
  // Cleared on each start, so the same source can be run again after a current-record pass.
  done_ = false;
  return scope_ == Scope::kCurrentRecord ? core::Status::Ok() : c->top();
}

bool SessionSource::eof() const {
  data::Cursor* c = driving();
  // For a single record, eof() is false after first() and true after next(), though the pointer
  // has not moved. If no record is current, it is true from the start.
  return c == nullptr || !c->on_record() || done_;
}

core::Status SessionSource::next() {
  data::Cursor* c = driving();
  if (c == nullptr) {
    return core::Status::NotFound("Alias '" + alias_ + "' is not found");
  }
  if (scope_ == Scope::kCurrentRecord) {
    done_ = true;
    return core::Status::Ok();
  }
  return c->skip(1);
}

bool SessionSource::has_children(std::string_view alias) const {
  data::Cursor* c = driving();
  if (c == nullptr) {
    return false;
  }
  for (const data::RelationInfo& r : c->relations()) {
    // One-to-one relations do not count, so asking for their rows as children gives kNotFound.
    if (r.kind == data::RelationKind::kOneToMany && core::equals_ignore_case(r.child, alias)) {
      return true;
    }
  }
  return false;
}

core::Status SessionSource::not_related(std::string_view alias) const {
  return core::Status::NotFound("Alias '" + std::string(alias) +
                                "' has no one-to-many relation to " + alias_);
}

core::Status SessionSource::first_child(std::string_view alias) {
  if (!has_children(alias)) {
    return not_related(alias);
  }
  // has_children() is true only with the driving cursor open, so the pointer is not null here.
  return driving()->first_related(alias);
}

bool SessionSource::child_eof(std::string_view alias) const {
  data::Cursor* child = session_.find(alias);
  return child == nullptr || !child->on_record();
}

core::Status SessionSource::next_child(std::string_view alias) {
  if (!has_children(alias)) {
    return not_related(alias);
  }
  // Only the status is passed on; callers learn of the end of the key from child_eof().
  return driving()->next_related(alias).status();
}

expr::EvalContext& SessionSource::context() { return session_.context(); }

data::ObjectRef SessionSource::object(std::string_view name) const {
  data::Variables* vars = session_.variables();
  // No variables, a name that holds no object and a failed read all give the same empty reference.
  if (vars == nullptr || !vars->holds_object(name)) {
    return {};
  }
  auto o = vars->get_object(name);
  return o.ok() ? *o : data::ObjectRef{};
}

}  // namespace bind
