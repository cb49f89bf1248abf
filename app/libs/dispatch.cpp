#include "app/libs/dispatch.h"

#include <utility>

#include "app/libs/messages.h"
#include "platform/core/value.h"

namespace libs {

bool TargetTest::matches(std::string_view target) const {
  switch (kind) {
    case Kind::kExact:
      return core::trim_right(target) == core::trim_right(text);
    case Kind::kStrict:
      return target == text;
    case Kind::kAt: {
      const size_t from = static_cast<size_t>(position > 0 ? position - 1 : 0);
      for (size_t i = 0; i < text.size(); ++i) {
        const char c = from + i < target.size() ? target[from + i] : ' ';
        if (c != text[i]) return false;
      }
      return true;
    }
  }
  return false;
}

TargetTest exact(std::string text) { return {TargetTest::Kind::kExact, std::move(text), 1}; }
TargetTest strict(std::string text) { return {TargetTest::Kind::kStrict, std::move(text), 1}; }
TargetTest at(std::string text, int position) {
  return {TargetTest::Kind::kAt, std::move(text), position};
}

const Rule* find_rule(Program& program, const std::vector<Rule>& rules, std::string_view target) {
  for (const Rule& r : rules) {
    if (r.test.matches(target) && (!r.when || r.when(program))) return &r;
  }
  return nullptr;
}

void dispatch(Program& program, const std::vector<Rule>& rules) {
  const PopupCall* call = program.popup();
  const std::string target = call != nullptr ? call->target : program.text_var("popfield1");
  data::Session& session =
      call != nullptr && call->session != nullptr ? *call->session : program.main_session();
  const std::string selected = session.selected_alias();
  ui::Runtime& runtime = program.runtime();
  if (const Rule* rule = find_rule(program, rules, target)) {
    if (!rule->needs.empty() && !program.in_data_folder(rule->needs + ".DBF")) {
      transient(runtime, rule->missing);
    } else if (runtime.has_form(rule->opens) || !runtime.has_routine(rule->opens)) {
      (void)runtime.open_form(rule->opens);  // the runtime reports a failure
    } else {
      (void)runtime.run_routine(rule->opens);
    }
  } else {
    transient(runtime, std::string(kNoPopup));
  }
  if (!selected.empty() && session.find(selected) != nullptr) (void)session.select(selected);
}

}  // namespace libs
