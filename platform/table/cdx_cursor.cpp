/*
 * Looks up keys in the tags of an index file, moves cursors over them, counts and lists entries,
 * and checks a tag's tree. Apart from steps answered by a cursor's own leaf copy, the work runs in
 * Impl::run() with a lambda that finds the tag and walks a Path of page offsets and entry indexes.
 * Entries lie in ascending order on disk, and a descending tag is served by walking the other way.
 * Between visits a cursor keeps its key, record number, path and leaf copy, stamped with epoch,
 * version and mod_seq so that a later move can tell whether they still hold.
 */
#include <cstring>
#include <map>

#include "platform/table/cdx_internal.h"

namespace table {

using cdx::Cached;
using cdx::Index;
using cdx::Node;
using cdx::Path;

// ---------------------------------------------------------------- seeks

core::Status CdxFile::Impl::seek_path(Index& ix, std::string_view key, SeekMode mode,
                                      Path* path, bool* on_entry, bool* match) {
  // Leaves `path` on the first entry, in the tag's own order, at or after the key. `on_entry` is
  // false when there is no such entry, and `match` says whether the entry found begins with the
  // searched bytes.
  std::string target;
  if (mode == SeekMode::kExact) {
    INV_ASSIGN_OR_RETURN(target, normalize_key(ix, key, false));
  } else {
    // Trailing blanks carry no meaning in a character prefix, so "AB  " searches for the two bytes
    // "AB". An all-blank key shrinks to nothing and then matches whatever entry the search lands
    // on.
    target = std::string(key);
    if (ix.key_type == KeyType::kCharacter) {
      while (!target.empty() && target.back() == ' ') {
        target.pop_back();
      }
    }
    // Checked after the blanks are gone, and needed because the memcmp() below reads target.size()
    // bytes from a stored key of only key_len bytes.
    if (target.size() > ix.key_len) {
      return core::Status::InvalidArgument(describe(
          ix, ix.root, "prefix of " + std::to_string(target.size()) + " bytes, key length " +
                           std::to_string(ix.key_len)));
    }
  }
  const auto* t = reinterpret_cast<const uint8_t*>(target.data());
  if (!ix.descending) {
    INV_RETURN_IF_ERROR(descend_key(ix, t, target.size(), false, path));
    INV_RETURN_IF_ERROR(settle(ix, path, on_entry));
  } else {
    // The first entry in descending order at or after the key is the last one on
    // disk whose key (or prefix) is <= it.
    INV_RETURN_IF_ERROR(descend_key(ix, t, target.size(), true, path));
    // With 10, 20, 30 on disk and 25 sought, the descent stops before 30 and the step back lands
    // on 20, the first entry after 25 in the order 30, 20, 10.
    INV_RETURN_IF_ERROR(step(ix, path, false, on_entry));
  }
  *match = false;
  if (*on_entry) {
    const uint8_t* k = nullptr;
    uint32_t r = 0;
    INV_RETURN_IF_ERROR(entry_at(ix, *path, &k, &r));
    *match = target.empty() || std::memcmp(k, t, target.size()) == 0;
  }
  return core::Status::Ok();
}

core::Result<std::optional<uint32_t>> CdxFile::seek(std::string_view name, std::string_view key,
                                                    SeekMode mode) {
  std::optional<uint32_t> out;
  const core::Status visit = impl_->run(false, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    Path path;
    bool on = false;
    bool match = false;
    INV_RETURN_IF_ERROR(impl_->seek_path(*ix, key, mode, &path, &on, &match));
    // `match` can be true only when the path stands on an entry, so entry_at() has something to
    // read. Without a match the result is an empty optional and not an error.
    if (match) {
      const uint8_t* k = nullptr;
      uint32_t r = 0;
      INV_RETURN_IF_ERROR(impl_->entry_at(*ix, path, &k, &r));
      out = r;
    }
    return core::Status::Ok();
  });
  if (!visit.ok()) {
    return visit;
  }
  return out;
}

// ---------------------------------------------------------------- cursors

