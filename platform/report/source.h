// ReportSource: the rows a report runs over, as the engine reads them.
//
// A source stands for a driving alias in its current order and filter, the aliases
// related to it, and the run's variables. The data layer implements it over a
// session's work areas; MemorySource (memory_source.h) holds rows in memory for tests
// and for results that never touch a table.
//
// The engine reads a source on one thread, in this order: first(), then for each row
// (eof() false) its expressions through context(), for a one-to-many relation
// first_child() / child_eof() / next_child(), then next(). It never writes through
// the source. Related one-to-one aliases follow the driving row by themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/codepage.h"
#include "platform/core/status.h"
#include "platform/data/variables.h"
#include "platform/expr/eval_context.h"
#include "platform/table/field.h"

namespace report {

// The structure of one field, as the spreadsheet output chooses its number format.
struct FieldInfo {
  std::string name;
  table::FieldType type = table::FieldType::kCharacter;
  int width = 0;
  int decimals = 0;
};

class ReportSource {
 public:
  virtual ~ReportSource() = default;

  // The driving alias ("WORKFILE"); messages name it.
  virtual std::string alias() const = 0;
  // Field `name` of `alias` ("" = the driving alias), any case; nullopt when the
  // alias is not open or has no such field.
  virtual std::optional<FieldInfo> field_info(std::string_view alias,
                                              std::string_view name) const = 0;

  // Moves to the first row of the driving alias in its order and filter (eof() when
  // there is none). Failures are the data layer's (a read error of the table).
  virtual core::Status first() = 0;
  virtual bool eof() const = 0;
  // Moves to the next row; at the last row, eof() becomes true.
  virtual core::Status next() = 0;

  // Whether `alias` is related one-to-many to the driving alias.
  virtual bool has_children(std::string_view alias) const = 0;
  // Positions `alias` on the first row related to the current driving row, or past
  // its end (child_eof()) when there is none. kNotFound when `alias` has no
  // one-to-many relation to the driving alias.
  virtual core::Status first_child(std::string_view alias) = 0;
  virtual bool child_eof(std::string_view alias) const = 0;
  virtual core::Status next_child(std::string_view alias) = 0;

  // What expressions read: the fields of the current rows (an alias past its end gives
  // blank values of its fields' types), the run's variables.
  virtual expr::EvalContext& context() = 0;
  // The object variable `name` (the bar-code object of a label run); empty when there
  // is no such variable or it holds a plain value.
  virtual data::ObjectRef object(std::string_view name) const = 0;
  // The code page of the texts the fields give; nullopt when they are UTF-8 already.
  virtual std::optional<core::CodePage> code_page() const { return std::nullopt; }
};

}  // namespace report
