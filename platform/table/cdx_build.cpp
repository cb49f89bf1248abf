// Bulk load of a tag: sort every (key, record) once, fill leaves greedily left to right,
// then build each interior level from the greatest entries of the level below.
#include <algorithm>
#include <cstring>

#include "platform/table/cdx_internal.h"

namespace table {

using cdx::Cached;
using cdx::Index;
using cdx::Node;

namespace {

struct SortItem {
  uint64_t head;  // the first 8 key bytes, big-endian, so most comparisons stop here
  uint32_t recno;
  uint32_t index;
};

uint64_t key_head(const uint8_t* key, size_t key_len) {
  uint64_t v = 0;
  if (key_len >= 8) {
    return cdx::load_be64(key);
  }
  for (size_t i = 0; i < 8; ++i) {
    v = (v << 8) | (i < key_len ? key[i] : 0);
  }
  return v;
}

// One entry of the level being built: the greatest entry of a node and the node.
struct LevelEntry {
  const uint8_t* key;
  uint32_t recno;
  uint32_t child;
};

}  // namespace

core::Status CdxFile::Impl::do_build(Index& ix, KeyList keys) {
  const uint32_t kl = ix.key_len;
  const size_t n = keys.size();
  if (n > 0xFFFFFFFFu) {
    return core::Status::InvalidArgument(describe(ix, ix.root, "too many keys"));
  }
  std::vector<uint8_t> buf(n * kl);
  std::vector<SortItem> items(n);
  const bool character = ix.key_type == KeyType::kCharacter;
  for (size_t i = 0; i < n; ++i) {
    std::string_view k = keys[i].first;
    if (character && k.size() > kl &&
        k.find_first_not_of(static_cast<char>(ix.fmt.pad), kl) == std::string_view::npos) {
      k = k.substr(0, kl);
    }
    if (k.size() > kl || (!character && k.size() != kl)) {
      return core::Status::InvalidArgument(describe(
          ix, ix.root, "key " + std::to_string(i) + " of " + std::to_string(k.size()) +
                           " bytes, key length " + std::to_string(kl)));
    }
    if (keys[i].second == 0) {
      return core::Status::InvalidArgument(describe(ix, ix.root, "record number 0"));
    }
    uint8_t* dst = buf.data() + i * kl;
    std::memcpy(dst, k.data(), k.size());
    std::memset(dst + k.size(), ix.fmt.pad, kl - k.size());
    items[i] = {key_head(dst, kl), keys[i].second, static_cast<uint32_t>(i)};
  }
  KeyList().swap(keys);

  const uint8_t* base = buf.data();
  auto key_of = [&](const SortItem& it) { return base + size_t{it.index} * kl; };
  const size_t tail = kl > 8 ? kl - 8 : 0;
  std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
    if (a.head != b.head) {
      return a.head < b.head;
    }
    if (tail != 0) {
      const int c = cdx::compare_bytes(key_of(a) + 8, key_of(b) + 8, tail);
      if (c != 0) {
        return c < 0;
      }
    }
    return a.recno < b.recno;
  });

  // Repeated entries and, for unique and candidate tags, repeated key values.
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (kept > 0) {
      const SortItem& prev = items[kept - 1];
      const bool same_key = prev.head == items[i].head &&
                            std::memcmp(key_of(prev), key_of(items[i]), kl) == 0;
      if (same_key && prev.recno == items[i].recno) {
        return core::Status::InvalidArgument(describe(
            ix, ix.root, "record " + std::to_string(prev.recno) + " given twice with one key"));
      }
      if (same_key && ix.kind() == TagKind::kCandidate) {
        return core::Status::Exists(describe(ix, ix.root,
                                             "records " + std::to_string(prev.recno) + " and " +
                                                 std::to_string(items[i].recno) +
                                                 " share a key value"));
      }
      if (same_key && ix.kind() == TagKind::kUnique) {
        continue;  // sorted by record number: the first one stays
      }
    }
    items[kept++] = items[i];
  }
  items.resize(kept);

  // The old tree's pages become free (and are reused first below). Pages of a damaged
  // tree that cannot be reached stay unused.
  std::vector<uint32_t> old_pages;
  (void)collect_pages(ix, true, &old_pages);
  drop_owned(&ix);
  for (uint32_t p : old_pages) {
    free_page(p);
  }

  // Leaves.
  std::vector<size_t> starts{0};
  cdx::LeafPacker packer(ix.fmt);
  packer.start();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!packer.add(key_of(items[i]), items[i].recno)) {
      starts.push_back(i);
      packer.start();
      packer.add(key_of(items[i]), items[i].recno);
    }
  }
  const size_t leaves = starts.size();
  std::vector<uint32_t> offsets(leaves);
  for (uint32_t& off : offsets) {
    INV_ASSIGN_OR_RETURN(off, allocate_page(ix));
  }
  std::vector<LevelEntry> level;
  level.reserve(leaves);
  std::array<uint8_t, cdx::kPageSize> page{};
  Node node;
  for (size_t l = 0; l < leaves; ++l) {
    const size_t begin = starts[l];
    const size_t end = l + 1 < leaves ? starts[l + 1] : items.size();
    node.clear();
    node.attributes = leaves == 1 ? cdx::root_leaf_attributes(ix) : cdx::kAttrLeaf;
    node.left = l > 0 ? offsets[l - 1] : cdx::kNone;
    node.right = l + 1 < leaves ? offsets[l + 1] : cdx::kNone;
    node.keys.resize((end - begin) * kl);
    node.recnos.resize(end - begin);
    for (size_t i = begin; i < end; ++i) {
      std::memcpy(node.key(i - begin, kl), key_of(items[i]), kl);
      node.recnos[i - begin] = items[i].recno;
    }
    cdx::encode_node(node, ix.fmt, page.data());
    put_pending(offsets[l], page.data());
    if (end > begin) {
      level.push_back({key_of(items[end - 1]), items[end - 1].recno, offsets[l]});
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
      const size_t count = per + (g < extra ? 1 : 0);
      node.clear();
      node.attributes = groups == 1 ? cdx::kAttrRoot : 0;
      node.left = g > 0 ? offs[g - 1] : cdx::kNone;
      node.right = g + 1 < groups ? offs[g + 1] : cdx::kNone;
      node.keys.resize(count * kl);
      node.recnos.resize(count);
      node.children.resize(count);
      for (size_t i = 0; i < count; ++i) {
        const LevelEntry& e = level[at + i];
        std::memcpy(node.key(i, kl), e.key, kl);
        node.recnos[i] = e.recno;
        node.children[i] = e.child;
      }
      cdx::encode_node(node, ix.fmt, page.data());
      put_pending(offs[g], page.data());
      const LevelEntry& last = level[at + count - 1];
      up.push_back({last.key, last.recno, offs[g]});
      at += count;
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
    return impl_->do_build(*ix, std::move(keys));
  });
}

}  // namespace table
