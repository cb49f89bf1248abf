// KeyCompiler and KeyFunction: how the table layer gets index keys and FOR conditions
// computed from records without depending on the expression language. The expression
// layer implements them (expr::RecordKeyCompiler, platform/expr/record_keys.h); the
// structural index (structural_index.h) calls them.
//
// A KeyFunction is one compiled key or FOR expression bound to one table's structure:
// it reads the fields of a raw record (deleted flag first), DELETED() from that flag and
// RECNO() from the record number it is given. It holds no reference to the records it
// was evaluated on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"

namespace table {

class Table;

// The shape of a key expression that only reads field bytes, so that a bulk build can
// take its value from the record without evaluating it. Fields are indexes into the
// table's fields.
struct KeyPlan {
  enum class Part : uint8_t {
    kField,  // the field's value (the bytes of a character field)
    kDtos,   // DTOS(date field)
  };
  struct Piece {
    Part part = Part::kField;
    size_t field = 0;
  };
  // One piece alone: the value of that field or DTOS(); several: their texts joined
  // with + (every piece then gives text).
  std::vector<Piece> pieces;
};

class KeyFunction {
 public:
  virtual ~KeyFunction() = default;
  // The expression's shape when it is a KeyPlan; nullptr otherwise. A plan promises
  // nothing more than what it states: whoever uses it still decodes the fields as
  // evaluate() would, and falls back to evaluate() for bytes it does not take.
  virtual const KeyPlan* plan() const { return nullptr; }
  // The expression's value for `record` (record_length() bytes of `table`, the table
  // it was compiled for) as record number `recno` (0 for a record that has none, such
  // as the blank record a key type is learned from). Failures are the evaluator's
  // (type mismatches, bad arguments, overflow) and kCorruption for field bytes that
  // do not decode; the record is never changed.
  virtual core::Result<core::Value> evaluate(const Table& table, std::string_view record,
                                             uint32_t recno) = 0;
};

class KeyCompiler {
 public:
  virtual ~KeyCompiler() = default;
  // Compiles `expr_text` against the fields of `table`. kSyntax / kUnsupported for
  // text that does not parse; kNotFound for a name that is not a field of the table;
  // kInvalidArgument for what an index key may not use (variables, other aliases,
  // memo fields). The function returned is owned by the caller and may only be used
  // with records of `table`.
  virtual core::Result<std::unique_ptr<KeyFunction>> compile(const Table& table,
                                                             std::string_view expr_text) = 0;
  // The normalised text stored for `expr_text` in an index file (functions upper case,
  // names lower case, no blanks, "!" written ".NOT."). kSyntax / kUnsupported as above.
  virtual core::Result<std::string> normalize(std::string_view expr_text) = 0;
};

}  // namespace table
