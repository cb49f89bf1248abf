/*
 * Groups the pending changes of several cursors so that one call stores or discards them. touch()
 * records each cursor's alias and earlier buffering mode; commit() and revert() walk that list and
 * then restore the modes.
 */
#include "platform/data/commit_scope.h"

#include "platform/core/value.h"

namespace data {

CommitScope::~CommitScope() {
  if (!finished_) revert();
}

core::Status CommitScope::touch(std::string_view alias) {
  INV_ASSIGN_OR_RETURN(Cursor * c, session_.cursor(alias));
  for (const Touched& t : touched_) {
    if (core::equals_ignore_case(t.alias, c->alias())) return core::Status::Ok();
  }
  const Buffering before = c->buffering();
  if (before != Buffering::kOptimisticTable) {
    INV_RETURN_IF_ERROR(c->set_buffering(Buffering::kOptimisticTable));
  }
  // Recorded only after the switch succeeded, so a failed touch leaves nothing to restore.
  touched_.push_back({c->alias(), before});
  finished_ = false;
  return core::Status::Ok();
}

bool CommitScope::commit() {
  bool ok = true;
  for (const Touched& t : touched_) {
    Cursor* c = session_.find(t.alias);
    if (c == nullptr) continue;
    if (!ok) {
      c->revert();
    } else if (!c->commit(ui_)) {
      ok = false;
    }
  }
  // Must follow the commits and reverts: set_buffering() refuses kNone while changes are pending.
  restore_buffering();
  finished_ = true;
  return ok;
}

void CommitScope::revert() {
  for (const Touched& t : touched_) {
    if (Cursor* c = session_.find(t.alias)) c->revert();
  }
  restore_buffering();
  finished_ = true;
}

void CommitScope::restore_buffering() {
  for (const Touched& t : touched_) {
    Cursor* c = session_.find(t.alias);
    if (c != nullptr && c->buffering() != t.before) (void)c->set_buffering(t.before);
  }
}

}  // namespace data
