/*
 * Converts index nodes between packed 512-byte page images and vectors of full-length keys, edits
 * those vectors, and decides where an overfull leaf is cut. Decoding takes the links and the count
 * from the page, then branches on the leaf bit: leaf keys are rebuilt from a shared prefix, stored
 * bytes and pads, while interior keys are copied whole. Encoding reverses this and checks nothing,
 * so callers measure a leaf first. Measuring, cutting and encoding count prefixes and pads by the
 * same rule, which is why their sizes agree.
 */
#include "platform/table/cdx_node.h"

#include <algorithm>
#include <cstdint>

namespace table::cdx {

// keys is one flat array, so entry i starts at byte i * key_len: with 10-byte keys, position 3 is
// byte 30. i may equal count(), which appends. key_bytes must not point into this node's own keys,
// since a range insert can move them while it reads. The leaf bit must be set beforehand, as it
// decides whether children grows along with recnos.
void Node::insert(size_t i, const uint8_t* key_bytes, size_t key_len, uint32_t recno,
                  uint32_t child) {
  keys.insert(keys.begin() + static_cast<ptrdiff_t>(i * key_len), key_bytes,
              key_bytes + key_len);
  recnos.insert(recnos.begin() + static_cast<ptrdiff_t>(i), recno);
  if (!leaf()) {
    children.insert(children.begin() + static_cast<ptrdiff_t>(i), child);
  }
}

void Node::erase(size_t i, size_t key_len) {
  keys.erase(keys.begin() + static_cast<ptrdiff_t>(i * key_len),
             keys.begin() + static_cast<ptrdiff_t>((i + 1) * key_len));
  recnos.erase(recnos.begin() + static_cast<ptrdiff_t>(i));
  if (!leaf()) {
    children.erase(children.begin() + static_cast<ptrdiff_t>(i));
  }
}

// Copies first and erases afterwards, so dst ends with its own entries followed by these; it stays
// sorted only if they belong above what it already holds. This node's leaf bit alone decides
// whether children move. dst must be a different node and n at most count().
void Node::move_head(size_t n, size_t key_len, Node* dst) {
  const auto kn = static_cast<ptrdiff_t>(n * key_len);
  const auto rn = static_cast<ptrdiff_t>(n);
  dst->keys.insert(dst->keys.end(), keys.begin(), keys.begin() + kn);
  dst->recnos.insert(dst->recnos.end(), recnos.begin(), recnos.begin() + rn);
  keys.erase(keys.begin(), keys.begin() + kn);
  recnos.erase(recnos.begin(), recnos.begin() + rn);
  if (!leaf()) {
    dst->children.insert(dst->children.end(), children.begin(), children.begin() + rn);
    children.erase(children.begin(), children.begin() + rn);
  }
}

// The child offset at i is left alone, so an interior entry can change its key while pointing to
// the same child. Order against the neighbours is up to the caller.
void Node::set_entry(size_t i, const uint8_t* key_bytes, size_t key_len, uint32_t recno) {
  std::memcpy(key(i, key_len), key_bytes, key_len);
  recnos[i] = recno;
}

// Takes the smallest entry that still holds the greatest record number after the two equally wide
// dup and trail fields. With dup_bits 4 and need 9, one byte leaves 0 record bits, two leave 8 and
// three leave 16, so the result is {3, 16}.
LeafWidths leaf_widths(uint32_t max_recno, uint32_t key_len) {
  const uint32_t dup_bits = dup_bits_for(key_len);
  const uint32_t need = std::max<uint32_t>(1, bits_for(max_recno));
  for (uint32_t bytes = 1; bytes <= kMaxEntryBytes; ++bytes) {
    // Without this the unsigned subtraction below would wrap and make a too small entry look
    // roomy.
    if (8 * bytes < 2 * dup_bits) {
      continue;
    }
    // The record field gets all the spare bits, not just the needed ones, so the three fields fill
    // the entry exactly.
    const uint32_t rec_bits = 8 * bytes - 2 * dup_bits;
    if (rec_bits >= need) {
      return {bytes, rec_bits};
    }
  }
  return {kMaxEntryBytes, 8 * kMaxEntryBytes - 2 * dup_bits};  // unreachable for key_len <= 240
}

namespace {

uint32_t rec_mask_for(uint32_t rec_bits) {
  // The mask field on the page has 32 bits, so a wider record field still gets a full 32-bit mask;
  // 8 bits give 0xFF.
  return rec_bits >= 32 ? 0xFFFFFFFFu : static_cast<uint32_t>((uint64_t{1} << rec_bits) - 1);
}

}  // namespace

// Sizes the range as a leaf of its own, so the key at begin shares nothing. For 10-byte keys
// padded with spaces, SMITH has 5 pads and costs 5 bytes; SMITHSON after it shares 5, has 2 pads
// and costs 3.
size_t leaf_bytes(const Node& node, size_t begin, size_t end, const NodeFormat& fmt) {
  const uint32_t kl = fmt.key_len;
  uint32_t max_recno = 0;
  size_t stored = 0;
  uint32_t prev_trail = 0;
  for (size_t i = begin; i < end; ++i) {
    max_recno = std::max(max_recno, node.recnos[i]);
    const uint8_t* k = node.key(i, kl);
    const uint32_t trail = trailing_pads(k, kl, fmt.pad);
    const uint32_t dup =
        i == begin ? 0 : dup_count(node.key(i - 1, kl), prev_trail, k, trail, kl);
    stored += kl - dup - trail;
    prev_trail = trail;
  }
  // One large record number widens all entries of the leaf, so the entry size is known only after
  // the loop.
  return (end - begin) * leaf_widths(max_recno, kl).bytes + stored;
}

// Builds running totals once, so each cut is weighed in constant time instead of measuring both
// halves again.
size_t leaf_split_point(const Node& node, const NodeFormat& fmt, bool append) {
  const uint32_t kl = fmt.key_len;
  const size_t n = node.count();
  if (n < 2) {
    return 0;
  }
  std::vector<size_t> stored_before(n + 1, 0);  // key bytes of [0, i) stored in one node
  std::vector<size_t> full(n);                  // key bytes of i when first in a node
  std::vector<uint32_t> max_before(n + 1, 0);
  std::vector<uint32_t> max_from(n + 1, 0);
  uint32_t prev_trail = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* k = node.key(i, kl);
    const uint32_t trail = trailing_pads(k, kl, fmt.pad);
    const uint32_t dup = i == 0 ? 0 : dup_count(node.key(i - 1, kl), prev_trail, k, trail, kl);
    stored_before[i + 1] = stored_before[i] + (kl - dup - trail);
    // If the cut falls at i, this key opens the right half and loses its shared prefix; only its
    // pads are saved there.
    full[i] = kl - trail;
    max_before[i + 1] = std::max(max_before[i], node.recnos[i]);
    prev_trail = trail;
  }
  // Each half picks its entry size from its own greatest record number, so the right half needs a
  // maximum taken from the end.
  for (size_t i = n; i-- > 0;) {
    max_from[i] = std::max(max_from[i + 1], node.recnos[i]);
  }
  size_t best = 0;
  size_t best_worst = SIZE_MAX;
  for (size_t s = 1; s < n; ++s) {
    const size_t left = stored_before[s] + s * leaf_widths(max_before[s], kl).bytes;
    // Keys after s keep their predecessor and so their cost; only key s changes from its shared
    // cost to its full one.
    const size_t right = full[s] + (stored_before[n] - stored_before[s + 1]) +
                         (n - s) * leaf_widths(max_from[s], kl).bytes;
    if (left > kLeafArea || right > kLeafArea) {
      continue;
    }
    // s only rises, so each fitting cut replaces the one before and the last wins.
    if (append) {
      best = s;  // the largest left half that fits
      continue;
    }
    const size_t worst = std::max(left, right);
    // Ties keep the earlier cut. Halves of 300 and 200 bytes score 300, halves of 260 and 250
    // score 260, so the second cut is better.
    if (worst < best_worst) {
      best_worst = worst;
      best = s;
    }
  }
  return best;
}

