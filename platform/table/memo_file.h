// MemoFile: the memo file of a table: .FPT (0xF5 and native tables; read and write,
// any block size) or .DBT (dBase III 0x83 and dBase IV 0x8B layouts; read only).
// Byte layouts in memo_format.h.
//
// One MemoFile object per open table object; views share it through the table.
// Block allocation is serialised between processes by a lock on byte 0 of the memo
// file, taken by write() itself. The table stores the returned block number in the
// record (10 ASCII digits for 0xF5, uint32 for native tables).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/env.h"
#include "platform/core/status.h"

namespace table {

enum class MemoKind {
  kFpt,
  kDbt3,  // dBase III: 512-byte blocks, text ended by 1A 1A
  kDbt4,  // dBase IV: FF FF 08 00 + length header per memo
};

struct MemoBlob {
  uint32_t type = 1;  // FPT: 0 picture, 1 text, 2 object; DBT: always 1
  std::string data;   // raw bytes, never decoded
};

class MemoFile {
 public:
  virtual ~MemoFile() = default;

  // Opens an existing memo file. kCorruption (naming the file and offset) for a
  // header that cannot be right (block size 0 for DBT, next-free before the header).
  // Also kCorruption for a file shorter than its 512-byte header and for an FPT block
  // size of 0. DBT files are always opened read-only, whatever `writable` says.
  static core::Result<std::unique_ptr<MemoFile>> open(core::Env& env, const std::string& path,
                                                      MemoKind kind, bool writable);
  // Creates an empty FPT (header only; next free = first block after the 512-byte
  // header). kExists unless `overwrite`.
  static core::Result<std::unique_ptr<MemoFile>> create_fpt(core::Env& env,
                                                            const std::string& path,
                                                            uint32_t block_size = 64,
                                                            bool overwrite = false);

  // The memo at `block`. Block 0 is never a memo (kInvalidArgument). kCorruption
  // naming the file and byte offset when the block or its stated length lies past
  // the end of the file.
  // Also kCorruption for a block inside the header, an FPT memo type other than 0, 1
  // or 2, a dBase IV memo without its FF FF 08 00 mark or with a length below 8, and a
  // dBase III memo with no 1A before the end of the file. The file's size is re-read
  // when a memo reaches past the size last seen (other processes append).
  virtual core::Result<MemoBlob> read(uint32_t block) = 0;

  // Stores `data` as a memo of `type` and returns its block number. When
  // `old_block` is not 0 and the new data fits the blocks the old memo used, it is
  // rewritten in place and `old_block` is returned; otherwise the data goes to the
  // next free block and next-free advances (the last block is padded with zeros).
  // An empty `data` stores nothing and returns 0. kUnsupported for DBT files.
  // On failure the header's next-free is unchanged.
  // The memo's data is written before its 8-byte header, and the header's next-free
  // only after both, under an exclusive lock on byte 0 of the file (retried for about
  // 100 ms, then kLocked). A rewrite in place takes no lock (the blocks are the
  // record's). The old memo's block count follows its stored length, so a memo that
  // was rewritten shorter has given up its later blocks. kCorruption when `old_block`
  // is not a readable memo or reaches past next-free (pass 0 to place the data anew);
  // kInvalidArgument for a type above 2 or a file opened read-only.
  virtual core::Result<uint32_t> write(std::string_view data, uint32_t type = 1,
                                       uint32_t old_block = 0) = 0;

  // Empties the memo file to its header (zap): next-free back to the first data block,
  // the file cut to 512 bytes, under the allocation lock (kLocked as for write()).
  // kUnsupported for DBT files.
  virtual core::Status zap() = 0;

  virtual uint32_t block_size() const = 0;
  virtual core::Result<uint32_t> next_free() = 0;
  virtual MemoKind kind() const = 0;
  virtual const std::string& path() const = 0;
};

}  // namespace table
