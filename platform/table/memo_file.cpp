/*
 * Reads, appends, rewrites and empties memo files. Opening checks the header and fixes the block
 * size, then yields an FptFile, which can also write, or a DbtFile, which only reads; both share a
 * base with the open file and its last seen size. A read turns a block number into a byte offset,
 * checks the range and copies the bytes out. A write reuses the old memo's blocks without a lock,
 * or takes the allocation lock, reads next-free, stores the memo and then advances next-free.
 * Next-free is read from disk at each use because other processes move it.
 */
#include "platform/table/memo_file.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/table/memo_format.h"

namespace table {

namespace mf = memo_format;

namespace {

// Attempts at the allocation lock before write() gives up with kLocked. Another
// process holds it only while it appends one memo, so a short bounded wait suffices.
constexpr int kLockAttempts = 100;
// 100 attempts with a 1 ms pause after each give the wait of roughly 100 ms; the sleeps may run
// longer than asked, so it is a lower bound.
constexpr std::chrono::milliseconds kLockPause{1};

// Each byte is widened to uint32_t before shifting; as a plain int, a first byte of 0x80 or more
// shifted by 24 would run into the sign bit. The bytes 00 00 01 02 give 258.
uint32_t get_be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint16_t get_be16(const unsigned char* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
// The dBase headers store the low byte first, so 02 01 00 00 gives 258 here, where get_be32 would
// give 0x02010000.
uint32_t get_le32(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t get_le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void put_be32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}
// The high byte goes first: a block size of 64 is stored as 00 40.
void put_be16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}

std::string at(const std::string& path, uint64_t offset) {
  return path + " (offset " + std::to_string(offset) + ")";
}

// The offset in the message is the byte where the bad structure starts or the bad field lies, so
// the damage can be found in a hex dump.
core::Status corrupt(const std::string& path, uint64_t offset, const std::string& what) {
  return core::Status::Corruption(at(path, offset) + ": " + what);
}

// Reads exactly `n` bytes at `offset`; a short read is corruption (the caller has
// already checked the range against the size, so this only fires when the file
// shrank under us).
core::Status read_exact(core::File& file, uint64_t offset, void* buf, size_t n) {
  INV_ASSIGN_OR_RETURN(const size_t got, file.read(offset, buf, n));
  if (got != n) {
    return corrupt(file.path(), offset,
                   "wanted " + std::to_string(n) + " bytes, the file ends after " +
                       std::to_string(got));
  }
  return core::Status::Ok();
}

// Holds the FPT allocation lock; releases it on every path out of write()/zap().
class AllocationLock {
 public:
  // Constructing the object locks nothing; acquire() must succeed first. The file is held by
  // reference and has to outlive the lock object.
  explicit AllocationLock(core::File& file) : file_(file) {}
  AllocationLock(const AllocationLock&) = delete;
  AllocationLock& operator=(const AllocationLock&) = delete;
  ~AllocationLock() {
    // Reached with held_ set when write() or zap() returns early on an error. The unlock status is
    // dropped because a destructor has no way to return it.
    if (held_) {
      (void)file_.unlock(mf::kFptLockOffset, mf::kFptLockLength);
    }
  }

  core::Status acquire() {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
      core::Status s =
          file_.try_lock(mf::kFptLockOffset, mf::kFptLockLength, core::LockKind::kExclusive);
      if (s.ok()) {
        held_ = true;
        return s;
      }
      // Only kLocked is worth another attempt. Other failures go straight to the caller, with
      // held_ still false, so the destructor unlocks nothing.
      if (!s.is(core::StatusCode::kLocked)) {
        return s;
      }
      std::this_thread::sleep_for(kLockPause);
    }
    return core::Status::Locked(file_.path() + ": memo allocation lock (byte 0) is held by another user");
  }

  // The normal way out, which lets the caller see an unlock failure. held_ is cleared before the
  // unlock so that the destructor does not unlock a second time, even when this one fails.
  core::Status release() {
    held_ = false;
    return file_.unlock(mf::kFptLockOffset, mf::kFptLockLength);
  }

