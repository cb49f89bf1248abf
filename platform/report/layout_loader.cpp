// Reading layout files. The JSON is parsed by nlohmann::json with a callback that tags
// every object with the line it starts on (a hidden key), so that semantic errors can
// name the line of the object at fault. The lines come from a pre-scan that finds the
// '{' of every object in text order, skipping strings and comments: the parser opens
// objects in the same order, so the n-th object_start event is the n-th '{'.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/path.h"
#include "platform/core/value.h"
#include "platform/expr/parser.h"
#include "platform/report/layout.h"

namespace report {
namespace {

using core::Result;
using core::Status;
using json = nlohmann::json;

// The leading control character cannot stand raw in a JSON text, so no ordinary layout key looks
// like this one. parse_json() writes the tag, the ObjectReader constructor reads it, and finish()
// has to skip it or every object would be refused for an unknown key.
constexpr const char* kLineKey = "\x01line";
// The eight bytes every PNG file begins with; read_image() compares them before it keeps a file.
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Lines (1-based) of every '{' outside strings and comments, in text order.
std::vector<int> object_lines(std::string_view text) {
  // One entry per '{', in text order. One brace too many or too few here would shift the line of
  // every object after it, so strings and both comment styles must be skipped exactly as the
  // parser skips them.
  std::vector<int> lines;
  int line = 1;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '"') {
      ++i;
      while (i < n && text[i] != '"') {
        // An escaped character is stepped over as a pair, so in "a\"{" the quote after the
        // backslash does not end the text and the brace is not counted.
        if (text[i] == '\\' && i + 1 < n) {
          ++i;
        }
        if (text[i] == '\n') {
          ++line;
        }
        ++i;
      }
      ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') {
        ++i;
      }
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      i += 2;
      // Newlines inside a block comment still count, otherwise the objects below it would get
      // lines that are too small.
      while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
        if (text[i] == '\n') {
          ++line;
        }
        ++i;
      }
      // This may move past the end when the comment is never closed; the loop's i < n test then
      // stops the scan.
      i += 2;
    } else {
      if (c == '{') {
        lines.push_back(line);
      }
      ++i;
    }
  }
  return lines;
}

int line_of_byte(std::string_view text, size_t byte) {
  const size_t end = std::min(text.size(), byte > 0 ? byte - 1 : 0);
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n'));
}

bool is_identifier(std::string_view s) { return core::is_identifier(s, 254); }

// The file being read: builds the messages "file:line: what: text".
struct Source {
  std::string file;
  // Not owned: parse_layout() points it at its own argument, and image files are looked up and
  // read through it.
  core::Env* env = nullptr;
  std::string folder;

  // An empty `what` leaves its part out. With all parts the message reads "jlab3.json:12: element
  // 2 of title band: 'x' is required".
  Status error(int line, const std::string& what, const std::string& text) const {
    std::string m = file + ":" + std::to_string(line) + ": ";
    if (!what.empty()) {
      m += what + ": ";
    }
    return Status::InvalidArgument(m + text);
  }
};

// Words for the "must be ..., not ..." messages. Whole, unsigned and floating numbers are separate
// types in the library and all fall to the default.
const char* type_name(const json& j) {
  switch (j.type()) {
    case json::value_t::object:
      return "an object";
    case json::value_t::array:
      return "a list";
    case json::value_t::string:
      return "a text";
    case json::value_t::boolean:
      return "true or false";
    case json::value_t::null:
      return "null";
    default:
      return "a number";
  }
}

// One JSON object of the file: typed reads of its keys, and at the end a check that it
// holds no key that was never asked for (a misspelt key is an error, not ignored).
class ObjectReader {
 public:
  ObjectReader(const Source& src, const json& j, std::string what)
      : src_(src), j_(j), what_(std::move(what)) {
    // The tag is absent only when the parser did not pass through parse_json()'s callback or the
    // value is no object; the line is then 0.
    const auto it = j_.find(kLineKey);
    line_ = it != j_.end() ? it->get<int>() : 0;
  }

  int line() const { return line_; }
  const Source& source() const { return src_; }
  const std::string& what() const { return what_; }
  Status error(const std::string& text) const { return src_.error(line_, what_, text); }

