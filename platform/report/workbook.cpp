/*
 * Streams the records of a report run into an .xlsx sheet, one column per exported text element of
 * the detail band. Both public writers end in write_sheet(), which drives a Writer in a fixed
 * order: columns(), open(), record() for each record of the walk, then finish(). The columns are
 * the shared state: their kind, width and running total are updated while cells are written, and
 * finish() turns them into the total row and the column widths. The finished bytes are read from a
 * temporary host file and handed to the caller's Env, while export_workbook() adds the choice of
 * name and what the user sees.
 */
#include "platform/report/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include "platform/core/path.h"
#include "platform/expr/parser.h"
#include "platform/report/prepared.h"

namespace report {
namespace {

using core::Decimal;
using core::Result;
using core::Status;
using core::Value;
using core::ValueKind;
using internal::CompiledExpr;
using internal::Prepared;

constexpr int kTitleRow = 0;
// Rows count from 0 here, as libxlsxwriter wants them, so data starts at sheet row 3 and index 1
// stays empty.
constexpr int kFirstDataRow = 2;
constexpr int64_t kMaxRows = 1'048'576;
constexpr size_t kMaxCellText = 32'767;
constexpr size_t kMaxHeaderText = 255;
constexpr double kMaxWidth = 80;

// kUnknown marks a column whose expression is not a plain field; its first non-null value settles
// the kind, and later values do not change it.
enum class ColumnKind { kUnknown, kText, kNumber, kInteger, kCurrency, kDate, kLogical };

struct Column {
  const Element* element = nullptr;
  CompiledExpr value;
  std::string title;
  ColumnKind kind = ColumnKind::kUnknown;
  int decimals = 0;
  // Null until the kind is known, and libxlsxwriter then uses its default format. The workbook
  // owns it.
  lxw_format* format = nullptr;  // the column's cells
  size_t width = 0;              // characters of the longest text
  // Exact decimal sum of the values written so far, stored as the result of the SUM formula.
  Decimal total;
  bool numeric_seen = false;
};

// Twelve digits from the low 48 bits of one draw. Names can still collide, so both callers check
// for an existing file and draw again.
std::string random_hex() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  uint64_t v = rng();
  std::string s(12, '0');
  for (char& c : s) {
    c = kHex[v & 15];
    v >>= 4;
  }
  return s;
}

// Letters of a column counted from 0. There is no zero digit, hence the c - 1: for 27, c is 28 and
// gives 'B', then c becomes 1 and gives 'A', so the result is "AB".
std::string column_letters(int col) {
  std::string s;
  for (int c = col + 1; c > 0; c = (c - 1) / 26) {
    s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return s;
}

// Cuts UTF-8 text to at most `n` bytes without splitting a character.
std::string cut_utf8(std::string s, size_t n) {
  if (s.size() <= n) {
    return s;
  }
  size_t end = n;
  // s[end] is the first byte to be dropped. If it continues a character, the cut moves back to
  // that character's lead byte: "aé" (61 C3 A9) cut to 2 bytes becomes "a".
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) {
    --end;
  }
  s.resize(end);
  return s;
}

// Counts code points by skipping continuation bytes, so "é" adds 1 to a column's width and not 2.
size_t utf8_length(std::string_view s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// In header and footer text '&' starts a control code; doubled, it prints as one '&'.
std::string escape_header(std::string_view s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '&') {
      out += '&';
    }
  }
  return out;
}

std::string zeros(int n) { return std::string(static_cast<size_t>(std::max(0, n)), '0'); }

// A number with 3 decimals gets "0.000". The empty string for kUnknown tells set_format() to make
// no format.
std::string number_format(ColumnKind kind, int decimals) {
  switch (kind) {
    case ColumnKind::kText:
    case ColumnKind::kLogical:
      return "@";
    case ColumnKind::kCurrency:
      return "$#,##0.00";
    case ColumnKind::kNumber:
    case ColumnKind::kInteger:
      return decimals > 0 ? "0." + zeros(decimals) : "0";
    case ColumnKind::kDate:
      return "yyyy/mm/dd;@";
    case ColumnKind::kUnknown:
      break;
  }
  return "";
}