 private:
  core::File& file_;
  bool held_ = false;
};

// Common part: the open file and a cached size that is refreshed whenever a read
// reaches past it (other processes append memos while we have the file open).
class MemoFileBase : public MemoFile {
 public:
  MemoFileBase(std::unique_ptr<core::File> file, MemoKind kind, uint32_t block_size,
               uint64_t size, bool writable)
      : file_(std::move(file)),
        kind_(kind),
        block_size_(block_size),
        size_(size),
        writable_(writable) {}

  uint32_t block_size() const override { return block_size_; }
  MemoKind kind() const override { return kind_; }
  const std::string& path() const override { return file_->path(); }

 protected:
  // True when [offset, offset + n) lies inside the file, re-reading the size once
  // when the cached one is too small.
  core::Result<bool> within_file(uint64_t offset, uint64_t n) {
    // The end is exclusive: a memo that ends exactly at size_ is inside. Offsets come from a
    // 32-bit block times a block size of at most 65535, so the 64-bit sum does not wrap.
    if (offset + n <= size_) {
      return true;
    }
    // With a cached size of 1024, a memo at 1024..1100 that another process has appended fails the
    // first test and passes after this refresh. A false result therefore rests on the current
    // size, which past_end() then reports.
    INV_ASSIGN_OR_RETURN(size_, file_->size());
    return offset + n <= size_;
  }

  // Separates a caller's mistake from a damaged reference: block 0 means no memo and is
  // kInvalidArgument, while a block that overlaps the header is kCorruption. With 64-byte blocks
  // the header fills blocks 0 to 7, so 8 is the lowest block accepted.
  core::Status check_block(uint32_t block) const {
    if (block == 0) {
      return core::Status::InvalidArgument(path() + ": block 0 is never a memo");
    }
    if (block < mf::first_data_block(block_size_)) {
      return corrupt(path(), uint64_t{block} * block_size_,
                     "memo block " + std::to_string(block) + " lies inside the " +
                         std::to_string(mf::kHeaderSize) + "-byte header");
    }
    return core::Status::Ok();
  }

  core::Status past_end(uint32_t block, uint64_t offset, uint64_t end) const {
    return corrupt(path(), offset,
                   "memo at block " + std::to_string(block) + " runs to byte " +
                       std::to_string(end) + ", past the end of the file (" +
                       std::to_string(size_) + " bytes)");
  }

  std::unique_ptr<core::File> file_;
  MemoKind kind_;
  // Not zero: open() and create_fpt() both refuse 0 before building an object, and the block
  // arithmetic in write() divides by it.
  uint32_t block_size_;
  // The file size last seen. It is raised by store(), reset by zap() and re-read by within_file();
  // it may lag behind appends by other processes.
  uint64_t size_;
  bool writable_;
};

// The readable and writable kind. read() and the rewrite path of write() both go through
// read_header(), so a memo is checked the same way before it is returned or overwritten.
class FptFile final : public MemoFileBase {
 public:
  using MemoFileBase::MemoFileBase;

  core::Result<MemoBlob> read(uint32_t block) override {
    // Once this succeeds, the type is 0 to 2 and the stated length fits in the file, so the resize
    // below cannot be driven past the file's size by a damaged length field.
    INV_ASSIGN_OR_RETURN(const MemoHeader h, read_header(block));
    MemoBlob blob;
    blob.type = h.type;
    blob.data.resize(h.length);
    if (h.length > 0) {
      INV_RETURN_IF_ERROR(read_exact(*file_, h.offset + mf::kFptMemoHeaderSize,
                                     blob.data.data(), h.length));
    }
    return blob;
  }

