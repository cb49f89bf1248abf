// Byte layout of the compact compound index file (.CDX): one file per table holding
// every tag. cdx_file.h reads and writes it; index_key.h encodes the keys.
//
// The file is a sequence of 512-byte pages. Every pointer (root, sibling, child, tag
// header, free list) is a byte offset from the start of the file, always a multiple
// of 512. All integers are little-endian except where marked BE.
//
// A CDX is a set of compact indexes. The one at offset 0 is the tag directory (the
// "bag"): its keys are the tag names, upper case, blank-padded to 10 bytes, in name
// order, and each key's "record number" is the byte offset of that tag's header. Each
// tag is one compact index: a 1024-byte header (512 bytes of fields, then 512 bytes of
// expression pool) and a B+-tree of 512-byte nodes. Tag headers lie in creation
// order. Usual layout: bag header at 0, bag root leaf at 1024, first tag header at
// 1536, its root at 2560, the next header at 3072, ...
//
// Index header (bag or tag), 1024 bytes:
//
//   offset size  meaning
//   0      4     root node offset
//   4      4     free-page list head (0 = empty; 0xFFFFFFFF also read as empty). Only
//                the bag header's list is used; tag headers carry 0.
//   8      4     change counter, BE; bumped (bag header) by every update, so other
//                processes know to drop their cached pages
//   12     2     key length, 1..240
//   14     1     options (kOpt* below)
//   15     1     signature, 0x01
//   16     20    statistics (keys +16, distinct keys +20) written by some writers at
//                build time, never maintained: ignored on read, zeros in our new
//                headers, kept as found in others
//   494    8     collating sequence name; zeros (or "MACHINE") = machine collation
//   502    2     0 ascending, 1 descending (keys on disk stay ascending either way)
//   504    2     offset of the FOR expression in the pool
//   506    2     length of the FOR expression including its NUL (1 when none)
//   508    2     offset of the key expression in the pool (0)
//   510    2     length of the key expression including its NUL
//   512    512   pool: key expression, NUL, FOR expression, NUL
//
// Node header, every node, 12 bytes:
//
//   0      2     attributes: 0x01 root, 0x02 leaf (0 = interior, not root); the
//                family also sets 0x04 on the root leaf of a tag (not of the bag)
//   2      2     number of keys
//   4      4     left sibling offset, 0xFFFFFFFF when none
//   8      4     right sibling offset, 0xFFFFFFFF when none
//
// Interior node, from offset 12: up to 500 / (key_len + 8) entries of
//
//   key_len      the full key, padded
//   4            record number, BE
//   4            child node offset, BE
//
// Each entry holds the greatest key of its child's subtree with that key's record
// number. Entries compare as (key bytes unsigned, then record number).
//
// Leaf ("exterior") node:
//
//   12     2     free bytes left in the 488-byte entry area
//   14     4     record-number mask = (1 << rec_bits) - 1
//   18     1     duplicate-count mask = (1 << dup_bits) - 1
//   19     1     trailing-count mask = (1 << trail_bits) - 1
//   20     1     rec_bits
//   21     1     dup_bits
//   22     1     trail_bits
//   23     1     bytes per entry record
//   24     488   entry records growing up from 24; key bytes growing down from 512
//
// Entry i is `bytes per entry` bytes read as one little-endian integer V:
//   record number = V & rec_mask
//   dup   = (V >> rec_bits) & dup_mask               bytes shared with the previous key
//   trail = (V >> (rec_bits + dup_bits)) & trail_mask   pad bytes at the end
// The key is dup bytes of the previous key of the same node (0 for the first), then
// key_len - dup - trail bytes taken from the key area (consumed from the end of the
// node backwards, one block per key in order), then trail pad bytes. The pad byte is
// 0x20 for character keys and 0x00 for every other key type. An all-blank character
// key has trail = key_len and no key bytes. Our writer limits dup to
// key_len - max(trail of the previous key, trail of this key), as the family does.
//
// Field widths: dup_bits = trail_bits = the bits needed to write key_len (10 -> 4,
// 4 -> 3, 50 -> 6, 148 -> 8); rec_bits = 8 * bytes_per_entry - 2 * dup_bits, so the
// three fields fill every bit (some readers take dup and trail from the top bits).
// The writer picks the smallest bytes_per_entry whose rec_bits cover the greatest
// record number in the node. The masks are (1 << bits) - 1; the record mask is 4
// bytes, so it is 0xFFFFFFFF when rec_bits >= 32 (record numbers never exceed 32
// bits). Readers use each node's own values; we check that masks and bits agree.
// Free space = 488 - keys * bytes_per_entry - stored key bytes. Leaves of one level,
// and interior nodes of one level, are chained by their sibling pointers.
//
// Entries of every node are strictly increasing as (key bytes unsigned, record number);
// a node that is not the root holds at least one entry.
//
// Free pages: a linked list; the bag header's field at 4 names the first, and each
// free page's first 4 bytes name the next (0 = end). Tag headers (two pages) are
// always placed at the end of the file, so header offsets keep creation order.
//
// Locking: one byte at 0x7FFFFFFE of the .cdx file, held exclusively both to read and
// to update the index (read-only handles take it shared).
//
// Variants accepted on read, and the sample that showed each:
//   - 1-, 2- and 3-byte entry records (native_employees PRIMARYKEY: 1 byte, 2 record
//     bits; native_setup / native_calls: 2 bytes; multilevel and every bag: 3 bytes);
//     up to 6 bytes are read (record numbers up to 32 bits), for long keys over
//     many records.
//   - Root leaf attributes 3 (bags) and 7 (tags); an interior root (multilevel
//     OBJECTNAME: attributes 1, two linked leaves with attributes 2).
//   - Options 0x60 regular, 0x64 candidate (native_setup KEY_NAME, native_calls
//     CALL_ID), 0x68 with FOR (multilevel), 0x6C candidate with FOR (nullable_stale
//     COD), 0xE0 bag.
//   - Statistics bytes filled (native_calls, native_setup, native_employees) or zero
//     (multilevel, nullable_stale); a bag change counter of 1 (nullable_stale).
//   - Stale tag headers left behind by the writer and no longer in the directory
//     (native_calls: an older CONTACT_ID header at 3072; the live one is at 4608).
//   - Garbage bytes between the entry records and the key bytes of a leaf (native_setup).
//   - Free-list head 0 for "empty" (all samples) and 0xFFFFFFFF (the documented value).
// No sample has a descending tag, numeric or date keys, or more than two levels: those
// are checked on files we write, against the independent reader (index_dump).
#pragma once

