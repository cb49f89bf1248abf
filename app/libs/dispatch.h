// libs/dispatch: pop-up dispatchers as ordered rule tables, and the target tests that
// pickers' key rules share.
//
//   const std::vector<libs::Rule>& hvljpop_rules() {
//     static const std::vector<libs::Rule> rules = {
//         {exact("raw.loc"), "forms/getinvl"},
//         {at("invloc", 3), "forms/getinvl", "rinvloc", "Inventory Locations File not found"},
//     };
//     return rules;
//   }
//   const libs::DeclareDispatcher kDeclared("temp/hvljpop", hvljpop_rules);
//
// A target test is one of:
//   exact(text)      the whole target equals text, case-sensitive, trailing blanks of
//                    either ignored;
//   strict(text)     the whole target equals text byte for byte;
//   at(text, pos)    the letters of the target from position pos (the first letter is
//                    1), for the length of text, equal text; letters past the end of
//                    the target count as blanks ("req" at 2 matches "breq", "breqh");
//   at_end(text, pos)  as at(), and the target ends there, trailing blanks ignored
//                    ("loc" at 2 matches "bloc" and "eloc", not "bloc2");
//   anything()       every target, the empty one included.
//
// dispatch() serves the pop-up request in progress (Program::popup(); outside one, the
// global popfield1 in the main session). The call is a pop-up of its own: for as long
// as it runs, Program::popup() is this call's target and session (the dispatcher's
// `popfield`), whatever the pickers it opens do, and a dispatcher called inside one
// of them serves its own target and gives this one back when it returns. It remembers
// the selected alias of the request's session, takes the first rule whose test
// matches and whose condition (when it has one) holds, and then: when the rule needs a
// table whose file is missing from the rule's folder (the data folder cfsysdrv + cfi,
// or the system data folder cfsysdrv + cfsysdir + cfi; name + ".DBF", any case), its
// message in the transient window (none when the message is ""), nothing opened;
// otherwise the form of the rule's name opened (modal: it returns when the form
// closes), or else the routine of that name run, or, when the module has neither yet,
// a stand-in opened in its place: a modal form registered under that name on first
// use, which says "<name> is not available in this release." and closes with its
// button or Esc. No rule: the dispatcher's `otherwise` message in the transient
// window (kNoPopup unless given; none when ""). The remembered alias is selected again
// however it ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/libs/program.h"

namespace libs {

inline constexpr std::string_view kNoPopup = "Popup selection is not available for this field";

struct TargetTest {
  enum class Kind { kExact, kStrict, kAt, kAtEnd, kAny };
  Kind kind = Kind::kExact;
  std::string text = {};
  int position = 1;

  bool matches(std::string_view target) const;
};

TargetTest exact(std::string text);
TargetTest strict(std::string text);
TargetTest at(std::string text, int position);
TargetTest at_end(std::string text, int position);
TargetTest anything();

// Where a rule's table is looked for (file comment).
enum class Folder { kData, kSystemData };

struct Rule {
  TargetTest test = {};
  std::string opens = {};    // the form or routine ("forms/getinvl", "temp/getgreqh")
  std::string needs = {};    // the table whose file must exist in `folder`; "" none
  std::string missing = {};  // shown when it does not; "" nothing shown
  // A further condition on the run; none: always.
  std::function<bool(Program&)> when = {};
  Folder folder = Folder::kData;
};

// The first rule of `rules` for `target` (test and condition), or nullptr.
const Rule* find_rule(Program& program, const std::vector<Rule>& rules, std::string_view target);

// Whether the file `name` exists in `folder`, in any case of its name.
bool in_folder(Program& program, Folder folder, std::string_view name);

// Serves the pop-up request in progress with `rules`; `otherwise` is shown when no
// rule matches (file comment).
void dispatch(Program& program, const std::vector<Rule>& rules,
              std::string_view otherwise = kNoPopup);

// Declares the routine `name` (libs/declare.h) that serves the request in progress
// with the rules `rules()` returns and `otherwise`.
class DeclareDispatcher {
 public:
  using Rules = const std::vector<Rule>& (*)();
  DeclareDispatcher(std::string name, Rules rules, std::string otherwise = std::string(kNoPopup));
};

}  // namespace libs
