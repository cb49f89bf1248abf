// Byte layout of the table file (.DBF) and of the byte-range locks taken on it.
// All binary integers are little-endian.
//
// File header (first 32 bytes)
//   offset size  meaning
//   0      1     version byte (kVersion* below)
//   1      3     last update: year, month, day, one binary byte each. The family writes
//                year % 100; dBase writes years since 1900 (>= 100). We read both and
//                write year % 100.
//   4      4     record count (uint32)
//   8      2     header length = file offset of record 1 (uint16)
//   10     2     record length including the deleted-flag byte (uint16)
//   12     16    reserved, written as zeros
//   28     1     table flags (kFlag* below)
//   29     1     code page mark (0 = none; we never write 0, see kDefaultCodePageMark)
//   30     2     reserved, zero
//
// Field descriptors: 32 bytes each from offset 32, ended by one 0x0D byte. Native
// tables (0x30/0x31/0x32) follow the terminator with a 263-byte backlink (the owning
// database container's relative path, or zeros for a free table).
//   offset size  meaning
//   0      11    name, ASCII, NUL padded (up to 10 characters)
//   11     1     type letter (field.h)
//   12     4     displacement in the record: ignored when reading (writers disagree),
//                written as the running offset (1 for the first field)
//   16     1     length; for C fields the full width is length + 256 * decimals
//   17     1     decimal places (N, F, B, Y); high byte of a wide C field's width
//   18     1     field flags, native only (kFieldFlag* below)
//   19     4     autoincrement next value (0x31)
//   23     1     autoincrement step (0x31)
//   24     8     reserved, zero
//
// Records: record n (1-based) starts at header_length + (n - 1) * record_length. Its
// first byte is 0x20 (live) or 0x2A (deleted); field bytes follow in descriptor order
// with no separators. One 0x1A follows the last record.
//
// Variants we accept, and the sample that showed each:
//   - 0x02, 0x03 plain tables; 0x83 / 0x8B with a dBase III / IV .DBT (83_dbt3,
//     8b_dbt4); 0xF5 with .FPT (f5_975rows, f5_alltypes, f5_block512, f5_empty);
//     0x30 / 0x31 / 0x32 native tables with backlink (30_memo, 31_autoinc, native_*).
//   - Displacements of 0 (03_dupname, 83_dbt3) or garbage (8b_dbt4): ignored.
//   - A C field of length 44 and decimals 1, meaning 300 bytes (f5_block512).
//   - Duplicate field names (03_dupname): lookup by name finds the first.
//   - No 0x1A after the last record (31_autoinc), or extra bytes after it.
//   - A record count larger than the records the file holds: opened with a warning
//     (another workstation's append may be in flight).
//   - Year byte >= 100 (83_dbt3: 103, 8b_dbt4: 100, f5_alltypes: 120).
//   - Byte 28 bit 0 set with no .CDX beside the table (30_memo, 31_autoinc): opened with
//     a warning.
//   - A _NullFlags byte written as a blank (0x20) by a non-platform writer
//     (nullable_stale records 2-9): read by the rule, so bit 5 makes MASINA null there.
//   - Header length larger than 32 + 32 n + 1 (+ 263): records start at the stored
//     header length.
//
// Locks (the family's scheme for tables with a structural index; formats.md 5.1).
// Every lock is a byte range far beyond the data, so readers are never blocked:
//   record n      1 byte at kLockBase - n  (n >= 1)
//   header        1 byte at kLockBase      (record 0: taken for every header update,
//                                            in particular to append)
//   file (FLOCK)  [kFileLockStart, kLockBase]: every possible record and the header
//   mode region   1 byte at kModeRegionOffset (ours). Every open holds it shared; an
//                 exclusive open and the in-use test take it exclusively. It lies above
//                 the header byte, so no record, header or file lock can overlap it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace table::dbf {

// Header offsets.
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kVersionOffset = 0;
inline constexpr size_t kYearOffset = 1;
inline constexpr size_t kMonthOffset = 2;
inline constexpr size_t kDayOffset = 3;
inline constexpr size_t kRecordCountOffset = 4;
inline constexpr size_t kHeaderLengthOffset = 8;
inline constexpr size_t kRecordLengthOffset = 10;
inline constexpr size_t kFlagsOffset = 28;
inline constexpr size_t kCodePageOffset = 29;

