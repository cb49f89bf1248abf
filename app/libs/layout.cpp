/*
 * Creates a form's controls from a list of declarations and computes where each one goes. Controls
 * are placed in declared order, with a separate running position for each page, while bar buttons
 * are set aside. Tab positions are then optionally reassigned by column, and the bar is centred
 * last, because its height on the form depends on everything placed before it.
 */
#include "app/libs/layout.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/ui/control.h"
#include "platform/ui/grid.h"

namespace libs {

// The marker goes before the first matching letter in either case: "Save" with key 'a' becomes
// "S\<ave". A zero key, or one not found in the caption, leaves the text unchanged.
std::string with_access_key(std::string_view caption, char access) {
  std::string out(caption);
  if (access == 0) return out;
  // The cast to unsigned char is required because toupper() is undefined for negative values,
  // which a plain char can hold.
  const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  for (size_t i = 0; i < out.size(); ++i) {
    if (upper(out[i]) == upper(access)) {
      out.insert(i, "\\<");
      return out;
    }
  }
  return out;
}

namespace {

// Sets only what depends on the kind of control. Binding, status text, read-only state and tab
// order are applied by place_controls() to the controls outside the bar.
ui::Control& make(ui::Form& form, const ControlDecl& d, ui::Rect rect, ui::Page* page) {
  switch (d.kind) {
    case Ctl::kLabel: {
      auto& c = form.add<ui::Label>(d.name, rect, page);
      c.set_caption(d.caption);
      return c;
    }
    case Ctl::kText: {
      auto& c = form.add<ui::TextBox>(d.name, rect, page);
      // A length of zero means none was declared, and the text box keeps its default.
      if (d.length > 0) c.set_max_length(d.length);
      if (!d.mask.empty()) c.set_input_mask(d.mask);
      if (!d.format.empty()) c.set_format(d.format);
      return c;
    }
    case Ctl::kSpinner: {
      auto& c = form.add<ui::Spinner>(d.name, rect, page);
      if (!d.mask.empty()) c.set_input_mask(d.mask);
      if (!d.format.empty()) c.set_format(d.format);
      return c;
    }
    case Ctl::kEdit:
      return form.add<ui::EditBox>(d.name, rect, page);
    case Ctl::kCheck: {
      auto& c = form.add<ui::CheckBox>(d.name, rect, page);
      c.set_caption(d.caption);
      return c;
    }
    case Ctl::kDropDownList:
    case Ctl::kCombo: {
      auto& c = form.add<ui::ComboBox>(d.name, rect, page);
      c.set_style(d.kind == Ctl::kCombo ? ui::ComboBox::Style::kDropDownCombo
                                        : ui::ComboBox::Style::kDropDownList);
      c.set_items(d.items);
      return c;
    }
    case Ctl::kButton: {
      auto& c = form.add<ui::CommandButton>(d.name, rect, page);
      c.set_caption_with_key(with_access_key(d.caption, d.access));
      return c;
    }
    case Ctl::kGrid: {
      auto& g = form.add<ui::Grid>(d.name, rect, page);
      for (const ColumnDecl& cd : d.columns) {
        ui::Column& col = g.add_column(cd.name, cd.field);
        col.set_header(cd.header);
        g.set_width(col, cd.width);
        if (!cd.mask.empty()) col.set_input_mask(cd.mask);
        if (!cd.format.empty()) col.set_format(cd.format);
        if (cd.read_only) col.set_read_only(true);
      }
      // For a grid the binding names its record source, which is why place_controls() doesn't also
      // call set_binding() on it.
      if (!d.binding.empty()) g.set_record_source(d.binding);
      return g;
    }
  }
  // Each listed kind returns inside the switch; this line gives a result for a value outside them.
  return form.add<ui::Label>(d.name, rect, page);
}

// These kinds draw their caption themselves, so no separate label is made for them.
bool own_caption(Ctl kind) {
  return kind == Ctl::kButton || kind == Ctl::kCheck || kind == Ctl::kLabel;
}

}  // namespace

void place_controls(ui::Form& form, const std::vector<ControlDecl>& controls,
                    const LayoutSpec& spec, ui::PageFrame* frame) {
  struct Cursor {
    int top;
    int rows_on_line = 0;  // rows the tallest control of the current line takes
    bool started = false;
    ui::Rect last{};
  };
  std::map<int, Cursor> by_page;
  std::vector<const ControlDecl*> bar;
  std::vector<std::pair<int, ui::Control*>> by_column;  // (layout column, control), declared order
  // Follows the lowest edge of controls placed directly on the form. Those on a page don't count,
  // as their rectangles belong to the page.
  int bottom = spec.top;
  for (const ControlDecl& d : controls) {
    if (d.place == Place::kBar) {
      bar.push_back(&d);
      continue;
    }
    ui::Page* page = d.page > 0 && frame != nullptr ? &frame->page(d.page) : nullptr;
    // Only the first control of a page creates the entry; later ones go on from the stored
    // position.
    Cursor& at = by_page.try_emplace(d.page, Cursor{spec.top}).first->second;
    if (d.place == Place::kNewRow) {
      // The step uses the height of the line being left, so it must come before the reset below.
      // With a pitch of 24 and a tallest control of 3 rows, the top moves down 72. The first
      // control of a page takes no step, only its gap.
      if (at.started) at.top += spec.pitch * std::max(1, at.rows_on_line);
      at.top += d.gap;
      at.rows_on_line = 0;
    }
    at.started = true;
    at.rows_on_line = std::max(at.rows_on_line, d.rows);
    // An out-of-range column is clamped: with two columns, -1 becomes 0 and 5 becomes 1. The
    // specification must hold at least one column, since size() - 1 would wrap around on an empty
    // list.
    const LayoutColumn& col =
        spec.columns[std::min<size_t>(static_cast<size_t>(std::max(0, d.column)),
                                      spec.columns.size() - 1)];
    // With a row height of 20 and a pitch of 24, three rows give 20 + 2 * 24 = 68, so the control
    // ends level with the third row.
    const int height = spec.row_height + (d.rows - 1) * spec.pitch;
    int width = d.width > 0 ? d.width : (d.kind == Ctl::kButton ? spec.button_width : spec.field_width);
    ui::Rect rect;
    if (d.place == Place::kBeside) {
      const bool button = d.kind == Ctl::kButton;
      // Starts 10 to the right of the previous control. A button is 4 taller and begins 2 higher,
      // which keeps it centred on the row; the top comes from the line, not from the previous
      // control, so the shift doesn't build up. No caption label is made on this path.
      rect = {at.last.left + at.last.width + 10, at.top - (button ? 2 : 0), width,
              height + (button ? 4 : 0)};
    } else {
      if (!d.caption.empty() && !own_caption(d.kind)) {
        auto& label = form.add<ui::Label>(d.name + "_label",
                                          {col.caption_left, at.top, col.caption_width,
                                           spec.row_height},
                                          page);
        label.set_caption(d.caption);
      }
      // Labels and check boxes start in the caption column; buttons and fields start in the field
      // column.
      const int left = own_caption(d.kind) && d.kind != Ctl::kButton ? col.caption_left : col.field_left;
      rect = {left, at.top, width, height};
    }
    ui::Control& c = make(form, d, rect, page);
    if (!d.binding.empty() && d.kind != Ctl::kGrid) c.set_binding(d.binding);
    if (!d.status.empty()) c.set_status_text(d.status);
    if (d.read_only) c.set_read_only(true);
    if (!d.tab_stop) c.set_tab_stop(false);
    if (d.tab != 0) c.set_tab_index(d.tab);
    // A control with an explicit tab index keeps it and stays out of the reordering.
    if (spec.tab_by_column && d.tab == 0) by_column.emplace_back(d.column, &c);
    at.last = rect;
    if (page == nullptr) bottom = std::max(bottom, rect.top + rect.height);
  }
  if (spec.tab_by_column) {
    // The same tab positions, handed out column by column.
    std::vector<int> slots;
    for (const auto& entry : by_column) slots.push_back(entry.second->tab_index());
    std::sort(slots.begin(), slots.end());
    // The stable sort keeps declared order within a column. If A, B, C, D lie in columns 0, 1, 0,
    // 1 and hold tab indexes 1 to 4, the order becomes A, C, B, D over the same four indexes.
    std::stable_sort(by_column.begin(), by_column.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < by_column.size(); ++i) by_column[i].second->set_tab_index(slots[i]);
  }
  if (bar.empty()) return;
  const int count = static_cast<int>(bar.size());
  const int total = count * spec.button_width + (count - 1) * spec.button_gap;
  // Three buttons of 80 with gaps of 10 take 260, so on a form 400 wide the first starts at 70.
  int left = (form.rect().width - total) / 2;
  const int top = bottom + spec.bar_gap;
  for (const ControlDecl* d : bar) {
    // Bar buttons share one size, whatever width they declare, and sit on the form itself even
    // when a page frame is in use.
    ui::Control& c = make(form, *d, {left, top, spec.button_width, spec.button_height}, nullptr);
    if (d->tab != 0) c.set_tab_index(d->tab);
    left += spec.button_width + spec.button_gap;
  }
}

}  // namespace libs