  // Asking for a key marks it as known even when the object does not hold it, and finish() relies
  // on that. Every optional key must therefore be asked for before finish() runs. The pointer
  // leads into the parsed document and is null for an absent key.
  const json* find(const char* key) {
    asked_.insert(key);
    const auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  bool has(const char* key) const { return j_.contains(key); }

  // An absent optional key leaves *out untouched, so the value the caller put there beforehand is
  // the default. The other typed reads follow the same rule. A key that is present with null is
  // not absent: it fails as a wrong type.
  Status number(const char* key, double* out, bool required = false) {
    const json* v = find(key);
    if (v == nullptr) {
      return required ? missing(key) : Status::Ok();
    }
    if (!v->is_number()) {
      return wrong(key, "a number", *v);
    }
    const double d = v->get<double>();
    if (!std::isfinite(d)) {
      return error(std::string("'") + key + "' must be a finite number");
    }
    *out = d;
    return Status::Ok();
  }
  // The sign test also runs when the key is absent, on the default already in *out, so callers
  // must start from a value that is not negative.
  Status non_negative(const char* key, double* out, bool required = false) {
    INV_RETURN_IF_ERROR(number(key, out, required));
    if (*out < 0) {
      return error(std::string("'") + key + "' must not be negative");
    }
    return Status::Ok();
  }
  Status integer(const char* key, int* out, bool required = false) {
    const json* v = find(key);
    if (v == nullptr) {
      return required ? missing(key) : Status::Ok();
    }
    // The test is on how the number is written: 3 passes, while 3.0 is a floating number and is
    // refused.
    if (!v->is_number_integer()) {
      return wrong(key, "a whole number", *v);
    }
    const auto i = v->get<int64_t>();
    // A whole number above the int64_t range turns negative in the conversion, so the lower bound
    // refuses it too. The upper bound makes the cast to int lossless.
    if (i < 0 || i > 1000) {
      return error(std::string("'") + key + "' must lie between 0 and 1000");
    }
    *out = static_cast<int>(i);
    return Status::Ok();
  }
  Status text(const char* key, std::string* out, bool required = false) {
    const json* v = find(key);
    if (v == nullptr) {
      return required ? missing(key) : Status::Ok();
    }
    if (!v->is_string()) {
      return wrong(key, "a text", *v);
    }
    *out = v->get<std::string>();
    return Status::Ok();
  }
  Status boolean(const char* key, bool* out) {
    const json* v = find(key);
    if (v == nullptr) {
      return Status::Ok();
    }
    if (!v->is_boolean()) {
      return wrong(key, "true or false", *v);
    }
    *out = v->get<bool>();
    return Status::Ok();
  }
  // An expression: checked for syntax now, compiled by the engine.
  Status expression(const char* key, std::string* out, bool required = false) {
    INV_RETURN_IF_ERROR(text(key, out, required));
    // An empty text is not parsed, since for keys such as 'when' it means that there is no
    // expression. For the others only the syntax is checked: the parse result is dropped and the
    // text itself is kept in the layout.
    if (!out->empty()) {
      auto parsed = expr::parse(*out);
      if (!parsed.ok()) {
        return error(std::string("expression '") + *out + "' (" + key +
                     "): " + parsed.status().message());
      }
    }
    return Status::Ok();
  }
  // Absent is not a failure: the result is then a null pointer, which each caller tests before it
  // builds a reader on it. array() works the same way.
  Result<const json*> object(const char* key) {
    const json* v = find(key);
    if (v != nullptr && !v->is_object()) {
      return wrong(key, "an object", *v);
    }
    return v;
  }
  Result<const json*> array(const char* key) {
    const json* v = find(key);
    if (v != nullptr && !v->is_array()) {
      return wrong(key, "a list", *v);
    }
    return v;
  }

  // To be called last, after every key the object may hold has been asked for. Because readers ask
  // only for keys that suit what they read, this also catches a valid key in the wrong place, such
  // as 'pen' on a text element.
  Status finish() const {
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      if (it.key() != kLineKey && asked_.count(it.key()) == 0) {
        return error("unknown key '" + it.key() + "'");
      }
    }
    return Status::Ok();
  }

 private:
  Status missing(const char* key) const { return error(std::string("'") + key + "' is required"); }
  Status wrong(const char* key, const char* want, const json& got) const {
    return error(std::string("'") + key + "' must be " + want + ", not " + type_name(got));
  }

  // References, not copies: the Source and the parsed document must outlive the reader. Both are
  // locals of parse_layout(), which stays active while all the readers work.
  const Source& src_;
  const json& j_;
  std::string what_;
  int line_ = 0;
  std::set<std::string> asked_;
};