  core::Result<uint32_t> write(std::string_view data, uint32_t type,
                               uint32_t old_block) override {
    // The argument checks run in order: a bad type is refused first, then a read-only file, even
    // when the data is empty.
    if (type > mf::kFptTypeObject) {
      return core::Status::InvalidArgument(path() + ": memo type " + std::to_string(type) +
                                           " is not 0, 1 or 2");
    }
    INV_RETURN_IF_ERROR(check_writable());
    // Returns before old_block is looked at, so replacing a memo with empty text leaves the old
    // blocks as they are; the caller stores 0 to drop its reference.
    if (data.empty()) {
      return uint32_t{0};
    }
    // The length field in the memo header has 32 bits; a longer size would be cut when store()
    // casts it.
    if (data.size() > 0xFFFFFFFFull) {
      return core::Status::Overflow(path() + ": a memo holds at most 4 GB");
    }
    const uint64_t total = uint64_t{mf::kFptMemoHeaderSize} + data.size();
    // Rounds up, counting the 8-byte memo header. 100 bytes of data with 64-byte blocks make a
    // total of 108, and (108 + 63) / 64 = 2 blocks.
    const uint64_t blocks = (total + block_size_ - 1) / block_size_;

    if (old_block != 0) {
      INV_ASSIGN_OR_RETURN(const MemoHeader old, read_header(old_block));
      // The old memo's room is worked out from its stored length with the same rounding. A 50-byte
      // memo takes (58 + 63) / 64 = 1 block, so new data of up to 56 bytes fits in place and 57
      // bytes must move.
      const uint64_t old_blocks = (mf::kFptMemoHeaderSize + old.length + block_size_ - 1) /
                                  block_size_;
      INV_ASSIGN_OR_RETURN(const uint32_t next, read_next_free());
      // Blocks from next-free on belong to nobody yet, and a later append would overwrite them. A
      // memo at block 8 with 2 blocks may end at next-free 10, but with 3 blocks it would reach 11
      // and is refused before anything is written.
      if (old_block + old_blocks > next) {
        return corrupt(path(), old.offset,
                       "memo at block " + std::to_string(old_block) + " ends at block " +
                           std::to_string(old_block + old_blocks) + ", past next free block " +
                           std::to_string(next));
      }
      if (blocks <= old_blocks) {
        INV_RETURN_IF_ERROR(store(old.offset, data, type, blocks));
        return old_block;
      }
    }

    // Reached for a new memo or one that has outgrown its blocks. The old blocks are not touched,
    // so the old memo stays readable until the caller stores the new number in its record.
    AllocationLock lock(*file_);
    INV_RETURN_IF_ERROR(lock.acquire());
    // Must be read while the lock is held. The value read for the old-memo check was taken without
    // the lock, and another process may have advanced it since; using it here could give two memos
    // the same blocks.
    INV_ASSIGN_OR_RETURN(const uint32_t next, read_next_free());
    // next + blocks becomes the new next-free and has to fit its 32-bit field, so the largest
    // value accepted is 0xFFFFFFFF.
    if (uint64_t{next} + blocks > 0xFFFFFFFFull) {
      return core::Status::Overflow(path() + ": memo file is full (next free block " +
                                    std::to_string(next) + ")");
    }
    const uint64_t offset = uint64_t{next} * block_size_;
    INV_RETURN_IF_ERROR(store(offset, data, type, blocks));
    // Only now that the memo is complete does next-free move past it.
    unsigned char be[4];
    put_be32(be, static_cast<uint32_t>(next + blocks));
    // If the store above failed, this line is not reached: next-free still points at the same
    // block, and the next append writes over the partial memo.
    INV_RETURN_IF_ERROR(file_->write(mf::kFptNextFreeOffset, be, sizeof be));
    INV_RETURN_IF_ERROR(lock.release());
    return next;
  }

  core::Status zap() override {
    INV_RETURN_IF_ERROR(check_writable());
    AllocationLock lock(*file_);
    INV_RETURN_IF_ERROR(lock.acquire());
    unsigned char be[4];
    put_be32(be, mf::first_data_block(block_size_));
    // Next-free goes back before the file is cut. If the cut fails, the header already names the
    // first data block, and the old bytes behind it are overwritten by later appends.
    INV_RETURN_IF_ERROR(file_->write(mf::kFptNextFreeOffset, be, sizeof be));
    INV_RETURN_IF_ERROR(file_->truncate(mf::kHeaderSize));
    // Without this, within_file() would accept offsets of the removed memos from the stale cached
    // size.
    size_ = mf::kHeaderSize;
    return lock.release();
  }

  core::Result<uint32_t> next_free() override { return read_next_free(); }

 private:
  struct MemoHeader {
    uint64_t offset;
    uint32_t type;
    uint32_t length;
  };

  core::Status check_writable() const {
    if (!writable_) {
      return core::Status::InvalidArgument(path() + ": memo file was opened read-only");
    }
    return core::Status::Ok();
  }

