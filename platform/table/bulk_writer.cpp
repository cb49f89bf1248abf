/*
 * Builds a table file in order: create() makes the header, add() collects records in a block that
 * flush() appends at pos_, and finish() ends the data and rewrites the header with the count.
 */
#include "platform/table/bulk_writer.h"

#include "platform/core/date.h"
#include "platform/table/dbf_format.h"
#include "platform/table/dbf_header.h"

namespace table {

core::Result<BulkWriter> BulkWriter::create(core::File& file, const std::vector<FieldSpec>& specs,
                                            uint8_t mark, bool write_header_now) {
  BulkWriter w(file);
  w.header_ = build_header(specs, mark, core::Date::today(), 0);
  // Parsing the header just built yields the record layout and rejects specs that make no valid
  // header.
  INV_ASSIGN_OR_RETURN(DbfHeader parsed, parse_header(w.header_, file.path()));
  w.layout_ = RecordLayout(parsed.fields, parsed.null_flags_field, parsed.record_length);
  if (write_header_now) {
    INV_RETURN_IF_ERROR(file.write(0, w.header_.data(), w.header_.size()));
  }
  // Records start after the header even when it is not written yet; finish() fills that space.
  w.pos_ = w.header_.size();
  // Room for a nearly full block, one more record and the end-of-file mark, so the buffer need not
  // grow.
  w.chunk_.reserve(kChunk + w.layout_.record_length() + 1);
  return w;
}

core::Status BulkWriter::add(std::string_view record) {
  chunk_.append(record);
  ++count_;
  if (chunk_.size() >= kChunk) {
    return flush();
  }
  return core::Status::Ok();
}

core::Status BulkWriter::flush() {
  INV_RETURN_IF_ERROR(file_->write(pos_, chunk_.data(), chunk_.size()));
  pos_ += chunk_.size();
  chunk_.clear();
  return core::Status::Ok();
}

core::Status BulkWriter::finish() {
  chunk_.push_back(static_cast<char>(dbf::kEndOfFile));
  INV_RETURN_IF_ERROR(flush());
  // Little-endian: a count of 300 is stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) {
    header_[dbf::kRecordCountOffset + i] = static_cast<char>((count_ >> (8 * i)) & 0xFF);
  }
  INV_RETURN_IF_ERROR(file_->write(0, header_.data(), header_.size()));
  return file_->sync();
}

}  // namespace table