// Overrides the fields of `font` that the object's "font" key names.
Status read_font(ObjectReader& parent, Font* font) {
  // The caller fills `font` with the defaults first; keys that are not given keep them. With a
  // layout font of size 10, an element with {"bold": true} gets the same family at size 10, in
  // bold.
  INV_ASSIGN_OR_RETURN(const json* j, parent.object("font"));
  if (j == nullptr) {
    return Status::Ok();
  }
  ObjectReader r(parent.source(), *j, parent.what() + ", font");
  INV_RETURN_IF_ERROR(r.text("family", &font->family));
  INV_RETURN_IF_ERROR(r.number("size", &font->size));
  INV_RETURN_IF_ERROR(r.boolean("bold", &font->bold));
  INV_RETURN_IF_ERROR(r.boolean("italic", &font->italic));
  // Tested on the merged font, after the reads, so a bad value is reported at the object that gave
  // it.
  if (font->family.empty()) {
    return r.error("'family' must not be empty");
  }
  if (font->size < 1 || font->size > 400) {
    return r.error("'size' must lie between 1 and 400 points");
  }
  return r.finish();
}

struct ElementKindName {
  std::string_view name;
  ElementKind kind;
};
// Names are matched exactly, in lower case: "Text" is an unknown type. A new kind needs an entry
// here and a case in read_element()'s switch.
constexpr ElementKindName kElementKinds[] = {
    {"text", ElementKind::kText},   {"label", ElementKind::kLabel},
    {"line", ElementKind::kLine},   {"box", ElementKind::kBox},
    {"image", ElementKind::kImage}, {"barcode", ElementKind::kBarcode},
};

Status read_image(ObjectReader& r, Element* e) {
  std::string file;
  INV_RETURN_IF_ERROR(r.text("file", &file, true));
  const Source& src = r.source();
  // The name is resolved against the layouts folder first; a name that path_in_folder() refuses is
  // an invalid argument, while a valid name with no file behind it is reported as not found.
  auto path = core::path_in_folder(src.folder, file);
  if (!path.ok()) {
    return r.error("image file '" + file + "': " + path.status().message());
  }
  auto found = core::find_file(*src.env, *path);
  if (!found.ok()) {
    return Status::NotFound(src.file + ":" + std::to_string(r.line()) + ": " + r.what() +
                            ": image file '" + file + "' is not found in " + src.folder);
  }
  INV_ASSIGN_OR_RETURN(std::string bytes, core::read_file(*src.env, *found));
  // A file shorter than the signature compares unequal as well, so an empty file ends up here and
  // not in the layout.
  if (bytes.compare(0, kPngSignature.size(), kPngSignature) != 0) {
    return Status::Corruption(src.file + ":" + std::to_string(r.line()) + ": " + r.what() +
                              ": image file '" + *found +
                              "' is not a PNG file (no PNG signature at offset 0)");
  }
  // The bytes are shared and constant, so copying an Element or a whole Layout copies a pointer
  // and not the picture.
  e->png = std::make_shared<const std::string>(std::move(bytes));
  return Status::Ok();
}

