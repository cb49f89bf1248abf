// Bulk load of a tag: read every (key, record) once in sorted order (cdx_sort.h), fill
// leaves greedily left to right as the entries come, then build each interior level
// from the greatest entries of the level below. Leaf pages are allocated in leaf order
// (a leaf's right sibling when the next leaf begins), then each interior level's, so
// the file's bytes do not depend on how the keys were sorted.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/table/cdx_internal.h"

namespace table {

using cdx::Index;

namespace {

// Bytes the keys a and b share at their start (at most n).
uint32_t common_prefix(const uint8_t* a, const uint8_t* b, uint32_t n) {
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      // The first differing byte is the lowest one in memory order.
      const uint64_t diff = x ^ y;
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<uint32_t>(std::countr_zero(diff)) / 8;
      } else {
        return i + static_cast<uint32_t>(std::countl_zero(diff)) / 8;
      }
    }
  }
  while (i < n && a[i] == b[i]) {
    ++i;
  }
  return i;
}

// Count of pad bytes at the end of a key, 8 at a time.
uint32_t trailing_pad_count(const uint8_t* key, uint32_t key_len, uint8_t pad) {
  const uint64_t pads = 0x0101010101010101ULL * pad;
  uint32_t n = 0;
  while (n + 8 <= key_len) {
    uint64_t w;
    std::memcpy(&w, key + key_len - n - 8, 8);
    if (w != pads) {
      break;
    }
    n += 8;
  }
  while (n < key_len && key[key_len - 1 - n] == pad) {
    ++n;
  }
  return n;
}

// The pages of one build on their way to the file: held for the write-back, or (pages
// past the end of the file when the build may write early) gathered into runs of
// adjacent pages and written at once.
class PageSink {
 public:
  using Pending = std::map<uint32_t, std::vector<uint8_t>>;
  // early: pages at or past `disk_size` go to `file` at once.
  PageSink(Pending& pending, core::File& file, bool early, uint64_t disk_size)
      : pending_(pending), file_(file), early_(early), disk_size_(disk_size) {}

  core::Status put(uint32_t offset, const uint8_t* page) {
    if (!early_ || offset < disk_size_) {
      pending_[offset].assign(page, page + cdx::kPageSize);
      return core::Status::Ok();
    }
    if (!run_.empty() && (offset != start_ + run_.size() || run_.size() >= kRunBytes)) {
      INV_RETURN_IF_ERROR(finish());
    }
    if (run_.empty()) {
      start_ = offset;
    }
    run_.insert(run_.end(), page, page + cdx::kPageSize);
    return core::Status::Ok();
  }

  core::Status finish() {
    if (run_.empty()) {
      return core::Status::Ok();
    }
    const core::Status s = file_.write(start_, run_.data(), run_.size());
    run_.clear();
    return s;
  }

 private:
  static constexpr size_t kRunBytes = size_t{1} << 20;
  Pending& pending_;
  core::File& file_;
  bool early_;
  uint64_t disk_size_;
  std::vector<uint8_t> run_;
  uint32_t start_ = 0;
};

// One entry of the level being built: the greatest entry of a node and the node.
struct LevelEntry {
  uint32_t recno;
  uint32_t child;
};

}  // namespace