// Unlike the cells above them, totals of plain numbers group thousands: 2 decimals give
// "#,##0.00".
std::string total_format(ColumnKind kind, int decimals) {
  if (kind == ColumnKind::kCurrency) {
    return number_format(kind, decimals);
  }
  return decimals > 0 ? "#,##0." + zeros(decimals) : "#,##0";
}

bool is_numeric(ColumnKind k) {
  return k == ColumnKind::kNumber || k == ColumnKind::kInteger || k == ColumnKind::kCurrency;
}

void kind_of_field(const FieldInfo& f, Column* c) {
  using table::FieldType;
  // Taken from the field first; the integer and currency cases below replace it with their fixed 0
  // and 2.
  c->decimals = f.decimals;
  switch (f.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat:
    case FieldType::kDouble:
      c->kind = ColumnKind::kNumber;
      break;
    case FieldType::kInteger:
      c->kind = ColumnKind::kInteger;
      c->decimals = 0;
      break;
    case FieldType::kCurrency:
      c->kind = ColumnKind::kCurrency;
      c->decimals = 2;
      break;
    case FieldType::kDate:
    case FieldType::kDateTime:
      c->kind = ColumnKind::kDate;
      break;
    case FieldType::kLogical:
      c->kind = ColumnKind::kLogical;
      break;
    default:
      c->kind = ColumnKind::kText;
      break;
  }
}

// Used for the first non-null value of a kUnknown column. The scale of that one value fixes the
// decimals for the whole column: a first value of scale 1 makes the format "0.0", and later values
// with more decimals are shown rounded to it.
void kind_of_value(const Value& v, Column* c) {
  switch (v.kind()) {
    case ValueKind::kNumber:
      c->kind = ColumnKind::kNumber;
      c->decimals = v.as_number().scale();
      break;
    case ValueKind::kDouble: {
      c->kind = ColumnKind::kNumber;
      auto d = v.to_decimal();
      c->decimals = d.ok() ? d->scale() : 2;
      break;
    }
    case ValueKind::kInteger:
      c->kind = ColumnKind::kInteger;
      break;
    case ValueKind::kCurrency:
      c->kind = ColumnKind::kCurrency;
      c->decimals = 2;
      break;
    case ValueKind::kDate:
    case ValueKind::kDateTime:
      c->kind = ColumnKind::kDate;
      break;
    case ValueKind::kLogical:
      c->kind = ColumnKind::kLogical;
      break;
    default:
      c->kind = ColumnKind::kText;
      break;
  }
}

// Wraps a libxlsxwriter error code so that INV_RETURN_IF_ERROR can be used on it; `what` names the
// step that failed.
Status lxw(lxw_error e, const std::string& what) {
  if (e == LXW_NO_ERROR) {
    return Status::Ok();
  }
  return Status::IOError("workbook: " + what + ": " + lxw_strerror(e));
}

class Writer {
 public:
  // `types`, when given, holds one entry per detail column: its title and format.
  Writer(Prepared& p, const WorkbookOptions& options, const std::string& path,
         const std::vector<FieldInfo>* types = nullptr)
      : p_(p), options_(options), path_(path), types_(types) {}
  ~Writer() {
    // workbook_close() also frees the workbook's memory, so it is needed when a run stops before
    // finish(). After finish() wb_ is null and nothing is closed twice.
    if (wb_ != nullptr) {
      workbook_close(wb_);
    }
  }

