// ResultWriter: writes a new older-format table file (and its memo file) record by
// record in large blocks, for query results and work tables. Private to the layer.
//
// create() claims the name: it refuses when the table file, or a memo (.fpt),
// structural index (.cdx) or separate index (.idx) file of the same stem exists in any
// case of its name, then creates the table file with an exclusive create and, for a
// structure with memo fields, the memo file the same way (kExists in each case, so a
// caller may retry with another name). The file holds a header with count 0 until
// finish() writes the records' count and the end-of-file mark and syncs.
//
// A writer that is destroyed before finish() succeeded removes the files it created:
// a failed result leaves nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/table/bulk_writer.h"
#include "platform/table/field.h"
#include "platform/table/memo_file.h"
#include "platform/table/record_layout.h"

namespace data {

class ResultWriter {
 public:
  // `specs` must come from table::normalize_specs(); `mark` is the code-page mark
  // (0 writes 0x03).
  static core::Result<std::unique_ptr<ResultWriter>> create(core::Env& env,
                                                            const std::string& path,
                                                            const std::vector<table::FieldSpec>& specs,
                                                            uint8_t mark);
  ~ResultWriter();
  ResultWriter(const ResultWriter&) = delete;
  ResultWriter& operator=(const ResultWriter&) = delete;

  const table::RecordLayout& layout() const { return writer_->layout(); }
  // The memo file of a structure with memo fields, else nullptr.
  table::MemoFile* memo() { return memo_.get(); }

  // Appends one record (layout().record_length() bytes, deleted flag first).
  core::Status add(std::string_view record);
  // Writes the rest, the end-of-file mark and the count; syncs and closes the files.
  core::Status finish();
  uint32_t count() const { return writer_->count(); }

 private:
  ResultWriter(core::Env& env, std::string path) : env_(env), path_(std::move(path)) {}
  core::Status flush();
  void abandon();

  static constexpr size_t kChunk = size_t{1} << 20;

  core::Env& env_;
  std::string path_;
  std::string memo_path_;  // empty without memo fields
  std::unique_ptr<core::File> file_;
  std::unique_ptr<table::MemoFile> memo_;
  std::optional<table::BulkWriter> writer_;  // set once create() succeeded
  bool finished_ = false;
};

// Whether `folder` holds a file named `stem` + .dbf, .fpt, .cdx or .idx in any case.
core::Result<bool> table_name_taken(core::Env& env, const std::string& folder,
                                    std::string_view stem);

// The folder part of a host path ("/d/x.dbf" -> "/d"; "x.dbf" -> "."; "/x.dbf" -> "/").
std::string folder_of(const std::string& path);

}  // namespace data
