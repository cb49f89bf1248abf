// Bulk load of a tag: sort every (key, record) once, fill leaves greedily left to right,
// then build each interior level from the greatest entries of the level below.
//
// The keys arrive flat (KeyBlock). The sort orders small items (the first 8 key bytes as
// a number, the record number, the key's index) with a stable radix sort and refines
// runs of equal heads by the next 8 bytes; the sorted keys are then gathered once into
// one buffer, and the leaves are written from it directly (trailing and shared byte
// counts computed once per key).
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/table/cdx_internal.h"

namespace table {

using cdx::Index;

namespace {

// A hint that `p` will be read soon: the sort and the gather read keys in an order
// unrelated to their place in memory.
inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// How many items ahead of the one being read the prefetch runs.
constexpr size_t kPrefetchAhead = 16;

struct SortItem {
  uint64_t head;  // 8 key bytes from the current offset, big-endian, zero past the end
  uint32_t recno;
  uint32_t index;
};

// The 8 key bytes at `at` as a big-endian number; bytes past the key count as 0.
uint64_t key_chunk(const uint8_t* key, size_t key_len, size_t at) {
  if (at + 8 <= key_len) {
    return cdx::load_be64(key + at);
  }
  uint64_t v = 0;
  for (size_t i = at; i < at + 8; ++i) {
    v = (v << 8) | (i < key_len ? key[i] : 0);
  }
  return v;
}

// Sorts items by (key bytes, record number). Precondition: the items are in
// ascending record-number order, so a stable sort by key gives ties in record order.
class KeySorter {
 public:
  KeySorter(const uint8_t* base, size_t key_len, std::vector<SortItem>& items)
      : base_(base), kl_(key_len), items_(items) {}

  void sort() {
    for (SortItem& it : items_) {
      it.head = key_chunk(key_of(it), kl_, 0);
    }
    sort_range(0, items_.size(), 0);
  }

 private:
  // Below this many items a comparison sort is cheaper than the radix passes.
  static constexpr size_t kRadixMin = 256;

  const uint8_t* key_of(const SortItem& it) const { return base_ + size_t{it.index} * kl_; }

  // items_[lo, hi) share their key bytes before `at`; their heads hold bytes [at, at + 8).
  void sort_range(size_t lo, size_t hi, size_t at) {
    SortItem* first = items_.data() + lo;
    SortItem* last = items_.data() + hi;
    if (hi - lo < kRadixMin) {
      const size_t rest = kl_ > at + 8 ? kl_ - at - 8 : 0;
      std::sort(first, last, [&](const SortItem& a, const SortItem& b) {
        if (a.head != b.head) {
          return a.head < b.head;
        }
        if (rest != 0) {
          const int c = cdx::compare_bytes(key_of(a) + at + 8, key_of(b) + at + 8, rest);
          if (c != 0) {
            return c < 0;
          }
        }
        return a.recno < b.recno;
      });
      return;
    }
    radix(first, hi - lo);
    if (at + 8 >= kl_) {
      return;  // equal heads are equal keys, already in record order
    }
    for (size_t a = lo; a < hi;) {
      size_t b = a + 1;
      while (b < hi && items_[b].head == items_[a].head) {
        ++b;
      }
      if (b - a > 1) {
        for (size_t k = a; k < b; ++k) {
          if (k + kPrefetchAhead < b) {
            prefetch(key_of(items_[k + kPrefetchAhead]) + at + 8);
          }
          items_[k].head = key_chunk(key_of(items_[k]), kl_, at + 8);
        }
        sort_range(a, b, at + 8);
      }
      a = b;
    }
  }

  // Stable LSD radix sort by head, one pass per byte, skipping bytes all items share.
  void radix(SortItem* items, size_t n) {
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (size_t i = 0; i < n; ++i) {
      const uint64_t h = items[i].head;
      for (size_t d = 0; d < 8; ++d) {
        ++counts[d][(h >> (8 * d)) & 0xFF];
      }
    }
    if (tmp_.size() < n) {
      tmp_.resize(n);
    }
    SortItem* src = items;
    SortItem* dst = tmp_.data();
    for (size_t d = 0; d < 8; ++d) {
      std::array<uint32_t, 256>& c = counts[d];
      if (c[(items[0].head >> (8 * d)) & 0xFF] == n) {
        continue;
      }
      uint32_t sum = 0;
      for (uint32_t& v : c) {
        const uint32_t here = v;
        v = sum;
        sum += here;
      }
      for (size_t i = 0; i < n; ++i) {
        dst[c[(src[i].head >> (8 * d)) & 0xFF]++] = src[i];
      }
      std::swap(src, dst);
    }
    if (src != items) {
      std::memcpy(items, src, n * sizeof(SortItem));
    }
  }