core::Result<CdxCursor> CdxFile::cursor(std::string_view name) {
  std::string tag;
  const core::Status visit = impl_->run(false, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    // The cursor keeps the tag's name rather than the Index pointer, because a reload destroys the
    // Index objects. It also keeps `this`, so the CdxFile has to outlive its cursors.
    tag = ix->name;
    return core::Status::Ok();
  });
  if (!visit.ok()) {
    return visit;
  }
  return CdxCursor(this, tag);
}

bool CdxFile::Impl::unchanged_since_visit() const {
  // Tells whether the state loaded by the last visit is still current, without taking the lock or
  // reading through the file object.
  if (!loaded) {
    return false;
  }
  // An unshared file has no other writers to watch for, and while this object holds the lock no
  // other process can update the index.
  if (!options.shared || locked) {
    return true;
  }
  // Without a live view nothing can be proved here, so the caller falls back to a full visit,
  // which takes the lock and refreshes.
  if (live_head == nullptr) {
    return false;
  }
  // The writer puts the bag header last, after every page of its update: while these
  // bytes are as they were, the leaf copied under the lock is the current one.
  for (size_t i = 0; i < bag_head.size(); ++i) {
    if (live_head[i] != bag_head[i]) {
      return false;
    }
  }
  return true;
}

bool CdxFile::Impl::step_in_leaf(CdxCursor& c, bool next) {
  // The fast path of cursor_move(): it steps within the leaf copied into the cursor and touches
  // neither cache nor lock. A changed epoch means the state was reloaded, and a changed mod_seq
  // means this object altered some tree since the copy was made. False means only that the full
  // path must decide, not that the walk has ended.
  if (c.state_ != CdxCursor::State::kOnEntry || c.path_.empty() || c.epoch_ != epoch ||
      c.leaf_seq_ != mod_seq || !unchanged_since_visit()) {
    return false;
  }
  uint32_t& index = c.path_.back().second;
  const size_t count = c.leaf_recnos_.size();
  // Next on a descending tag moves to a lower index: with next and descending_ both true, forward
  // is false.
  const bool forward = next != c.descending_;
  // Either end of the leaf is left to the full path, since the neighbouring entry lies in another
  // leaf. The test on index 0 also keeps the subtraction below from wrapping.
  if (index >= count || (forward ? index + 1 >= count : index == 0)) {
    return false;
  }
  index = forward ? index + 1 : index - 1;
  // The copied keys lie back to back at a fixed width, so with 10-byte keys entry 3 starts at byte
  // 30. The size of the current key serves as that width.
  const size_t key_len = c.key_.size();
  c.key_.assign(reinterpret_cast<const char*>(c.leaf_keys_.data() + index * key_len), key_len);
  c.recno_ = c.leaf_recnos_[index];
  return true;
}

void CdxFile::Impl::copy_leaf(CdxCursor& c, const Index& ix, const Node& leaf) {
  // The cursor gets copies, not pointers, because the cached node can be evicted as soon as the
  // visit ends. The mod_seq stamp ties the copy to the tree state it was taken from.
  c.leaf_keys_ = leaf.keys;
  c.leaf_recnos_ = leaf.recnos;
  c.leaf_seq_ = mod_seq;
  c.descending_ = ix.descending;
}

