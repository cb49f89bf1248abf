// Cursor: relations to child views.
#include <algorithm>

#include "platform/data/cursor_internal.h"
#include "platform/data/session.h"
#include "platform/data/tag_walk.h"

namespace data {

namespace {

core::Status no_relation(std::string_view parent, std::string_view child) {
  return core::Status::NotFound("Alias '" + std::string(parent) + "' has no relation to '" +
                                core::upper(child) + "'");
}

}  // namespace

// Follows relations down through children and their children. The recursion ends because
// set_relation() refuses a relation that would close a cycle.
bool Cursor::reaches(const Cursor* target) const {
  return std::any_of(relations_.begin(), relations_.end(), [&](const auto& r) {
    return r->child == target || r->child->reaches(target);
  });
}

void Cursor::forget_child(const Cursor* child) {
  std::erase_if(relations_, [&](const auto& r) { return r->child == child; });
}

// Links a child view to this one and positions it at once. If positioning fails, the relation
// stays set and the error is returned.
core::Status Cursor::set_relation(std::string_view child, std::string_view key_expression,
                                  RelationKind kind) {
  INV_ASSIGN_OR_RETURN(Cursor * c, session_.cursor(child));
  // With A related to B and B to C, a relation from C to A is refused, since A already reaches C.
  if (c == this || c->reaches(this)) {
    return core::Status::InvalidArgument("a relation from '" + alias_ + "' to '" + c->alias() +
                                         "' would make a cycle");
  }
  // The key is compiled against the parent's context, because it is evaluated on the parent's
  // record. Doing so before forget_child() means that a bad expression leaves an existing relation
  // intact.
  INV_ASSIGN_OR_RETURN(std::unique_ptr<BoundExpression> key,
                       BoundExpression::compile(key_expression, context_));
  // A child has at most one relation from this parent: setting it again replaces the old one and
  // puts it last in the list.
  forget_child(c);
  auto r = std::make_unique<Relation>();
  r->child = c;
  r->kind = kind;
  r->key = std::move(key);
  relations_.push_back(std::move(r));
  return position_child(*relations_.back());
}

core::Status Cursor::remove_relation(std::string_view child) {
  Cursor* c = session_.find(child);
  const size_t before = relations_.size();
  if (c != nullptr) {
    forget_child(c);
  }
  // The list shrinks only if a relation was dropped, so an unknown alias and an unrelated one give
  // the same error.
  return relations_.size() < before ? core::Status::Ok() : no_relation(alias_, child);
}

void Cursor::clear_relations() { relations_.clear(); }

std::vector<RelationInfo> Cursor::relations() const {
  std::vector<RelationInfo> out;
  for (const auto& r : relations_) {
    out.push_back({r->child->alias(), r->key->text(), r->kind});
  }
  return out;
}

// One failing child does not stop the others from being positioned. The first error is the one
// returned.
core::Status Cursor::position_children() {
  core::Status first;
  for (const auto& r : relations_) {
    const core::Status s = position_child(*r);
    if (!s.ok() && first.ok()) {
      first = s;
    }
  }
  return first;
}

core::Status Cursor::position_child(Relation& r) {
  // A parent that is off a record has no key, which sends the child past its end.
  if (!on_record()) {
    return r.child->seek_related(std::nullopt, r);
  }
  INV_ASSIGN_OR_RETURN(const core::Value key, r.key->evaluate(context_));
  return r.child->seek_related(key, r);
}

// This cursor is the child of `r`.
core::Status Cursor::seek_related(const std::optional<core::Value>& key, Relation& r) {
  // This runs before anything moves, so if it fails the child's position and the scope key are
  // unchanged.
  INV_RETURN_IF_ERROR(leave_row());
  // Cleared first, so that a seek that fails or finds nothing does not leave next_related() an old
  // key to continue from.
  r.scope_key.reset();
  if (!key || key->is_null()) {
    place_none(Position::kPastEnd);
    return after_move();
  }
  // Without an active order the key is taken as a record number. It is rounded to a whole number,
  // so 3.2 selects record 3. A number that is zero, negative, too large or not an existing record
  // puts the child past its end.
  if (walk_ == nullptr) {
    if (!key->is_numeric()) {
      return core::Status::InvalidArgument("the relation from its parent to '" + alias_ +
                                           "' (record order) needs a record number, not " +
                                           table::value_kind_name(key->kind()));
    }
    INV_ASSIGN_OR_RETURN(const core::Decimal d, key->to_decimal());
    const auto n = d.rounded(0).to_int64();
    if (n.ok() && *n >= 1 && *n <= UINT32_MAX && exists(static_cast<uint32_t>(*n))) {
      place(static_cast<uint32_t>(*n));
      walk_anchored_ = false;
    } else {
      place_none(Position::kPastEnd);
    }
    return after_move();
  }
  // `cut` is set when the key is a text longer than the tag's keys. No entry can equal it, so a
  // match on the shortened key must not count.
  bool cut = false;
  INV_ASSIGN_OR_RETURN(const std::string k, index_->seek_key(order_, *key, true, &cut));
  INV_RETURN_IF_ERROR(update_overlay());
  INV_ASSIGN_OR_RETURN(bool on, walk_->seek(k, false));
  on = walk_->on_entry();
  // Entries with the right key may be deleted or filtered out. If the key leads to records 5 and 9
  // and 5 is hidden, the child lands on 9.
  while (on && !cut && walk_->entry().key == k) {
    INV_ASSIGN_OR_RETURN(const bool pass, visible(walk_->entry().recno));
    if (pass) {
      break;
    }
    INV_ASSIGN_OR_RETURN(on, walk_->next());
  }
  if (on && !cut && walk_->entry().key == k) {
    place(walk_->entry().recno);
    walk_anchored_ = true;
    // Remembered so that next_related() can tell where this group of equal keys ends.
    r.scope_key = k;
  } else {
    place_none(Position::kPastEnd);
  }
  return after_move();
}

// Evaluates the parent's key again, so the child returns to its first match even after
// next_related() has moved it.
core::Status Cursor::first_related(std::string_view child) {
  for (const auto& r : relations_) {
    if (core::text_equal(r->child->alias(), core::upper(child))) {
      return position_child(*r);
    }
  }
  return no_relation(alias_, child);
}

core::Result<bool> Cursor::next_related(std::string_view child) {
  Relation* rel = nullptr;
  for (const auto& r : relations_) {
    if (core::text_equal(r->child->alias(), core::upper(child))) {
      rel = r.get();
    }
  }
  if (rel == nullptr) {
    return no_relation(alias_, child);
  }
  Cursor& c = *rel->child;
  if (!c.on_record()) {
    return false;
  }
  // Without a scope key the child was not placed through a tag, so there is no group to continue
  // and the child goes past its end.
  if (!rel->scope_key || c.walk_ == nullptr) {
    c.place_none(Position::kPastEnd);
    INV_RETURN_IF_ERROR(c.after_move());
    return false;
  }
  // Skips forward in the child's order and then checks that the key is still the same. With keys
  // A, A, B and the child on the first A, one call returns true; the next one lands on B and
  // returns false.
  INV_RETURN_IF_ERROR(c.skip(1));
  if (c.on_record() && c.walk_anchored_ && c.walk_->on_entry() &&
      c.walk_->entry().key == *rel->scope_key) {
    return true;
  }
  // The child has stepped onto a record of another key, which must not be shown as related, so it
  // is moved past its end.
  if (c.on_record()) {
    c.place_none(Position::kPastEnd);
    INV_RETURN_IF_ERROR(c.after_move());
  }
  return false;
}

}  // namespace data