  const uint8_t* base_;
  size_t kl_;
  std::vector<SortItem>& items_;
  std::vector<SortItem> tmp_;
};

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

// One entry of the level being built: the greatest entry of a node and the node.
struct LevelEntry {
  const uint8_t* key;
  uint32_t recno;
  uint32_t child;
};

// One leaf of the bulk load: entries [begin, end) of the sorted keys.
struct LeafRun {
  size_t begin;
  size_t end;
  uint32_t max_recno;
};

}  // namespace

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

  std::vector<SortItem> items(n);
  for (size_t i = 0; i < n; ++i) {
    items[i] = {0, block.recnos[i], static_cast<uint32_t>(i)};
  }
  if (!ascending) {
    std::stable_sort(items.begin(), items.end(),
                     [](const SortItem& a, const SortItem& b) { return a.recno < b.recno; });
  }
  KeySorter(block.bytes.data(), kl, items).sort();

  // The sorted keys, gathered once, with the bytes each shares with the one before.
  std::vector<uint8_t> keys(n * size_t{kl});
  std::vector<uint32_t> recnos(n);
  std::vector<uint8_t> common(n);  // kl <= 240
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n) {
      prefetch(block.bytes.data() + size_t{items[i + kPrefetchAhead].index} * kl);
    }
    uint8_t* dst = keys.data() + i * kl;
    std::memcpy(dst, block.bytes.data() + size_t{items[i].index} * kl, kl);
    recnos[i] = items[i].recno;
    common[i] = i == 0 ? 0 : static_cast<uint8_t>(common_prefix(dst - kl, dst, kl));
  }
  std::vector<SortItem>().swap(items);
  std::vector<uint8_t>().swap(block.bytes);
  std::vector<uint32_t>().swap(block.recnos);

  // Repeated entries and, for unique and candidate tags, repeated key values. A key
  // dropped here equals the one kept before it, so the next key's shared count holds.
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (kept > 0 && common[i] == kl) {
      const uint32_t prev = recnos[kept - 1];
      if (prev == recnos[i]) {
        return core::Status::InvalidArgument(
            describe(ix, ix.root, "record " + std::to_string(prev) + " given twice with one key"));
      }
      if (ix.kind() == TagKind::kCandidate) {
        return core::Status::Exists(describe(ix, ix.root,
                                             "records " + std::to_string(prev) + " and " +
                                                 std::to_string(recnos[i]) +
                                                 " share a key value"));
      }
      if (ix.kind() == TagKind::kUnique) {
        continue;  // sorted by record number: the first one stays
      }
    }
    if (kept != i) {
      std::memcpy(keys.data() + kept * kl, keys.data() + i * kl, kl);
      recnos[kept] = recnos[i];
      common[kept] = common[i];
    }
    ++kept;
  }
  const size_t count = kept;

  // The old tree's pages become free (and are reused first below). Pages of a damaged
  // tree that cannot be reached stay unused.
  std::vector<uint32_t> old_pages;
  (void)collect_pages(ix, true, &old_pages);
  drop_owned(&ix);
  for (uint32_t p : old_pages) {
    free_page(p);
  }

  // Leaves, filled greedily: each entry costs its record bytes (the width the leaf's
  // greatest record number needs) and the key bytes neither shared with the entry
  // before in the leaf nor trailing pad.
  const uint8_t pad = ix.fmt.pad;
  std::vector<uint8_t> trail(count);
  std::vector<uint8_t> dup(count);
  std::vector<LeafRun> leaves;
  {
    size_t in_leaf = 0;
    size_t stored = 0;
    uint32_t max_recno = 0;
    uint32_t width_limit = 0;  // greatest record number the current width holds
    size_t width = 0;
    size_t begin = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t t = trailing_pad_count(keys.data() + i * kl, kl, pad);
      trail[i] = static_cast<uint8_t>(t);
      uint32_t d = 0;
      if (in_leaf > 0) {
        const uint32_t limit = kl - std::max<uint32_t>(trail[i - 1], t);
        d = std::min<uint32_t>(common[i], limit);
      }
      const uint32_t m = std::max(max_recno, recnos[i]);
      if (m > width_limit || in_leaf == 0) {
        const cdx::LeafWidths w = cdx::leaf_widths(m, kl);
        width = w.bytes;
        width_limit = w.rec_bits >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << w.rec_bits) - 1;
      }
      const size_t total = (in_leaf + 1) * width + stored + (kl - d - t);
      if (in_leaf > 0 && total > cdx::kLeafArea) {
        leaves.push_back({begin, i, max_recno});
        begin = i;
        in_leaf = 0;
        stored = 0;
        d = 0;
        const cdx::LeafWidths w = cdx::leaf_widths(recnos[i], kl);
        width = w.bytes;
        width_limit = w.rec_bits >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << w.rec_bits) - 1;
        max_recno = recnos[i];
      } else {
        max_recno = m;
      }
      dup[i] = static_cast<uint8_t>(d);
      stored += kl - d - t;
      ++in_leaf;
    }
    leaves.push_back({begin, count, max_recno});
  }
  std::vector<uint8_t>().swap(common);

  const size_t leaf_count = leaves.size();
  std::vector<uint32_t> offsets(leaf_count);
  for (uint32_t& off : offsets) {
    INV_ASSIGN_OR_RETURN(off, allocate_page(ix));
  }
  std::vector<LevelEntry> level;
  level.reserve(leaf_count);
  std::array<uint8_t, cdx::kPageSize> page{};
  const uint32_t dup_bits = cdx::dup_bits_for(kl);
  const uint32_t field_mask = (1u << dup_bits) - 1;
  for (size_t l = 0; l < leaf_count; ++l) {
    const LeafRun& run = leaves[l];
    uint8_t* pg = page.data();
    std::memset(pg, 0, cdx::kPageSize);
    cdx::put16(pg + cdx::kNodeAttributes,
               leaf_count == 1 ? cdx::root_leaf_attributes(ix) : cdx::kAttrLeaf);
    cdx::put16(pg + cdx::kNodeKeyCount, static_cast<uint32_t>(run.end - run.begin));
    cdx::put32(pg + cdx::kNodeLeft, l > 0 ? offsets[l - 1] : cdx::kNone);
    cdx::put32(pg + cdx::kNodeRight, l + 1 < leaf_count ? offsets[l + 1] : cdx::kNone);
    const cdx::LeafWidths w = cdx::leaf_widths(run.max_recno, kl);
    cdx::put32(pg + cdx::kLeafRecMask,
               w.rec_bits >= 32 ? 0xFFFFFFFFu
                                : static_cast<uint32_t>((uint64_t{1} << w.rec_bits) - 1));
    pg[cdx::kLeafDupMask] = static_cast<uint8_t>(field_mask);
    pg[cdx::kLeafTrailMask] = static_cast<uint8_t>(field_mask);
    pg[cdx::kLeafRecBits] = static_cast<uint8_t>(w.rec_bits);
    pg[cdx::kLeafDupBits] = static_cast<uint8_t>(dup_bits);
    pg[cdx::kLeafTrailBits] = static_cast<uint8_t>(dup_bits);
    pg[cdx::kLeafEntryBytes] = static_cast<uint8_t>(w.bytes);
    size_t pos = cdx::kPageSize;
    uint8_t* e = pg + cdx::kLeafEntries;
    for (size_t i = run.begin; i < run.end; ++i, e += w.bytes) {
      const uint32_t d = dup[i];
      const uint32_t t = trail[i];
      const uint32_t stored = kl - d - t;
      pos -= stored;
      std::memcpy(pg + pos, keys.data() + i * kl + d, stored);
      const uint64_t v = static_cast<uint64_t>(recnos[i]) |
                         (static_cast<uint64_t>(d) << w.rec_bits) |
                         (static_cast<uint64_t>(t) << (w.rec_bits + dup_bits));
      for (uint32_t b = 0; b < w.bytes; ++b) {
        e[b] = static_cast<uint8_t>(v >> (8 * b));
      }
    }
    const size_t used = (run.end - run.begin) * w.bytes + (cdx::kPageSize - pos);
    cdx::put16(pg + cdx::kLeafFreeSpace, static_cast<uint32_t>(cdx::kLeafArea - used));
    put_pending(offsets[l], pg);
    if (run.end > run.begin) {
      level.push_back({keys.data() + (run.end - 1) * kl, recnos[run.end - 1], offsets[l]});
    }
  }
  uint32_t root = offsets[0];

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
    std::vector<LevelEntry> up;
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
        std::memcpy(dst, le.key, kl);
        cdx::put32be(dst + kl, le.recno);
        cdx::put32be(dst + kl + 4, le.child);
      }
      put_pending(offs[g], pg);
      const LevelEntry& last = level[at + entries - 1];
      up.push_back({last.key, last.recno, offs[g]});
      at += entries;
    }
    level.swap(up);
    root = offs[0];
  }
  ix.root = root;
  mark_header(ix);
  return core::Status::Ok();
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

}  // namespace table