core::Result<bool> CdxFile::cursor_move(CdxCursor& c, Move how) {
  Impl& m = *impl_;
  if ((how == Move::kNext || how == Move::kPrev) && m.step_in_leaf(c, how == Move::kNext)) {
    return true;
  }
  // The full path first tries a step inside the cached leaf, then walks the tree from an edge or
  // from the cursor's restored position. Cursor state is settled only at the end, so a failed walk
  // leaves the cursor where it was.
  bool result = false;
  const core::Status visit = m.run(false, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, m.find(c.tag_));
    const bool desc = ix->descending;
    // A step inside the current leaf of an unchanged tag needs no path walk.
    if ((how == Move::kNext || how == Move::kPrev) && c.state_ == CdxCursor::State::kOnEntry &&
        c.epoch_ == m.epoch && c.version_ == ix->version && !c.path_.empty()) {
      // A reference into the cursor's own path, so changing `index` below moves the cursor itself.
      // The ancestors' indexes stay right because the leaf does not change.
      auto& [off, index] = c.path_.back();
      // The page that points at the leaf: its parent in the path, or the tag's header when the
      // leaf is the root.
      const uint32_t parent = c.path_.size() < 2 ? ix->header : c.path_[c.path_.size() - 2].first;
      INV_ASSIGN_OR_RETURN(Cached * leaf, m.load(*ix, off, parent));
      const Node& n = leaf->node;
      const bool forward = (how == Move::kNext) != desc;
      if (n.leaf() && index < n.count() && (forward ? index + 1 < n.count() : index > 0)) {
        index = forward ? index + 1 : index - 1;
        c.key_.assign(reinterpret_cast<const char*>(n.key(index, ix->key_len)), ix->key_len);
        c.recno_ = n.recnos[index];
        // Refreshing the copy lets the following steps use step_in_leaf() again, which a changed
        // mod_seq had ruled out.
        m.copy_leaf(c, *ix, n);
        result = true;
        return core::Status::Ok();
      }
    }
    Path path;
    bool on = false;
    // Goes to the first or last entry on disk. The descent toward the end stops past the last
    // entry, so one step back is needed to stand on it. On an empty tag `on` stays false.
    auto phys_edge = [&](bool last) -> core::Status {
      INV_RETURN_IF_ERROR(m.descend_edge(*ix, last, &path));
      return last ? m.step(*ix, &path, false, &on) : m.settle(*ix, &path, &on);
    };
    // Back on the cursor's entry: `exact` when it is still there, else on the first
    // entry after where it stood (or past the end).
    auto restore = [&](bool* exact) -> core::Status {
      // Equal epoch and version mean the tree has not changed under the cursor, so the saved
      // offsets and indexes can be reused without a search.
      if (c.epoch_ == m.epoch && c.version_ == ix->version && !c.path_.empty()) {
        for (const auto& [off, i] : c.path_) {
          path.push_back({off, i});
        }
        *exact = true;
        return core::Status::Ok();
      }
      const auto* k = reinterpret_cast<const uint8_t*>(c.key_.data());
      // The saved key is about to be compared over key_len bytes, so a tag that came back from a
      // reload with another key length must not get further.
      if (c.key_.size() != ix->key_len) {
        return m.corruption(*ix, ix->root, "key length changed under a cursor");
      }
      // The search uses key and record number together, because in a regular tag the same key can
      // belong to several records.
      INV_RETURN_IF_ERROR(m.descend_lower(*ix, k, c.recno_, &path));
      bool here = false;
      INV_RETURN_IF_ERROR(m.settle(*ix, &path, &here));
      *exact = false;
      if (here) {
        const uint8_t* e = nullptr;
        uint32_t r = 0;
        INV_RETURN_IF_ERROR(m.entry_at(*ix, path, &e, &r));
        *exact = cdx::compare_entry(e, r, k, c.recno_, ix->key_len) == 0;
        if (!*exact) {
          on = true;  // already on the following entry
        }
      }
      return core::Status::Ok();
    };
    auto phys_step = [&](bool forward) -> core::Status {
      bool exact = false;
      INV_RETURN_IF_ERROR(restore(&exact));
      // Suppose the cursor stood on 20 in 10, 20, 30 and 20 was removed. restore() then lands on
      // 30, which already is the answer going forward, while going back needs one step from there
      // to reach 10.
      if (exact || !forward) {
        return m.step(*ix, &path, forward, &on);
      }
      return core::Status::Ok();  // `on` says whether a following entry exists
    };
    // Decides on which side the cursor is left when no entry is found, so that a move in the
    // opposite direction comes back in at the proper edge.
    bool toward_end = true;  // in the tag's order
    switch (how) {
      case Move::kFirst:
        // The first entry of a descending tag is the last one on disk, so `desc` itself picks the
        // edge. kLast uses the opposite.
        INV_RETURN_IF_ERROR(phys_edge(desc));
        break;
      case Move::kLast:
        toward_end = false;
        INV_RETURN_IF_ERROR(phys_edge(!desc));
        break;
      case Move::kNext:
        // Moving on past the end stays there and is no error. kPrev does the same before the first
        // entry.
        if (c.state_ == CdxCursor::State::kAfterLast) {
          result = false;
          return core::Status::Ok();
        }
        if (c.state_ == CdxCursor::State::kBeforeFirst) {
          INV_RETURN_IF_ERROR(phys_edge(desc));
        } else {
          INV_RETURN_IF_ERROR(phys_step(!desc));
        }
        break;
      case Move::kPrev:
        toward_end = false;
        if (c.state_ == CdxCursor::State::kBeforeFirst) {
          result = false;
          return core::Status::Ok();
        }
        if (c.state_ == CdxCursor::State::kAfterLast) {
          INV_RETURN_IF_ERROR(phys_edge(!desc));
        } else {
          INV_RETURN_IF_ERROR(phys_step(desc));
        }
        break;
    }
    if (on) {
      INV_RETURN_IF_ERROR(m.place_cursor(c, *ix, path));
    } else {
      c.state_ = toward_end ? CdxCursor::State::kAfterLast : CdxCursor::State::kBeforeFirst;
      // The path means something only while the cursor is on an entry. The old key and record
      // number stay but are not used in the two off-entry states.
      c.path_.clear();
    }
    result = on;
    return core::Status::Ok();
  });
  if (!visit.ok()) {
    return visit;
  }
  return result;
}