  core::Result<MemoHeader> read_header(uint32_t block) {
    INV_RETURN_IF_ERROR(check_block(block));
    const uint64_t offset = uint64_t{block} * block_size_;
    // Two range checks are needed: the header must be inside the file before its length can be
    // read, and only then can the end of the data be tested.
    INV_ASSIGN_OR_RETURN(const bool head_inside, within_file(offset, mf::kFptMemoHeaderSize));
    if (!head_inside) {
      return past_end(block, offset, offset + mf::kFptMemoHeaderSize);
    }
    unsigned char raw[mf::kFptMemoHeaderSize];
    INV_RETURN_IF_ERROR(read_exact(*file_, offset, raw, sizeof raw));
    MemoHeader h{offset, get_be32(raw + mf::kFptMemoTypeOffset),
                 get_be32(raw + mf::kFptMemoLengthOffset)};
    if (h.type > mf::kFptTypeObject) {
      return corrupt(path(), offset,
                     "memo at block " + std::to_string(block) + " has type " +
                         std::to_string(h.type) + " (0, 1 or 2 expected)");
    }
    INV_ASSIGN_OR_RETURN(const bool data_inside,
                         within_file(offset + mf::kFptMemoHeaderSize, h.length));
    // The length was taken from the file, so it is tested before anyone allocates or reads by it.
    // A length of 0 passes and gives an empty memo.
    if (!data_inside) {
      return past_end(block, offset, offset + mf::kFptMemoHeaderSize + h.length);
    }
    return h;
  }

  core::Result<uint32_t> read_next_free() {
    unsigned char raw[4];
    INV_RETURN_IF_ERROR(read_exact(*file_, mf::kFptNextFreeOffset, raw, sizeof raw));
    const uint32_t next = get_be32(raw);
    // A next-free inside the header would make the next append overwrite the file header, so
    // write() stops here with kCorruption.
    if (next < mf::first_data_block(block_size_)) {
      return corrupt(path(), mf::kFptNextFreeOffset,
                     "next free block " + std::to_string(next) + " lies inside the header");
    }
    return next;
  }

  // Writes the memo's data, padding to the end of its last block, and then its 8-byte
  // header. Data before header: a write that fails part way through an in-place
  // rewrite leaves the old length, which still fits the old blocks.
  core::Status store(uint64_t offset, std::string_view data, uint32_t type, uint64_t blocks) {
    // Fills the blocks exactly: 100 bytes in 2 blocks of 64 give a body of 2 * 64 - 8 = 120 bytes,
    // the last 20 of them zeros. The caller must pass enough blocks for the data plus header, or
    // the copy below would overrun the body.
    std::string body(blocks * block_size_ - mf::kFptMemoHeaderSize, '\0');
    std::memcpy(body.data(), data.data(), data.size());
    INV_RETURN_IF_ERROR(file_->write(offset + mf::kFptMemoHeaderSize, body.data(), body.size()));
    unsigned char head[mf::kFptMemoHeaderSize];
    put_be32(head + mf::kFptMemoTypeOffset, type);
    put_be32(head + mf::kFptMemoLengthOffset, static_cast<uint32_t>(data.size()));
    INV_RETURN_IF_ERROR(file_->write(offset, head, sizeof head));
    const uint64_t end = offset + blocks * block_size_;
    // An append moves the cached size forward so that reading the memo back needs no refresh. A
    // rewrite of an earlier memo ends before size_ and must not lower it.
    if (end > size_) {
      size_ = end;
    }
    return core::Status::Ok();
  }
};

// The read-only kind for both dBase layouts; kind_ selects how a memo's end is found. Blobs keep
// the default type 1, since neither reader sets it.
class DbtFile final : public MemoFileBase {
 public:
  using MemoFileBase::MemoFileBase;

  core::Result<MemoBlob> read(uint32_t block) override {
    INV_RETURN_IF_ERROR(check_block(block));
    const uint64_t offset = uint64_t{block} * block_size_;
    return kind_ == MemoKind::kDbt3 ? read_dbt3(block, offset) : read_dbt4(block, offset);
  }

  core::Result<uint32_t> write(std::string_view, uint32_t, uint32_t) override {
    // The arguments are not looked at, so even empty data, which an FPT file answers with block 0,
    // is kUnsupported here.
    return core::Status::Unsupported(path() + ": writing dBase .DBT memo files");
  }
  core::Status zap() override {
    return core::Status::Unsupported(path() + ": writing dBase .DBT memo files");
  }

