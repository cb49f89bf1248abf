// Private to the compound-index engine: one decoded 512-byte node and the codec
// between it and its page bytes (layout in cdx_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/table/cdx_format.h"

namespace table::cdx {

// How the nodes of one index are written: its key length and pad byte.
struct NodeFormat {
  uint32_t key_len = 0;
  uint8_t pad = kPadCharacter;
};

// A node with its keys expanded to key_len bytes each, contiguous. Interior nodes
// also carry the child offset of each entry.
struct Node {
  uint16_t attributes = 0;
  uint32_t left = kNone;
  uint32_t right = kNone;
  std::vector<uint8_t> keys;  // count() * key_len bytes
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;  // interior only; same length as recnos
  size_t stored_bytes = 0;  // leaves, as decoded: key bytes held in the key area

  bool leaf() const { return (attributes & kAttrLeaf) != 0; }
  bool root() const { return (attributes & kAttrRoot) != 0; }
  size_t count() const { return recnos.size(); }
  const uint8_t* key(size_t i, size_t key_len) const { return keys.data() + i * key_len; }
  uint8_t* key(size_t i, size_t key_len) { return keys.data() + i * key_len; }

  // Inserts an entry before position i (child ignored for leaves).
  void insert(size_t i, const uint8_t* key_bytes, size_t key_len, uint32_t recno,
              uint32_t child = 0);
  void erase(size_t i, size_t key_len);
  // Moves entries [0, n) to the end of `dst` (which must be of the same kind).
  void move_head(size_t n, size_t key_len, Node* dst);
  void set_entry(size_t i, const uint8_t* key_bytes, size_t key_len, uint32_t recno);
  void clear() {
    keys.clear();
    recnos.clear();
    children.clear();
  }
};

// The first problem found while decoding: what, and its byte offset inside the page.
struct NodeProblem {
  std::string what;
  size_t at = 0;
};

// Decodes `page` (512 bytes) into `out`. Pointers are not checked against the file
// (the caller does that). Returns false and fills `problem` for attributes outside
// 0..7, a key count that does not fit the node, leaf field widths or masks that
// disagree, dup/trail counts past the key length, key bytes overlapping the entry
// records, an interior node without entries, or entries out of order.
bool decode_node(const uint8_t* page, const NodeFormat& fmt, Node* out, NodeProblem* problem);

// Writes `node` into `page` (512 bytes). Precondition: a leaf fits (leaf_bytes <=
// kLeafArea) and an interior node has at most interior_capacity(key_len) entries.
void encode_node(const Node& node, const NodeFormat& fmt, uint8_t* page);

// Leaf field widths for a greatest record number: bytes per entry and record bits
// (dup/trail bits are dup_bits_for(key_len)).
struct LeafWidths {
  uint32_t bytes = 0;
  uint32_t rec_bits = 0;
};
LeafWidths leaf_widths(uint32_t max_recno, uint32_t key_len);

// Bytes a leaf would use of its 488-byte area for entries [begin, end) of `node`.
size_t leaf_bytes(const Node& node, size_t begin, size_t end, const NodeFormat& fmt);

// Where to cut an overfull leaf into [0, s) and [s, count): both halves fit. With
// `append` (the entry just added is the last of the rightmost leaf) the left half is
// kept as full as it can be, else the halves are balanced by bytes. 0 when no cut
// fits (cannot happen for key lengths <= 240).
size_t leaf_split_point(const Node& node, const NodeFormat& fmt, bool append);

// Count of pad bytes at the end of a key.
inline uint32_t trailing_pads(const uint8_t* key, uint32_t key_len, uint8_t pad) {
  uint32_t n = 0;
  while (n < key_len && key[key_len - 1 - n] == pad) {
    ++n;
  }
  return n;
}

// Leading bytes shared by two keys, limited as the family's writer limits it.
inline uint32_t dup_count(const uint8_t* prev, uint32_t prev_trail, const uint8_t* cur,
                          uint32_t cur_trail, uint32_t key_len) {
  const uint32_t limit = key_len - (prev_trail > cur_trail ? prev_trail : cur_trail);
  uint32_t n = 0;
  while (n < limit && prev[n] == cur[n]) {
    ++n;
  }
  return n;
}

// Little- and big-endian helpers for page fields.
inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t get32be(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}
inline void put32be(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
}

// The 8 bytes at p as a big-endian number (compilers make this one load and a swap).
inline uint64_t load_be64(const uint8_t* p) {
  return (static_cast<uint64_t>(p[0]) << 56) | (static_cast<uint64_t>(p[1]) << 48) |
         (static_cast<uint64_t>(p[2]) << 40) | (static_cast<uint64_t>(p[3]) << 32) |
         (static_cast<uint64_t>(p[4]) << 24) | (static_cast<uint64_t>(p[5]) << 16) |
         (static_cast<uint64_t>(p[6]) << 8) | static_cast<uint64_t>(p[7]);
}

// memcmp's sign for short keys, without the call: 8 bytes at a time.
inline int compare_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    const uint64_t x = load_be64(a);
    const uint64_t y = load_be64(b);
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  for (; n > 0; ++a, ++b, --n) {
    if (*a != *b) {
      return *a < *b ? -1 : 1;
    }
  }
  return 0;
}

// Compares entries as the tree orders them: key bytes unsigned, then record number.
inline int compare_entry(const uint8_t* a, uint32_t ra, const uint8_t* b, uint32_t rb,
                         size_t key_len) {
  const int c = compare_bytes(a, b, key_len);
  if (c != 0) {
    return c;
  }
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

}  // namespace table::cdx