core::Status CdxFile::Impl::place_cursor(CdxCursor& c, cdx::Index& ix,
                                        const cdx::Path& path) {
  const uint8_t* k = nullptr;
  uint32_t r = 0;
  // Both calls that can fail come before the first change to the cursor, so an error leaves its
  // former position whole.
  INV_RETURN_IF_ERROR(entry_at(ix, path, &k, &r));
  // entry_at() left the leaf in the cache.
  INV_ASSIGN_OR_RETURN(Cached * leaf, load(ix, path.back().offset,
                                           path.size() < 2 ? ix.header
                                                           : path[path.size() - 2].offset));
  copy_leaf(c, ix, leaf->node);
  c.state_ = CdxCursor::State::kOnEntry;
  c.key_.assign(reinterpret_cast<const char*>(k), ix.key_len);
  c.recno_ = r;
  c.path_.clear();
  for (const cdx::Step& st : path) {
    c.path_.emplace_back(st.offset, st.index);
  }
  // These stamps are what restore() and the leaf shortcut compare before they trust the saved
  // path.
  c.epoch_ = epoch;
  c.version_ = ix.version;
  return core::Status::Ok();
}

core::Result<bool> CdxFile::cursor_seek(CdxCursor& c, std::string_view key, SeekMode mode) {
  Impl& m = *impl_;
  bool match = false;
  const core::Status visit = m.run(false, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, m.find(c.tag_));
    Path path;
    bool on = false;
    INV_RETURN_IF_ERROR(m.seek_path(*ix, key, mode, &path, &on, &match));
    // The cursor is placed even without a match: it then stands on the first entry after the key,
    // and the caller gets false. Only when nothing follows the key does it go past the end.
    if (on) {
      INV_RETURN_IF_ERROR(m.place_cursor(c, *ix, path));
    } else {
      c.state_ = CdxCursor::State::kAfterLast;
      c.path_.clear();
    }
    return core::Status::Ok();
  });
  if (!visit.ok()) {
    return visit;
  }
  return match;
}

core::Result<bool> CdxCursor::first() { return file_->cursor_move(*this, CdxFile::Move::kFirst); }
core::Result<bool> CdxCursor::last() { return file_->cursor_move(*this, CdxFile::Move::kLast); }
core::Result<bool> CdxCursor::next() { return file_->cursor_move(*this, CdxFile::Move::kNext); }
core::Result<bool> CdxCursor::prev() { return file_->cursor_move(*this, CdxFile::Move::kPrev); }
core::Result<bool> CdxCursor::seek(std::string_view key, SeekMode mode) {
  return file_->cursor_seek(*this, key, mode);
}

// ---------------------------------------------------------------- whole-tag walks