#include <cstddef>
#include <cstdint>

namespace table::cdx {

inline constexpr uint32_t kPageSize = 512;
inline constexpr uint32_t kHeaderSize = 1024;  // index header: fields + expression pool
inline constexpr uint32_t kNone = 0xFFFFFFFF;   // "no sibling"; also an empty free list
inline constexpr uint32_t kMaxKeyLength = 240;
inline constexpr size_t kMaxTagName = 10;
inline constexpr uint32_t kBagKeyLength = 10;

// The index lock: one byte, in the .cdx file.
inline constexpr uint64_t kLockOffset = 0x7FFFFFFE;
inline constexpr uint64_t kLockLength = 1;

// Index header fields.
inline constexpr size_t kHdrRoot = 0;
inline constexpr size_t kHdrFreeList = 4;
inline constexpr size_t kHdrCounter = 8;  // BE
inline constexpr size_t kHdrKeyLength = 12;
inline constexpr size_t kHdrOptions = 14;
inline constexpr size_t kHdrSignature = 15;
inline constexpr size_t kHdrStatistics = 16;
inline constexpr size_t kHdrStatisticsSize = 20;
inline constexpr size_t kHdrCollation = 494;
inline constexpr size_t kHdrCollationSize = 8;
inline constexpr size_t kHdrDescending = 502;
inline constexpr size_t kHdrForOffset = 504;
inline constexpr size_t kHdrForLength = 506;
inline constexpr size_t kHdrKeyExprOffset = 508;
inline constexpr size_t kHdrKeyExprLength = 510;
inline constexpr size_t kHdrPool = 512;
inline constexpr size_t kPoolSize = 512;

inline constexpr uint8_t kSignature = 0x01;

// Options byte.
inline constexpr uint8_t kOptUnique = 0x01;
inline constexpr uint8_t kOptCandidate = 0x04;  // primary/candidate tag of a bound table
inline constexpr uint8_t kOptHasFor = 0x08;
inline constexpr uint8_t kOptCompact = 0x20;
inline constexpr uint8_t kOptCompound = 0x40;
inline constexpr uint8_t kOptBag = 0x80;  // the tag directory
inline constexpr uint8_t kOptionsRegular = kOptCompact | kOptCompound;          // 0x60
inline constexpr uint8_t kOptionsUnique = kOptionsRegular | kOptUnique;          // 0x61
inline constexpr uint8_t kOptionsCandidate = kOptionsRegular | kOptCandidate;    // 0x64
inline constexpr uint8_t kOptionsBag = kOptBag | kOptCompact | kOptCompound;     // 0xE0
// Bits we know the meaning of; 0x02 ("temporary" for some writers) is read as regular.
inline constexpr uint8_t kOptKnown = kOptUnique | 0x02 | kOptCandidate | kOptHasFor |
                                     kOptCompact | kOptCompound | kOptBag;

// Node header fields.
inline constexpr size_t kNodeAttributes = 0;
inline constexpr size_t kNodeKeyCount = 2;
inline constexpr size_t kNodeLeft = 4;
inline constexpr size_t kNodeRight = 8;
inline constexpr size_t kNodeHeaderSize = 12;

inline constexpr uint16_t kAttrRoot = 0x01;
inline constexpr uint16_t kAttrLeaf = 0x02;
inline constexpr uint16_t kAttrTagRootLeaf = 0x04;  // set with root|leaf on tags
inline constexpr uint16_t kAttrKnown = kAttrRoot | kAttrLeaf | kAttrTagRootLeaf;

// Interior nodes: entries from offset 12, each key_len + 8 bytes.
inline constexpr size_t kInteriorArea = kPageSize - kNodeHeaderSize;  // 500
inline constexpr size_t kInteriorEntryExtra = 8;  // BE record number + BE child offset
inline constexpr size_t interior_capacity(size_t key_len) {
  return kInteriorArea / (key_len + kInteriorEntryExtra);
}

// Leaf nodes.
inline constexpr size_t kLeafFreeSpace = 12;
inline constexpr size_t kLeafRecMask = 14;
inline constexpr size_t kLeafDupMask = 18;
inline constexpr size_t kLeafTrailMask = 19;
inline constexpr size_t kLeafRecBits = 20;
inline constexpr size_t kLeafDupBits = 21;
inline constexpr size_t kLeafTrailBits = 22;
inline constexpr size_t kLeafEntryBytes = 23;
inline constexpr size_t kLeafEntries = 24;
inline constexpr size_t kLeafArea = kPageSize - kLeafEntries;  // 488
// Entry records of up to 6 bytes are read; the writer never needs more than 6
// (key length 240: 8 dup and 8 trail bits leave 32 record bits).
inline constexpr uint32_t kMaxEntryBytes = 6;
inline constexpr uint32_t kMaxFieldBits = 8;  // dup/trail masks are one byte

// Nodes live after the bag header; no pointer may name a page below this.
inline constexpr uint32_t kFirstNodeOffset = kHeaderSize;
// Bound on the depth of a tree. Interior nodes hold at least two entries when our
// writer makes them (at least one after removals), so real trees stay far below it;
// a deeper path means a pointer loop.
inline constexpr int kMaxDepth = 48;

inline constexpr uint8_t kPadCharacter = 0x20;
inline constexpr uint8_t kPadBinary = 0x00;

// Bits needed to write `v` (0 -> 0, 1 -> 1, 10 -> 4, 148 -> 8).
inline constexpr uint32_t bits_for(uint64_t v) {
  uint32_t bits = 0;
  while (v != 0) {
    ++bits;
    v >>= 1;
  }
  return bits;
}

// dup_bits = trail_bits for a key length.
inline constexpr uint32_t dup_bits_for(uint32_t key_len) { return bits_for(key_len); }

}  // namespace table::cdx
