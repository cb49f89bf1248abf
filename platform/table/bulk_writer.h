// BulkWriter: fills a new, empty table file record by record in large blocks, for
// copies, packs of structure and query results. The caller owns the file and the
// name; the writer owns only the header and the block being filled.
//
// The records lie after the header from the start; the header's record count stays 0
// until finish() writes the end-of-file mark, the real count, and syncs. A writer that
// fails or is dropped leaves a file the caller removes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/table/field.h"
#include "platform/table/record_layout.h"

namespace table {

class BulkWriter {
 public:
  // A writer for `specs` (as normalize_specs() gives them) with code-page mark `mark`.
  // With `write_header_now` the header (count 0) is written at once, else only by
  // finish(). kCorruption/kInvalidArgument when the specs make no valid header; the
  // header write's status otherwise.
  static core::Result<BulkWriter> create(core::File& file, const std::vector<FieldSpec>& specs,
                                         uint8_t mark, bool write_header_now);

  const RecordLayout& layout() const { return layout_; }
  // Appends one record (layout().record_length() bytes, deleted flag first).
  core::Status add(std::string_view record);
  // Writes the rest, the end-of-file mark and the header with the count; syncs.
  core::Status finish();
  uint32_t count() const { return count_; }

 private:
  static constexpr size_t kChunk = size_t{1} << 20;

  explicit BulkWriter(core::File& file) : file_(&file) {}
  core::Status flush();

  core::File* file_;
  std::string header_;
  RecordLayout layout_;
  std::string chunk_;
  uint64_t pos_ = 0;
  uint32_t count_ = 0;
};

}  // namespace table