core::Status CdxFile::Impl::do_build(Index& ix, cdx::SortedKeys& keys) {
  const uint32_t kl = ix.key_len;

  // The old tree's pages become free (and are reused first below). Pages of a damaged
  // tree that cannot be reached stay unused.
  std::vector<uint32_t> old_pages;
  (void)collect_pages(ix, true, &old_pages);
  drop_owned(&ix);
  for (uint32_t p : old_pages) {
    free_page(p);
  }

  PageSink sink(pending, *file, write_builds_early, disk_size);
  const uint8_t pad = ix.fmt.pad;
  const uint32_t dup_bits = cdx::dup_bits_for(kl);
  const uint32_t field_mask = (1u << dup_bits) - 1;
  // The greatest entry of every node of the level below, for the level above.
  std::vector<uint8_t> level_keys;
  std::vector<LevelEntry> level;

  // The leaf being filled: its entries' (record, shared, trailing) counts, its key
  // bytes already in place from the end of the page, and the width each entry costs
  // (the width the leaf's greatest record number needs).
  struct LeafEntry {
    uint32_t recno;
    uint8_t dup;
    uint8_t trail;
  };
  std::vector<LeafEntry> leaf;
  std::array<uint8_t, cdx::kPageSize> page{};
  size_t pos = cdx::kPageSize;
  size_t stored = 0;
  uint32_t max_recno = 0;
  uint32_t width_limit = 0;  // greatest record number the current width holds
  size_t width = 0;
  size_t leaf_count = 1;
  uint32_t left = cdx::kNone;
  INV_ASSIGN_OR_RETURN(uint32_t here, allocate_page(ix));
  const uint32_t first_leaf = here;

  const auto write_leaf = [&](uint32_t right, bool only) -> core::Status {
    uint8_t* pg = page.data();
    cdx::put16(pg + cdx::kNodeAttributes, only ? cdx::root_leaf_attributes(ix) : cdx::kAttrLeaf);
    cdx::put16(pg + cdx::kNodeKeyCount, static_cast<uint32_t>(leaf.size()));
    cdx::put32(pg + cdx::kNodeLeft, left);
    cdx::put32(pg + cdx::kNodeRight, right);
    const cdx::LeafWidths w = cdx::leaf_widths(max_recno, kl);
    cdx::put32(pg + cdx::kLeafRecMask,
               w.rec_bits >= 32 ? 0xFFFFFFFFu
                                : static_cast<uint32_t>((uint64_t{1} << w.rec_bits) - 1));
    pg[cdx::kLeafDupMask] = static_cast<uint8_t>(field_mask);
    pg[cdx::kLeafTrailMask] = static_cast<uint8_t>(field_mask);
    pg[cdx::kLeafRecBits] = static_cast<uint8_t>(w.rec_bits);
    pg[cdx::kLeafDupBits] = static_cast<uint8_t>(dup_bits);
    pg[cdx::kLeafTrailBits] = static_cast<uint8_t>(dup_bits);
    pg[cdx::kLeafEntryBytes] = static_cast<uint8_t>(w.bytes);
    uint8_t* e = pg + cdx::kLeafEntries;
    for (const LeafEntry& le : leaf) {
      const uint64_t v = static_cast<uint64_t>(le.recno) |
                         (static_cast<uint64_t>(le.dup) << w.rec_bits) |
                         (static_cast<uint64_t>(le.trail) << (w.rec_bits + dup_bits));
      for (uint32_t b = 0; b < w.bytes; ++b) {
        e[b] = static_cast<uint8_t>(v >> (8 * b));
      }
      e += w.bytes;
    }
    const size_t used = leaf.size() * w.bytes + (cdx::kPageSize - pos);
    cdx::put16(pg + cdx::kLeafFreeSpace, static_cast<uint32_t>(cdx::kLeafArea - used));
    return sink.put(here, pg);
  };
  const auto set_width = [&](uint32_t recno) {
    const cdx::LeafWidths w = cdx::leaf_widths(recno, kl);
    width = w.bytes;
    width_limit = w.rec_bits >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << w.rec_bits) - 1;
  };

  // Repeated entries and, for unique and candidate tags, repeated key values. A key
  // dropped here equals the one kept before it, so shared counts against it hold.
  std::vector<uint8_t> prev(kl);
  uint32_t prev_recno = 0;
  uint32_t prev_trail = 0;
  bool any = false;
  const uint8_t* key = nullptr;
  uint32_t recno = 0;
  while (keys.next(&key, &recno)) {
    const uint32_t common =
        any ? static_cast<uint32_t>(common_prefix(prev.data(), key, kl)) : 0;
    if (any && common == kl) {
      if (prev_recno == recno) {
        return core::Status::InvalidArgument(describe(
            ix, ix.root, "record " + std::to_string(prev_recno) + " given twice with one key"));
      }
      if (ix.kind() == TagKind::kCandidate) {
        return core::Status::Exists(describe(ix, ix.root,
                                             "records " + std::to_string(prev_recno) + " and " +
                                                 std::to_string(recno) + " share a key value"));
      }
      if (ix.kind() == TagKind::kUnique) {
        continue;  // in record order: the first one stays
      }
    }
    const uint32_t t = trailing_pad_count(key, kl, pad);
    uint32_t d = 0;
    if (!leaf.empty()) {
      d = std::min<uint32_t>(common, kl - std::max<uint32_t>(prev_trail, t));
    }
    const uint32_t m = std::max(max_recno, recno);
    if (m > width_limit || leaf.empty()) {
      set_width(m);
    }
    const size_t total = (leaf.size() + 1) * width + stored + (kl - d - t);
    if (!leaf.empty() && total > cdx::kLeafArea) {
      INV_ASSIGN_OR_RETURN(const uint32_t next, allocate_page(ix));
      INV_RETURN_IF_ERROR(write_leaf(next, false));
      level_keys.insert(level_keys.end(), prev.begin(), prev.end());
      level.push_back({prev_recno, here});
      left = here;
      here = next;
      ++leaf_count;
      leaf.clear();
      page.fill(0);
      pos = cdx::kPageSize;
      stored = 0;
      d = 0;
      set_width(recno);
      max_recno = recno;
    } else {
      max_recno = m;
    }
    const uint32_t bytes = kl - d - t;
    pos -= bytes;
    std::memcpy(page.data() + pos, key + d, bytes);
    stored += bytes;
    leaf.push_back({recno, static_cast<uint8_t>(d), static_cast<uint8_t>(t)});
    std::memcpy(prev.data(), key, kl);
    prev_recno = recno;
    prev_trail = t;
    any = true;
  }
  INV_RETURN_IF_ERROR(keys.status());
  INV_RETURN_IF_ERROR(write_leaf(cdx::kNone, leaf_count == 1));
  if (!leaf.empty()) {
    level_keys.insert(level_keys.end(), prev.begin(), prev.end());
    level.push_back({prev_recno, here});
  }
  uint32_t root = first_leaf;

  // Interior levels, nodes filled evenly so that none is left nearly empty.
  const size_t cap = cdx::interior_capacity(kl);
  while (level.size() > 1) {
    const size_t groups = (level.size() + cap - 1) / cap;
    const size_t per = level.size() / groups;
    const size_t extra = level.size() % groups;
    std::vector<uint32_t> offs(groups);
    for (uint32_t& off : offs) {
      INV_ASSIGN_OR_RETURN(off, allocate_page(ix));
    }
    std::vector<uint8_t> up_keys;
    std::vector<LevelEntry> up;
    up_keys.reserve(groups * size_t{kl});
    up.reserve(groups);
    size_t at = 0;
    for (size_t g = 0; g < groups; ++g) {
      const size_t entries = per + (g < extra ? 1 : 0);
      uint8_t* pg = page.data();
      std::memset(pg, 0, cdx::kPageSize);
      cdx::put16(pg + cdx::kNodeAttributes, groups == 1 ? cdx::kAttrRoot : 0);
      cdx::put16(pg + cdx::kNodeKeyCount, static_cast<uint32_t>(entries));
      cdx::put32(pg + cdx::kNodeLeft, g > 0 ? offs[g - 1] : cdx::kNone);
      cdx::put32(pg + cdx::kNodeRight, g + 1 < groups ? offs[g + 1] : cdx::kNone);
      for (size_t i = 0; i < entries; ++i) {
        const LevelEntry& le = level[at + i];
        uint8_t* dst = pg + cdx::kNodeHeaderSize + i * (kl + cdx::kInteriorEntryExtra);
        std::memcpy(dst, level_keys.data() + (at + i) * kl, kl);
        cdx::put32be(dst + kl, le.recno);
        cdx::put32be(dst + kl + 4, le.child);
      }
      INV_RETURN_IF_ERROR(sink.put(offs[g], pg));
      const size_t last = at + entries - 1;
      up_keys.insert(up_keys.end(), level_keys.begin() + last * kl,
                     level_keys.begin() + (last + 1) * kl);
      up.push_back({level[last].recno, offs[g]});
      at += entries;
    }
    level.swap(up);
    level_keys.swap(up_keys);
    root = offs[0];
  }
  INV_RETURN_IF_ERROR(sink.finish());
  ix.root = root;
  mark_header(ix);
  return core::Status::Ok();
}

