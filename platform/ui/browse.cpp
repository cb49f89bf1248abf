/*
 * Runs a grid over a row source as a modal form and reports how the user left it. The constructor
 * turns the options into grid settings and columns, init() then lays a remembered layout over
 * them, and unload() saves the layout under the same name. The closing paths differ in what they
 * do with the cell being edited, and each records its outcome in exit_, which browse() reads once
 * the window is done.
 */
#include "platform/ui/browse.h"

#include "platform/ui/runtime.h"

namespace ui {

BrowseWindow::BrowseWindow(Runtime& runtime, RowSource& rows, BrowseOptions options,
                           std::shared_ptr<DataBinding> data)
    : Form(runtime, options.name, std::move(data)), options_(std::move(options)) {
  set_modal(true);
  set_caption(options_.title);
  set_rect(options_.rect);
  grid_ = &add<Grid>("grid", Rect{0, 0, options_.rect.width, options_.rect.height});
  grid_->set_rows(&rows);
  grid_->set_read_only(!options_.allow_edit);
  grid_->set_allow_append(options_.allow_edit && options_.allow_append);
  grid_->set_allow_delete(options_.allow_edit && options_.allow_delete);
  for (const BrowseColumn& bc : options_.columns) {
    // The first non-empty one of name, field and header names the column, so a computed column
    // without a field still gets a name.
    std::string name = !bc.name.empty() ? bc.name : (!bc.field.empty() ? bc.field : bc.header);
    Column& c = grid_->add_column(std::move(name), bc.field);
    c.set_header(bc.header.empty() ? bc.field : bc.header);
    c.set_read_only(bc.read_only);
    if (bc.computed) c.set_computed(bc.computed);
    c.set_input_mask(bc.input_mask);
    c.on_valid = bc.valid;
    if (bc.width > 0) grid_->set_width(c, bc.width);
  }
}

// Runs after the columns exist, since the saved layout is applied to them. A saved rectangle
// replaces the one from the options.
bool BrowseWindow::init() {
  if (!options_.layout_name.empty()) {
    if (auto layout = runtime().layouts().get(options_.layout_name)) {
      grid_->apply_layout(*layout);
      if (layout->window) set_rect(*layout->window);
    }
  }
  return true;
}

void BrowseWindow::unload() {
  if (options_.layout_name.empty()) return;
  GridLayout layout = grid_->layout();
  layout.window = rect();
  runtime().layouts().put(options_.layout_name, std::move(layout));
}

void BrowseWindow::key_press(KeyEvent& ev) {
  const Key& k = ev.key;
  if (k == Key::ctrl('W')) {
    ev.handled = true;
    // The key counts as handled even when the cell is refused; the window then stays open and
    // exit_ is unchanged.
    if (!grid_->store_cell()) return;
    exit_ = BrowseExit::kSave;
    release();
  } else if (k == Key(KeyCode::kEsc)) {
    ev.handled = true;
    grid_->cancel_cell();
    exit_ = BrowseExit::kEscape;
    release();
  }
}

// Never blocks closing: a cell that cannot be stored is dropped instead.
bool BrowseWindow::query_unload() {
  if (!grid_->store_cell()) grid_->cancel_cell();
  exit_ = BrowseExit::kClosed;
  return true;
}

BrowseResult browse(Runtime& runtime, RowSource& rows, BrowseOptions options,
                    std::shared_ptr<DataBinding> data) {
  BrowseWindow window(runtime, rows, std::move(options), std::move(data));
  runtime.show(window);
  // The exit is read while the local window still exists, after show() has returned.
  return BrowseResult{window.exit(), runtime.last_key()};
}

}  // namespace ui
