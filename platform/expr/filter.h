// Filters built from typed bounds. A bound is a literal node holding the value itself,
// never text spliced into an expression, so print() of the filter quotes it and
// parse() of that text gives the same tree back: a bound holding quotes, brackets,
// ".OR." or parentheses stays one literal and is compared as itself.
//
//   auto f = filter::all_of(parts);  // parts from the functions below
//   std::string stored = print(*f, PrintStyle::kKey);
#pragma once

#include <optional>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/expr/ast.h"

namespace expr::filter {

// A field reference: `name` of the current alias when `alias` is empty (printed as the
// bare name), else alias.name.
NodePtr field(std::string_view alias, std::string_view name);

// `value` as a literal node; kInvalidArgument when it has no literal form (a NaN or
// infinite double, a date outside 0001..9999).
core::Result<NodePtr> bound(const core::Value& value);

// subject <op> value, for op one of = == <> < <= > >= $ (for $ the bound is the left
// operand: value $ subject). kInvalidArgument for other operators or a bound without
// literal form. `subject` is copied.
core::Result<NodePtr> compare(const Node& subject, BinaryOp op, const core::Value& value);
core::Result<NodePtr> equals(const Node& subject, const core::Value& value);
// BETWEEN(subject, lo, hi).
core::Result<NodePtr> between(const Node& subject, const core::Value& lo, const core::Value& hi);
// subject >= lo .AND. subject <= hi; only one comparison when one bound is absent;
// .T. when both are.
core::Result<NodePtr> range(const Node& subject, const std::optional<core::Value>& lo,
                            const std::optional<core::Value>& hi);
// INLIST(subject, v1, v2, ...); .F. for an empty list.
core::Result<NodePtr> in_list(const Node& subject, const std::vector<core::Value>& values);

// a .AND. b .AND. ... (.T. for no parts) and a .OR. b .OR. ... (.F. for no parts).
// Up to 256 parts form one left-to-right chain; longer lists are split into balanced
// halves so that the printed text stays within the parser's limits.
NodePtr all_of(std::vector<NodePtr> parts);
NodePtr any_of(std::vector<NodePtr> parts);
// .NOT. part
NodePtr negate(NodePtr part);

}  // namespace expr::filter