core::Status CdxFile::Impl::do_build(Index& ix, KeyBlock block) {
  const uint32_t kl = ix.key_len;
  const size_t n = block.recnos.size();
  if (block.key_len != kl || block.bytes.size() != n * size_t{kl}) {
    return core::Status::InvalidArgument(
        describe(ix, ix.root,
                 "key block of " + std::to_string(block.bytes.size()) + " bytes for " +
                     std::to_string(n) + " keys of " + std::to_string(block.key_len) +
                     " bytes, key length " + std::to_string(kl)));
  }
  if (n > 0xFFFFFFFFu) {
    return core::Status::InvalidArgument(describe(ix, ix.root, "too many keys"));
  }
  bool ascending = true;
  for (size_t i = 0; i < n; ++i) {
    if (block.recnos[i] == 0) {
      return core::Status::InvalidArgument(describe(ix, ix.root, "record number 0"));
    }
    if (i > 0 && block.recnos[i] <= block.recnos[i - 1]) {
      ascending = false;
    }
  }
  std::vector<cdx::SortItem> items(n);
  for (size_t i = 0; i < n; ++i) {
    items[i] = {0, block.recnos[i], static_cast<uint32_t>(i)};
  }
  std::vector<uint32_t>().swap(block.recnos);
  if (!ascending) {
    cdx::sort_by_recno(items);
  }
  cdx::sort_keys(block.bytes.data(), kl, kl, items);
  cdx::SortedKeys sorted(kl);
  sorted.set_memory(block.bytes.data(), kl, std::move(items));
  return do_build(ix, sorted);
}