  core::Result<uint32_t> next_free() override {
    unsigned char raw[4];
    INV_RETURN_IF_ERROR(read_exact(*file_, mf::kDbtNextFreeOffset, raw, sizeof raw));
    const uint32_t next = get_le32(raw);
    if (next < mf::first_data_block(block_size_)) {
      return corrupt(path(), mf::kDbtNextFreeOffset,
                     "next free block " + std::to_string(next) + " lies inside the header");
    }
    return next;
  }

 private:
  // This layout stores no length, so the memo is read in chunks until the end mark turns up. A
  // 700-byte memo takes one full chunk of 512 bytes and 188 bytes of the second, where the mark is
  // found.
  core::Result<MemoBlob> read_dbt3(uint32_t block, uint64_t offset) {
    INV_ASSIGN_OR_RETURN(const bool inside, within_file(offset, 1));
    if (!inside) {
      return past_end(block, offset, offset + 1);
    }
    MemoBlob blob;
    std::string chunk(mf::kDbt3BlockSize, '\0');
    uint64_t pos = offset;
    for (;;) {
      INV_ASSIGN_OR_RETURN(const size_t got, file_->read(pos, chunk.data(), chunk.size()));
      // Nothing read means the end of the file came before a mark. The text gathered so far is
      // dropped and kCorruption returned, not a memo that may be cut short.
      if (got == 0) {
        return corrupt(path(), offset,
                       "memo at block " + std::to_string(block) +
                           " has no 1A end mark before the end of the file (byte " +
                           std::to_string(pos) + ")");
      }
      // Searches only the bytes just read; the rest of the buffer may hold leftovers of the
      // previous chunk. The first mark ends the memo, and the mark is not part of the data.
      const void* end = std::memchr(chunk.data(), mf::kDbt3Terminator, got);
      if (end != nullptr) {
        blob.data.append(chunk.data(), static_cast<const char*>(end) - chunk.data());
        return blob;
      }
      blob.data.append(chunk.data(), got);
      // Advances by what was read, not by the chunk size, so a short read skips no bytes.
      pos += got;
    }
  }

  core::Result<MemoBlob> read_dbt4(uint32_t block, uint64_t offset) {
    INV_ASSIGN_OR_RETURN(const bool head_inside, within_file(offset, mf::kDbt4MemoHeaderSize));
    if (!head_inside) {
      return past_end(block, offset, offset + mf::kDbt4MemoHeaderSize);
    }
    unsigned char raw[mf::kDbt4MemoHeaderSize];
    INV_RETURN_IF_ERROR(read_exact(*file_, offset, raw, sizeof raw));
    if (std::memcmp(raw, mf::kDbt4Marker, sizeof mf::kDbt4Marker) != 0) {
      return corrupt(path(), offset,
                     "memo at block " + std::to_string(block) + " lacks the FF FF 08 00 mark");
    }
    const uint32_t length = get_le32(raw + mf::kDbt4LengthOffset);
    // The stored length counts the 8-byte header, so 13 means 5 bytes of text and 8 an empty memo.
    // Below 8 the subtraction further down would wrap to a huge size.
    if (length < mf::kDbt4MemoHeaderSize) {
      return corrupt(path(), offset + mf::kDbt4LengthOffset,
                     "memo at block " + std::to_string(block) + " has length " +
                         std::to_string(length) + ", shorter than its own 8-byte header");
    }
    INV_ASSIGN_OR_RETURN(const bool data_inside, within_file(offset, length));
    if (!data_inside) {
      return past_end(block, offset, offset + length);
    }
    MemoBlob blob;
    blob.data.resize(length - mf::kDbt4MemoHeaderSize);
    if (!blob.data.empty()) {
      INV_RETURN_IF_ERROR(read_exact(*file_, offset + mf::kDbt4MemoHeaderSize,
                                     blob.data.data(), blob.data.size()));
    }
    return blob;
  }
};

// Reads the block size from the header of a memo file of `kind` and checks the
// header against the file's size and its own next-free field.
core::Result<uint32_t> header_block_size(core::File& file, MemoKind kind, uint64_t size) {
  if (size < mf::kHeaderSize) {
    return corrupt(file.path(), size,
                   "the file is " + std::to_string(size) + " bytes, shorter than its " +
                       std::to_string(mf::kHeaderSize) + "-byte header");
  }
  unsigned char head[mf::kHeaderSize];
  INV_RETURN_IF_ERROR(read_exact(file, 0, head, sizeof head));
  // The starting values are those of dBase III, whose block size is fixed and not read from the
  // header; the other two kinds replace them below.
  uint32_t block_size = mf::kDbt3BlockSize;
  uint64_t size_offset = 0;
  uint32_t next = 0;
  if (kind == MemoKind::kFpt) {
    size_offset = mf::kFptBlockSizeOffset;
    block_size = get_be16(head + mf::kFptBlockSizeOffset);
    next = get_be32(head + mf::kFptNextFreeOffset);
  } else {
    if (kind == MemoKind::kDbt4) {
      size_offset = mf::kDbt4BlockSizeOffset;
      block_size = get_le16(head + mf::kDbt4BlockSizeOffset);
    }
    next = get_le32(head + mf::kDbtNextFreeOffset);
  }
  // Checked before first_data_block() is called with the value and before an object that divides
  // by it can exist.
  if (block_size == 0) {
    return corrupt(file.path(), size_offset, "block size 0");
  }
  if (next < mf::first_data_block(block_size)) {
    // The message below names one offset for both formats, which is right only while their
    // next-free fields share the same position; the build stops if that changes.
    static_assert(mf::kFptNextFreeOffset == mf::kDbtNextFreeOffset);
    return corrupt(file.path(), mf::kFptNextFreeOffset,
                   "next free block " + std::to_string(next) + " lies inside the " +
                       std::to_string(mf::kHeaderSize) + "-byte header (block size " +
                       std::to_string(block_size) + ")");
  }
  return block_size;
}

}  // namespace

