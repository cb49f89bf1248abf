// RawFilter: a view's filter tested on a record's bytes, without the evaluator, when it
// is made only of simple terms:
//
//   term   := logical field | field op literal | literal op field
//   filter := term | .NOT. filter | filter .AND. filter | filter .OR. filter
//
// where the field is one of the view's own table (a bare name or its own alias), not
// nullable, and of the literal's family: a character field with a text (op any of
// = == <> < <= > >=), a numeric, float or integer field with a number, a date field
// with a date, a logical field with a logical. Everything else (functions, variables,
// other aliases, mixed families, .NULL. literals) gives no RawFilter, and the view
// evaluates the expression as before.
//
// The answer is the evaluator's own: texts are compared by core::text_compare on the
// field's bytes as the table layer reads them (whole texts, trailing blanks ignored, ==
// byte for byte), other fields are decoded by the record layout and compared by
// core::values_compare, .AND. and .OR. are three-valued and skip their right side when
// the left decides. Field bytes the layout does not accept give kUndecided: the
// evaluator then runs and reports the damage as it always did.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/expr/ast.h"
#include "platform/table/record_layout.h"

namespace data {

class RawFilter {
 public:
  enum class Answer : uint8_t { kFalse, kTrue, kNull, kUndecided };

  // The field a name (alias "" for a bare name) stands for in the view, or nullopt
  // when it names anything else.
  using FieldOf = std::function<std::optional<size_t>(std::string_view alias,
                                                      std::string_view name)>;

  // The raw form of `tree` over records of `layout`; nullopt when any part of it is not
  // a simple term. `layout` must outlive the result.
  static std::optional<RawFilter> compile(const expr::Node& tree,
                                          const table::RecordLayout& layout,
                                          const FieldOf& field_of);

  // The filter's value on `record` (the layout's record length).
  Answer test(std::string_view record) const;

 private:
  enum class Kind : uint8_t { kLogicalField, kText, kValue, kNot, kAnd, kOr };
  struct Step {
    Kind kind = Kind::kText;
    expr::BinaryOp op = expr::BinaryOp::kEq;  // kText, kValue: field op literal
    size_t field = 0;
    uint32_t offset = 0;
    uint32_t width = 0;
    std::string text;     // kText: the literal
    core::Value value;    // kValue: the literal
    uint32_t left = 0;    // kNot, kAnd, kOr: operand steps
    uint32_t right = 0;
  };

  explicit RawFilter(const table::RecordLayout& layout) : layout_(&layout) {}
  std::optional<uint32_t> add(const expr::Node& n, const FieldOf& field_of);
  std::optional<uint32_t> add_term(const expr::Node& field, expr::BinaryOp op,
                                   const core::Value& literal, const FieldOf& field_of);
  Answer run(uint32_t step, std::string_view record) const;

  const table::RecordLayout* layout_;
  std::vector<Step> steps_;
  uint32_t root_ = 0;
};

}  // namespace data
