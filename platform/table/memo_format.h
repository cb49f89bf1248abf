// Byte layouts of the memo files: .FPT (read and written) and the two .DBT layouts
// (read only). memo_file.cpp is the only user of these constants.
//
// A memo file is an array of fixed-size blocks; block n starts at byte n × block size.
// The table record holds the number of a memo's first block; a memo occupies as many
// consecutive blocks as its bytes need. Block 0 (and, for FPT, every block inside the
// 512-byte header) is never a memo.
//
// ---- .FPT ------------------------------------------------------------------------
// File header, 512 bytes; all integers BIG-endian (unlike the table file):
//
//   offset size  meaning
//   0      4     next free block number (where the next new memo goes)
//   4      2     unused, zero
//   6      2     block size in bytes (1..65535)
//   8      504   unused, zero (we write zeros; some writers put a marker text here)
//
// The header fills the first ceil(512 / block size) blocks: with the default block
// size 64 the first memo is block 8, with 512 it is block 1, with 1 it is block 512.
//
// Each memo, at the start of its first block:
//
//   offset size  meaning
//   0      4     type: 0 picture, 1 text (memo fields), 2 object (general fields)
//   4      4     data length in bytes (the 8-byte header not included)
//   8      n     data (no terminator; text keeps its CR LF)
//
// The next memo starts at the next block boundary.
//
// Variants accepted, and the sample that showed each:
//   - block size 64, file padded to next_free × 64         (30_memo, native_calls)
//   - block size 64, file ends inside its last block        (f5_975rows: 36 179 bytes,
//     next free 566 = 36 224)
//   - block size 512, file ends inside its last block       (f5_block512: 3 013 bytes,
//     next free 6 = 3 072)
//   - block size 512, header only, next free 1              (f5_empty)
//   - block size 1, memos packed back to back               (native_memo_bs1)
// We write zeros into the unused header bytes and pad a new memo's last block with
// zeros, so files we extend always end on a block boundary.
//
// ---- .DBT, dBase III (table version 0x83) ------------------------------------------
// Block size fixed at 512. Header block 0: next free block as a LITTLE-endian uint32
// at offset 0, the rest unused. Each memo is raw text ended by 1A 1A; readers stop at
// the first 1A (the text cannot contain one).
// Sample: 83_dbt3 (next free 79; first memo at 512, its 1A 1A at 1036; the file ends
// inside its last block).
//
// ---- .DBT, dBase IV (table version 0x8B) -------------------------------------------
// Header block 0: next free block LE uint32 at 0; block size LE uint16 at 20.
// Each memo:
//
//   offset size  meaning
//   0      4     FF FF 08 00
//   4      4     LE length INCLUDING these 8 bytes
//   8      n-8   data
//
// Sample: 8b_dbt4 (next free 10, block size 512; "First memo\r\n" stored with length
// 0x14).
#pragma once

#include <cstdint>

namespace table::memo_format {

// Every layout reserves the first 512 bytes for its header.
inline constexpr uint32_t kHeaderSize = 512;

// FPT header.
inline constexpr uint32_t kFptNextFreeOffset = 0;  // uint32 BE
inline constexpr uint32_t kFptBlockSizeOffset = 6;  // uint16 BE
inline constexpr uint32_t kFptDefaultBlockSize = 64;
inline constexpr uint32_t kFptMaxBlockSize = 0xFFFF;

// FPT memo header.
inline constexpr uint32_t kFptMemoTypeOffset = 0;    // uint32 BE
inline constexpr uint32_t kFptMemoLengthOffset = 4;  // uint32 BE
inline constexpr uint32_t kFptMemoHeaderSize = 8;
inline constexpr uint32_t kFptTypePicture = 0;
inline constexpr uint32_t kFptTypeText = 1;
inline constexpr uint32_t kFptTypeObject = 2;

// Allocation lock: one byte at offset 0 of the memo file, exclusive, held while
// next-free is read, the memo written and next-free advanced.
inline constexpr uint64_t kFptLockOffset = 0;
inline constexpr uint64_t kFptLockLength = 1;

// DBT header (both layouts).
inline constexpr uint32_t kDbtNextFreeOffset = 0;  // uint32 LE
inline constexpr uint32_t kDbt3BlockSize = 512;
inline constexpr uint32_t kDbt4BlockSizeOffset = 20;  // uint16 LE

// dBase III memo end.
inline constexpr uint8_t kDbt3Terminator = 0x1A;

// dBase IV memo header.
inline constexpr uint8_t kDbt4Marker[4] = {0xFF, 0xFF, 0x08, 0x00};
inline constexpr uint32_t kDbt4LengthOffset = 4;  // uint32 LE, includes the header
inline constexpr uint32_t kDbt4MemoHeaderSize = 8;

// The first block that can hold a memo: the header's 512 bytes rounded up to whole
// blocks.
constexpr uint32_t first_data_block(uint32_t block_size) {
  return (kHeaderSize + block_size - 1) / block_size;
}

}  // namespace table::memo_format
