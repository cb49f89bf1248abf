// Collations: the orders in which texts are sorted.
//
//   kMachine  unsigned byte order, the shorter text padded with blanks (core::text_compare).
//   kGeneral  a dictionary order: upper- and lower-case letters sort together, and the
//             accented letters of code page 1252 sort with their base letter ("abbott"
//             between "ABBEY" and "ACME", "Éclair" with the E's). Every other byte keeps
//             its machine place. Texts equal under the collation ("Acme", "ACME") have
//             no order between them; a stable sort keeps them as they came.
//
// A collation is a setting of the run's environment, not of a table: queries take it per
// call. Text stays as stored; only comparisons use the weights.
#pragma once

#include <string>
#include <string_view>

namespace data {

enum class Collation {
  kMachine,
  kGeneral,
};

// The collation named `name` ("MACHINE", "GENERAL", any case, trailing blanks ignored);
// false when the name is none of them (`*out` unchanged).
bool collation_from_name(std::string_view name, Collation* out);
const char* collation_name(Collation collation);

// The text whose machine order is `text`'s order under `collation`: `text` itself for
// kMachine, the bytes mapped to their weights for kGeneral. Same length as `text`;
// blanks stay blanks, so blank padding keeps its meaning.
std::string collation_key(Collation collation, std::string_view text);

// <0, 0, >0 as `a` sorts before, with or after `b` under `collation`, the shorter text
// padded with blanks.
int collate_compare(Collation collation, std::string_view a, std::string_view b);

}  // namespace data