Result<Element> read_element(const Source& src, const json& j, const std::string& what,
                             const Font& layout_font) {
  if (!j.is_object()) {
    return src.error(0, what, std::string("must be an object, not ") + type_name(j));
  }
  ObjectReader r(src, j, what);
  Element e;
  e.line = r.line();
  std::string type;
  // The type is read first because it decides which of the remaining keys are asked for, and so
  // which ones finish() accepts.
  INV_RETURN_IF_ERROR(r.text("type", &type, true));
  const auto* kind = std::find_if(std::begin(kElementKinds), std::end(kElementKinds),
                                  [&](const ElementKindName& k) { return k.name == type; });
  if (kind == std::end(kElementKinds)) {
    return r.error("unknown element type '" + type +
                   "' (text, label, line, box, image or barcode)");
  }
  e.kind = kind->kind;
  INV_RETURN_IF_ERROR(r.text("name", &e.name));
  INV_RETURN_IF_ERROR(r.number("x", &e.box.x, true));
  INV_RETURN_IF_ERROR(r.number("y", &e.box.y, true));
  // A line may have a negative extent, which makes it run left or upwards, and either extent may
  // be left out: x 10, y 20, width 100 and no height is a horizontal line from (10, 20) to (110,
  // 20). All other kinds must give both, and neither may be negative.
  if (e.kind == ElementKind::kLine) {
    INV_RETURN_IF_ERROR(r.number("width", &e.box.width));
    INV_RETURN_IF_ERROR(r.number("height", &e.box.height));
  } else {
    INV_RETURN_IF_ERROR(r.non_negative("width", &e.box.width, true));
    INV_RETURN_IF_ERROR(r.non_negative("height", &e.box.height, true));
  }
  INV_RETURN_IF_ERROR(r.expression("when", &e.when));
  // Each case asks only for the keys of its own kind; whatever else the object holds is refused by
  // finish() below.
  switch (e.kind) {
    case ElementKind::kText:
    case ElementKind::kLabel: {
      if (e.kind == ElementKind::kText) {
        INV_RETURN_IF_ERROR(r.expression("expr", &e.expr, true));
        INV_RETURN_IF_ERROR(r.text("format", &e.format));
        INV_RETURN_IF_ERROR(r.text("column", &e.column));
        INV_RETURN_IF_ERROR(r.boolean("export", &e.exported));
      } else {
        INV_RETURN_IF_ERROR(r.text("text", &e.text, true));
      }
      // The copy must come before read_font(), which only overrides what the element names.
      e.font = layout_font;
      INV_RETURN_IF_ERROR(read_font(r, &e.font));
      std::string align = "left";
      INV_RETURN_IF_ERROR(r.text("align", &align));
      if (align == "left") {
        e.align = Align::kLeft;
      } else if (align == "center") {
        e.align = Align::kCenter;
      } else if (align == "right") {
        e.align = Align::kRight;
      } else {
        return r.error("'align' must be \"left\", \"center\" or \"right\", not \"" + align + "\"");
      }
      break;
    }
    case ElementKind::kLine:
    case ElementKind::kBox:
      INV_RETURN_IF_ERROR(r.non_negative("pen", &e.pen));
      if (e.kind == ElementKind::kBox) {
        INV_RETURN_IF_ERROR(r.boolean("fill", &e.filled));
      }
      break;
    case ElementKind::kImage:
      INV_RETURN_IF_ERROR(read_image(r, &e));
      break;
    case ElementKind::kBarcode:
      INV_RETURN_IF_ERROR(r.expression("expr", &e.expr, true));
      INV_RETURN_IF_ERROR(r.text("object", &e.object));
      INV_RETURN_IF_ERROR(r.boolean("human_readable", &e.human_readable));
      // The text of a bar code starts from the fixed-width family at 8 points and not from the
      // layout's font; a 'font' key changes it from there.
      e.font = Font{kMonoFamily, 8, false, false};
      INV_RETURN_IF_ERROR(read_font(r, &e.font));
      if (!e.object.empty() && !is_identifier(e.object)) {
        return r.error("'object' must name a variable, not '" + e.object + "'");
      }
      // Zero was let through by the common check above, which suits a box or a text, but bars need
      // an area to be drawn in.
      if (e.box.width <= 0 || e.box.height <= 0) {
        return r.error("a bar code needs a width and a height above 0");
      }
      break;
  }
  INV_RETURN_IF_ERROR(r.finish());
  return e;
}

Status read_band(ObjectReader& parent, const char* key, const std::string& what, const Font& font,
                 Band* band) {
  // A band that is not in the file keeps its default state, height 0 and no elements, for which
  // present() is false. Once the object is there its height is required, even when it is 0.
  INV_ASSIGN_OR_RETURN(const json* j, parent.object(key));
  if (j == nullptr) {
    return Status::Ok();
  }
  ObjectReader r(parent.source(), *j, what);
  band->line = r.line();
  INV_RETURN_IF_ERROR(r.non_negative("height", &band->height, true));
  INV_ASSIGN_OR_RETURN(const json* elements, r.array("elements"));
  if (elements != nullptr) {
    int index = 0;
    for (const json& ej : *elements) {
      ++index;
      // Elements are counted from 1 in messages, as in "element 2 of detail band", because their
      // names are optional. They are stored in file order.
      const std::string ewhat = "element " + std::to_string(index) + " of " + what;
      INV_ASSIGN_OR_RETURN(Element e, read_element(r.source(), ej, ewhat, font));
      band->elements.push_back(std::move(e));
    }
  }
  return r.finish();
}

struct CalcName {
  std::string_view name;
  Calc calc;
};
// Matched exactly, like the element types; "value" is the default that read_variable() starts
// from.
constexpr CalcName kCalcs[] = {
    {"value", Calc::kValue},     {"sum", Calc::kSum}, {"count", Calc::kCount},
    {"average", Calc::kAverage}, {"min", Calc::kMin}, {"max", Calc::kMax},
};