core::Status CdxFile::Impl::count_keys(Index& ix, uint64_t* n) {
  *n = 0;
  // Counts leaf by leaf rather than entry by entry, so leaves of 40 and 25 entries take two rounds
  // and give 65.
  Path path;
  INV_RETURN_IF_ERROR(descend_edge(ix, false, &path));
  for (;;) {
    INV_ASSIGN_OR_RETURN(Cached * c, load(ix, path.back().offset,
                                          path.size() < 2 ? ix.header
                                                          : path[path.size() - 2].offset));
    const size_t count = c->node.count();
    *n += count;
    // Standing on the leaf's last entry makes the next step cross into the following leaf. An
    // empty root leaf has no last entry, and without the zero case count - 1 would wrap.
    path.back().index = count == 0 ? 0 : static_cast<uint32_t>(count - 1);
    bool moved = false;
    INV_RETURN_IF_ERROR(step(ix, &path, true, &moved));
    if (!moved) {
      return core::Status::Ok();
    }
  }
}

core::Status CdxFile::Impl::collect_entries(Index& ix, std::vector<IndexEntry>* out) {
  // Returns entries in disk order, ascending even for a descending tag. reload() uses it on the
  // tag directory, so it must work before any tag is known.
  Path path;
  INV_RETURN_IF_ERROR(descend_edge(ix, false, &path));
  bool on = false;
  INV_RETURN_IF_ERROR(settle(ix, &path, &on));
  while (on) {
    INV_ASSIGN_OR_RETURN(Cached * c, load(ix, path.back().offset,
                                          path.size() < 2 ? ix.header
                                                          : path[path.size() - 2].offset));
    const Node& n = c->node;
    for (size_t i = path.back().index; i < n.count(); ++i) {
      out->push_back({std::string(reinterpret_cast<const char*>(n.key(i, ix.key_len)),
                                  ix.key_len),
                      n.recnos[i]});
    }
    // `on` promised an entry here, so count() is at least 1. From the last entry, step() goes to
    // the next leaf.
    path.back().index = static_cast<uint32_t>(n.count() - 1);
    INV_RETURN_IF_ERROR(step(ix, &path, true, &on));
  }
  return core::Status::Ok();
}

core::Result<uint64_t> CdxFile::key_count(std::string_view name) {
  uint64_t n = 0;
  const core::Status visit = impl_->run(false, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    return impl_->count_keys(*ix, &n);
  });
  if (!visit.ok()) {
    return visit;
  }
  return n;
}

core::Result<std::vector<IndexEntry>> CdxFile::entries(std::string_view name) {
  std::vector<IndexEntry> out;
  const core::Status visit = impl_->run(false, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    return impl_->collect_entries(*ix, &out);
  });
  if (!visit.ok()) {
    return visit;
  }
  return out;
}

// ---------------------------------------------------------------- verify

