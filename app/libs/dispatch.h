// libs/dispatch: pop-up dispatchers as ordered rule tables, and the target tests that
// pickers' key rules share.
//
//   const std::vector<libs::Rule> kRules = {
//       {exact("raw.loc"), "forms/getinvl"},
//       {at("invloc", 3), "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
//   };
//   const libs::DeclareRoutine kDeclared("temp/hvljpop", [](libs::Program& p) {
//     libs::dispatch(p, kRules);
//   });
//
// A target test is one of:
//   exact(text)      the whole target equals text, case-sensitive, trailing blanks of
//                    either ignored;
//   strict(text)     the whole target equals text byte for byte;
//   at(text, pos)    the letters of the target from position pos (the first letter is
//                    1), for the length of text, equal text; letters past the end of
//                    the target count as blanks ("req" at 2 matches "breq", "breqh").
//
// dispatch() serves the pop-up request in progress (Program::popup(); outside one, the
// global popfield1 in the main session): it remembers the selected alias of the
// request's session, takes the first rule whose test matches and whose condition (when
// it has one) holds, and then: when the rule needs a table whose file is missing from
// the data folder (cfsysdrv + cfi + name + ".DBF", any case), its message in the
// transient window, nothing opened; otherwise the rule's form opened by name (modal:
// it returns when the form closes), or, when no form has that name, the routine of that
// name run. No rule: kNoPopup in the transient window. The remembered alias is
// selected again however it ends. The target is passed on unchanged: the picker reads
// it from Program::popup().
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/libs/program.h"

namespace libs {

inline constexpr std::string_view kNoPopup = "Popup selection is not available for this field";

struct TargetTest {
  enum class Kind { kExact, kStrict, kAt };
  Kind kind = Kind::kExact;
  std::string text = {};
  int position = 1;

  bool matches(std::string_view target) const;
};

TargetTest exact(std::string text);
TargetTest strict(std::string text);
TargetTest at(std::string text, int position);

struct Rule {
  TargetTest test = {};
  std::string opens = {};    // the form or routine ("forms/getinvl", "temp/getgreqh")
  std::string needs = {};    // the table whose file must exist in the data folder; "" none
  std::string missing = {};  // shown when it does not
  // A further condition on the run; none: always.
  std::function<bool(Program&)> when = {};
};

// The first rule of `rules` for `target` (test and condition), or nullptr.
const Rule* find_rule(Program& program, const std::vector<Rule>& rules, std::string_view target);

// Serves the pop-up request in progress with `rules` (file comment).
void dispatch(Program& program, const std::vector<Rule>& rules);

}  // namespace libs
