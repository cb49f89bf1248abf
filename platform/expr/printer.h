// Printing a tree back to expression text.
//
// For every tree whose literals satisfy has_literal_form(), parse(print(t)) succeeds
// and gives a tree for which same_tree() holds, in both styles. Parentheses appear
// only where precedence needs them. Text literals are quoted with a delimiter they do
// not contain ("…", then '…', then […]); a text holding all three is printed as
// ((piece+piece...)), which the parser reads back as the one literal.
#pragma once

#include <string>
#include <string_view>

#include "platform/expr/ast.h"

namespace expr {

enum class PrintStyle {
  // Blanks around binary operators and after commas; names as written;
  // "STR(qty, 5) + ' ' + name", ".NOT. DELETED()".
  kReadable,
  // The normalised text stored for index keys and filters: no blanks, function names
  // and keywords upper case, field, alias and variable names lower case, '!' written
  // .NOT.; "STR(parentid)+objecttype+LOWER(objectname)", ".NOT.DELETED()".
  kKey,
};

std::string print(const Node& n, PrintStyle style = PrintStyle::kReadable);

// `text` as source text that parses back to exactly these bytes (see above).
std::string quote_text(std::string_view text);

}  // namespace expr
