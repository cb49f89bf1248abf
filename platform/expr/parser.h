// Parsing expression text into a tree (ast.h).
//
// Grammar, loosest first (operators of one level associate to the left):
//   .OR.
//   .AND.
//   .NOT. !                      (prefix)
//   = == <> != # < <= > >= $     (one level)
//   + -
//   * / %
//   ^ **
//   - +                          (prefix)
//   primary: literal | ( expr ) | name | alias.name | alias->name | m.name
//            | function ( [expr {, expr}] )
// Literals: "text", 'text', [text] (no escapes: a text ends at its first closing
// delimiter); numbers 12, 12.50, .5 (a minus sign directly before a number is part of
// the literal); .T. .F. .Y. .N. .NULL.; {^2024-03-05}, {^2024-03-05 14:30[:15]},
// {03/05/2024}, {} (empty date), {/:} (empty datetime). Keywords and function names
// are case-insensitive; function names may be abbreviated to four letters.
// A parenthesised group that holds exactly one parenthesised '+' chain of text
// literals, ((piece+piece...)), is read as the one text literal it joins: the
// printer's form for a text that holds all three delimiters.
#pragma once

#include <string_view>

#include "platform/core/status.h"
#include "platform/expr/ast.h"

namespace expr {

// Deepest nesting of parentheses, function calls and prefix operators.
inline constexpr int kMaxNesting = 200;
// Tallest tree (see tree_height()) the parser accepts.
inline constexpr int kMaxHeight = 1000;

// The tree of `text`, with each node's column set. Failures:
//   kSyntax "syntax error at column N: ..." for text that is not an expression
//     (unterminated texts and dates, impossible dates, unknown characters, a macro
//     '&', missing operands or parentheses, wrong argument counts, too deep nesting);
//   kUnsupported "unknown function NAME at column N" for a call of a function this
//     language does not have.
core::Result<NodePtr> parse(std::string_view text);

}  // namespace expr
