#include "app/libs/dispatch.h"

#include <memory>
#include <utility>

#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "app/libs/standin.h"
#include "platform/core/path.h"
#include "platform/core/value.h"

namespace libs {

bool TargetTest::matches(std::string_view target) const {
  switch (kind) {
    case Kind::kExact:
      return core::trim_right(target) == core::trim_right(text);
    case Kind::kStrict:
      return target == text;
    case Kind::kAt:
    case Kind::kAtEnd: {
      // Positions count from 1, and zero or less is taken as 1. at_end("loc", 2) starts at offset
      // 1 and must end by 1 + 3 = 4: "bloc" has 4 letters and matches, "bloc2" has 5 and does not.
      const size_t from = static_cast<size_t>(position > 0 ? position - 1 : 0);
      for (size_t i = 0; i < text.size(); ++i) {
        // Reading a blank past the end keeps the index in range for a short or empty target.
        const char c = from + i < target.size() ? target[from + i] : ' ';
        if (c != text[i]) return false;
      }
      return kind == Kind::kAt || core::trim_right(target).size() <= from + text.size();
    }
    case Kind::kAny:
      return true;
  }
  return false;
}

TargetTest exact(std::string text) { return {TargetTest::Kind::kExact, std::move(text), 1}; }
TargetTest strict(std::string text) { return {TargetTest::Kind::kStrict, std::move(text), 1}; }
TargetTest at(std::string text, int position) {
  return {TargetTest::Kind::kAt, std::move(text), position};
}
TargetTest at_end(std::string text, int position) {
  return {TargetTest::Kind::kAtEnd, std::move(text), position};
}
TargetTest anything() { return {TargetTest::Kind::kAny, "", 1}; }

const Rule* find_rule(Program& program, const std::vector<Rule>& rules, std::string_view target) {
  for (const Rule& r : rules) {
    // The condition is called only after the test matches, and a false one lets the search go on.
    // Order decides: a rule placed after anything() without a condition is never reached. The
    // result points into `rules`, so the vector must outlive its use.
    if (r.test.matches(target) && (!r.when || r.when(program))) return &r;
  }
  return nullptr;
}

bool in_folder(Program& program, Folder folder, std::string_view name) {
  if (folder == Folder::kData) return program.in_data_folder(name);
  // A system folder path that can't be made counts as a missing file, so the rule's message is
  // shown.
  const core::Result<std::string> p = program.system_data_path(name);
  return p.ok() && core::find_file(program.env(), *p).ok();
}

namespace {

void show(ui::Runtime& runtime, std::string_view message) {
  if (!message.empty()) transient(runtime, std::string(message));
}

// Opens the form `name`, or runs the routine, or opens the stand-in of a name the
// module does not have yet.
void open(ui::Runtime& runtime, const std::string& name) {
  // A form wins when both a form and a routine have the name.
  if (!runtime.has_form(name) && runtime.has_routine(name)) {
    (void)runtime.run_routine(name);  // the runtime reports a failure
    return;
  }
  if (!runtime.has_form(name)) {
    // Once registered, has_form() is true for this name, so later requests skip this step. The
    // name is captured by value because the factory outlives this call.
    runtime.register_form(name, [name](ui::Runtime& rt) {
      return std::make_unique<StandIn>(rt, name, /*modal=*/true);
    });
  }
  (void)runtime.open_form(name);  // the runtime reports a failure
}

}  // namespace

void dispatch(Program& program, const std::vector<Rule>& rules, std::string_view otherwise) {
  const PopupCall* call = program.popup();
  PopupCall popfield;
  popfield.target = call != nullptr ? call->target : program.text_var("popfield1");
  // A request without a session falls back to the main one, so the dereference below never meets
  // nullptr.
  popfield.session =
      call != nullptr && call->session != nullptr ? call->session : &program.main_session();
  const Program::PopupScope scope(program, popfield);
  data::Session& session = *popfield.session;
  const std::string selected = session.selected_alias();
  ui::Runtime& runtime = program.runtime();
  if (const Rule* rule = find_rule(program, rules, popfield.target)) {
    if (!rule->needs.empty() && !in_folder(program, rule->folder, rule->needs + ".DBF")) {
      show(runtime, rule->missing);
    } else {
      open(runtime, rule->opens);
    }
  } else {
    show(runtime, otherwise);
  }
  // The form or routine may have closed the remembered view, so its alias is looked up before it
  // is selected.
  if (!selected.empty() && session.find(selected) != nullptr) (void)session.select(selected);
}

DeclareDispatcher::DeclareDispatcher(std::string name, Rules rules, std::string otherwise) {
  // `rules` is a function pointer called at each run, not here, so a table in another file need
  // not be initialized when this declaration is.
  declare([name = std::move(name), rules, otherwise = std::move(otherwise)](Program& program) {
    program.runtime().register_routine(
        name, [&program, rules, otherwise] { dispatch(program, rules(), otherwise); });
  });
}

}  // namespace libs
