/*
 * Keeps the entries of a tag in a tree of fixed-size pages, ordered by key bytes and then record
 * number, with an interior entry repeating the greatest entry of its child. Lookups go down from
 * ix.root and leave a Path of page offsets and indexes, root first; inserts and removals then work
 * back up that Path to correct parents, split full nodes or free empty ones. Nodes are decoded by
 * load() into a cache shared by the tags of the file and changed there, with mark() called after a
 * change. Because an interior index names a child, a Path is good only until the tree is changed.
 */
#include <algorithm>
#include <cstring>

#include "platform/table/cdx_internal.h"

namespace table {

using cdx::Cached;
using cdx::Index;
using cdx::Node;
using cdx::Path;

// ---------------------------------------------------------------- pages

std::string CdxFile::Impl::describe(const Index& ix, uint32_t page,
                                   const std::string& what) const {
  return file_path + ": " + ix.label() + ": page " + std::to_string(page) + ": " + what;
}

core::Status CdxFile::Impl::corruption(const Index& ix, uint32_t page,
                                       const std::string& what) const {
  return core::Status::Corruption(describe(ix, page, what));
}

// A page pointer must be page-aligned, not below the first node, and leave room for a whole page
// before file_end. The sum is made in 64 bits because a target near 2^32 would wrap and pass.
// file_end already counts pages allocated in the current update, so pointers to those are
// accepted.
core::Status CdxFile::Impl::check_pointer(const Index& ix, uint32_t from, uint32_t target,
                                          const char* what) const {
  if (target % cdx::kPageSize != 0 || target < cdx::kFirstNodeOffset ||
      uint64_t{target} + cdx::kPageSize > file_end) {
    return corruption(ix, from,
                      std::string(what) + " " + std::to_string(target) +
                          " is not a page inside the file of " + std::to_string(file_end) +
                          " bytes");
  }
  return core::Status::Ok();
}

// The newest image wins: a page in pending replaces what the file holds. A page at or past
// disk_size has been allocated but is not on disk yet, so it reads as zeros instead of counting as
// cut short.
core::Status CdxFile::Impl::read_page(uint32_t offset, uint8_t* buf, const Index& ix) {
  const auto it = pending.find(offset);
  if (it != pending.end()) {
    std::memcpy(buf, it->second.data(), cdx::kPageSize);
    return core::Status::Ok();
  }
  if (offset >= disk_size) {
    std::memset(buf, 0, cdx::kPageSize);  // placed at the end during this update
    return core::Status::Ok();
  }
  INV_ASSIGN_OR_RETURN(const size_t n, file->read(offset, buf, cdx::kPageSize));
  if (n != cdx::kPageSize) {
    return corruption(ix, offset, "cut short by the end of the file");
  }
  return core::Status::Ok();
}

// The result belongs to the cache and dies when the entry is dropped. Pointer and decoding checks
// run only when the page is first brought in; a cached node is returned without them. `from` is
// the page holding the pointer and serves only the error messages.
core::Result<Cached*> CdxFile::Impl::load(Index& ix, uint32_t offset, uint32_t from) {
  if (recent != nullptr && recent->offset == offset && recent->owner == &ix) {
    touch(recent);
    return recent;
  }
  const auto it = cache.find(offset);
  if (it != cache.end()) {
    Cached* c = it->second.get();
    recent = c;
    // A page belongs to one tag. If another tag's tree leads to it as well, a change through one
    // would damage the other, so this is reported as corruption.
    if (c->owner != &ix) {
      return corruption(ix, offset, "also reached from the " + c->owner->label() +
                                        " (pointer at page " + std::to_string(from) + ")");
    }
    touch(c);
    return c;
  }
  INV_RETURN_IF_ERROR(check_pointer(ix, from, offset, "pointer"));
  std::array<uint8_t, cdx::kPageSize> page{};
  INV_RETURN_IF_ERROR(read_page(offset, page.data(), ix));
  auto c = std::make_unique<Cached>();
  cdx::NodeProblem problem;
  if (!cdx::decode_node(page.data(), ix.fmt, &c->node, &problem)) {
    return corruption(ix, offset,
                      problem.what + " (offset " + std::to_string(offset + problem.at) + ")");
  }
  const Node& n = c->node;
  if (n.left != cdx::kNone) {
    INV_RETURN_IF_ERROR(check_pointer(ix, offset, n.left, "left sibling"));
  }
  if (n.right != cdx::kNone) {
    INV_RETURN_IF_ERROR(check_pointer(ix, offset, n.right, "right sibling"));
  }
  if (n.left == offset || n.right == offset) {
    return corruption(ix, offset, "sibling pointer names the page itself");
  }
  for (uint32_t child : n.children) {
    INV_RETURN_IF_ERROR(check_pointer(ix, offset, child, "child"));
    if (child == offset) {
      return corruption(ix, offset, "child pointer names the page itself");
    }
  }
  c->offset = offset;
  c->owner = &ix;
  // An estimate taken once and stored with the node. The drop functions subtract this stored
  // figure, not a fresh one, so cache_used stays balanced even if the vectors have grown since.
  c->bytes = sizeof(Cached) + n.keys.capacity() + 4 * n.recnos.capacity() +
             4 * n.children.capacity() + 64;
  cache_used += c->bytes;
  touch(c.get());
  Cached* raw = c.get();
  cache.emplace(offset, std::move(c));
  recent = raw;
  return raw;
}

// Pages are taken first from those freed in memory, last freed first, then from the free list in
// the file, and only then by extending the file.
core::Result<uint32_t> CdxFile::Impl::allocate_page(const Index& ix) {
  if (!freed.empty()) {
    const uint32_t p = freed.back();
    freed.pop_back();
    return p;
  }
  if (free_head != 0) {
    const uint32_t p = free_head;
    INV_RETURN_IF_ERROR(check_pointer(bag, 0, p, "free page"));
    // A page on the free list that is also cached as a node would get two uses at once, so the
    // list cannot be right.
    if (cache.count(p) != 0) {
      return corruption(bag, p, "free page is in use by the " + cache.at(p)->owner->label());
    }
    std::array<uint8_t, cdx::kPageSize> page{};
    INV_RETURN_IF_ERROR(read_page(p, page.data(), bag));
    // The first four bytes of a free page link to the next one. Both 0 and kNone end the list, and
    // kNone is turned into 0 so that free_head has a single value for empty. free_head moves only
    // after the link has been checked.
    uint32_t next = cdx::get32(page.data());
    if (next == cdx::kNone) {
      next = 0;
    }
    if (next != 0) {
      INV_RETURN_IF_ERROR(check_pointer(bag, p, next, "next free page"));
      if (next == p) {
        return corruption(bag, p, "free list names the page itself");
      }
    }
    free_head = next;
    ++mod_seq;
    dirty = true;
    return p;
  }
  // The file has to end below kLockOffset, so the last pages before it are refused.
  if (file_end + cdx::kPageSize >= cdx::kLockOffset) {
    return core::Status::Overflow(file_path + ": " + ix.label() + ": the index file is full");
  }
  const auto p = static_cast<uint32_t>(file_end);
  file_end += cdx::kPageSize;
  return p;
}

core::Result<Cached*> CdxFile::Impl::new_node(Index& ix, uint16_t attributes) {
  INV_ASSIGN_OR_RETURN(const uint32_t p, allocate_page(ix));
  // A reused page may still have an old image in pending or an old node in the cache; both must go
  // before the new node takes the offset.
  pending.erase(p);
  drop_cached(p);
  auto c = std::make_unique<Cached>();
  c->node.attributes = attributes;
  c->offset = p;
  c->owner = &ix;
  c->bytes = sizeof(Cached) + 64;
  cache_used += c->bytes;
  Cached* raw = c.get();
  cache[p] = std::move(c);
  touch(raw);
  mark(raw);
  // Asking for the root attribute also makes the page the tag's root, so a caller does not set
  // ix.root itself.
  if (attributes & cdx::kAttrRoot) {
    ix.root = p;
    mark_header(ix);
  }
  return raw;
}

void CdxFile::Impl::drop_cached(uint32_t offset) {
  const auto it = cache.find(offset);
  if (it == cache.end()) {
    return;
  }
  // `recent` is a bare pointer into the cache and would dangle after the erase; load() reads
  // through it before it looks anywhere else.
  if (recent == it->second.get()) {
    recent = nullptr;
  }
  cache_used -= it->second->bytes;
  cache.erase(it);
}

void CdxFile::Impl::drop_owned(const Index* ix) {
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->second->owner == ix) {
      if (recent == it->second.get()) {
        recent = nullptr;
      }
      cache_used -= it->second->bytes;
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}

void CdxFile::Impl::clear_cache() {
  recent = nullptr;
  cache.clear();
  cache_used = 0;
}

// Destroys the cached node, so the caller must have copied whatever it still needs from it. The
// page goes to the in-memory list, from which allocate_page can hand it out again at once.
void CdxFile::Impl::free_page(uint32_t offset) {
  drop_cached(offset);
  pending.erase(offset);
  freed.push_back(offset);
  dirty = true;
  ++mod_seq;
}

void CdxFile::Impl::put_pending(uint32_t offset, const uint8_t* page) {
  pending[offset].assign(page, page + cdx::kPageSize);
}

// ---------------------------------------------------------------- descent and steps

template <typename Pick>
core::Status CdxFile::Impl::walk_down(Index& ix, Pick&& pick, Path* out) {
  // `pick` gives the first suitable index in a node, or its count when none suits. In an interior
  // node that is held to the last child, so a key above every entry still goes down the right
  // edge. In the leaf it is kept as it is, so the path may end one past the last entry; settle()
  // deals with that.
  out->clear();
  uint32_t at = ix.root;
  uint32_t from = ix.header;
  for (int level = 0;; ++level) {
    // Pointer loops are caught by depth alone, since pages visited on the way down are not
    // remembered.
    if (level >= cdx::kMaxDepth) {
      return corruption(ix, at, "tree deeper than " + std::to_string(cdx::kMaxDepth) +
                                    " levels (a pointer loop)");
    }
    INV_ASSIGN_OR_RETURN(Cached * c, load(ix, at, from));
    const Node& n = c->node;
    const uint32_t index = pick(n);
    if (n.leaf()) {
      out->push_back({at, index});
      return core::Status::Ok();
    }
    const uint32_t i = std::min<uint32_t>(index, static_cast<uint32_t>(n.count() - 1));
    out->push_back({at, i});
    from = at;
    at = n.children[i];
  }
}

namespace {

// First index i of `n` with ge(i) true (count when none).
template <typename Ge>
uint32_t lower(const Node& n, Ge&& ge) {
  // Needs ge to be false up to some index and true from there on. With four entries giving false,
  // false, true, true: mid 2 is true so hi becomes 2, mid 0+2 over 2 is 1 and false so lo becomes
  // 2, and 2 is returned.
  size_t lo = 0;
  size_t hi = n.count();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (ge(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return static_cast<uint32_t>(lo);
}

}  // namespace

// Finds the first entry not below (key, recno). As interior entries are the maxima of their
// children, the first one not below the target names the child to enter: with maxima 10, 20 and
// 30, a search for 15 takes index 1, and one for 35 gets 3, held to 2.
core::Status CdxFile::Impl::descend_lower(Index& ix, const uint8_t* key, uint32_t recno,
                                          Path* path) {
  const size_t kl = ix.key_len;
  return walk_down(
      ix,
      [&](const Node& n) {
        return lower(n, [&](size_t i) {
          return cdx::compare_entry(n.key(i, kl), n.recnos[i], key, recno, kl) >= 0;
        });
      },
      path);
}

// Compares only the first `len` bytes and ignores record numbers, so it finds prefixes. Non-strict
// stops at the first match, strict just after the last: for AA, AB, BA and the one-byte key A
// these are indexes 0 and 2.
core::Status CdxFile::Impl::descend_key(Index& ix, const uint8_t* key, size_t len, bool strict,
                                        Path* path) {
  const size_t kl = ix.key_len;
  return walk_down(
      ix,
      [&](const Node& n) {
        return lower(n, [&](size_t i) {
          const int c = cdx::compare_bytes(n.key(i, kl), key, len);
          return strict ? c > 0 : c >= 0;
        });
      },
      path);
}

// For the last edge the leaf index is the entry count, one past the end, so a backward step() from
// there lands on the last entry.
core::Status CdxFile::Impl::descend_edge(Index& ix, bool last, Path* path) {
  return walk_down(
      ix,
      [&](const Node& n) { return last ? static_cast<uint32_t>(n.count()) : 0u; }, path);
}

core::Status CdxFile::Impl::step(Index& ix, Path* path, bool forward, bool* moved) {
  *moved = false;
  const size_t kl = ix.key_len;
  // The walk is done on a copy, so at either end of the tree, or on an error, the caller's path
  // still stands where it did.
  Path p = *path;
  const size_t leaf_level = p.size() - 1;
  {
    INV_ASSIGN_OR_RETURN(Cached * c, load(ix, p.back().offset,
                                          leaf_level == 0 ? ix.header : p[leaf_level - 1].offset));
    if (!c->node.leaf()) {
      return corruption(ix, p.back().offset, "a path ends at an interior node");
    }
    const size_t count = c->node.count();
    uint32_t& i = p.back().index;
    // Going back, the index is first cut to the count, so a position past the end works too: index
    // 5 in a leaf of 5 entries becomes 4.
    if (forward ? i + 1 < count : (i > 0 && count > 0)) {
      i = forward ? i + 1 : std::min<uint32_t>(i, static_cast<uint32_t>(count)) - 1;
      *path = std::move(p);
      *moved = true;
      return core::Status::Ok();
    }
  }
  // Cross into the neighbouring leaf through the parents. The entry we leave from
  // bounds the one we land on, which catches loops and shared subtrees.
  const uint8_t* bound_key = nullptr;
  uint32_t bound_rec = 0;
  // More hops than the file has pages can only come from a loop through empty leaves, which the
  // order check below does not see.
  const uint64_t max_leaves = file_end / cdx::kPageSize + 1;
  for (uint64_t hop = 0; hop < max_leaves; ++hop) {
    {
      INV_ASSIGN_OR_RETURN(Cached * c, load(ix, p.back().offset,
                                            p.size() < 2 ? ix.header : p[p.size() - 2].offset));
      const Node& n = c->node;
      // An empty leaf has no entry to offer, so the bound from the leaf before it stays in force.
      if (n.count() > 0) {
        const size_t e = forward ? n.count() - 1 : 0;
        bound_key = n.key(e, kl);
        bound_rec = n.recnos[e];
      }
    }
    size_t l = p.size() - 1;
    bool found = false;
    // Climbs from the leaf's parent towards the root until an ancestor has another child in the
    // wanted direction. With a path of three levels, l is 1 and then 0.
    while (l-- > 0) {
      INV_ASSIGN_OR_RETURN(Cached * c, load(ix, p[l].offset, l == 0 ? ix.header : p[l - 1].offset));
      if (c->node.leaf() || p[l].index >= c->node.count()) {
        return corruption(ix, p[l].offset, "a path runs through a leaf or past a node");
      }
      if (forward ? p[l].index + 1 < c->node.count() : p[l].index > 0) {
        p[l].index = forward ? p[l].index + 1 : p[l].index - 1;
        found = true;
        break;
      }
    }
    if (!found) {
      return core::Status::Ok();  // at the end: path unchanged
    }
    // Drops the levels under that ancestor and goes down again along the near edge: first children
    // when moving forward, last children when moving back.
    p.resize(l + 1);
    for (;;) {
      if (p.size() > static_cast<size_t>(cdx::kMaxDepth)) {
        return corruption(ix, p.back().offset, "tree deeper than " +
                                                   std::to_string(cdx::kMaxDepth) + " levels");
      }
      INV_ASSIGN_OR_RETURN(Cached * parent, load(ix, p.back().offset,
                                                 p.size() < 2 ? ix.header
                                                              : p[p.size() - 2].offset));
      if (parent->node.leaf() || p.back().index >= parent->node.count()) {
        return corruption(ix, p.back().offset, "a path runs through a leaf or past a node");
      }
      const uint32_t child = parent->node.children[p.back().index];
      INV_ASSIGN_OR_RETURN(Cached * c, load(ix, child, p.back().offset));
      const auto count = static_cast<uint32_t>(c->node.count());
      const uint32_t index = forward || count == 0 ? 0 : count - 1;
      p.push_back({child, index});
      if (c->node.leaf()) {
        break;
      }
    }
    INV_ASSIGN_OR_RETURN(Cached * leaf, load(ix, p.back().offset, p[p.size() - 2].offset));
    if (leaf->node.count() == 0) {
      continue;
    }
    const uint32_t i = p.back().index;
    if (bound_key != nullptr) {
      // The entry reached must lie strictly beyond the one left behind. An equal entry is an error
      // too, as pairs of key and record number are unique in a tree.
      const int order =
          cdx::compare_entry(leaf->node.key(i, kl), leaf->node.recnos[i], bound_key, bound_rec, kl);
      if (forward ? order <= 0 : order >= 0) {
        return corruption(ix, p.back().offset,
                          "entries out of order with the neighbouring leaf (a pointer loop?)");
      }
    }
    *path = std::move(p);
    *moved = true;
    return core::Status::Ok();
  }
  return corruption(ix, p.back().offset, "more leaves than pages in the file");
}

// Turns a position one past a leaf's end, as the descents can leave it, into the first entry of
// the next non-empty leaf. *on_entry is false when no entry follows.
core::Status CdxFile::Impl::settle(Index& ix, Path* path, bool* on_entry) {
  INV_ASSIGN_OR_RETURN(Cached * c, load(ix, path->back().offset,
                                        path->size() < 2 ? ix.header
                                                         : (*path)[path->size() - 2].offset));
  if (path->back().index < c->node.count()) {
    *on_entry = true;
    return core::Status::Ok();
  }
  return step(ix, path, true, on_entry);
}

// The key returned points into the cached node, so it must be used or copied before that node is
// changed or dropped.
core::Status CdxFile::Impl::entry_at(Index& ix, const Path& path, const uint8_t** key,
                                     uint32_t* recno) {
  INV_ASSIGN_OR_RETURN(Cached * c, load(ix, path.back().offset,
                                        path.size() < 2 ? ix.header : path[path.size() - 2].offset));
  const uint32_t i = path.back().index;
  if (i >= c->node.count()) {
    return corruption(ix, path.back().offset, "position past the last entry");
  }
  *key = c->node.key(i, ix.key_len);
  *recno = c->node.recnos[i];
  return core::Status::Ok();
}

// ---------------------------------------------------------------- insert

core::Status CdxFile::Impl::propagate_max(Index& ix, const Path& path, size_t level) {
  // Copies the greatest entry of the node at `level` into its parent and goes on upwards only
  // while the changed entry is the parent's last. With parent maxima 20 and 40, a first child now
  // ending at 25 changes 20 to 25 and stops; a second child ending at 45 also changes the parent's
  // own maximum, so the level above follows.
  const size_t kl = ix.key_len;
  for (size_t l = level; l > 0; --l) {
    INV_ASSIGN_OR_RETURN(Cached * c, load(ix, path[l].offset, path[l - 1].offset));
    if (c->node.count() == 0) {
      return core::Status::Ok();
    }
    const size_t last = c->node.count() - 1;
    INV_ASSIGN_OR_RETURN(Cached * p, load(ix, path[l - 1].offset,
                                          l < 2 ? ix.header : path[l - 2].offset));
    const uint32_t j = path[l - 1].index;
    if (cdx::compare_entry(p->node.key(j, kl), p->node.recnos[j], c->node.key(last, kl),
                           c->node.recnos[last], kl) == 0) {
      return core::Status::Ok();
    }
    p->node.set_entry(j, c->node.key(last, kl), kl, c->node.recnos[last]);
    mark(p);
    if (j + 1 != p->node.count()) {
      return core::Status::Ok();
    }
  }
  return core::Status::Ok();
}

// The new page m takes the lower entries and the old page keeps the upper ones. The old page's
// offset and greatest entry thus stay as its parent has them, and the parent needs just one new
// entry, for m. If that overfills the parent, the loop splits it in turn.
core::Status CdxFile::Impl::split(Index& ix, const Path& path, size_t level, bool append) {
  const size_t kl = ix.key_len;
  for (;;) {
    const uint32_t n_off = path[level].offset;
    INV_ASSIGN_OR_RETURN(Cached * c, load(ix, n_off, level == 0 ? ix.header
                                                                : path[level - 1].offset));
    Node& n = c->node;
    size_t s = 0;
    if (n.leaf()) {
      s = cdx::leaf_split_point(n, ix.fmt, append);
      if (s == 0) {
        return core::Status::Unsupported(describe(ix, n_off, "leaf cannot be split"));
      }
    } else {
      // When keys arrive in ascending order, only the last entry stays behind, leaving the lower
      // page nearly full. With 101 entries, append moves 100, and an ordinary split moves 50.
      s = append ? n.count() - 1 : n.count() / 2;
    }
    const auto attrs = static_cast<uint16_t>(n.leaf() ? cdx::kAttrLeaf : 0);
    const bool was_root = level == 0;
    INV_ASSIGN_OR_RETURN(Cached * m, new_node(ix, attrs));
    const uint32_t m_off = m->offset;
    n.move_head(s, kl, &m->node);
    m->node.left = n.left;
    m->node.right = n_off;
    if (n.left != cdx::kNone) {
      // The left neighbour still names the old page as its right sibling. It must be found through
      // n.left before that link is overwritten below.
      INV_ASSIGN_OR_RETURN(Cached * l, load(ix, n.left, n_off));
      l->node.right = m_off;
      mark(l);
    }
    n.left = m_off;
    n.attributes = attrs;
    mark(c);
    ++ix.version;
    const uint8_t* m_max = m->node.key(m->node.count() - 1, kl);
    const uint32_t m_rec = m->node.recnos.back();
    // A split root stays in place as the right child, without its root attribute, and a new root
    // is made over both halves. This is where the loop ends at the latest, so `level` cannot drop
    // below 0.
    if (was_root) {
      n.left = m_off;
      n.right = cdx::kNone;
      m->node.left = cdx::kNone;
      INV_ASSIGN_OR_RETURN(Cached * r, new_node(ix, cdx::kAttrRoot));
      r->node.insert(0, m_max, kl, m_rec, m_off);
      r->node.insert(1, n.key(n.count() - 1, kl), kl, n.recnos.back(), n_off);
      return core::Status::Ok();
    }
    INV_ASSIGN_OR_RETURN(Cached * p, load(ix, path[level - 1].offset,
                                          level < 2 ? ix.header : path[level - 2].offset));
    const uint32_t j = path[level - 1].index;
    // m goes in front of the old page's entry, which moves to j + 1. If the parent has maxima 10
    // and 30 and the second child splits at 20, inserting at 1 gives 10, 20, 30.
    p->node.insert(j, m_max, kl, m_rec, m_off);
    mark(p);
    if (p->node.count() <= cdx::interior_capacity(kl)) {
      return core::Status::Ok();
    }
    // The parent is split as an append only if it is the rightmost node of its level and the child
    // just split is its last one. That child now sits at j + 1, hence the test of j + 2 against
    // the count.
    append = append && p->node.right == cdx::kNone && j + 2 == p->node.count();
    --level;
  }
}

core::Status CdxFile::Impl::tree_insert(Index& ix, const uint8_t* key, uint32_t recno) {
  const size_t kl = ix.key_len;
  Path path;
  INV_RETURN_IF_ERROR(descend_lower(ix, key, recno, &path));
  const size_t leaf_level = path.size() - 1;
  INV_ASSIGN_OR_RETURN(Cached * c, load(ix, path.back().offset,
                                        leaf_level == 0 ? ix.header : path[leaf_level - 1].offset));
  Node& n = c->node;
  const uint32_t idx = path.back().index;
  // Only the same key with the same record number is a duplicate here; equal keys of different
  // records stand side by side. Rules about unique keys are applied earlier, in do_insert.
  if (idx < n.count() && cdx::compare_entry(n.key(idx, kl), n.recnos[idx], key, recno, kl) == 0) {
    return core::Status::Exists(describe(ix, path.back().offset,
                                             "key already holds record " +
                                                 std::to_string(recno)));
  }
  n.insert(idx, key, kl, recno);
  mark(c);
  ++ix.version;
  const bool last = idx + 1 == n.count();
  // Must come before the split, which leaves the parent's entry for this page as it finds it and
  // relies on it being the true maximum.
  if (last) {
    INV_RETURN_IF_ERROR(propagate_max(ix, path, leaf_level));
  }
  // The entry is put in first and the size measured afterwards, so a leaf may exceed its page area
  // in memory until split() has divided it.
  if (cdx::leaf_bytes(n, 0, n.count(), ix.fmt) > cdx::kLeafArea) {
    INV_RETURN_IF_ERROR(split(ix, path, leaf_level, last && n.right == cdx::kNone));
  }
  return core::Status::Ok();
}

// ---------------------------------------------------------------- remove

core::Status CdxFile::Impl::unlink(Index& ix, uint32_t offset, Node& node) {
  // Joins the two neighbours to each other. The node's own links are left alone, since its page is
  // freed next.
  if (node.left != cdx::kNone) {
    INV_ASSIGN_OR_RETURN(Cached * l, load(ix, node.left, offset));
    l->node.right = node.right;
    mark(l);
  }
  if (node.right != cdx::kNone) {
    INV_ASSIGN_OR_RETURN(Cached * r, load(ix, node.right, offset));
    r->node.left = node.left;
    mark(r);
  }
  return core::Status::Ok();
}

core::Status CdxFile::Impl::remove_node(Index& ix, const Path& path, size_t level) {
  // Frees the empty node at `level` and takes its entry out of the parent, climbing as long as the
  // parent becomes empty as well. The root page is not freed but turned into an empty leaf, so a
  // tag always keeps a root.
  for (; level > 0; --level) {
    const uint32_t off = path[level].offset;
    {
      INV_ASSIGN_OR_RETURN(Cached * c, load(ix, off, path[level - 1].offset));
      // Has to precede free_page, which destroys the node whose sibling links are read here.
      INV_RETURN_IF_ERROR(unlink(ix, off, c->node));
    }
    free_page(off);
    INV_ASSIGN_OR_RETURN(Cached * p, load(ix, path[level - 1].offset,
                                          level < 2 ? ix.header : path[level - 2].offset));
    const uint32_t j = path[level - 1].index;
    p->node.erase(j, ix.key_len);
    mark(p);
    if (p->node.count() == 0) {
      if (level - 1 == 0) {
        p->node.clear();
        p->node.attributes = cdx::root_leaf_attributes(ix);
        p->node.left = p->node.right = cdx::kNone;
        return core::Status::Ok();
      }
      continue;
    }
    // After the erase, j equal to the count means that the parent's last entry went, so its
    // maximum is now smaller and the levels above must be told.
    if (j == p->node.count()) {
      return propagate_max(ix, path, level - 1);
    }
    return core::Status::Ok();
  }
  return core::Status::Ok();
}

core::Status CdxFile::Impl::collapse_root(Index& ix) {
  // A root with a single child only adds a level, so the child takes its place; this repeats while
  // the new root has one child too. The child's offset is copied and the child loaded before the
  // old root is freed.
  for (int i = 0; i < cdx::kMaxDepth; ++i) {
    INV_ASSIGN_OR_RETURN(Cached * r, load(ix, ix.root, ix.header));
    if (r->node.leaf() || r->node.count() != 1) {
      return core::Status::Ok();
    }
    const uint32_t old_root = ix.root;
    const uint32_t child = r->node.children[0];
    INV_ASSIGN_OR_RETURN(Cached * c, load(ix, child, old_root));
    free_page(old_root);
    c->node.attributes = c->node.leaf() ? cdx::root_leaf_attributes(ix) : cdx::kAttrRoot;
    c->node.left = c->node.right = cdx::kNone;
    mark(c);
    ix.root = child;
    mark_header(ix);
  }
  return core::Status::Ok();
}

core::Status CdxFile::Impl::tree_remove(Index& ix, const uint8_t* key, uint32_t recno) {
  const size_t kl = ix.key_len;
  Path path;
  INV_RETURN_IF_ERROR(descend_lower(ix, key, recno, &path));
  bool on = false;
  // The descent can stop one past the end of a leaf, so the position is settled first. The entry
  // found is merely the first not below the target and must still be compared for equality.
  INV_RETURN_IF_ERROR(settle(ix, &path, &on));
  const uint8_t* k = nullptr;
  uint32_t r = 0;
  if (on) {
    INV_RETURN_IF_ERROR(entry_at(ix, path, &k, &r));
  }
  if (!on || cdx::compare_entry(k, r, key, recno, kl) != 0) {
    return core::Status::NotFound(describe(ix, ix.root, "no entry for record " +
                                                                std::to_string(recno)));
  }
  const size_t leaf_level = path.size() - 1;
  INV_ASSIGN_OR_RETURN(Cached * c, load(ix, path.back().offset,
                                        leaf_level == 0 ? ix.header : path[leaf_level - 1].offset));
  const uint32_t idx = path.back().index;
  c->node.erase(idx, kl);
  mark(c);
  ++ix.version;
  // An emptied leaf is removed unless it is the root, which may stay empty. Otherwise, if the last
  // entry was erased, the parents take over the new maximum.
  if (c->node.count() == 0 && leaf_level > 0) {
    INV_RETURN_IF_ERROR(remove_node(ix, path, leaf_level));
  } else if (idx == c->node.count() && c->node.count() > 0) {
    INV_RETURN_IF_ERROR(propagate_max(ix, path, leaf_level));
  }
  return collapse_root(ix);
}

core::Status CdxFile::Impl::collect_pages(Index& ix, bool lenient, std::vector<uint32_t>* out) {
  // Interior nodes are decoded; leaves (the level under the deepest interior one on
  // the leftmost path) are only listed.
  std::unordered_set<uint32_t> seen;
  Path left;
  core::Status s = descend_edge(ix, false, &left);
  if (!s.ok()) {
    return lenient ? core::Status::Ok() : s;
  }
  // Leaves are taken to lie all at the depth of the leftmost one, so pages at that depth are
  // listed without being read. With a leftmost path of three pages, depth 2 is only listed.
  const size_t leaf_depth = left.size() - 1;
  struct Item {
    uint32_t offset;
    uint32_t from;
    size_t depth;
  };
  std::vector<Item> stack{{ix.root, ix.header, 0}};
  while (!stack.empty()) {
    const Item it = stack.back();
    stack.pop_back();
    // A page met twice means a loop or a shared subtree. Stopping at the second visit also keeps
    // the walk finite in lenient mode.
    if (!seen.insert(it.offset).second) {
      if (lenient) {
        continue;
      }
      return corruption(ix, it.offset, "reached twice");
    }
    out->push_back(it.offset);
    if (it.depth == leaf_depth) {
      continue;
    }
    auto c = load(ix, it.offset, it.from);
    if (!c.ok()) {
      if (lenient) {
        out->pop_back();  // not a node we can vouch for: leave it alone
        continue;
      }
      return c.status();
    }
    for (uint32_t child : (*c)->node.children) {
      stack.push_back({child, it.offset, it.depth + 1});
    }
  }
  return core::Status::Ok();
}

// ---------------------------------------------------------------- public updates

core::Status CdxFile::Impl::do_insert(Index& ix, const std::string& key, uint32_t recno) {
  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  if (ix.kind() != TagKind::kRegular) {
    Path path;
    // Searches by the full key without a record number, so the holder of the key value is found
    // whichever record it is.
    INV_RETURN_IF_ERROR(descend_key(ix, k, ix.key_len, false, &path));
    bool on = false;
    INV_RETURN_IF_ERROR(settle(ix, &path, &on));
    const uint8_t* found = nullptr;
    uint32_t r = 0;
    if (on) {
      INV_RETURN_IF_ERROR(entry_at(ix, path, &found, &r));
    }
    if (on && std::memcmp(found, k, ix.key_len) == 0) {
      // A candidate tag refuses a second record with the same key. The other non-regular tags keep
      // the lowest record number: if record 7 holds the key, inserting 9 succeeds without a
      // change, and inserting 3 removes 7 before 3 goes in.
      if (ix.kind() == TagKind::kCandidate || r == recno) {
        return core::Status::Exists(describe(ix, path.back().offset,
                                                 "key value already held by record " +
                                                     std::to_string(r)));
      }
      if (r < recno) {
        return core::Status::Ok();
      }
      INV_RETURN_IF_ERROR(tree_remove(ix, k, r));
    }
  }
  return tree_insert(ix, k, recno);
}

core::Status CdxFile::Impl::do_remove(Index& ix, const std::string& key, uint32_t recno) {
  // Needs the exact pair. A record that do_insert passed over because a lower one held the key has
  // no entry, and removing it gives NotFound.
  return tree_remove(ix, reinterpret_cast<const uint8_t*>(key.data()), recno);
}

core::Status CdxFile::insert(std::string_view name, std::string_view key, uint32_t recno) {
  return impl_->run(true, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    INV_ASSIGN_OR_RETURN(const std::string k, impl_->normalize_key(*ix, key, true));
    // Record numbers start at 1, so 0 is refused before the tree is touched.
    if (recno == 0) {
      return core::Status::InvalidArgument(impl_->file_path + ": " + ix->label() + ": record number 0");
    }
    return impl_->do_insert(*ix, k, recno);
  });
}

core::Status CdxFile::remove(std::string_view name, std::string_view key, uint32_t recno) {
  return impl_->run(true, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    INV_ASSIGN_OR_RETURN(const std::string k, impl_->normalize_key(*ix, key, true));
    return impl_->do_remove(*ix, k, recno);
  });
}

}  // namespace table