// Field descriptor offsets (relative to the descriptor).
inline constexpr size_t kDescriptorSize = 32;
inline constexpr size_t kDescriptorNameOffset = 0;
inline constexpr size_t kDescriptorNameSize = 11;
inline constexpr size_t kMaxFieldNameLength = 10;
inline constexpr size_t kDescriptorTypeOffset = 11;
inline constexpr size_t kDescriptorDisplacementOffset = 12;
inline constexpr size_t kDescriptorLengthOffset = 16;
inline constexpr size_t kDescriptorDecimalsOffset = 17;
inline constexpr size_t kDescriptorFlagsOffset = 18;
inline constexpr size_t kDescriptorAutoincNextOffset = 19;
inline constexpr size_t kDescriptorAutoincStepOffset = 23;

inline constexpr uint8_t kHeaderTerminator = 0x0D;
inline constexpr size_t kBacklinkSize = 263;
inline constexpr uint8_t kEndOfFile = 0x1A;
inline constexpr uint8_t kRecordLive = 0x20;
inline constexpr uint8_t kRecordDeleted = 0x2A;

// Version byte.
inline constexpr uint8_t kVersionFoxBase = 0x02;
inline constexpr uint8_t kVersionPlain = 0x03;
inline constexpr uint8_t kVersionNative = 0x30;
inline constexpr uint8_t kVersionNativeAutoinc = 0x31;
inline constexpr uint8_t kVersionNativeVarchar = 0x32;
inline constexpr uint8_t kVersionDbase3Memo = 0x83;
inline constexpr uint8_t kVersionDbase4Memo = 0x8B;
inline constexpr uint8_t kVersionOlderMemo = 0xF5;

constexpr bool is_native_version(uint8_t v) {
  return v == kVersionNative || v == kVersionNativeAutoinc || v == kVersionNativeVarchar;
}
constexpr bool is_known_version(uint8_t v) {
  return v == kVersionFoxBase || v == kVersionPlain || is_native_version(v) ||
         v == kVersionDbase3Memo || v == kVersionDbase4Memo || v == kVersionOlderMemo;
}

// Table flags (byte 28).
inline constexpr uint8_t kFlagStructuralIndex = 0x01;
inline constexpr uint8_t kFlagMemo = 0x02;  // native tables only; 0xF5 implies the memo
inline constexpr uint8_t kFlagContainer = 0x04;

// Field flags (descriptor byte 18, native tables).
inline constexpr uint8_t kFieldFlagSystem = 0x01;
inline constexpr uint8_t kFieldFlagNullable = 0x02;
inline constexpr uint8_t kFieldFlagBinary = 0x04;
inline constexpr uint8_t kFieldFlagAutoincrement = 0x08;  // stored as 0x0C with binary

// The mark we write when the caller gives none: 0x03 = code page 1252. A table without
// a mark makes the legacy platform prompt for one, so 0 is never written.
inline constexpr uint8_t kDefaultCodePageMark = 0x03;

// Field widths of the fixed-width types.
inline constexpr uint16_t kDateWidth = 8;
inline constexpr uint16_t kLogicalWidth = 1;
inline constexpr uint16_t kOlderMemoWidth = 10;  // block number as ASCII digits
inline constexpr uint16_t kNativeMemoWidth = 4;  // block number as uint32
inline constexpr uint16_t kIntegerWidth = 4;
inline constexpr uint16_t kDoubleWidth = 8;
inline constexpr uint16_t kCurrencyWidth = 8;
inline constexpr uint16_t kDateTimeWidth = 8;
inline constexpr uint16_t kMaxCharWidthWritten = 254;
inline constexpr uint16_t kMaxNumericWidth = 20;
inline constexpr int kCurrencyScale = 4;

// Lock offsets.
inline constexpr uint64_t kLockBase = 0x7FFFFFFE;
inline constexpr uint64_t kHeaderLockOffset = kLockBase;
inline constexpr uint64_t kModeRegionOffset = 0x7FFFFFFF;
// The file lock covers records 1 .. kMaxLockableRecord and the header byte. The start
// is where the neighbouring implementation of this scheme starts its file lock, so the
// two conflict (any overlap does) for tables under 134 million records.
inline constexpr uint64_t kFileLockStart = 0x77FFFFFF;
inline constexpr uint64_t kFileLockLength = kLockBase - kFileLockStart + 1;
inline constexpr uint32_t kMaxLockableRecord = static_cast<uint32_t>(kLockBase - kFileLockStart);

constexpr uint64_t record_lock_offset(uint32_t recno) { return kLockBase - recno; }

}  // namespace table::dbf