core::Status CdxFile::build_tag(std::string_view name, KeyList keys) {
  return impl_->run(true, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    if (!ix->key_type_known) {
      return core::Status::InvalidArgument(impl_->file_path + ": " + ix->label() +
                                           ": key type not declared (set_key_type)");
    }
    const uint32_t kl = ix->key_len;
    const bool character = ix->key_type == KeyType::kCharacter;
    KeyBlock block;
    block.key_len = kl;
    block.bytes.resize(keys.size() * size_t{kl});
    block.recnos.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string_view k = keys[i].first;
      if (character && k.size() > kl &&
          k.find_first_not_of(static_cast<char>(ix->fmt.pad), kl) == std::string_view::npos) {
        k = k.substr(0, kl);
      }
      if (k.size() > kl || (!character && k.size() != kl)) {
        return core::Status::InvalidArgument(impl_->describe(
            *ix, ix->root, "key " + std::to_string(i) + " of " + std::to_string(k.size()) +
                               " bytes, key length " + std::to_string(kl)));
      }
      if (keys[i].second == 0) {
        return core::Status::InvalidArgument(impl_->describe(*ix, ix->root, "record number 0"));
      }
      uint8_t* dst = block.bytes.data() + i * kl;
      std::memcpy(dst, k.data(), k.size());
      std::memset(dst + k.size(), ix->fmt.pad, kl - k.size());
      block.recnos[i] = keys[i].second;
    }
    KeyList().swap(keys);
    return impl_->do_build(*ix, std::move(block));
  });
}

core::Status CdxFile::build_tag(std::string_view name, KeyBlock keys) {
  return impl_->run(true, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    if (!ix->key_type_known) {
      return core::Status::InvalidArgument(impl_->file_path + ": " + ix->label() +
                                           ": key type not declared (set_key_type)");
    }
    return impl_->do_build(*ix, std::move(keys));
  });
}

core::Status CdxFile::build_tag(std::string_view name, KeyCollector& keys, size_t tag) {
  const core::Status s = impl_->run(true, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    if (!ix->key_type_known) {
      return core::Status::InvalidArgument(impl_->file_path + ": " + ix->label() +
                                           ": key type not declared (set_key_type)");
    }
    const uint32_t kl = keys.impl_->tags[tag].key_len;
    if (kl != ix->key_len) {
      return core::Status::InvalidArgument(impl_->describe(
          *ix, ix->root,
          "keys of " + std::to_string(kl) + " bytes, key length " + std::to_string(ix->key_len)));
    }
    cdx::SortedKeys sorted(kl);
    keys.impl_->take(tag, &sorted);
    return impl_->do_build(*ix, sorted);
  });
  keys.impl_->release(tag);
  return s;
}

void CdxFile::set_write_builds_early(bool on) { impl_->write_builds_early = on; }

}  // namespace table