Result<Variable> read_variable(const Source& src, const json& j, const std::string& what) {
  if (!j.is_object()) {
    return src.error(0, what, std::string("must be an object, not ") + type_name(j));
  }
  ObjectReader r(src, j, what);
  Variable v;
  v.line = r.line();
  INV_RETURN_IF_ERROR(r.text("name", &v.name, true));
  if (!is_identifier(v.name)) {
    return r.error("'" + v.name + "' is not a variable name");
  }
  std::string calc = "value";
  INV_RETURN_IF_ERROR(r.text("calc", &calc));
  const auto* c = std::find_if(std::begin(kCalcs), std::end(kCalcs),
                               [&](const CalcName& k) { return k.name == calc; });
  if (c == std::end(kCalcs)) {
    return r.error("unknown calculation '" + calc + "' (value, sum, count, average, min or max)");
  }
  v.calc = c->calc;
  // Only a count can do without a value expression, since it counts rows. The calculation must
  // therefore be known before this key is read.
  INV_RETURN_IF_ERROR(r.expression("value", &v.value, v.calc != Calc::kCount));
  INV_RETURN_IF_ERROR(r.expression("initial", &v.initial));
  if (v.calc == Calc::kAverage && !v.initial.empty()) {
    return r.error("an average takes no 'initial' value (it starts from no rows)");
  }
  // Only the type is checked here. Whether the name is that of a group is left to check_layout(),
  // because the variables are read before the groups.
  INV_RETURN_IF_ERROR(r.text("reset", &v.reset));
  INV_RETURN_IF_ERROR(r.finish());
  return v;
}

Status read_page(ObjectReader& top, PageSetup* page) {
  INV_ASSIGN_OR_RETURN(const json* j, top.object("page"));
  if (j == nullptr) {
    return Status::Ok();
  }
  ObjectReader r(top.source(), *j, "page");
  std::string size;
  INV_RETURN_IF_ERROR(r.text("size", &size));
  // The size name ignores case, unlike the orientation below, and a missing or empty one means
  // letter.
  const std::string upper_size = core::upper(size);
  if (upper_size == "LETTER" || size.empty()) {
    page->width = 612;
    page->height = 792;
  } else if (upper_size == "LEGAL") {
    page->width = 612;
    page->height = 1008;
  } else if (upper_size == "A4") {
    page->width = 595.276;
    page->height = 841.89;
  } else {
    return r.error("unknown page size '" + size + "' (letter, legal or a4)");
  }
  std::string orientation = "portrait";
  INV_RETURN_IF_ERROR(r.text("orientation", &orientation));
  // The swap turns the named size: letter in landscape is 792 wide and 612 high.
  if (orientation == "landscape") {
    std::swap(page->width, page->height);
  } else if (orientation != "portrait") {
    return r.error("'orientation' must be \"portrait\" or \"landscape\"");
  }
  // Read after the swap, so explicit measures are taken as they stand and are never turned.
  // Landscape letter with a width of 500 gives 500 by 612. A measure that is not given keeps the
  // value from the size and orientation.
  INV_RETURN_IF_ERROR(r.non_negative("width", &page->width));
  INV_RETURN_IF_ERROR(r.non_negative("height", &page->height));
  const json* margins = r.find("margins");
  if (margins != nullptr) {
    // A single number sets all four sides. An object sets only the sides it names and the others
    // stay at the default of 36 points, so {"left": 10} gives 10, 36, 36, 36.
    if (margins->is_number()) {
      const double m = margins->get<double>();
      if (!(m >= 0)) {
        return r.error("'margins' must not be negative");
      }
      page->left = page->top = page->right = page->bottom = m;
    } else if (margins->is_object()) {
      ObjectReader m(r.source(), *margins, "page margins");
      INV_RETURN_IF_ERROR(m.non_negative("left", &page->left));
      INV_RETURN_IF_ERROR(m.non_negative("top", &page->top));
      INV_RETURN_IF_ERROR(m.non_negative("right", &page->right));
      INV_RETURN_IF_ERROR(m.non_negative("bottom", &page->bottom));
      INV_RETURN_IF_ERROR(m.finish());
    } else {
      return r.error("'margins' must be a number or an object");
    }
  }
  // Margins that use up the page exactly are refused too: 50 and 50 on a width of 100 leave a body
  // of 0. check_layout() can then count on a body above 0 in both directions.
  if (page->width < 36 || page->height < 36 || page->left + page->right >= page->width ||
      page->top + page->bottom >= page->height) {
    return r.error("the page leaves no room inside its margins");
  }
  return r.finish();
}

