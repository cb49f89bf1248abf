// A control bound to a name its form's data does not know fails under the headless
// host, once, and keeps what it shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/memory_data.h"
#include "platform/ui/runtime.h"

namespace {

TEST(UnresolvedBindingTest, FailsUnderTheHeadlessHostOncePerBinding) {
  std::vector<std::string> failures;
  // The callback holds a reference to failures, which is declared first so that it outlives the
  // host.
  ui::HeadlessHost host([&](const std::string& m) { failures.push_back(m); });
  ui::Runtime rt(host);
  auto data = std::make_shared<ui::MemoryData>();
  data->set_variable("cfinvloc", core::Value::text("MAIN"));
  ui::Form form(rt, "forms/bound", data);
  form.add<ui::TextBox>("known", {8, 8, 100, 24}).set_binding("cfinvloc");
  // The binding lacks the "o" of the one variable defined above, so this control alone must fail
  // while "known" resolves.
  form.add<ui::TextBox>("typo", {8, 40, 100, 24}).set_binding("cfinvlc");
  rt.handle_input([&] { rt.show(form); });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("typo"), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("cfinvlc"), std::string::npos) << failures[0];
  // A refresh goes over the same unresolved binding again; the count staying at 1 shows that the
  // failure isn't repeated.
  rt.handle_input([&] { form.refresh(); });
  EXPECT_EQ(failures.size(), 1u) << "told once";
  rt.handle_input([&] { form.release(); });
}

// The form is built without the data argument, so there is no source in which to look up any
// binding.
TEST(UnresolvedBindingTest, ABoundControlOnAFormWithoutDataFails) {
  std::vector<std::string> failures;
  ui::HeadlessHost host([&](const std::string& m) { failures.push_back(m); });
  ui::Runtime rt(host);
  ui::Form form(rt, "forms/nodata");
  form.add<ui::TextBox>("field", {8, 8, 100, 24}).set_binding("raw.loc");
  // With no binding this control needs no data, so it must add nothing to the single failure
  // expected.
  form.add<ui::TextBox>("unbound", {8, 40, 100, 24});
  rt.handle_input([&] { rt.show(form); });
  // ASSERT stops the test here when the list is empty, before failures[0] is read.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("raw.loc"), std::string::npos) << failures[0];
  rt.handle_input([&] { form.release(); });
}

}  // namespace