core::Result<std::unique_ptr<MemoFile>> MemoFile::open(core::Env& env, const std::string& path,
                                                       MemoKind kind, bool writable) {
  // DBT files are never written, so they are never opened for writing.
  const auto mode = writable && kind == MemoKind::kFpt ? core::OpenMode::kReadWrite
                                                       : core::OpenMode::kRead;
  INV_ASSIGN_OR_RETURN(auto file, env.open(path, mode, core::CreateMode::kOpenExisting));
  INV_ASSIGN_OR_RETURN(const uint64_t size, file->size());
  // The header is checked while the file is still owned here. On failure no MemoFile is built and
  // the handle is released on return.
  INV_ASSIGN_OR_RETURN(const uint32_t block_size, header_block_size(*file, kind, size));
  if (kind == MemoKind::kFpt) {
    return std::unique_ptr<MemoFile>(
        std::make_unique<FptFile>(std::move(file), kind, block_size, size, writable));
  }
  // Passes false whatever the caller asked for, in line with the read-only mode the file was
  // opened in.
  return std::unique_ptr<MemoFile>(
      std::make_unique<DbtFile>(std::move(file), kind, block_size, size, false));
}

core::Result<std::unique_ptr<MemoFile>> MemoFile::create_fpt(core::Env& env,
                                                             const std::string& path,
                                                             uint32_t block_size, bool overwrite) {
  // The size is stored in a 16-bit field; this bound keeps the cast below from cutting it.
  if (block_size == 0 || block_size > mf::kFptMaxBlockSize) {
    return core::Status::InvalidArgument(path + ": memo block size " + std::to_string(block_size) +
                                         " is outside 1..65535");
  }
  INV_ASSIGN_OR_RETURN(auto file, env.open(path, core::OpenMode::kReadWrite,
                                           overwrite ? core::CreateMode::kCreateOrTruncate
                                                     : core::CreateMode::kCreateNew));
  // Zero-filled, so header bytes other than the two fields set below are written as 0. With the
  // default block size of 64, next-free is 8, stored as 00 00 00 08.
  unsigned char head[mf::kHeaderSize] = {};
  put_be32(head + mf::kFptNextFreeOffset, mf::first_data_block(block_size));
  put_be16(head + mf::kFptBlockSizeOffset, static_cast<uint16_t>(block_size));
  INV_RETURN_IF_ERROR(file->write(0, head, sizeof head));
  return std::unique_ptr<MemoFile>(
      std::make_unique<FptFile>(std::move(file), MemoKind::kFpt, block_size, mf::kHeaderSize,
                                true));
}

}  // namespace table
