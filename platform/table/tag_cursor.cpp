// TagCursor: reading a table in the order of one of its tags.
#include "platform/table/structural_index.h"

namespace table {

// The index is held weakly, so an open cursor does not keep it alive. current() has to lock it
// before each use.
TagCursor::TagCursor(std::weak_ptr<StructuralIndex> index, CdxCursor cursor, std::string tag)
    : index_(std::move(index)), cursor_(std::move(cursor)), tag_(std::move(tag)) {}

// Binds a cursor to the tag `name` and copies the key type, length and direction, so that a later
// seek need not look them up. The tag is kept under info.name, the name the index itself reports.
core::Result<TagCursor> TagCursor::open(Table& table, std::string_view name) {
  std::shared_ptr<StructuralIndex> idx = StructuralIndex::of(table);
  // An index without a file counts as missing only while its status is good. With a bad status the
  // next check returns that error instead of kNotFound.
  if (!idx || (!idx->file() && idx->status().ok())) {
    return core::Status::NotFound(table.path() + ": the table has no structural index");
  }
  INV_RETURN_IF_ERROR(idx->status());
  INV_ASSIGN_OR_RETURN(const TagInfo info, idx->tag(name));
  INV_ASSIGN_OR_RETURN(const auto shape, idx->key_shape(name));
  INV_ASSIGN_OR_RETURN(CdxCursor c, idx->file()->cursor(info.name));
  TagCursor out(idx, std::move(c), info.name);
  // current() compares this number with the index's own to notice a rebuild.
  out.generation_ = idx->generation();
  out.key_type_ = shape.first;
  out.key_length_ = shape.second;
  out.descending_ = info.descending;
  return out;
}

// The live index; after a rebuild the cursor moves to a cursor of the new file, on the
// same entry (same key and record number) when it is still there.
core::Result<std::shared_ptr<StructuralIndex>> TagCursor::current() {
  std::shared_ptr<StructuralIndex> idx = index_.lock();
  if (!idx || !idx->file()) {
    return core::Status::NotFound("tag " + tag_ + ": the structural index is no longer open");
  }
  INV_RETURN_IF_ERROR(idx->status());
  if (idx->generation() == generation_) {
    return idx;
  }
  INV_ASSIGN_OR_RETURN(CdxCursor c, idx->file()->cursor(tag_));
  INV_ASSIGN_OR_RETURN(const auto shape, idx->key_shape(tag_));
  // The old position must be read before cursor_ is replaced below.
  const bool was_on = cursor_.on_entry();
  const bool was_after = cursor_.after_last();
  const std::string key = was_on ? cursor_.key() : std::string();
  const uint32_t recno = was_on ? cursor_.recno() : 0;
  cursor_ = std::move(c);
  generation_ = idx->generation();
  key_type_ = shape.first;
  key_length_ = shape.second;
  // A key of another length cannot match in the rebuilt tag, so the new cursor then stays
  // unpositioned.
  if (was_on && key.size() == key_length_) {
    INV_ASSIGN_OR_RETURN(bool on, cursor_.seek(key, SeekMode::kExact));
    // Several records may share a key, so the walk goes on to the one with the old record number.
    // With entries (A,3), (A,7), (B,1) and old record 7 it stops on the second; if record 7 is
    // gone it ends on B.
    while (on && cursor_.key() == key && cursor_.recno() != recno) {
      INV_ASSIGN_OR_RETURN(on, cursor_.next());
    }
  } else if (was_after) {
    // Stepping past the last entry restores the after-the-end state; an empty tag has nothing to
    // step from.
    INV_ASSIGN_OR_RETURN(const bool on, cursor_.last());
    if (on) {
      INV_RETURN_IF_ERROR(cursor_.next().status());
    }
  }
  return idx;
}

core::Result<bool> TagCursor::first() {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.first();
}

core::Result<bool> TagCursor::last() {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.last();
}

core::Result<bool> TagCursor::next() {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.next();
}

core::Result<bool> TagCursor::prev() {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.prev();
}

core::Result<bool> TagCursor::seek(const core::Value& value, SeekKind kind) {
  INV_ASSIGN_OR_RETURN(const std::shared_ptr<StructuralIndex> idx, current());
  const bool exact = kind == SeekKind::kExact;
  bool cut = false;
  INV_ASSIGN_OR_RETURN(const std::string key, idx->seek_key(tag_, value, exact, &cut));
  // Only character keys can match by their beginning; other key types are compared whole even for
  // an inexact seek.
  const SeekMode mode =
      !exact && key_type_ == KeyType::kCharacter ? SeekMode::kPrefix : SeekMode::kExact;
  INV_ASSIGN_OR_RETURN(const bool match, cursor_.seek(key, mode));
  // With `cut` set the result is false even on a match, but the cursor stays where the seek put
  // it.
  return match && !cut;
}

core::Result<bool> TagCursor::seek_key(std::string_view key, SeekMode mode) {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.seek(key, mode);
}

// Moves before it reads, so the entry the cursor stands on is not returned. Entries are added to
// what `out` already holds, and a count below `max` means the end was reached.
core::Result<size_t> TagCursor::step(size_t max, std::vector<IndexEntry>* out, bool forward) {
  INV_ASSIGN_OR_RETURN(const std::shared_ptr<StructuralIndex> idx, current());
  // A batch that changes nothing writes nothing; it only holds the lock.
  INV_ASSIGN_OR_RETURN(const CdxFile::Batch batch, idx->file()->begin_batch());
  size_t n = 0;
  while (n < max) {
    INV_ASSIGN_OR_RETURN(const bool on, forward ? cursor_.next() : cursor_.prev());
    if (!on) {
      break;
    }
    out->push_back({cursor_.key(), cursor_.recno()});
    ++n;
  }
  return n;
}

}  // namespace table