Status read_labels(ObjectReader& top, Labels* labels) {
  // With no 'labels' object `across` stays 0, which is what makes is_label() false. When the
  // object is there the checks below force at least 1, so its mere presence makes this a label
  // layout.
  INV_ASSIGN_OR_RETURN(const json* j, top.object("labels"));
  if (j == nullptr) {
    return Status::Ok();
  }
  ObjectReader r(top.source(), *j, "labels");
  INV_RETURN_IF_ERROR(r.integer("across", &labels->across, true));
  INV_RETURN_IF_ERROR(r.non_negative("width", &labels->width, true));
  INV_RETURN_IF_ERROR(r.non_negative("height", &labels->height, true));
  INV_RETURN_IF_ERROR(r.non_negative("column_gap", &labels->column_gap));
  INV_RETURN_IF_ERROR(r.non_negative("row_gap", &labels->row_gap));
  if (labels->across < 1 || labels->width <= 0 || labels->height <= 0) {
    return r.error("'across', 'width' and 'height' must be above 0");
  }
  return r.finish();
}

// Geometry and cross-references that no single object can check.
Status check_layout(const Source& src, int top_line, const Layout& l) {
  const PageSetup& p = l.page;
  const double body_width = p.width - p.left - p.right;
  const double body_height = p.height - p.top - p.bottom;
  if (l.is_label()) {
    const Labels& lb = l.labels;
    // There is one gap fewer than there are labels. On a letter page with default margins the body
    // is 540 points: three labels of 180 with no gap fill it exactly and pass, while a gap of 10
    // makes 560 and fails. The small tolerance keeps rounding in fractional sizes from refusing an
    // exact fit.
    if (lb.across * lb.width + (lb.across - 1) * lb.column_gap > body_width + 1e-6) {
      return src.error(top_line, "labels",
                       std::to_string(lb.across) + " labels across do not fit the page width");
    }
    if (lb.height > body_height + 1e-6) {
      return src.error(top_line, "labels", "a label is taller than the page");
    }
    if (l.title.present() || l.page_header.present() || l.summary.present() ||
        l.page_footer.present() || !l.groups.empty()) {
      return src.error(top_line, "",
                       "a label layout has only a detail band (the label) and variables");
    }
  } else {
    // The page header and footer take their space on every page, so a band can have at most what
    // is left between them. A body of 720 with a header of 50 and a footer of 30 leaves 640.
    const double room = body_height - l.page_header.height - l.page_footer.height;
    auto fits = [&](const Band& b, const std::string& what) -> Status {
      if (b.height > room + 1e-6) {
        return src.error(b.line, what, "the band is taller than the page leaves room for");
      }
      return Status::Ok();
    };
    // This must come before the band checks. With a negative room even an absent title band, of
    // height 0, would fail fits(), and the message would blame a band that is not in the file.
    if (room <= 0) {
      return src.error(l.page_header.line, "page header",
                       "the page header and footer leave no room on the page");
    }
    INV_RETURN_IF_ERROR(fits(l.title, "title band"));
    INV_RETURN_IF_ERROR(fits(l.detail, "detail band"));
    INV_RETURN_IF_ERROR(fits(l.summary, "summary band"));
    for (const Group& g : l.groups) {
      INV_RETURN_IF_ERROR(fits(g.header, "header of group '" + g.name + "'"));
      INV_RETURN_IF_ERROR(fits(g.footer, "footer of group '" + g.name + "'"));
    }
  }
  for (const Variable& v : l.variables) {
    // The two fixed scopes are accepted before the groups are searched; names are compared
    // ignoring case, as they are when duplicate group names are looked for.
    if (core::equals_ignore_case(v.reset, "report") || core::equals_ignore_case(v.reset, "page")) {
      continue;
    }
    const bool known = std::any_of(l.groups.begin(), l.groups.end(), [&](const Group& g) {
      return core::equals_ignore_case(g.name, v.reset);
    });
    if (!known) {
      return src.error(
          v.line, "variable '" + v.name + "'",
          "'reset' names no group: '" + v.reset + "' (report, page or a group's name)");
    }
  }
  return Status::Ok();
}

