/*
 * Opens, creates, loads, locks and writes back an index file whose tag directory maps tag names to
 * header offsets. enter() and leave() bracket a visit: the outermost enter() takes the lock and
 * reloads if the file changed, and the outermost leave() flushes and unlocks. Changes collect in
 * cached nodes, pending pages and tag headers until flush() writes them, with the directory's
 * header last. After a failed change revert_all() discards everything in memory, and the next
 * visit loads again from disk. A batch holds one outer visit open so that many updates share a
 * single flush.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/core/value.h"
#include "platform/table/cdx_internal.h"

namespace table {

using cdx::Cached;
using cdx::Index;

namespace cdx {

// The candidate bit is tested first, so it decides when both bits are set.
TagKind Index::kind() const {
  if ((options & kOptCandidate) != 0) {
    return TagKind::kCandidate;
  }
  if ((options & kOptUnique) != 0) {
    return TagKind::kUnique;
  }
  return TagKind::kRegular;
}

std::string Index::label() const { return is_bag() ? "tag directory" : "tag " + name; }

// Cuts or blank-pads a name to the directory's key width: with a width of 10, "CUST" gets six
// blanks. reload() strips them again when it reads the directory.
std::string directory_key(std::string_view name, uint32_t key_len) {
  std::string k(name.substr(0, key_len));
  k.resize(key_len, ' ');
  return k;
}

}  // namespace cdx

namespace {

bool valid_tag_name(std::string_view name) { return core::is_identifier(name, cdx::kMaxTagName); }

// Character keys under a named collation take the binary pad, as all other key types do. Only
// plain character keys take the character pad.
uint8_t pad_for(KeyType type, const std::string& collation) {
  return type == KeyType::kCharacter && collation.empty() ? cdx::kPadCharacter
                                                         : cdx::kPadBinary;
}

// The bytes of an index with no tags: the bag header at 0 and its empty root leaf.
std::string empty_index_bytes() {
  // The zero fill already gives a counter of 0, an empty free list, ascending order and an
  // expression pool holding nothing but NULs.
  std::string bytes(cdx::kHeaderSize + cdx::kPageSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  cdx::put32(p + cdx::kHdrRoot, cdx::kHeaderSize);
  cdx::put16(p + cdx::kHdrKeyLength, cdx::kBagKeyLength);
  p[cdx::kHdrOptions] = cdx::kOptionsBag;
  p[cdx::kHdrSignature] = cdx::kSignature;
  // Both expressions are empty but still occupy one byte, their NUL, at pool offsets 0 and 1.
  // parse_header() rejects a length of 0.
  cdx::put16(p + cdx::kHdrForOffset, 1);
  cdx::put16(p + cdx::kHdrForLength, 1);
  cdx::put16(p + cdx::kHdrKeyExprOffset, 0);
  cdx::put16(p + cdx::kHdrKeyExprLength, 1);
  cdx::Node root;
  root.attributes = cdx::kAttrRoot | cdx::kAttrLeaf;
  cdx::encode_node(root, cdx::NodeFormat{cdx::kBagKeyLength, cdx::kPadCharacter},
                   p + cdx::kHeaderSize);
  return bytes;
}

// Text of a pool entry: from `off`, at most `len` bytes, up to the first NUL.
std::string pool_text(const uint8_t* pool, uint32_t off, uint32_t len) {
  const auto* b = reinterpret_cast<const char*>(pool + off);
  // The length limit stops the scan when the NUL is missing. The caller has already checked that
  // the range lies inside the pool.
  const size_t n = strnlen(b, len);
  return std::string(b, n);
}

}  // namespace

// ---------------------------------------------------------------- visits and locks

core::Status CdxFile::Impl::lock_file() {
  // Takes the index lock when the file is shared, trying a limited number of times. `locked`
  // becomes true only on success, which is what unlock_file() goes by.
  if (!options.shared) {
    return core::Status::Ok();
  }
  // Read-only users share the lock with each other. A writable file takes it exclusively even for
  // a visit that only reads.
  const auto kind = options.read_only ? core::LockKind::kShared : core::LockKind::kExclusive;
  // A setting of zero or less still gives one try.
  const int attempts = std::max(1, options.lock_attempts);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    core::Status s = file->try_lock(cdx::kLockOffset, cdx::kLockLength, kind);
    if (s.ok()) {
      locked = true;
      return s;
    }
    // Only a lock held elsewhere is worth waiting for, so other errors are returned at once.
    if (!s.is(core::StatusCode::kLocked)) {
      return s;
    }
    // There is no pause after the last try: three attempts sleep twice.
    if (attempt + 1 < attempts) {
      std::this_thread::sleep_for(std::chrono::milliseconds(options.lock_pause_ms));
    }
  }
  return core::Status::Locked(file_path + ": the index lock is held by another process (" +
                              std::to_string(attempts) + " tries)");
}

void CdxFile::Impl::unlock_file() {
  // Does nothing without the lock, so the error paths can call it whether or not lock_file() took
  // one.
  if (locked) {
    (void)file->unlock(cdx::kLockOffset, cdx::kLockLength);
    locked = false;
  }
}

// On failure `depth` is unchanged and the lock is released, so a caller whose enter() failed must
// not call leave().
core::Status CdxFile::Impl::enter() {
  // Only the outermost visit locks and looks for foreign changes. Nested visits rely on the lock
  // already held.
  if (depth == 0) {
    INV_RETURN_IF_ERROR(lock_file());
    core::Status s = loaded ? refresh() : reload();
    if (!s.ok()) {
      unlock_file();
      return s;
    }
  } else if (!loaded) {
    // An update that fails inside a batch drops the loaded state while the batch stays open. The
    // next nested visit then has to load again, under the same lock.
    INV_RETURN_IF_ERROR(reload());
  }
  ++depth;
  return core::Status::Ok();
}

// Ends a visit and returns its final status. `seq_at_start` is mod_seq as it was when the visit
// began, which shows whether a failed visit had already changed something.
core::Status CdxFile::Impl::leave(core::Status status, bool update, uint64_t seq_at_start) {
  // A failed update may have stopped halfway through a tree change, so all of it is thrown away. A
  // failure that changed nothing, such as an unknown tag, keeps the loaded state.
  if (!status.ok() && mod_seq != seq_at_start) {
    revert_all();
    // Reverting also lost the earlier updates of the batch, so the error is kept for commit() to
    // report instead of success.
    if (in_batch && update) {
      batch_error = status;
    }
  }
  // Nested visits neither flush nor unlock. That is left to the outermost one.
  if (depth > 1) {
    --depth;
    return status;
  }
  // Flushing happens before the unlock so that no other process reads the file in mid-update. If
  // it fails, memory no longer matches the disk and is dropped as well.
  if (status.ok() && dirty) {
    core::Status f = flush();
    if (!f.ok()) {
      revert_all();
      status = f;
    }
  }
  unlock_file();
  depth = 0;
  // Eviction waits until after the flush, when the nodes just written are clean and may go.
  evict();
  return status;
}

void CdxFile::Impl::abort_batch() {
  // With nothing changed, the loaded state still matches the disk and is kept for the next visit.
  if (dirty) {
    revert_all();
  }
  in_batch = false;
  batch_error = core::Status::Ok();
  unlock_file();
  depth = 0;
}

void CdxFile::Impl::revert_all() {
  // Cached nodes refer to their owning Index, so the cache must go together with `tags`. Index
  // pointers got from find() are dead after this.
  clear_cache();
  pending.clear();
  freed.clear();
  tags.clear();
  dirty = false;
  // Makes the next enter() reload, and the new epoch tells cursors that their paths and leaf
  // copies are void.
  loaded = false;
  ++epoch;
}

// Decides whether another process has changed the file since it was loaded. It compares the first
// 16 bytes and the size, which relies on flush() raising the counter and writing the header each
// time.
core::Status CdxFile::Impl::refresh() {
  if (!options.shared) {
    return core::Status::Ok();
  }
  std::array<uint8_t, 16> head{};
  INV_ASSIGN_OR_RETURN(const size_t n, file->read(0, head.data(), head.size()));
  INV_ASSIGN_OR_RETURN(const uint64_t size, file->size());
  if (n == head.size() && head == bag_head && size == disk_size) {
    return core::Status::Ok();
  }
  return reload();
}

core::Status CdxFile::Impl::reload() {
  // Starting from nothing, and setting `loaded` only at the very end, means a failure on the way
  // leaves an unloaded state and not a partial one.
  revert_all();
  INV_ASSIGN_OR_RETURN(const uint64_t size, file->size());
  disk_size = file_end = size;
  if (size < cdx::kHeaderSize) {
    return core::Status::Corruption(file_path + ": tag directory: file of " + std::to_string(size) +
                                    " bytes is shorter than the 1024-byte header (offset 0)");
  }
  std::array<uint8_t, cdx::kHeaderSize> raw{};
  INV_ASSIGN_OR_RETURN(const size_t got, file->read(0, raw.data(), raw.size()));
  if (got != raw.size()) {
    return core::Status::Corruption(file_path + ": tag directory: header cut short (offset 0)");
  }
  bag = Index{};
  INV_RETURN_IF_ERROR(parse_header(&bag, 0, raw.data()));
  if ((bag.options & cdx::kOptBag) == 0) {
    return core::Status::Unsupported(file_path + ": not a compound index (options 0x" +
                                     key_hex(std::string(1, static_cast<char>(bag.options))) +
                                     " at offset 14)");
  }
  // The directory's key type is fixed, so it is marked as settled and never goes through the
  // guessing in settle_key_type().
  bag.key_type = KeyType::kCharacter;
  bag.key_type_known = true;
  bag.guessed = true;
  bag.fmt.pad = cdx::kPadCharacter;
  counter = cdx::get32be(raw.data() + cdx::kHdrCounter);
  free_head = cdx::get32(raw.data() + cdx::kHdrFreeList);
  // Two values mean an empty free list. Folding them into 0 leaves one case to test later.
  if (free_head == cdx::kNone) {
    free_head = 0;
  }
  if (free_head != 0) {
    INV_RETURN_IF_ERROR(check_pointer(bag, 0, free_head, "free list head"));
  }
  // These bytes are what refresh() and unchanged_since_visit() later compare with the file.
  std::copy_n(raw.begin(), bag_head.size(), bag_head.begin());

  std::vector<IndexEntry> dir;
  // The directory is itself a tree like those of the tags: its keys are the padded tag names and
  // its record numbers are the offsets of the tag headers.
  INV_RETURN_IF_ERROR(collect_entries(bag, &dir));
  for (const IndexEntry& e : dir) {
    std::string name = e.key;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) {
      name.pop_back();
    }
    const uint32_t at = e.recno;
    // The sum is taken in 64 bits. For an offset of 4294966784, adding 1024 in 32 bits would wrap
    // to 512 and pass as inside the file.
    if (name.empty() || at % cdx::kPageSize != 0 || at < cdx::kFirstNodeOffset ||
        uint64_t{at} + cdx::kHeaderSize > size) {
      return core::Status::Corruption(file_path + ": tag directory: entry \"" + name +
                                      "\" names header offset " + std::to_string(at) +
                                      ", outside the file of " + std::to_string(size) +
                                      " bytes or not page-aligned");
    }
    // Two entries with one header would give two Index objects for the same tree, each unaware of
    // the other's changes.
    for (const auto& t : tags) {
      if (t->name == name || t->header == at) {
        return core::Status::Corruption(file_path + ": tag directory: tag " + name +
                                        " listed twice (header offset " + std::to_string(at) +
                                        ")");
      }
    }
    auto ix = std::make_unique<Index>();
    ix->name = name;
    INV_ASSIGN_OR_RETURN(const size_t n, file->read(at, ix->raw.data(), ix->raw.size()));
    if (n != ix->raw.size()) {
      return core::Status::Corruption(file_path + ": tag " + name + ": header cut short (offset " +
                                      std::to_string(at) + ")");
    }
    // parse_header() copies its input into ix->raw, so the input has to be a separate buffer.
    std::array<uint8_t, cdx::kHeaderSize> copy = ix->raw;
    INV_RETURN_IF_ERROR(parse_header(ix.get(), at, copy.data()));
    tags.push_back(std::move(ix));
  }
  // Sorting by header offset gives the tags in file order, not by name. Tags created later are
  // appended at the end of the file and keep this order.
  std::sort(tags.begin(), tags.end(),
            [](const auto& a, const auto& b) { return a->header < b->header; });
  loaded = true;
  return core::Status::Ok();
}

// ---------------------------------------------------------------- headers

core::Status CdxFile::Impl::parse_header(Index* ix, uint32_t offset, const uint8_t* raw) {
  // Fills an Index from its header bytes and checks each field before it is used. The caller sets
  // the name first, since the error messages are labelled with it.
  std::copy_n(raw, cdx::kHeaderSize, ix->raw.begin());
  ix->header = offset;
  const std::string where = file_path + ": " + ix->label() + ": header at " + std::to_string(offset);
  auto bad = [&](const std::string& what, size_t field) {
    return core::Status::Corruption(where + ": " + what + " (offset " +
                                    std::to_string(offset + field) + ")");
  };
  ix->root = cdx::get32(raw + cdx::kHdrRoot);
  ix->key_len = cdx::get16(raw + cdx::kHdrKeyLength);
  ix->options = raw[cdx::kHdrOptions];
  // Key copies and node layouts are sized by this length, so it must be in range before any node
  // is decoded.
  if (ix->key_len < 1 || ix->key_len > cdx::kMaxKeyLength) {
    return bad("key length " + std::to_string(ix->key_len) + " outside 1..240",
               cdx::kHdrKeyLength);
  }
  if ((ix->options & cdx::kOptCompact) == 0) {
    return core::Status::Unsupported(where + ": not a compact index (options byte at offset " +
                                     std::to_string(offset + cdx::kHdrOptions) + ")");
  }
  const uint32_t desc = cdx::get16(raw + cdx::kHdrDescending);
  if (desc > 1) {
    return bad("direction " + std::to_string(desc) + " is neither 0 nor 1", cdx::kHdrDescending);
  }
  ix->descending = desc == 1;
  const uint8_t* pool = raw + cdx::kHdrPool;
  struct PoolField {
    size_t off_field;
    size_t len_field;
    std::string* out;
  };
  const PoolField fields[] = {{cdx::kHdrKeyExprOffset, cdx::kHdrKeyExprLength, &ix->key_expr},
                              {cdx::kHdrForOffset, cdx::kHdrForLength, &ix->for_expr}};
  for (const PoolField& f : fields) {
    const uint32_t off = cdx::get16(raw + f.off_field);
    const uint32_t len = cdx::get16(raw + f.len_field);
    // A length counts the closing NUL and so is at least 1. Offset 500 with length 13 would end at
    // 513 and is refused. Both values come from 16-bit fields, so their 32-bit sum cannot wrap.
    if (off >= cdx::kPoolSize || len < 1 || off + len > cdx::kPoolSize) {
      return bad("expression at pool offset " + std::to_string(off) + " length " +
                     std::to_string(len) + " outside the 512-byte pool",
                 f.off_field);
    }
    *f.out = pool_text(pool, off, len);
  }
  std::string coll(reinterpret_cast<const char*>(raw + cdx::kHdrCollation),
                   cdx::kHdrCollationSize);
  while (!coll.empty() && (coll.back() == '\0' || coll.back() == ' ')) {
    coll.pop_back();
  }
  // "MACHINE" is treated as having no collation, so such character keys get the plain character
  // pad from pad_for().
  ix->collation = coll == "MACHINE" ? "" : coll;
  ix->fmt.key_len = ix->key_len;
  // A provisional pad only. settle_key_type() sets the final one before the tag's nodes enter the
  // cache.
  ix->fmt.pad = cdx::kPadCharacter;
  return check_pointer(*ix, offset, ix->root, "root");
}

void CdxFile::Impl::encode_header(Index& ix) {
  // Rewrites only the fields that change during use. Everything else in `raw` stays as it was
  // read, or as do_create_tag() laid it out.
  uint8_t* raw = ix.raw.data();
  cdx::put32(raw + cdx::kHdrRoot, ix.root);
  if (ix.is_bag()) {
    cdx::put32(raw + cdx::kHdrFreeList, free_head);
    cdx::put32be(raw + cdx::kHdrCounter, counter);
  }
}

core::Result<Index*> CdxFile::Impl::find(std::string_view name) {
  // Names match regardless of case because the search is done in upper case. The pointer returned
  // is good until the tag is dropped or the state is reloaded.
  const std::string want = core::upper(name);
  for (const auto& t : tags) {
    if (t->name == want) {
      settle_key_type(*t);
      return t.get();
    }
  }
  return core::Status::NotFound(file_path + ": no tag " + want);
}

// Runs once per loaded Index. A declared type wins, then the key length is used, and a guess from
// stored bytes comes last.
void CdxFile::Impl::settle_key_type(Index& ix) {
  if (ix.guessed) {
    return;
  }
  ix.guessed = true;
  const auto it = declared.find(ix.name);
  if (it != declared.end()) {
    ix.key_type = it->second;
    // Lengths other than 1, 4 and 8 can only be character keys, so this counts as known and not as
    // a guess.
    ix.key_type_known = true;
  } else if (ix.key_len != 1 && ix.key_len != 4 && ix.key_len != 8) {
    ix.key_type = KeyType::kCharacter;
    ix.key_type_known = true;
  } else {
    // Guess from the raw bytes of the leftmost leaf, read without caching (the pad of
    // cached nodes must be the final one).
    ix.key_type = KeyType::kCharacter;
    // A guess is good enough for reading, but normalize_key() refuses to write until
    // set_key_type() has confirmed the type.
    ix.key_type_known = false;
    std::array<uint8_t, cdx::kPageSize> page{};
    uint32_t at = ix.root;
    // The level limit ends the walk even if damaged pointers form a loop. On any failure the guess
    // stays at character, and the damage is left for a normal load to report.
    for (int level = 0; level < cdx::kMaxDepth; ++level) {
      cdx::Node node;
      if (!check_pointer(ix, 0, at, "node").ok() || !read_page(at, page.data(), ix).ok() ||
          !cdx::decode_node(page.data(), ix.fmt, &node, nullptr)) {
        break;
      }
      if (!node.leaf()) {
        at = node.children[0];
        continue;
      }
      // Text rarely starts with a byte of 0x80 or more and does not hold bytes below the blank,
      // 0x20. An 8-byte key starting with 0xC0 is therefore taken as numeric. A one-byte key stays
      // character whatever its bytes.
      bool binary = ix.key_len != 1 && node.count() > 0 && node.keys[0] >= 0x80;
      for (size_t i = cdx::kPageSize - node.stored_bytes; i < cdx::kPageSize; ++i) {
        binary = binary || page[i] < 0x20;
      }
      if (binary && ix.key_len == 4) {
        ix.key_type = KeyType::kInteger;
      } else if (binary && ix.key_len == 8) {
        ix.key_type = KeyType::kNumeric;
      }
      break;
    }
  }
  // Must happen before nodes are cached, because the pad takes part in decoding and encoding them.
  ix.fmt.pad = pad_for(ix.key_type, ix.collation);
}

core::Result<std::string> CdxFile::Impl::normalize_key(const Index& ix, std::string_view key,
                                                       bool for_write) const {
  // Writing under a guessed type could store keys padded the wrong way, so it needs a known one.
  if (for_write && !ix.key_type_known) {
    return core::Status::InvalidArgument(file_path + ": " + ix.label() +
                                         ": key type not declared (set_key_type)");
  }
  // With a key length of 3 and a blank pad, "ABC  " is cut to "ABC", while "ABCD" goes on to the
  // error below.
  if (ix.key_type == KeyType::kCharacter && key.size() > ix.key_len &&
      key.find_first_not_of(static_cast<char>(ix.fmt.pad), ix.key_len) == std::string_view::npos) {
    key = key.substr(0, ix.key_len);  // trailing blanks past the key length do not count
  }
  if (key.size() > ix.key_len) {
    return core::Status::InvalidArgument(file_path + ": " + ix.label() + ": key of " +
                                         std::to_string(key.size()) + " bytes, key length " +
                                         std::to_string(ix.key_len));
  }
  // Short character keys are filled up to the full width, so an exact search compares complete
  // stored keys.
  if (ix.key_type == KeyType::kCharacter) {
    std::string k(key);
    k.resize(ix.key_len, static_cast<char>(ix.fmt.pad));
    return k;
  }
  // Keys of the other types have no meaningful padding, so a short one is an error.
  if (key.size() != ix.key_len) {
    return core::Status::InvalidArgument(file_path + ": " + ix.label() + ": " +
                                         key_type_name(ix.key_type) + " key of " +
                                         std::to_string(key.size()) + " bytes, want " +
                                         std::to_string(ix.key_len));
  }
  return std::string(key);
}

TagInfo CdxFile::Impl::info(Index& ix) {
  // Settling first means the report never shows a type that is still undecided. key_type_known
  // tells a guess from a certain one.
  settle_key_type(ix);
  TagInfo t;
  t.name = ix.name;
  t.key_expression = ix.key_expr;
  t.for_expression = ix.for_expr;
  t.key_length = ix.key_len;
  t.options = ix.options;
  t.descending = ix.descending;
  t.kind = ix.kind();
  t.key_type = ix.key_type;
  t.key_type_known = ix.key_type_known;
  t.collation = ix.collation;
  t.header_offset = ix.header;
  return t;
}

// ---------------------------------------------------------------- write-back

core::Status CdxFile::Impl::write_pages(const std::map<uint32_t, const uint8_t*>& pages) {
  // Joins neighbouring pages into single writes. Pages at 1024, 1536 and 2560 become one write of
  // 1024 bytes and one of 512. The map supplies them in rising offset order, which the joining
  // needs.
  std::vector<uint8_t> run;
  uint32_t run_start = 0;
  auto emit = [&]() -> core::Status {
    if (run.empty()) {
      return core::Status::Ok();
    }
    core::Status s = file->write(run_start, run.data(), run.size());
    run.clear();
    return s;
  };
  for (const auto& [off, bytes] : pages) {
    // A gap ends the run, and so does a size of 1 MiB, which keeps the buffer bounded on large
    // flushes.
    if (!run.empty() && (off != run_start + run.size() || run.size() >= (size_t{1} << 20))) {
      INV_RETURN_IF_ERROR(emit());
    }
    if (run.empty()) {
      run_start = off;
    }
    run.insert(run.end(), bytes, bytes + cdx::kPageSize);
  }
  return emit();
}

core::Status CdxFile::Impl::flush() {
  // Freed pages are chained here: each stores the old head in its first four bytes and becomes the
  // new head. With an empty list, freeing 1024 and then 1536 leaves 1536 pointing to 1024, and
  // 1024 holding 0.
  for (uint32_t p : freed) {
    std::array<uint8_t, cdx::kPageSize> page{};
    cdx::put32(page.data(), free_head);
    free_head = p;
    put_pending(p, page.data());
  }
  freed.clear();
  // Dirty nodes join the pending pages as encoded bytes, using the key length and pad of the tag
  // that owns them.
  for (const auto& [off, c] : cache) {
    if (c->dirty) {
      std::array<uint8_t, cdx::kPageSize> page{};
      cdx::encode_node(c->node, c->owner->fmt, page.data());
      put_pending(off, page.data());
    }
  }
  std::map<uint32_t, const uint8_t*> fresh, changed, headers;
  for (auto& t : tags) {
    if (t->header_dirty) {
      encode_header(*t);
      // A header beyond the old end of the file belongs to a new tag that nothing on disk refers
      // to yet, so it goes out with the new pages. A header takes two pages.
      auto& group = t->header >= disk_size ? fresh : headers;
      group[t->header] = t->raw.data();
      group[t->header + cdx::kPageSize] = t->raw.data() + cdx::kPageSize;
    }
  }
  // Follows the free-list loop because encode_header() stores both the final list head and the
  // raised counter.
  counter += 1;
  encode_header(bag);
  for (const auto& [off, bytes] : pending) {
    (off >= disk_size ? fresh : changed)[off] = bytes.data();
  }
  // The order matters: new pages first, then changed pages, then tag headers, and the directory's
  // header last. Its new bytes are the signal readers watch, so they must not appear before the
  // pages they announce.
  INV_RETURN_IF_ERROR(write_pages(fresh));
  INV_RETURN_IF_ERROR(write_pages(changed));
  INV_RETURN_IF_ERROR(write_pages(headers));
  INV_RETURN_IF_ERROR(write_pages({{0, bag.raw.data()}}));
  // Dirty marks are cleared only after all writes have succeeded. On an earlier error leave()
  // drops the whole state instead.
  for (auto& [off, c] : cache) {
    c->dirty = false;
  }
  for (auto& t : tags) {
    t->header_dirty = false;
  }
  bag.header_dirty = false;
  pending.clear();
  disk_size = std::max(disk_size, file_end);
  file_end = disk_size;
  // Taking over the new header bytes keeps refresh() from mistaking this object's own update for a
  // foreign one.
  std::copy_n(bag.raw.begin(), bag_head.size(), bag_head.begin());
  dirty = false;
  return core::Status::Ok();
}

void CdxFile::Impl::evict() {
  // Over budget, this drops the least recently used nodes until half the budget is reached, so
  // that it does not have to run again after every visit. With a budget of 8 MiB it aims for 4
  // MiB.
  if (cache_used <= options.cache_bytes) {
    return;
  }
  std::vector<std::pair<uint64_t, uint32_t>> clean;
  clean.reserve(cache.size());
  for (const auto& [off, c] : cache) {
    // A dirty node holds changes that are not on disk yet and must stay, even if the cache then
    // remains over budget.
    if (!c->dirty) {
      clean.emplace_back(c->last_use, off);
    }
  }
  std::sort(clean.begin(), clean.end());
  for (const auto& [use, off] : clean) {
    if (cache_used <= options.cache_bytes / 2) {
      break;
    }
    drop_cached(off);
  }
}

// ---------------------------------------------------------------- tags

core::Status CdxFile::Impl::do_create_tag(const TagLayout& spec) {
  // Builds the tag in memory and lists it in the directory. create_tag() has checked the layout,
  // and a failure partway is undone by leave() through revert_all().
  const std::string name = core::upper(spec.name);
  for (const auto& t : tags) {
    if (t->name == name) {
      return core::Status::Exists(file_path + ": tag " + name + " exists");
    }
  }
  const uint32_t fixed = static_cast<uint32_t>(fixed_key_length(spec.key_type));
  auto ix = std::make_unique<Index>();
  Index& t = *ix;
  t.name = name;
  // A length of 0 for a type other than character means its fixed length.
  t.key_len = spec.key_type == KeyType::kCharacter || spec.key_length != 0 ? spec.key_length
                                                                           : fixed;
  t.options = spec.kind == TagKind::kUnique      ? cdx::kOptionsUnique
              : spec.kind == TagKind::kCandidate ? cdx::kOptionsCandidate
                                                 : cdx::kOptionsRegular;
  if (!spec.for_expression.empty()) {
    t.options |= cdx::kOptHasFor;
  }
  t.descending = spec.descending;
  t.key_expr = spec.key_expression;
  t.for_expr = spec.for_expression;
  t.key_type = spec.key_type;
  t.key_type_known = true;
  t.guessed = true;
  t.fmt = cdx::NodeFormat{t.key_len, pad_for(spec.key_type, "")};
  // The file must stay below the byte range used for locking, so growth that would reach it is
  // refused.
  if (file_end + cdx::kHeaderSize >= cdx::kLockOffset) {
    return core::Status::Overflow(file_path + ": the index file is full");
  }
  t.header = static_cast<uint32_t>(file_end);
  file_end += cdx::kHeaderSize;

  uint8_t* raw = t.raw.data();
  std::fill(t.raw.begin(), t.raw.end(), 0);
  cdx::put16(raw + cdx::kHdrKeyLength, t.key_len);
  raw[cdx::kHdrOptions] = t.options;
  raw[cdx::kHdrSignature] = cdx::kSignature;
  cdx::put16(raw + cdx::kHdrDescending, t.descending ? 1 : 0);
  // The lengths include the closing NUL. For the key expression "NAME", key_n is 5, so the FOR
  // text starts at pool offset 5. The copies below leave the NULs out, since the zero fill
  // supplies them.
  const auto key_n = static_cast<uint32_t>(t.key_expr.size() + 1);
  const auto for_n = static_cast<uint32_t>(t.for_expr.size() + 1);
  cdx::put16(raw + cdx::kHdrKeyExprOffset, 0);
  cdx::put16(raw + cdx::kHdrKeyExprLength, key_n);
  cdx::put16(raw + cdx::kHdrForOffset, key_n);
  cdx::put16(raw + cdx::kHdrForLength, for_n);
  std::memcpy(raw + cdx::kHdrPool, t.key_expr.data(), t.key_expr.size());
  std::memcpy(raw + cdx::kHdrPool + key_n, t.for_expr.data(), t.for_expr.size());

  // Only the pointer moves into the list, so the reference `t` stays valid.
  tags.push_back(std::move(ix));
  INV_ASSIGN_OR_RETURN(Cached * root, new_node(t, cdx::root_leaf_attributes(t)));
  (void)root;
  mark_header(t);
  // The type is not read back from the header, so it is remembered here by name and survives a
  // reload of this object.
  declared[name] = spec.key_type;
  // The directory entry pairs the padded name with the header offset in place of a record number,
  // the same form that reload() reads.
  const std::string dkey = cdx::directory_key(name, bag.key_len);
  return tree_insert(bag, reinterpret_cast<const uint8_t*>(dkey.data()), t.header);
}

core::Status CdxFile::Impl::do_drop_tag(Index& ix) {
  const std::string dkey = cdx::directory_key(ix.name, bag.key_len);
  // The directory entry goes first: if it cannot be removed, nothing of the tag has been freed.
  INV_RETURN_IF_ERROR(tree_remove(bag, reinterpret_cast<const uint8_t*>(dkey.data()), ix.header));
  // The page list has to be gathered while the tree can still be walked, before its nodes leave
  // the cache.
  std::vector<uint32_t> pages;
  (void)collect_pages(ix, true, &pages);
  drop_owned(&ix);
  for (uint32_t p : pages) {
    free_page(p);
  }
  // The header spans two pages, and each is freed on its own.
  free_page(ix.header);
  free_page(ix.header + cdx::kPageSize);
  declared.erase(ix.name);
  ++mod_seq;
  dirty = true;
  // Erasing destroys `ix`, so this must come after its last use.
  tags.erase(std::find_if(tags.begin(), tags.end(), [&](const auto& t) { return t.get() == &ix; }));
  return core::Status::Ok();
}

// ---------------------------------------------------------------- CdxFile

CdxFile::CdxFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CdxFile::~CdxFile() = default;

const std::string& CdxFile::path() const { return impl_->file_path; }
uint32_t CdxFile::change_counter() const { return impl_->counter; }

core::Result<std::unique_ptr<CdxFile>> CdxFile::open(core::Env& env, const std::string& path,
                                                     CdxOptions options) {
  const auto mode = options.read_only ? core::OpenMode::kRead : core::OpenMode::kReadWrite;
  INV_ASSIGN_OR_RETURN(auto file, env.open(path, mode, core::CreateMode::kOpenExisting));
  std::unique_ptr<CdxFile> cdx(
      new CdxFile(std::make_unique<Impl>(env, path, std::move(file), options)));
  // An empty visit makes the file load at once, so a damaged or foreign file is reported by open()
  // and not by the first lookup.
  INV_RETURN_IF_ERROR(cdx->impl_->run(false, [] { return core::Status::Ok(); }));
  if (options.shared) {
    // Without a view every cursor step takes the lock.
    auto view = cdx->impl_->file->live_view(cdx->impl_->bag_head.size());
    // Failing to get a view is not an error: live_head stays null and unchanged_since_visit() then
    // answers false.
    if (view.ok()) {
      cdx->impl_->live_head = *view;
    }
  }
  return cdx;
}

core::Result<std::unique_ptr<CdxFile>> CdxFile::create(core::Env& env, const std::string& path,
                                                       CdxOptions options) {
  INV_RETURN_IF_ERROR(write_new(env, path, {}));
  return open(env, path, options);
}

core::Status CdxFile::write_new(core::Env& env, const std::string& path,
                                std::vector<TagBuild> tags) {
  // Builds the complete index in a scratch file and renames it into place at the end, so the
  // target path never shows a half-built index.
  std::string temp;
  INV_ASSIGN_OR_RETURN(std::unique_ptr<core::File> file, create_scratch(env, path, &temp));
  auto build = [&]() -> core::Status {
    const std::string empty = empty_index_bytes();
    INV_RETURN_IF_ERROR(file->write(0, empty.data(), empty.size()));
    CdxOptions opts;
    // Nobody else uses the scratch file, so locking is turned off.
    opts.shared = false;
    {
      // The CdxFile takes over the file handle, and the inner block destroys it, closing the file,
      // before the rename.
      std::unique_ptr<CdxFile> cdx(new CdxFile(std::make_unique<Impl>(
          env, temp, std::move(file), opts)));
      INV_RETURN_IF_ERROR(cdx->impl_->run(false, [] { return core::Status::Ok(); }));
      cdx->set_write_builds_early(true);
      for (TagBuild& t : tags) {
        INV_RETURN_IF_ERROR(cdx->create_tag(t.spec));
        // The keys of a tag come from one of three sources, tried in this order: a shared
        // collection, a prepared block with a nonzero key length, or the plain key list.
        if (t.collected != nullptr) {
          INV_RETURN_IF_ERROR(cdx->build_tag(t.spec.name, *t.collected, t.collected_tag));
        } else if (t.block.key_len != 0) {
          INV_RETURN_IF_ERROR(cdx->build_tag(t.spec.name, std::move(t.block)));
        } else {
          INV_RETURN_IF_ERROR(cdx->build_tag(t.spec.name, std::move(t.keys)));
        }
      }
      // Synced before the rename, so that the final name does not come to stand for data still
      // unwritten after a crash.
      INV_RETURN_IF_ERROR(cdx->impl_->file->sync());
    }
    return env.rename(temp, path);
  };
  core::Status s = build();
  if (!s.ok()) {
    // Closes the handle if the build failed before passing it on. After the hand-over it is
    // already null.
    file.reset();
    (void)env.remove(temp);
  }
  return s;
}

core::Result<std::vector<TagInfo>> CdxFile::tags() {
  std::vector<TagInfo> out;
  const core::Status visit = impl_->run(false, [&]() -> core::Status {
    for (const auto& t : impl_->tags) {
      out.push_back(impl_->info(*t));
    }
    return core::Status::Ok();
  });
  if (!visit.ok()) {
    return visit;
  }
  return out;
}

core::Result<TagInfo> CdxFile::tag(std::string_view name) {
  TagInfo out;
  const core::Status visit = impl_->run(false, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    out = impl_->info(*ix);
    return core::Status::Ok();
  });
  if (!visit.ok()) {
    return visit;
  }
  return out;
}

core::Status CdxFile::set_key_type(std::string_view name, KeyType type) {
  // Changes nothing on disk: the declaration lives in this object and is found again by
  // settle_key_type() after a reload.
  return impl_->run(false, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    if (type != KeyType::kCharacter && fixed_key_length(type) != ix->key_len) {
      return core::Status::InvalidArgument(impl_->file_path + ": " + ix->label() + ": " +
                                           key_type_name(type) + " keys cannot have length " +
                                           std::to_string(ix->key_len));
    }
    const uint8_t pad = pad_for(type, ix->collation);
    // Cached nodes were decoded with the old pad and cannot be used with a new one. Clean ones are
    // dropped and read again, but changed ones exist only in memory, so the call is refused. The
    // raised version makes cursors search for their place again.
    if (pad != ix->fmt.pad) {
      for (const auto& [off, c] : impl_->cache) {
        if (c->owner == ix && c->dirty) {
          return core::Status::InvalidArgument(impl_->file_path + ": " + ix->label() +
                                               ": key type changed with changes pending");
        }
      }
      impl_->drop_owned(ix);
      ++ix->version;
    }
    ix->key_type = type;
    ix->key_type_known = true;
    ix->fmt.pad = pad;
    impl_->declared[ix->name] = type;
    return core::Status::Ok();
  });
}

core::Status CdxFile::create_tag(const TagLayout& spec) {
  const std::string name = core::upper(spec.name);
  if (!valid_tag_name(spec.name)) {
    return core::Status::InvalidArgument(impl_->file_path + ": bad tag name \"" + spec.name + "\"");
  }
  const size_t fixed = fixed_key_length(spec.key_type);
  // Character keys need an explicit length within the limit. For other types 0 asks for the fixed
  // length, and a different number is an error.
  if (spec.key_type == KeyType::kCharacter
          ? (spec.key_length < 1 || spec.key_length > cdx::kMaxKeyLength)
          : (spec.key_length != 0 && spec.key_length != fixed)) {
    return core::Status::InvalidArgument(impl_->file_path + ": tag " + name + ": key length " +
                                         std::to_string(spec.key_length) + " for " +
                                         key_type_name(spec.key_type) + " keys");
  }
  // A NUL inside an expression would cut it short when pool_text() reads it back. Sizes count both
  // closing NULs: 300 and 210 characters need 512 bytes and just fit.
  if (spec.key_expression.empty() ||
      spec.key_expression.find('\0') != std::string::npos ||
      spec.for_expression.find('\0') != std::string::npos ||
      spec.key_expression.size() + 1 + spec.for_expression.size() + 1 > cdx::kPoolSize) {
    return core::Status::InvalidArgument(impl_->file_path + ": tag " + name +
                                         ": expressions empty, holding NUL or longer than the "
                                         "512-byte pool");
  }
  return impl_->run(true, [&] { return impl_->do_create_tag(spec); });
}

core::Status CdxFile::drop_tag(std::string_view name) {
  return impl_->run(true, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    return impl_->do_drop_tag(*ix);
  });
}

core::Result<CdxFile::Batch> CdxFile::begin_batch() {
  if (impl_->in_batch) {
    return core::Status::InvalidArgument(impl_->file_path + ": batches do not nest");
  }
  // This visit stays open until the batch ends. Updates made meanwhile run nested inside it, so
  // the lock is held throughout and nothing is flushed early. If entering fails, no batch has
  // begun.
  INV_RETURN_IF_ERROR(impl_->enter());
  impl_->in_batch = true;
  impl_->batch_error = core::Status::Ok();
  return Batch(this);
}

CdxFile::Batch::~Batch() {
  // A batch destroyed without commit() discards its updates. After a commit file_ is null and
  // nothing is left to do.
  if (file_ != nullptr) {
    file_->impl_->abort_batch();
  }
}

core::Status CdxFile::Batch::commit() {
  if (file_ == nullptr) {
    return core::Status::InvalidArgument("the batch has ended");
  }
  // Detaching first ends the batch whatever the outcome, so the destructor will not abort it and a
  // second commit() gets an error.
  Impl& m = *std::exchange(file_, nullptr)->impl_;
  core::Status s = m.batch_error;
  m.in_batch = false;
  m.batch_error = core::Status::Ok();
  // An error kept from the batch goes in as the status, so leave() skips the flush and returns it.
  // Passing the current mod_seq marks nothing as newly changed, because the failed update was
  // reverted when it happened.
  return m.leave(std::move(s), true, m.mod_seq);
}

}  // namespace table
