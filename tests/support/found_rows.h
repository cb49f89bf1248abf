// FoundRows: a row source that finds its rows as they are asked for, as a long filtered
// view does, over another row source that holds them all. It tells how far its rows
// were found and whether anyone counted them all, so that a test can show what a grid
// asked for.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/ui/binding.h"

namespace testing_support {

class FoundRows final : public ui::RowSource {
 public:
  // `all` must outlive this object.
  explicit FoundRows(ui::RowSource& all) : all_(all) {}

  int found = 0;         // rows 1..found have been found
  bool counted = false;  // row_count() ran

  int row_count() override {
    counted = true;
    found = all_.row_count();
    return found;
  }
  ui::KnownRows known_rows(int at_least) override {
    const int rows = all_.row_count();
    found = std::max(found, std::min(rows, at_least));
    return {found, found == rows};
  }
  int current_row() override { return all_.current_row(); }
  core::Status go_to(int row) override {
    if (!reached(row)) return outside(row);
    return all_.go_to(row);
  }
  core::Result<core::Value> get(int row, std::string_view field) override {
    if (!reached(row)) return outside(row);
    return all_.get(row, field);
  }
  core::Status set(int row, std::string_view field, const core::Value& value) override {
    if (!reached(row)) return outside(row);
    return all_.set(row, field, value);
  }
  core::Result<ui::FieldInfo> info(std::string_view field) override { return all_.info(field); }
  core::Result<bool> deleted(int row) override {
    if (!reached(row)) return outside(row);
    return all_.deleted(row);
  }

 private:
  bool reached(int row) { return row >= 1 && known_rows(row).rows >= row; }
  static core::Status outside(int row) {
    return core::Status::InvalidArgument("no row " + std::to_string(row));
  }

  ui::RowSource& all_;
};

}  // namespace testing_support