Result<json> parse_json(std::string_view text, const std::string& file) {
  const std::vector<int> lines = object_lines(text);
  size_t next_object = 0;
  // The indexes into `lines` of the objects not yet closed, innermost last. Objects open in text
  // order but close from the inside out: for {"page": {}} the openings take 0 and 1, the closings
  // 1 and 0, so a plain counter could not find the line at the end event.
  std::vector<size_t> open_objects;
  // One set of keys per open object, kept in step with open_objects. The same key in two different
  // objects is thus no repetition.
  std::vector<std::set<std::string>> keys;
  std::string duplicate;  // the first repeated key, with its object's line
  json::parser_callback_t cb = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.push_back(next_object++);
        keys.emplace_back();
        break;
      case json::parse_event_t::key:
        // The repetition has to be caught while parsing, since the finished json object holds each
        // key once. The key is inserted whether or not a duplicate is already known, and only the
        // first one is kept for the message.
        if (!keys.empty() && parsed.is_string() &&
            !keys.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
          const size_t index = open_objects.back();
          duplicate = file + ":" + std::to_string(index < lines.size() ? lines[index] : 0) +
                      ": the key '" + parsed.get<std::string>() + "' appears twice";
        }
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) {
          const size_t index = open_objects.back();
          open_objects.pop_back();
          keys.pop_back();
          if (parsed.is_object()) {
            // The tag can be added only now, when the object is complete. It changes the value in
            // place, so the tag stays in the document that parse() returns.
            parsed[kLineKey] = index < lines.size() ? lines[index] : 0;
          }
        }
        break;
      default:
        break;
    }
    // Returning true keeps the value; false would drop it from the result.
    return true;
  };
  json j;
  try {
    // Comments are allowed in layout files, which is why object_lines() has to skip them too.
    j = json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/true,
                    /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    // what(): "[json.exception.parse_error.101] parse error at line 3, column 5: reason"
    std::string reason = e.what();
    const size_t at = reason.find("parse error");
    // Searching from "parse error" passes over the bracketed prefix and finds the colon after the
    // column number, so only the reason is kept. The library's own position is cut because the
    // message already starts with the line. If the text has another form it is used whole.
    const size_t colon = at == std::string::npos ? at : reason.find(": ", at);
    if (colon != std::string::npos) {
      reason = reason.substr(colon + 2);
    }
    return Status::Corruption(file + ":" + std::to_string(line_of_byte(text, e.byte)) +
                              ": not a valid layout file (JSON): " + reason);
  } catch (const json::exception& e) {
    // A number too large for a double ("number overflow parsing '1e999'") carries no
    // position: the line is that of the quoted token's first occurrence.
    std::string reason = e.what();
    const size_t close = reason.rfind('\'');
    // The token lies between the last two quotes of the message, here 1e999. A closing quote at
    // position 0 has nothing before it, and close - 1 would wrap around, hence the test.
    const size_t open = close == std::string::npos || close == 0 ? std::string::npos
                                                                 : reason.rfind('\'', close - 1);
    size_t at = std::string::npos;
    if (open != std::string::npos) {
      at = text.find(reason.substr(open + 1, close - open - 1));
    }
    // The bracketed prefix is removed only after the token was taken, as `open` and `close` are
    // positions in the full message.
    const size_t bracket = reason.find("] ");
    if (bracket != std::string::npos) {
      reason = reason.substr(bracket + 2);
    }
    return Status::Corruption(
        file + ":" + std::to_string(at == std::string::npos ? 1 : line_of_byte(text, at + 1)) +
        ": not a valid layout file (JSON): " + reason);
  }
  // Reported only once the whole text has parsed, so text that is not valid JSON fails as
  // corruption even if a key was repeated before the error.
  if (!duplicate.empty()) {
    return Status::InvalidArgument(duplicate);
  }
  return j;
}

// Only the last extension goes: "layouts/jlab3.json" gives "jlab3" and "a.b.json" gives "a.b". A
// name whose only dot comes first, such as ".json", is kept whole, so the stem does not become
// empty.
std::string stem_of(const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

}  // namespace