  // Columns from the detail band, with their titles and (for plain fields) types.
  Status columns() {
    std::vector<const Element*> elements;
    for (const Element& e : p_.layout().detail.elements) {
      if (e.kind == ElementKind::kText && e.exported) {
        elements.push_back(&e);
      }
    }
    // Stable, so elements at the same x keep their order in the layout.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const Element* a, const Element* b) { return a->box.x < b->box.x; });
    for (const Element* e : elements) {
      Column c;
      c.element = e;
      const std::string where =
          "column '" + (e->name.empty() ? e->expr : e->name) + "' of the detail band";
      // An expression that does not compile ends the run here, before open() has created a
      // workbook.
      INV_ASSIGN_OR_RETURN(c.value, p_.compile(e->expr, "", where, e->line));
      c.title = e->column;
      // Types are matched by position after the sort, so the n-th column from the left takes the
      // n-th entry, whose name also replaces the element's own title.
      if (types_ != nullptr && cols_.size() < types_->size()) {
        const FieldInfo& f = (*types_)[cols_.size()];
        kind_of_field(f, &c);
        c.title = f.name;
        c.width = utf8_length(c.title);
        cols_.push_back(std::move(c));
        continue;
      }
      // The expression is parsed again only to see whether it is a bare name or an alias.field.
      // Those have a declared type, known before any record is read; anything else stays kUnknown.
      // A parse failure is ignored here because compile() has already ruled on the expression.
      auto node = expr::parse(e->expr);
      if (node.ok()) {
        const expr::Node& n = **node;
        std::optional<FieldInfo> f;
        if (n.kind == expr::NodeKind::kName) {
          f = p_.source().field_info("", n.name);
        } else if (n.kind == expr::NodeKind::kField) {
          f = p_.source().field_info(n.alias, n.name);
        }
        if (f.has_value()) {
          kind_of_field(*f, &c);
          if (c.title.empty()) {
            c.title = f->name;
          }
        }
      }
      // Last choice for the title, after the element's own column title and the field's name.
      if (c.title.empty()) {
        c.title = e->expr;
      }
      c.width = utf8_length(c.title);
      cols_.push_back(std::move(c));
    }
    return Status::Ok();
  }

  Status open(const std::string& file) {
    wb_ = workbook_new(file.c_str());
    if (wb_ == nullptr) {
      return Status::IOError("workbook: libxlsxwriter could not create " + file);
    }
    std::string sheet = options_.sheet_name.empty() ? p_.layout().name : options_.sheet_name;
    // Excel forbids these characters in a sheet name.
    for (char& ch : sheet) {
      if (std::string_view("[]:*?/\\").find(ch) != std::string_view::npos) {
        ch = '_';
      }
    }
    // Excel allows 31 characters. Cutting at 31 bytes keeps within that, since a character takes
    // at least one byte, though names beyond ASCII may end up shorter.
    sheet = cut_utf8(sheet, 31);
    // A null name lets libxlsxwriter choose its default one.
    ws_ = workbook_add_worksheet(wb_, sheet.empty() ? nullptr : sheet.c_str());
    if (ws_ == nullptr) {
      return Status::IOError("workbook: libxlsxwriter refused the sheet name '" + sheet + "'");
    }
    title_format_ = workbook_add_format(wb_);
    format_set_bold(title_format_);
    format_set_font_name(title_format_, "Arial");
    format_set_font_size(title_format_, 8);
    for (size_t i = 0; i < cols_.size(); ++i) {
      INV_RETURN_IF_ERROR(lxw(worksheet_write_string(ws_, kTitleRow, static_cast<lxw_col_t>(i),
                                                     cols_[i].title.c_str(), title_format_),
                              "column title"));
      // Columns still unknown get their format in cell(), with their first value.
      if (cols_[i].kind != ColumnKind::kUnknown) {
        set_format(cols_[i]);
      }
    }
    return Status::Ok();
  }