core::Status CdxFile::Impl::verify_tree(Index& ix) {
  // Walks the whole tree once, checking shape, order and the bounds held in parent nodes, then
  // checks the sibling links of the leaves. It stops at the first fault and changes nothing.
  const size_t kl = ix.key_len;
  std::unordered_set<uint32_t> seen;
  std::map<size_t, std::vector<uint32_t>> levels;
  int leaf_depth = -1;
  std::string prev_key;
  uint32_t prev_rec = 0;
  bool have_prev = false;
  // Both unique and candidate tags forbid a repeated key value.
  const bool unique = ix.kind() != TagKind::kRegular;

  struct Frame {
    uint32_t offset;
    uint32_t from;
    int depth;
    std::string bound_key;  // the parent entry naming this node ("" for the root)
    uint32_t bound_rec;
  };
  // Depth-first, children in order: a stack of frames pushed in reverse.
  std::vector<Frame> stack{{ix.root, ix.header, 0, std::string(), 0}};
  // Children are pushed last to first, so they pop left to right. That order is what lets prev_key
  // be compared across leaves and makes each list in `levels` run from left to right.
  while (!stack.empty()) {
    Frame f = std::move(stack.back());
    stack.pop_back();
    if (f.depth >= cdx::kMaxDepth) {
      return corruption(ix, f.offset, "tree deeper than " + std::to_string(cdx::kMaxDepth) +
                                          " levels");
    }
    // A page reached a second time means a cycle or two parents sharing a child. Either would make
    // the walk repeat entries.
    if (!seen.insert(f.offset).second) {
      return corruption(ix, f.offset, "reached twice (pointer at page " +
                                          std::to_string(f.from) + ")");
    }
    INV_ASSIGN_OR_RETURN(Cached * c, load(ix, f.offset, f.from));
    const Node& n = c->node;
    const bool is_root = f.depth == 0;
    if (n.root() != is_root) {
      return corruption(ix, f.offset, is_root ? "root without the root attribute"
                                              : "root attribute below the root");
    }
    levels[static_cast<size_t>(f.depth)].push_back(f.offset);
    // Also guards the count() - 1 below, which would wrap on an empty node. An empty root is
    // allowed and stands for a tag without entries.
    if (n.count() == 0 && !is_root) {
      return corruption(ix, f.offset, "empty node below the root");
    }
    if (!is_root) {
      // A parent entry holds the greatest key and record number of its child. If a child ends with
      // key 20 and record 7, its parent entry must say exactly that, or searches would go down the
      // wrong branch.
      const size_t last = n.count() - 1;
      if (cdx::compare_entry(n.key(last, kl), n.recnos[last],
                             reinterpret_cast<const uint8_t*>(f.bound_key.data()), f.bound_rec,
                             kl) != 0) {
        return corruption(ix, f.offset, "greatest entry differs from its entry in page " +
                                            std::to_string(f.from));
      }
    }
    if (n.leaf()) {
      // The first leaf reached sets the depth that the remaining leaves must share.
      if (leaf_depth < 0) {
        leaf_depth = f.depth;
      } else if (leaf_depth != f.depth) {
        return corruption(ix, f.offset, "leaves at depths " + std::to_string(leaf_depth) +
                                            " and " + std::to_string(f.depth));
      }
      for (size_t i = 0; i < n.count(); ++i) {
        const uint8_t* k = n.key(i, kl);
        if (have_prev) {
          const auto* p = reinterpret_cast<const uint8_t*>(prev_key.data());
          if (cdx::compare_entry(p, prev_rec, k, n.recnos[i], kl) >= 0) {
            return corruption(ix, f.offset, "entry " + std::to_string(i) +
                                                " out of order with the previous leaf");
          }
          // Equal keys get this far only when their record numbers differ, which is legal in a
          // regular tag alone.
          if (unique && std::memcmp(p, k, kl) == 0) {
            return corruption(ix, f.offset, "key value repeated in a unique tag (records " +
                                                std::to_string(prev_rec) + " and " +
                                                std::to_string(n.recnos[i]) + ")");
          }
        }
        prev_key.assign(reinterpret_cast<const char*>(k), kl);
        prev_rec = n.recnos[i];
        have_prev = true;
      }
      continue;
    }
    // Its children would have to be leaves deeper than those already met, so the fault can be
    // reported here.
    if (leaf_depth >= 0 && f.depth >= leaf_depth) {
      return corruption(ix, f.offset, "interior node at the depth of the leaves");
    }
    for (size_t i = n.count(); i-- > 0;) {
      stack.push_back({n.children[i], f.offset, f.depth + 1,
                       std::string(reinterpret_cast<const char*>(n.key(i, kl)), kl),
                       n.recnos[i]});
    }
  }
  if (leaf_depth >= 0) {
    // The leaves from left to right. For pages A, B, C the links must read none/B, A/C and B/none,
    // or stepping from leaf to leaf would part from the tree.
    const std::vector<uint32_t>& offs = levels[static_cast<size_t>(leaf_depth)];
    for (size_t i = 0; i < offs.size(); ++i) {
      INV_ASSIGN_OR_RETURN(Cached * c, load(ix, offs[i], ix.header));
      const uint32_t want_left = i == 0 ? cdx::kNone : offs[i - 1];
      const uint32_t want_right = i + 1 == offs.size() ? cdx::kNone : offs[i + 1];
      if (c->node.left != want_left || c->node.right != want_right) {
        return corruption(ix, offs[i], "sibling links " + std::to_string(c->node.left) + "/" +
                                           std::to_string(c->node.right) + ", want " +
                                           std::to_string(want_left) + "/" +
                                           std::to_string(want_right));
      }
    }
  }
  return core::Status::Ok();
}

core::Status CdxFile::verify(std::string_view name) {
  return impl_->run(false, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(Index * ix, impl_->find(name));
    return impl_->verify_tree(*ix);
  });
}

}  // namespace table