namespace {

// Returns false in every case, so callers can return its result directly; a null problem just
// drops the details.
bool fail(NodeProblem* problem, std::string what, size_t at) {
  if (problem != nullptr) {
    problem->what = std::move(what);
    problem->at = at;
  }
  return false;
}

bool check_order(const Node& node, size_t key_len, NodeProblem* problem, size_t first_at,
                 size_t stride) {
  for (size_t i = 1; i < node.count(); ++i) {
    // The comparison is strict: a key may repeat with a higher record number, but a repeated pair
    // of key and record number is refused.
    if (compare_entry(node.key(i - 1, key_len), node.recnos[i - 1], node.key(i, key_len),
                      node.recnos[i], key_len) >= 0) {
      return fail(problem, "entry " + std::to_string(i) + " is not above entry " +
                               std::to_string(i - 1),
                  first_at + i * stride);
    }
  }
  return true;
}

bool decode_leaf(const uint8_t* page, const NodeFormat& fmt, size_t n, Node* out,
                 NodeProblem* problem) {
  const uint32_t kl = fmt.key_len;
  const uint32_t rec_bits = page[kLeafRecBits];
  const uint32_t dup_bits = page[kLeafDupBits];
  const uint32_t trail_bits = page[kLeafTrailBits];
  const uint32_t bytes = page[kLeafEntryBytes];
  if (bytes < 1 || bytes > kMaxEntryBytes) {
    return fail(problem, "bytes per entry " + std::to_string(bytes) + " outside 1.." +
                             std::to_string(kMaxEntryBytes),
                kLeafEntryBytes);
  }
  // Checked before the masks are built, because the shifts below depend on these widths.
  if (dup_bits > kMaxFieldBits || trail_bits > kMaxFieldBits ||
      rec_bits + dup_bits + trail_bits > 8 * bytes) {
    return fail(problem,
                "field widths " + std::to_string(rec_bits) + "/" + std::to_string(dup_bits) +
                    "/" + std::to_string(trail_bits) + " do not fit " +
                    std::to_string(bytes) + "-byte entries",
                kLeafRecBits);
  }
  const uint32_t rec_mask = rec_mask_for(rec_bits);
  const uint32_t dup_mask = (1u << dup_bits) - 1;
  const uint32_t trail_mask = (1u << trail_bits) - 1;
  if (get32(page + kLeafRecMask) != rec_mask || page[kLeafDupMask] != dup_mask ||
      page[kLeafTrailMask] != trail_mask) {
    return fail(problem, "masks disagree with the field widths", kLeafRecMask);
  }
  // n comes straight from the page, so this also bounds the vectors resized below.
  if (n * bytes > kLeafArea) {
    return fail(problem, "key count " + std::to_string(n) + " past the node", kNodeKeyCount);
  }
  const size_t entries_end = kLeafEntries + n * bytes;

  out->keys.resize(n * kl);
  out->recnos.resize(n);
  out->children.clear();
  // Key bytes are stacked from the page end downwards, while entry records grow upwards towards
  // them.
  size_t pos = kPageSize;
  for (size_t i = 0; i < n; ++i) {
    const size_t at = kLeafEntries + i * bytes;
    const uint8_t* e = page + at;
    uint64_t v = 0;
    for (uint32_t b = 0; b < bytes; ++b) {
      v |= static_cast<uint64_t>(e[b]) << (8 * b);
    }
    const auto recno = static_cast<uint32_t>(v & rec_mask);
    const auto dup = static_cast<uint32_t>((v >> rec_bits) & dup_mask);
    const auto trail = static_cast<uint32_t>((v >> (rec_bits + dup_bits)) & trail_mask);
    if (dup + trail > kl) {
      return fail(problem,
                  "key " + std::to_string(i) + ": dup " + std::to_string(dup) + " + trail " +
                      std::to_string(trail) + " past key length " + std::to_string(kl),
                  at);
    }
    // The copy from the previous key would otherwise read in front of the array.
    if (i == 0 && dup != 0) {
      return fail(problem, "first key shares " + std::to_string(dup) + " bytes with no key",
                  at);
    }
    const uint32_t stored = kl - dup - trail;
    // Written as a sum so that pos - stored cannot wrap. With entries ending at 100 and pos at
    // 108, 8 stored bytes fit and 10 do not.
    if (pos < entries_end + stored) {
      return fail(problem, "key " + std::to_string(i) + " bytes overlap the entry records",
                  at);
    }
    pos -= stored;
    uint8_t* k = out->key(i, kl);
    // The previous key is already expanded, so its prefix is complete even if it was shared in
    // turn. With length 10, dup 5 and trail 2, this key takes 5 bytes from it, 3 from the page and
    // 2 pads.
    if (dup != 0) {
      std::memcpy(k, k - kl, dup);
    }
    std::memcpy(k + dup, page + pos, stored);
    std::memset(k + dup + stored, fmt.pad, trail);
    out->recnos[i] = recno;
  }
  out->stored_bytes = kPageSize - pos;
  return check_order(*out, kl, problem, kLeafEntries, bytes);
}

bool decode_interior(const uint8_t* page, const NodeFormat& fmt, size_t n, Node* out,
                     NodeProblem* problem) {
  const uint32_t kl = fmt.key_len;
  if (n > interior_capacity(kl)) {
    return fail(problem, "key count " + std::to_string(n) + " past the node", kNodeKeyCount);
  }
  // A leaf may be empty, but an interior node without entries has no child to lead to.
  if (n == 0) {
    return fail(problem, "interior node without keys", kNodeKeyCount);
  }
  out->keys.resize(n * kl);
  out->recnos.resize(n);
  out->children.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = page + kNodeHeaderSize + i * (kl + kInteriorEntryExtra);
    std::memcpy(out->key(i, kl), e, kl);
    // Record numbers and child offsets are big-endian here, unlike the little-endian node header
    // and leaf fields.
    out->recnos[i] = get32be(e + kl);
    out->children[i] = get32be(e + kl + 4);
  }
  return check_order(*out, kl, problem, kNodeHeaderSize, kl + kInteriorEntryExtra);
}

}  // namespace

