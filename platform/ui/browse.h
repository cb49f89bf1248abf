// The modal browse window: a grid over a row source, in a window of its own, until the
// user leaves it. Ctrl+W closes it keeping the edits (the cell being edited is stored
// first; a refused cell keeps the window open); Esc closes it dropping the edit of the
// cell in progress (cells left before are already stored); the close box keeps a cell
// that its column accepts. The highlighted row is the row source's current row
// throughout, so the view stands on it afterwards, and Runtime::last_key() tells how
// the user left.
//
// Columns may be read-only, computed from the row (never editable) or validated (a
// changed value is offered to the column's valid handler, which may refuse it and keep
// the cell). Adding rows (Ctrl+N) and marking them for deletion (Ctrl+T) are allowed by
// the options. With a layout name, the column order and widths and the window's rectangle
// are restored when the window opens and remembered when it closes.
//
// Run-wide key bindings stay in force during the browse, so a key bound by the caller
// (F1 for a history view) runs inside it; such a routine may open a nested browse.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/grid.h"

namespace ui {

struct BrowseColumn {
  explicit BrowseColumn(std::string field_name = "", std::string header_text = "",
                        bool read_only_column = false)
      : field(std::move(field_name)), header(std::move(header_text)), read_only(read_only_column) {}

  std::string field;
  std::string header;  // "" = the field's name
  bool read_only = false;
  Column::Computed computed;
  std::function<bool(const core::Value&)> valid;
  std::string input_mask;
  int width = 0;     // 0 = the grid's default
  std::string name;  // "" = the field (or the header for a computed column)
};

struct BrowseOptions {
  std::string name = "browse";  // the form's name (scripts of the headless host use it)
  std::string title;
  std::string layout_name;  // "" = nothing remembered
  std::vector<BrowseColumn> columns;
  bool allow_edit = true;
  bool allow_append = false;
  bool allow_delete = false;
  Rect rect{0, 0, 640, 400};
};

enum class BrowseExit { kSave, kEscape, kClosed };

struct BrowseResult {
  BrowseExit exit = BrowseExit::kClosed;
  Key last_key;
};

class BrowseWindow : public Form {
 public:
  BrowseWindow(Runtime& runtime, RowSource& rows, BrowseOptions options,
               std::shared_ptr<DataBinding> data = nullptr);

  Grid& grid() { return *grid_; }
  BrowseExit exit() const { return exit_; }
  const BrowseOptions& options() const { return options_; }

 protected:
  bool init() override;
  void unload() override;
  void key_press(KeyEvent& ev) override;
  bool query_unload() override;

 private:
  BrowseOptions options_;
  Grid* grid_ = nullptr;
  BrowseExit exit_ = BrowseExit::kClosed;
};

// Opens a browse window over `rows` and returns when it is closed.
BrowseResult browse(Runtime& runtime, RowSource& rows, BrowseOptions options,
                    std::shared_ptr<DataBinding> data = nullptr);

}  // namespace ui