  Status record() {
    // One row is kept for the totals. The last record may go to index 1,048,574 and the totals to
    // 1,048,575, the last row of a sheet; from index 2 that makes 1,048,573 records, which is
    // kMaxRows - 3.
    if (next_row_ >= kMaxRows - 1) {
      return Status::Overflow("workbook: more rows than a sheet holds (" +
                              std::to_string(kMaxRows - 3) + ")");
    }
    // The order matters: a group break is found and its variables are reset before this record is
    // added to them, so the first record of a group counts in the new group. The cells are
    // evaluated last and see the updated variables.
    INV_ASSIGN_OR_RETURN(const size_t changed, p_.group_break());
    INV_RETURN_IF_ERROR(p_.reset_for_break(changed));
    INV_RETURN_IF_ERROR(p_.update_variables());
    const auto row = static_cast<lxw_row_t>(next_row_);
    for (size_t i = 0; i < cols_.size(); ++i) {
      Column& c = cols_[i];
      INV_ASSIGN_OR_RETURN(const Value v, p_.eval(c.value));
      INV_RETURN_IF_ERROR(cell(c, row, static_cast<lxw_col_t>(i), v));
    }
    ++next_row_;
    return Status::Ok();
  }

  // Writes the totals, widths and page setup, then closes the workbook. Call it once, after the
  // last record; wb_ is null afterwards.
  Status finish() {
    const int64_t rows = next_row_ - kFirstDataRow;
    const auto total_row = static_cast<lxw_row_t>(next_row_);
    for (size_t i = 0; i < cols_.size(); ++i) {
      Column& c = cols_[i];
      if (rows > 0 && is_numeric(c.kind)) {
        const std::string letters = column_letters(static_cast<int>(i));
        // next_row_ counts from 0, so it equals the sheet number of the last data row. After three
        // records it is 5: column 0 gets "=SUM(A3:A5)", written at index 5, which is sheet row 6.
        const std::string formula = "=SUM(" + letters + std::to_string(kFirstDataRow + 1) + ":" +
                                    letters + std::to_string(next_row_) + ")";
        lxw_format* f = workbook_add_format(wb_);
        format_set_num_format(f, total_format(c.kind, c.decimals).c_str());
        // The sum is stored beside the formula, so a program that does not recalculate still shows
        // the total.
        INV_RETURN_IF_ERROR(
            lxw(worksheet_write_formula_num(ws_, total_row, static_cast<lxw_col_t>(i),
                                            formula.c_str(), f, c.total.to_double()),
                "total of column " + letters));
        // The second term makes room for the thousands separators: 1234567.89 takes 10 characters,
        // plus 7 / 3 = 2, as long as "1,234,567.89".
        c.width =
            std::max(c.width, c.total.format(c.decimals).size() + c.total.format(0).size() / 3);
      }
      // Two characters of slack, then the cap: a longest text of 10 gives 12, and one of 78 or
      // more gives 80.
      const double width = std::min(kMaxWidth, static_cast<double>(c.width) + 2);
      // Given to the whole column, the format also covers the cells that null or blank values left
      // unwritten.
      INV_RETURN_IF_ERROR(lxw(worksheet_set_column(ws_, static_cast<lxw_col_t>(i),
                                                   static_cast<lxw_col_t>(i), width, c.format),
                              "column width"));
    }
    // Without records there is no total row, and the print area ends at the empty row under the
    // titles.
    const lxw_row_t last_row = rows > 0 ? total_row : static_cast<lxw_row_t>(kFirstDataRow - 1);
    // The test for no columns keeps size() - 1 from wrapping around.
    const auto last_col = static_cast<lxw_col_t>(cols_.empty() ? 0 : cols_.size() - 1);
    INV_RETURN_IF_ERROR(lxw(worksheet_repeat_rows(ws_, 0, 1), "print titles"));
    INV_RETURN_IF_ERROR(lxw(worksheet_print_area(ws_, 0, 0, last_row, last_col), "print area"));
    const std::string header_text = options_.header.empty() ? path_ : options_.header;
    std::string header = "&L" + escape_header(header_text);
    if (header.size() > kMaxHeaderText) {
      header = "&L" + escape_header(header_text.substr(header_text.size() - (kMaxHeaderText - 8)));
    }
    INV_RETURN_IF_ERROR(lxw(worksheet_set_header(ws_, header.c_str()), "header"));
    const core::DateTime when = options_.created.empty() ? core::DateTime::now() : options_.created;
    // "&L" and "&R" start the left and right sections; "&P" and "&N" stand for the page number and
    // the page count.
    const std::string footer = "&L" + escape_header(creation_stamp(when)) + "&RPage &P of &N";
    INV_RETURN_IF_ERROR(lxw(worksheet_set_footer(ws_, footer.c_str()), "footer"));
    worksheet_center_horizontally(ws_);
    worksheet_set_portrait(ws_);
    worksheet_set_paper(ws_, 1);  // letter
    // One page wide; the 0 leaves the number of pages down open.
    worksheet_fit_to_pages(ws_, 1, 0);
    lxw_workbook* wb = wb_;
    // Cleared before the close, because workbook_close() frees the workbook even when it fails and
    // the destructor must not close it again.
    wb_ = nullptr;
    return lxw(workbook_close(wb), "writing the file");
  }