bool decode_node(const uint8_t* page, const NodeFormat& fmt, Node* out, NodeProblem* problem) {
  // out is overwritten before the checks run, so after a false return its contents must not be
  // used.
  out->attributes = get16(page + kNodeAttributes);
  out->left = get32(page + kNodeLeft);
  out->right = get32(page + kNodeRight);
  if ((out->attributes & ~kAttrKnown) != 0) {
    return fail(problem, "node attributes " + std::to_string(out->attributes), kNodeAttributes);
  }
  const size_t n = get16(page + kNodeKeyCount);
  return out->leaf() ? decode_leaf(page, fmt, n, out, problem)
                     : decode_interior(page, fmt, n, out, problem);
}

void encode_node(const Node& node, const NodeFormat& fmt, uint8_t* page) {
  const uint32_t kl = fmt.key_len;
  const size_t n = node.count();
  // Clears whatever the buffer held, so the gap between entry records and key bytes is zero.
  std::memset(page, 0, kPageSize);
  put16(page + kNodeAttributes, node.attributes);
  put16(page + kNodeKeyCount, static_cast<uint32_t>(n));
  put32(page + kNodeLeft, node.left);
  put32(page + kNodeRight, node.right);
  if (!node.leaf()) {
    for (size_t i = 0; i < n; ++i) {
      uint8_t* e = page + kNodeHeaderSize + i * (kl + kInteriorEntryExtra);
      std::memcpy(e, node.key(i, kl), kl);
      put32be(e + kl, node.recnos[i]);
      put32be(e + kl + 4, node.children[i]);
    }
    return;
  }
  uint32_t max_recno = 0;
  for (uint32_t r : node.recnos) {
    max_recno = std::max(max_recno, r);
  }
  const LeafWidths w = leaf_widths(max_recno, kl);
  const uint32_t dup_bits = dup_bits_for(kl);
  const uint32_t mask = (1u << dup_bits) - 1;
  put32(page + kLeafRecMask, rec_mask_for(w.rec_bits));
  page[kLeafDupMask] = static_cast<uint8_t>(mask);
  page[kLeafTrailMask] = static_cast<uint8_t>(mask);
  page[kLeafRecBits] = static_cast<uint8_t>(w.rec_bits);
  page[kLeafDupBits] = static_cast<uint8_t>(dup_bits);
  page[kLeafTrailBits] = static_cast<uint8_t>(dup_bits);
  page[kLeafEntryBytes] = static_cast<uint8_t>(w.bytes);

  size_t pos = kPageSize;
  uint32_t prev_trail = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* k = node.key(i, kl);
    const uint32_t trail = trailing_pads(k, kl, fmt.pad);
    const uint32_t dup = i == 0 ? 0 : dup_count(node.key(i - 1, kl), prev_trail, k, trail, kl);
    const uint32_t stored = kl - dup - trail;
    // Key 0 ends at the page end and each later key lies directly below the one before, so the
    // decoder finds them without stored offsets.
    pos -= stored;
    std::memcpy(page + pos, k + dup, stored);
    // Record number lowest, then dup, then trail. With 16 record bits and 4 dup bits, record 300,
    // dup 5 and trail 2 give 0x25012C, written as the bytes 2C 01 25.
    const uint64_t v = static_cast<uint64_t>(node.recnos[i]) |
                       (static_cast<uint64_t>(dup) << w.rec_bits) |
                       (static_cast<uint64_t>(trail) << (w.rec_bits + dup_bits));
    uint8_t* e = page + kLeafEntries + i * w.bytes;
    for (uint32_t b = 0; b < w.bytes; ++b) {
      e[b] = static_cast<uint8_t>(v >> (8 * b));
    }
    prev_trail = trail;
  }
  // The subtraction relies on the leaf fitting, as it would wrap otherwise; an empty leaf reports
  // the whole area as free.
  const size_t used = n * w.bytes + (kPageSize - pos);
  put16(page + kLeafFreeSpace, static_cast<uint32_t>(kLeafArea - used));
}

}  // namespace table::cdx
