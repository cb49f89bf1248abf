// The structural index as the table's observer: attaching and opening the .cdx, the
// tags read from it, and every tag kept in step with the table's writes.
#include "platform/table/structural_index.h"

#include <algorithm>
#include <optional>

#include "platform/core/path.h"
#include "platform/table/structural_index_internal.h"

namespace table {

// Attaches a table's .cdx as an observer and turns record writes into changes to its tags.
// Attaching opens the file, loads its tags and compiles each tag's expressions; what goes wrong
// with one tag is kept in that tag, what goes wrong with the whole index in status_. A record
// write then passes through two calls: before_change() works out the changes and leaves them in
// pending_, and after_change() applies them as one batch, or change_failed() discards them. Pack
// and zap go through after_rewrite(), which rebuilds tags instead of editing entries. Both kinds
// of stored failure are read by writable(), which before_change() asks first.
StructuralIndex::StructuralIndex(Table& table, KeyCompiler& compiler)
    : table_(table), compiler_(compiler) {}

StructuralIndex::~StructuralIndex() = default;

std::shared_ptr<StructuralIndex> StructuralIndex::of(const Table& table) {
  for (const auto& o : table.observers()) {
    if (auto idx = std::dynamic_pointer_cast<StructuralIndex>(o)) {
      return idx;
    }
  }
  return nullptr;
}

// The observer is added as the last step, so an early error return leaves the table without an
// index attached. Damage or an unsupported format is not such an error: the index is still
// attached, with the failure in status_, so that writable() refuses later writes instead of
// letting them pass the index by.
core::Result<std::shared_ptr<StructuralIndex>> StructuralIndex::attach(Table& table,
                                                                       KeyCompiler& compiler) {
  if (auto existing = of(table)) {
    return existing;
  }
  std::shared_ptr<StructuralIndex> idx(new StructuralIndex(table, compiler));
  if (table.has_structural_index_flag()) {
    auto found = core::find_companion(table.env(), table.path(), ".cdx");
    // A lookup that fails is not reported from here; the index is then attached without a file, as
    // when the flag is clear.
    if (found.ok()) {
      const core::Status s = idx->open_file(*found);
      if (s.is(core::StatusCode::kCorruption) || s.is(core::StatusCode::kUnsupported)) {
        idx->status_ = in_context(table.path() + ": its structural index cannot be used", s);
      } else if (!s.ok()) {
        return s;
      }
    }
  }
  table.add_observer(idx);
  return idx;
}

CdxOptions StructuralIndex::cdx_options() const {
  CdxOptions o;
  o.shared = !table_.exclusive();
  o.read_only = table_.read_only();
  return o;
}

core::Status StructuralIndex::open_file(const std::string& path) {
  auto opened = CdxFile::open(table_.env(), path, cdx_options());
  if (!opened.ok()) {
    return opened.status();
  }
  file_ = std::move(*opened);
  // Raised before the tags are loaded, so the change of file is visible in generation() even when
  // loading fails.
  ++generation_;
  core::Status s = load_tags();
  if (!s.ok()) {
    // The directory cannot be read: keep the file for the status, but no tags.
    tags_.clear();
  }
  return s;
}

// pending_ goes together with tags_, because its entries refer to tags by their position in that
// vector. Clearing status_ also lifts a refusal of writes left by an earlier failed update.
void StructuralIndex::close_file() {
  file_.reset();
  tags_.clear();
  pending_.clear();
  status_ = core::Status::Ok();
  ++generation_;
}

std::string StructuralIndex::path() const { return file_ ? file_->path() : std::string(); }

core::Status StructuralIndex::load_tags() {
  tags_.clear();
  INV_ASSIGN_OR_RETURN(const std::vector<TagInfo> infos, file_->tags());
  for (const TagInfo& info : infos) {
    auto t = std::make_unique<Tag>();
    t->info = info;
    t->type = info.key_type;
    t->key_length = info.key_length;
    // A tag that cannot be prepared is kept with its problem rather than ending the load. The type
    // and length set just above come from the file, so such a tag can still be found and
    // described.
    t->problem = prepare_tag(*t);
    tags_.push_back(std::move(t));
  }
  return core::Status::Ok();
}

// Keeps the cause's code, so callers can still branch on it, and puts the tag in front of the
// message. With path "a.dbf", tag T, key NAME and filter X the text begins "a.dbf: tag T (key NAME
// FOR X): ".
core::Status StructuralIndex::describe(const Tag& tag, const core::Status& cause) const {
  std::string what = table_.path() + ": tag " + tag.info.name + " (key " + tag.info.key_expression;
  if (!tag.info.for_expression.empty()) {
    what += " FOR " + tag.info.for_expression;
  }
  return {cause.code(), what + "): " + cause.message()};
}

// Compiles a tag read from the file and checks that its expression gives the keys
// the tag holds.
core::Status StructuralIndex::prepare_tag(Tag& tag) {
  const TagInfo& info = tag.info;
  if (!info.collation.empty()) {
    return describe(tag, core::Status::Unsupported("collating sequence " + info.collation +
                                                   " (only the machine sequence is maintained)"));
  }
  auto key = compiler_.compile(table_, info.key_expression);
  if (!key.ok()) {
    return describe(tag, key.status());
  }
  tag.key = std::move(*key);
  if (!info.for_expression.empty()) {
    auto filter = compiler_.compile(table_, info.for_expression);
    if (!filter.ok()) {
      return describe(tag, filter.status());
    }
    tag.filter = std::move(*filter);
    // A filter can compile and still not be usable as a FOR expression, so its type is checked
    // separately, before any record is put through it.
    const core::Status s = check_for_type(*tag.filter, table_);
    if (!s.ok()) {
      return describe(tag, s);
    }
  }
  // The stored key length is passed in because an integer field alone can give either an integer
  // or an 8-byte numeric key; the expression by itself does not settle which.
  auto shape = learn_shape(*tag.key, table_, info.key_length);
  if (!shape.ok()) {
    return describe(tag, shape.status());
  }
  // The type is compared only when the file's type is known, the length in either case. A tag
  // stored with 10-byte keys whose expression now gives 20 bytes is rejected here, since its new
  // entries would not fit those already in the tree.
  const bool type_differs = info.key_type_known && info.key_type != shape->type;
  if (type_differs || shape->length != info.key_length) {
    return describe(tag, core::Status::InvalidArgument(
                             std::string("the expression gives ") + key_type_name(shape->type) +
                             " keys of " + std::to_string(shape->length) +
                             " bytes, but the tag holds " + key_type_name(info.key_type) +
                             " keys of " + std::to_string(info.key_length) + " bytes"));
  }
  // The file did not settle the key type, so the one learned from the expression is handed to the
  // open file and recorded in the tag's description, keeping the two in agreement.
  if (!info.key_type_known) {
    const core::Status s = file_->set_key_type(info.name, shape->type);
    if (!s.ok()) {
      return describe(tag, s);
    }
    tag.info.key_type = shape->type;
    tag.info.key_type_known = true;
  }
  tag.type = shape->type;
  tag.key_length = shape->length;
  return core::Status::Ok();
}

const StructuralIndex::Tag* StructuralIndex::find_tag(std::string_view name) const {
  for (const auto& t : tags_) {
    if (core::equals_ignore_case(t->info.name, name)) {
      return t.get();
    }
  }
  return nullptr;
}

StructuralIndex::Tag* StructuralIndex::find_tag(std::string_view name) {
  // The cast only removes the const added on this line; the object itself is not const here.
  return const_cast<Tag*>(std::as_const(*this).find_tag(name));
}

std::vector<std::string> StructuralIndex::tag_names() const {
  std::vector<std::string> out;
  out.reserve(tags_.size());
  for (const auto& t : tags_) {
    out.push_back(t->info.name);
  }
  return out;
}

core::Result<TagInfo> StructuralIndex::tag(std::string_view name) const {
  const Tag* t = find_tag(name);
  if (t == nullptr) {
    return core::Status::NotFound(table_.path() + ": no tag " + std::string(name));
  }
  return t->info;
}

core::Status StructuralIndex::tag_status(std::string_view name) const {
  const Tag* t = find_tag(name);
  if (t == nullptr) {
    return core::Status::NotFound(table_.path() + ": no tag " + std::string(name));
  }
  return t->problem;
}

core::Result<std::pair<KeyType, uint32_t>> StructuralIndex::key_shape(std::string_view name) const {
  const Tag* t = find_tag(name);
  if (t == nullptr) {
    return core::Status::NotFound(table_.path() + ": no tag " + std::string(name));
  }
  return std::make_pair(t->type, t->key_length);
}

// The whole index is checked before the single tags, and the first problem found is returned. One
// unusable tag therefore blocks writes to the whole table, even those that would not change its
// key.
core::Status StructuralIndex::writable() const {
  if (!status_.ok()) {
    return {status_.code(), "writes refused: " + status_.message()};
  }
  for (const auto& t : tags_) {
    if (!t->problem.ok()) {
      return {t->problem.code(), "writes refused: " + t->problem.message()};
    }
  }
  return core::Status::Ok();
}

// Finds the record that takes over `key` when `recno` gives it up. If records 3, 5 and 9 share a
// key, the tag holds 3: when 3 leaves, the scan from 4 returns 5; when 5 leaves, the holder is 3
// and there is no successor. The scan can run to the end of the table when no later record has the
// key.
core::Result<std::optional<uint32_t>> StructuralIndex::unique_successor(Tag& tag,
                                                                        const std::string& key,
                                                                        uint32_t recno) {
  INV_ASSIGN_OR_RETURN(const std::optional<uint32_t> holder,
                       file_->seek(tag.info.name, key, SeekMode::kExact));
  // Also true when the seek found no entry, since an empty optional differs from every number.
  if (holder != recno) {
    return std::optional<uint32_t>();
  }
  // The holder is the lowest record with the key, so any other one comes after it.
  RecordScanner scanner(table_);
  for (uint32_t r = recno + 1; r <= table_.record_count(); ++r) {
    INV_ASSIGN_OR_RETURN(const std::string_view rec, scanner.record(r));
    // A record excluded by the FOR expression gives no key, so it never compares equal and is
    // passed over.
    INV_ASSIGN_OR_RETURN(const std::optional<std::string> k, compute(tag, rec, r));
    if (k == key) {
      return std::optional<uint32_t>(r);
    }
  }
  return std::optional<uint32_t>();
}

core::Status StructuralIndex::before_change(const ChangeEvent& event) {
  pending_.clear();
  INV_RETURN_IF_ERROR(writable());
  if (!file_) {
    return core::Status::Ok();
  }
  // Collected in a local vector and moved to pending_ only after every tag succeeded, so a refused
  // write leaves no half list behind.
  std::vector<Pending> pending;
  for (size_t i = 0; i < tags_.size(); ++i) {
    Tag& t = *tags_[i];
    Pending p;
    p.tag = i;
    // An empty old record means there is no earlier key; old_key stays empty and after_change()
    // then only inserts.
    if (!event.old_record.empty()) {
      INV_ASSIGN_OR_RETURN(p.old_key, compute(t, event.old_record, event.recno));
    }
    INV_ASSIGN_OR_RETURN(p.new_key, compute(t, event.new_record, event.recno));
    // Two empty keys are equal as well, so a record the FOR expression excludes both before and
    // after is skipped here.
    if (p.old_key == p.new_key) {
      continue;
    }
    if (t.info.kind == TagKind::kCandidate && p.new_key) {
      INV_ASSIGN_OR_RETURN(const std::optional<uint32_t> holder,
                           file_->seek(t.info.name, *p.new_key, SeekMode::kExact));
      if (holder && *holder != event.recno) {
        return core::Status::Exists(table_.path() + ": Uniqueness of index " + t.info.name +
                                    " is violated (key \"" + key_display(*p.new_key, t.type) +
                                    "\" is held by record " + std::to_string(*holder) +
                                    "); nothing written");
      }
    }
    // The successor is looked up now, while a failed read can still refuse the write; in
    // after_change() the record is already written.
    if (t.info.kind == TagKind::kUnique && p.old_key) {
      INV_ASSIGN_OR_RETURN(p.successor, unique_successor(t, *p.old_key, event.recno));
    }
    pending.push_back(std::move(p));
  }
  pending_ = std::move(pending);
  return core::Status::Ok();
}

void StructuralIndex::change_failed(const ChangeEvent& event) {
  (void)event;
  pending_.clear();
}

core::Status StructuralIndex::after_change(const ChangeEvent& event) {
  // Taken out of the member at once, so no return path below can leave these changes to be applied
  // again for a later write.
  std::vector<Pending> pending = std::move(pending_);
  pending_.clear();
  if (pending.empty() || !file_) {
    return core::Status::Ok();
  }
  // Storing the failure in status_ is what stops further writes, as writable() reads it at the
  // next before_change().
  const auto stale = [&](const core::Status& cause) {
    status_ = core::Status(cause.code(), path() + ": the index is out of step with " +
                                             table_.path() + " after a failed update of record " +
                                             std::to_string(event.recno) + " (" + cause.message() +
                                             "); rebuild it");
    return status_;
  };
  auto batch = file_->begin_batch();
  if (!batch.ok()) {
    return stale(batch.status());
  }
  // Old entries go before new ones come in. When record 3 moves from key A to B in a unique tag
  // and record 5 also has A, the steps are: remove (A, 3), insert (A, 5), insert (B, 3).
  for (const Pending& p : pending) {
    const Tag& t = *tags_[p.tag];
    if (p.old_key) {
      // kNotFound: a unique tag kept the record out, or another writer left the tag
      // without this entry; either way there is nothing to take out.
      const core::Status s = file_->remove(t.info.name, *p.old_key, event.recno);
      if (!s.ok() && !s.is(core::StatusCode::kNotFound)) {
        return stale(s);
      }
      if (p.successor) {
        const core::Status r = file_->insert(t.info.name, *p.old_key, *p.successor);
        if (!r.ok() && !r.is(core::StatusCode::kExists)) {
          return stale(r);
        }
      }
    }
    if (p.new_key) {
      const core::Status s = file_->insert(t.info.name, *p.new_key, event.recno);
      // An exact duplicate means the entry is there already; a candidate clash here
      // means another process took the key since before_change().
      if (!s.ok() && (!s.is(core::StatusCode::kExists) || t.info.kind == TagKind::kCandidate)) {
        return stale(s);
      }
    }
  }
  const core::Status s = batch->commit();
  if (!s.ok()) {
    return stale(s);
  }
  return core::Status::Ok();
}

core::Status StructuralIndex::after_rewrite(RewriteKind kind) {
  pending_.clear();
  if (!file_ || tags_.empty()) {
    return core::Status::Ok();
  }
  // Positions in tags_ of the tags that can be rebuilt. They are numbered anew: with tags 0, 1 and
  // 2 and tag 1 unusable, this holds 0 and 2, and key 1 of the collector belongs to tag 2.
  std::vector<size_t> live;
  std::string skipped;
  for (size_t i = 0; i < tags_.size(); ++i) {
    if (tags_[i]->problem.ok()) {
      live.push_back(i);
    } else {
      if (!skipped.empty()) {
        skipped += ", ";
      }
      skipped += tags_[i]->info.name;
    }
  }
  const auto stale = [&](const core::Status& cause) {
    status_ = core::Status(cause.code(), path() + ": rebuilding the tags after " +
                                             (kind == RewriteKind::kPack ? "pack" : "zap") +
                                             " failed (" + cause.message() + "); rebuild it");
    return status_;
  };
  std::unique_ptr<KeyCollector> keys;  // none after zap: every tag is empty
  if (kind == RewriteKind::kPack) {
    auto collected = collect_keys(live);
    if (!collected.ok()) {
      return stale(collected.status());
    }
    keys = std::move(collected).value();
  }
  auto batch = file_->begin_batch();
  if (!batch.ok()) {
    return stale(batch.status());
  }
  for (size_t i = 0; i < live.size(); ++i) {
    const Tag& t = *tags_[live[i]];
    // `i` is the collector's key number, not the position in tags_; mixing them up would build a
    // tag from another tag's keys once a tag has been skipped.
    const core::Status s = keys ? file_->build_tag(t.info.name, *keys, i)
                                : file_->build_tag(t.info.name, KeyBlock{t.key_length, {}, {}});
    if (!s.ok()) {
      return stale(s);
    }
  }
  const core::Status s = batch->commit();
  if (!s.ok()) {
    return stale(s);
  }
  if (!skipped.empty()) {
    // Those tags still hold the old record numbers.
    for (size_t i = 0; i < tags_.size(); ++i) {
      if (!tags_[i]->problem.ok()) {
        // The code is kept and the message extended, so writable() goes on refusing and now also
        // says that the tag's contents are old.
        tags_[i]->problem = {tags_[i]->problem.code(), tags_[i]->problem.message() +
                                                           "; the tag was not rebuilt and is out "
                                                           "of date"};
      }
    }
    // Returned although the rebuilt tags were committed. status_ is left alone because the refusal
    // of later writes comes from the skipped tags' own problems.
    return core::Status(
        core::StatusCode::kUnsupported,
        path() + ": tags " + skipped + " cannot be maintained and were not rebuilt");
  }
  return core::Status::Ok();
}
}  // namespace table