 private:
  // Needs an open workbook and a settled kind. It runs once per column, from open() when the type
  // was declared, or from cell() at the first value.
  void set_format(Column& c) {
    const std::string nf = number_format(c.kind, c.decimals);
    if (!nf.empty()) {
      c.format = workbook_add_format(wb_);
      format_set_num_format(c.format, nf.c_str());
    }
  }

  Status cell(Column& c, lxw_row_t row, lxw_col_t col, const Value& v) {
    // A null leaves the cell empty and does not settle the kind, so a column that starts with
    // nulls waits for a real value.
    if (v.is_null()) {
      return Status::Ok();
    }
    if (c.kind == ColumnKind::kUnknown) {
      kind_of_value(v, &c);
      set_format(c);
    }
    switch (v.kind()) {
      case ValueKind::kText: {
        // Trailing blanks are padding of fixed-width fields. A text of blanks only writes no cell,
        // though it has already made an unknown column a text column.
        std::string text(core::trim_right(v.as_text()));
        if (text.empty()) {
          return Status::Ok();
        }
        // Without a code page the bytes are passed on as they are. The conversion can lengthen the
        // text, so the cut to the cell limit comes after it.
        if (const auto cp = p_.source().code_page()) {
          text = core::to_utf8(text, *cp);
        }
        // libxlsxwriter refuses longer strings with an error, which would end the whole run; the
        // text is shortened instead.
        text = cut_utf8(std::move(text), kMaxCellText);
        c.width = std::max(c.width, utf8_length(text));
        return lxw(worksheet_write_string(ws_, row, col, text.c_str(), c.format), "cell");
      }
      case ValueKind::kNumber:
      case ValueKind::kInteger:
      case ValueKind::kDouble:
      case ValueKind::kCurrency: {
        auto d = v.to_decimal();
        if (!d.ok()) {
          return p_.decorate(d.status(), c.value.where, c.value.line);
        }
        // A number in a text, date or logical column is still written, but not summed, as finish()
        // writes no total there.
        if (is_numeric(c.kind)) {
          // A sum that overflows ends the run, reported with the column's expression and its place
          // in the layout.
          auto sum = Decimal::checked_add(c.total, *d);
          if (!sum.ok()) {
            return p_.decorate(sum.status(), c.value.where, c.value.line);
          }
          c.total = *sum;
        }
        c.width = std::max(c.width, d->format(c.decimals).size());
        return lxw(worksheet_write_number(ws_, row, col, d->to_double(), c.format), "cell");
      }
      case ValueKind::kDate:
      case ValueKind::kDateTime: {
        const bool is_date = v.kind() == ValueKind::kDate;
        const core::Date d = is_date ? v.as_date() : v.as_datetime().date();
        // A date out of range, such as an empty one, leaves the cell empty.
        if (!d.in_range()) {
          return Status::Ok();
        }
        // Milliseconds since midnight, split below: 60,330,500 gives hour 16, minute 1005 % 60 =
        // 45 and 30.5 seconds. The column format shows only the date, but the cell's value keeps
        // the time.
        const int64_t ms = is_date ? 0 : v.as_datetime().millis();
        lxw_datetime dt{d.year(),
                        d.month(),
                        d.day(),
                        static_cast<int>(ms / 3'600'000),
                        static_cast<int>(ms / 60'000 % 60),
                        static_cast<double>(ms % 60'000) / 1000.0};
        // The length of "yyyy/mm/dd".
        c.width = std::max<size_t>(c.width, 10);
        return lxw(worksheet_write_datetime(ws_, row, col, &dt, c.format), "cell");
      }
      case ValueKind::kLogical:
        // The length of "FALSE".
        c.width = std::max<size_t>(c.width, 5);
        return lxw(worksheet_write_boolean(ws_, row, col, v.as_logical() ? 1 : 0, c.format),
                   "cell");
      case ValueKind::kNull:
        break;
    }
    return Status::Ok();
  }

  Prepared& p_;
  // The options and the path are kept by reference, so both must outlive the Writer.
  const WorkbookOptions& options_;
  const std::string& path_;
  // Null when kinds and titles come from the layout and the source.
  const std::vector<FieldInfo>* types_;
  std::vector<Column> cols_;
  // Owned from open() until finish() or the destructor; the sheet and the formats belong to it and
  // go with it.
  lxw_workbook* wb_ = nullptr;
  lxw_worksheet* ws_ = nullptr;
  lxw_format* title_format_ = nullptr;
  // Row index of the next record, and after the last record that of the totals.
  int64_t next_row_ = kFirstDataRow;
};

// Indexed by day_of_week() - 1, so day 1 is Sunday.
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

}  // namespace

std::string creation_stamp(const core::DateTime& when) {
  const core::Date& d = when.date();
  // Returning here also keeps the month and weekday lookups below within their tables.
  if (!d.in_range()) {
    return "Created on ?";
  }
  // Minutes since midnight: 32,700,000 ms are 545 minutes, which gives hour 9 and minute 5.
  const int64_t minutes = when.millis() / 60'000;
  const int hour = static_cast<int>(minutes / 60);
  const int minute = static_cast<int>(minutes % 60);
  auto two = [](int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return std::string(buf);
  };
  const std::string time =
      hour > 12 ? std::to_string(hour - 12) + ":" + two(minute) : two(hour) + ":" + two(minute);
  return std::string("Created on ") + kWeekdays[d.day_of_week() - 1] + ", " +
         kMonths[d.month() - 1] + " " + std::to_string(d.day()) + ", " + std::to_string(d.year()) +
         " @ " + time + (hour >= 12 ? "pm" : "am");
}

namespace {

Status write_sheet(core::Env& env, const std::string& path, const Layout& layout,
                   ReportSource& source, const WorkbookOptions& options,
                   const std::vector<FieldInfo>* types) {
  INV_ASSIGN_OR_RETURN(std::unique_ptr<Prepared> p, Prepared::prepare(layout, source, options.run));
  // Declared after `p`, so it is destroyed first; it holds a reference to the prepared run.
  Writer w(*p, options, path, types);
  INV_RETURN_IF_ERROR(w.columns());

  // libxlsxwriter writes a named file with its own stdio: reserve a name in the
  // system's temporary folder, let it write there, and copy the bytes through `env`.
  std::error_code ec;
  const std::filesystem::path tmp_dir = std::filesystem::temp_directory_path(ec);
  if (ec) {
    return Status::IOError("workbook: no temporary folder: " + ec.message());
  }
  // libxlsxwriter opens real files, so the temporary one lives in the host's Env even when `env`
  // is something else.
  core::Env& host = *core::posix_env();
  std::string tmp;
  for (int attempt = 0;; ++attempt) {
    tmp = (tmp_dir / ("inv-workbook-" + random_hex() + ".xlsx")).string();
    // kCreateNew fails on an existing name, so checking and claiming it are one step. Only that
    // failure is retried, for 11 tries in all; any other is returned at once.
    auto reserved = host.open(tmp, core::OpenMode::kReadWrite, core::CreateMode::kCreateNew);
    if (reserved.ok()) {
      break;
    }
    if (!reserved.status().is(core::StatusCode::kExists) || attempt == 10) {
      return reserved.status();
    }
  }
  Status s = w.open(tmp);
  if (s.ok()) {
    // walk() calls back for each record, and a failure from record() becomes the status of the
    // run.
    s = p->walk([&w] { return w.record(); });
  }
  if (s.ok()) {
    s = w.finish();
  }
  // Read only after finish() has closed the workbook, since libxlsxwriter writes the file at the
  // close.
  Result<std::string> bytes = s.ok() ? core::read_file(host, tmp) : Result<std::string>(s);
  (void)host.remove(tmp);  // best effort: the bytes are read, or the run failed anyway
  if (!bytes.ok()) {
    return bytes.status();
  }
  // The first step that touches `path`; a failure before it leaves the old file as it was.
  return core::write_file_atomic(env, path, *bytes);
}

}  // namespace

Status write_workbook(core::Env& env, const std::string& path, const Layout& layout,
                      ReportSource& source, const WorkbookOptions& options) {
  return write_sheet(env, path, layout, source, options, nullptr);
}

Status write_table_workbook(core::Env& env, const std::string& path, ReportSource& source,
                            const std::vector<FieldInfo>& columns,
                            const WorkbookOptions& options) {
  if (columns.empty()) {
    return Status::InvalidArgument("workbook: no columns to write");
  }
  // A layout of one detail column per field, left to right in the given order.
  Layout layout;
  layout.name = options.sheet_name.empty() ? "Sheet1" : options.sheet_name;
  for (size_t i = 0; i < columns.size(); ++i) {
    Element e;
    e.kind = ElementKind::kText;
    e.name = columns[i].name;
    e.expr = columns[i].name;
    // The index as x keeps the given order through the sort in columns(), so that element i meets
    // columns[i] when types are matched by position.
    e.box = RectF{static_cast<double>(i), 0, 1, 1};
    layout.detail.elements.push_back(std::move(e));
  }
  layout.detail.height = 1;
  return write_sheet(env, path, layout, source, options, &columns);
}

Result<std::string> export_workbook(ui::Host& host, core::Env& env, const Layout& layout,
                                    ReportSource& source, const std::string& workbook_name,
                                    const std::string& temp_folder,
                                    const WorkbookOptions& options) {
  if (!workbook_name.empty()) {
    INV_RETURN_IF_ERROR(write_workbook(env, workbook_name, layout, source, options));
    host.wait_window(ui::WaitWindow{"Saved as " + workbook_name, false, 0, false});
    return workbook_name;
  }
  std::string path;
  // Up to 11 names are tried before giving up.
  for (int attempt = 0;; ++attempt) {
    INV_ASSIGN_OR_RETURN(
        path, core::path_in_folder(temp_folder, layout.name + "_" + random_hex() + ".xlsx"));
    if (!env.exists(path)) {
      break;
    }
    if (attempt == 10) {
      return Status::Exists("workbook: no free name in " + temp_folder);
    }
  }
  INV_RETURN_IF_ERROR(write_workbook(env, path, layout, source, options));
  // Opened only once the file is complete. If the viewer fails, its error is returned instead of
  // the path and the file stays in the folder.
  INV_RETURN_IF_ERROR(host.open_in_viewer(path));
  return path;
}

}  // namespace report
