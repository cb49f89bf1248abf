// libs/layout: a form's controls as a table, placed by one layout step.
//
//   const std::vector<libs::ControlDecl> kControls = {
//       {.kind = Ctl::kText, .name = "txtaddr1", .caption = "Address 1", .binding = "cfaddr1",
//        .width = 420},
//       {.kind = Ctl::kButton, .name = "cmdconfirm", .caption = "Confirm", .access = 'C',
//        .place = Place::kBar},
//   };
//   libs::place_controls(*this, kControls, kLayout);
//
// Rows run down the form from LayoutSpec::top, one per pitch. A control with a
// caption gets a label "<name>_label" in the caption column of its layout column and
// sits in that column's field position; a button's or check box's caption is its own.
// Place::kNewRow starts the next row, kSameRow stays on the current row (in another
// column), kBeside goes right of the control placed before it, kBar into the row of
// buttons centred under the last row. `gap` adds space above a new row; `rows` makes a
// control (grid, edit box) that many rows high. A control with `page` > 0 goes on that
// page of the form's page frame, each page with rows of its own from its top.
// Tab follows the declaration unless a control sets `tab` or the LayoutSpec asks for
// tab_by_column.
//
// A grid's `binding` is its record source (an alias); its `columns` are made in order,
// each bound to a field of that alias, with its header, width, mask and format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/page_frame.h"

namespace libs {

enum class Ctl { kLabel, kText, kEdit, kCheck, kDropDownList, kCombo, kSpinner, kButton, kGrid };
enum class Place { kNewRow, kSameRow, kBeside, kBar };

// A column of a declared grid (a browse window's columns are BrowseColumnDecl).
struct ColumnDecl {
  std::string name = {};
  std::string field = {};
  std::string header = {};  // "" = the field's name
  int width = 80;
  std::string mask = {};
  std::string format = {};
  bool read_only = false;
};

struct ControlDecl {
  Ctl kind = Ctl::kText;
  std::string name = {};
  std::string caption = {};  // the label before the field; a button's or check box's own
  std::string binding = {};  // "" unbound
  int width = 0;        // pixels; 0: the layout's default for the kind
  int length = 0;       // characters a text field holds; 0: the binding's width
  std::string mask = {};     // input mask
  std::string format = {};   // format codes ("!", "K")
  bool read_only = false;
  char access = 0;      // the access letter of a button, marked in its caption
  int tab = 0;          // tab index; 0: declaration order
  int page = 0;         // page of the page frame; 0: the form itself
  int column = 0;       // layout column
  Place place = Place::kNewRow;
  int gap = 0;          // extra pixels above a new row
  int rows = 1;         // height in rows
  bool tab_stop = true;
  std::vector<std::string> items = {};  // fixed items of a list
  std::string status = {};              // the status-bar text while it has the focus
  std::vector<ColumnDecl> columns = {};  // a grid's columns
};

struct LayoutColumn {
  int caption_left = 16;
  int caption_width = 150;
  int field_left = 176;
};

struct LayoutSpec {
  int top = 16;
  int row_height = 24;
  int pitch = 30;
  std::vector<LayoutColumn> columns = {LayoutColumn{}};
  int field_width = 130;
  int button_width = 110;
  int button_height = 30;
  int button_gap = 30;  // between buttons of the bar
  int bar_gap = 20;     // above the bar
  // Tab walks down each layout column before the next (forms of two columns of
  // fields); otherwise it follows the declaration, row by row.
  bool tab_by_column = false;
};

// Makes and places the controls of `controls` on `form` (see the file comment); pages
// need `frame`. The labels are added before their fields.
void place_controls(ui::Form& form, const std::vector<ControlDecl>& controls,
                    const LayoutSpec& spec, ui::PageFrame* frame = nullptr);

// "\<" before the first `access` letter of `caption` (any case); the caption as it is
// when the letter is missing or 0.
std::string with_access_key(std::string_view caption, char access);

}  // namespace libs