Result<Layout> parse_layout(std::string_view text, const std::string& file_name, core::Env& env,
                            const std::string& folder) {
  // Every reader and every json pointer below refers into this value, so it must live until the
  // layout is complete. The Layout itself holds copies and does not depend on it.
  INV_ASSIGN_OR_RETURN(const json j, parse_json(text, file_name));
  Source src{file_name, &env, folder};
  if (!j.is_object()) {
    return src.error(1, "", std::string("a layout file holds an object, not ") + type_name(j));
  }
  ObjectReader top(src, j, "layout");
  Layout l;
  l.name = stem_of(file_name);
  l.file = file_name;
  std::string description;
  // The description is not kept. Reading it checks that it is a text and makes the key known to
  // finish().
  INV_RETURN_IF_ERROR(top.text("description", &description));
  INV_RETURN_IF_ERROR(read_page(top, &l.page));
  // The layout's font must be read before any band, because each text and label element starts
  // from a copy of it.
  INV_RETURN_IF_ERROR(read_font(top, &l.font));
  INV_RETURN_IF_ERROR(read_labels(top, &l.labels));
  INV_RETURN_IF_ERROR(top.text("children", &l.children));
  if (!l.children.empty() && !is_identifier(l.children)) {
    return top.error("'children' must name an alias, not '" + l.children + "'");
  }

  INV_ASSIGN_OR_RETURN(const json* variables, top.array("variables"));
  if (variables != nullptr) {
    int index = 0;
    for (const json& vj : *variables) {
      ++index;
      INV_ASSIGN_OR_RETURN(Variable v, read_variable(src, vj, "variable " + std::to_string(index)));
      for (const Variable& other : l.variables) {
        // Names that differ only in case count as the same variable, so "Total" and "TOTAL" cannot
        // both be declared.
        if (core::equals_ignore_case(other.name, v.name)) {
          return src.error(v.line, "variable '" + v.name + "'", "the name is used twice");
        }
      }
      l.variables.push_back(std::move(v));
    }
  }

  INV_ASSIGN_OR_RETURN(const json* groups, top.array("groups"));
  if (groups != nullptr) {
    int index = 0;
    for (const json& gj : *groups) {
      ++index;
      const std::string what = "group " + std::to_string(index);
      if (!gj.is_object()) {
        return src.error(top.line(), what, std::string("must be an object, not ") + type_name(gj));
      }
      ObjectReader r(src, gj, what);
      Group g;
      g.line = r.line();
      // A group without a name gets one from its position, counted from 1. This name takes part in
      // the duplicate check: a first group called "group2" clashes with an unnamed second group.
      g.name = "group" + std::to_string(index);
      // The name comes before the bands because their messages include it.
      INV_RETURN_IF_ERROR(r.text("name", &g.name));
      INV_RETURN_IF_ERROR(r.expression("expr", &g.expr, true));
      INV_RETURN_IF_ERROR(r.boolean("new_page", &g.new_page));
      INV_RETURN_IF_ERROR(r.boolean("repeat_header", &g.repeat_header));
      INV_RETURN_IF_ERROR(
          read_band(r, "header", "header of group '" + g.name + "'", l.font, &g.header));
      INV_RETURN_IF_ERROR(
          read_band(r, "footer", "footer of group '" + g.name + "'", l.font, &g.footer));
      INV_RETURN_IF_ERROR(r.finish());
      for (const Group& other : l.groups) {
        if (core::equals_ignore_case(other.name, g.name)) {
          return src.error(g.line, what, "the group name '" + g.name + "' is used twice");
        }
      }
      l.groups.push_back(std::move(g));
    }
  }

  INV_RETURN_IF_ERROR(read_band(top, "title", "title band", l.font, &l.title));
  INV_RETURN_IF_ERROR(read_band(top, "page_header", "page header", l.font, &l.page_header));
  INV_RETURN_IF_ERROR(read_band(top, "detail", "detail band", l.font, &l.detail));
  INV_RETURN_IF_ERROR(read_band(top, "summary", "summary band", l.font, &l.summary));
  INV_RETURN_IF_ERROR(read_band(top, "page_footer", "page footer", l.font, &l.page_footer));
  // All top-level keys have been asked for by now; a new one must be read above this line or files
  // that use it will be refused.
  INV_RETURN_IF_ERROR(top.finish());
  // Runs last because it compares parts that were read separately: bands against the page, and
  // variables against the groups.
  INV_RETURN_IF_ERROR(check_layout(src, top.line(), l));
  return l;
}

Result<Layout> load_layout(core::Env& env, const std::string& folder, std::string_view name) {
  std::string file(name);
  // The extension is added unless the name already ends in it, in any case: "jlab3" becomes
  // "jlab3.json" and "JLAB3.JSON" stays as it is. The length test comes first because size() - 5
  // would wrap around for a shorter name.
  if (file.size() < 5 || core::upper(file.substr(file.size() - 5)) != ".JSON") {
    file += ".json";
  }
  auto path = core::path_in_folder(folder, file);
  if (!path.ok()) {
    return Status::InvalidArgument("layout '" + std::string(name) +
                                   "': " + path.status().message());
  }
  auto found = core::find_file(env, *path);
  if (!found.ok()) {
    return Status::NotFound("layout '" + std::string(name) + "' is not found in " + folder);
  }
  INV_ASSIGN_OR_RETURN(const std::string text, core::read_file(env, *found));
  // The path that was found is passed on, not the name asked for, so messages and the layout's
  // name come from the file itself. The folder goes along because image names are relative to it.
  return parse_layout(text, *found, env, folder);
}

}  // namespace report
