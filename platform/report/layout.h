// Report and label layouts: the model of one layout file, and the loader that reads it.
//
// A layout is one JSON file named after it ("jlab3.json") in a layouts folder; its
// format is described, with an example, in platform/report/README.md. Loading checks
// everything that can be checked without data: the JSON, the keys and their types,
// the expressions' syntax, the band and label geometry. What depends on the data (a
// field that does not exist) is checked by the engine before it draws anything.
//
// A Layout is a plain value: the engine never changes it, and one Layout may serve
// any number of runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/report/page_model.h"

namespace report {

enum class ElementKind {
  kText,     // the value of an expression
  kLabel,    // fixed text
  kLine,     // from (x, y) to (x + width, y + height)
  kBox,      // a rectangle
  kImage,    // a PNG file of the layouts folder
  kBarcode,  // the value of an expression as a bar code
};

// One thing drawn in a band. Positions are points from the band's top-left corner.
struct Element {
  ElementKind kind = ElementKind::kText;
  std::string name;  // optional; names the element in messages
  int line = 0;      // line of the element in its file (0 when built in code)
  RectF box;
  std::string expr;    // kText, kBarcode: the value
  std::string text;    // kLabel
  std::string format;  // kText: a TRANSFORM picture ("999,999.99"); "" = default form
  std::string when;    // drawn only when this is .T. ("" = always)
  Font font;
  Align align = Align::kLeft;
  double pen = 0.5;                        // kLine, kBox: thickness in points
  bool filled = false;                     // kBox
  std::shared_ptr<const std::string> png;  // kImage: the file's bytes
  std::string object;          // kBarcode: variable holding the bar-code object ("" = defaults)
  bool human_readable = true;  // kBarcode: the text under the bars
  std::string column;          // spreadsheet column title ("" = the field name or expression)
  bool exported = true;        // kText in the detail band: a spreadsheet column
};

struct Band {
  double height = 0;
  int line = 0;
  std::vector<Element> elements;
  bool present() const { return height > 0 || !elements.empty(); }
};

// A group: its header prints before the first row of each run of rows with the same
// value of `expr`, its footer after the last. Groups nest in declaration order (the
// first is the outermost).
struct Group {
  std::string name;
  std::string expr;
  int line = 0;
  bool new_page = false;       // each group starts on a new page
  bool repeat_header = false;  // the header prints again at the top of continued pages
  Band header;
  Band footer;
};

enum class Calc {
  kValue,  // the expression's value for the current row
  kSum,
  kCount,    // rows (the value expression, if any, is ignored)
  kAverage,  // sum / count, to the scale of the values plus 4 decimals
  kMin,
  kMax,
};

// A report variable: named in expressions like any variable, updated once per record
// before the detail band prints, reset at the start of the report, of each page or of
// each group of `reset` ("report", "page" or a group's name). At a reset it takes
// `initial`, evaluated on the first record of the new scope (a sum starts from it, a
// count from it as a whole number; an average takes none), or else 0 for sums and
// counts and .NULL. for the others. Nulls take no part in sums, averages, min and max.
// Before the first record every variable is 0 (sums, counts) or .NULL..
struct Variable {
  std::string name;
  std::string value;
  std::string initial;
  std::string reset = "report";
  Calc calc = Calc::kValue;
  int line = 0;
};

// Several labels across: the detail band is one label, `width` x `height`, placed left
// to right then downwards from the top-left margin, `column_gap` and `row_gap` apart.
struct Labels {
  int across = 0;  // 0: not a label layout
  double width = 0;
  double height = 0;
  double column_gap = 0;
  double row_gap = 0;
};

struct PageSetup {
  double width = 612;  // points; the default is US letter, portrait
  double height = 792;
  double left = 36;
  double top = 36;
  double right = 36;
  double bottom = 36;
};

struct Layout {
  std::string name;  // the file's stem
  std::string file;  // the path it was loaded from (for messages)
  PageSetup page;
  Font font;  // the default font of every text element
  Labels labels;
  // Alias of a one-to-many relation: each row of the driving alias is handed to the
  // bands once per related row of this alias (once, with the related alias past its
  // end, when it has none).
  std::string children;
  std::vector<Variable> variables;
  std::vector<Group> groups;
  Band title;        // once, at the top of the first page
  Band page_header;  // at the top of every page
  Band detail;       // once per row (per label in a label layout)
  Band summary;      // once, after the last row
  Band page_footer;  // at the bottom of every page

  bool is_label() const { return labels.across > 0; }
};

// The layout in `text`, read from `file_name` (used in messages only; its stem is the
// layout's name). `env` and `folder` locate image files (names relative to `folder`).
// Failures, each naming the file and the line ("jlab3.json:12: ..."):
//   kCorruption for text that is not JSON (the line of the byte where parsing stopped);
//   kInvalidArgument for JSON that is not a layout: an unknown or repeated key, a value
//   of the wrong type, a missing required key, an expression that does not parse,
//   geometry that cannot be laid out (bands taller than the page body, labels that do
//   not fit across), a variable reset by a group that does not exist;
//   kNotFound / kCorruption for an image file that is missing or not PNG.
core::Result<Layout> parse_layout(std::string_view text, const std::string& file_name,
                                  core::Env& env, const std::string& folder);

// Finds the layout `name` in `folder`: the file "<name>.json" with every component of
// the path matched ignoring case ("JLAB3" finds "jlab3.json"), then parses it.
// kNotFound naming the layout and the folder when there is no such file; the
// failures of parse_layout() otherwise.
core::Result<Layout> load_layout(core::Env& env, const std::string& folder, std::string_view name);

}  // namespace report
