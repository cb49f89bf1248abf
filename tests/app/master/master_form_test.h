// What the tests of the inventory master forms share: the run over a fixture working
// folder, the form opened through the headless host, and a stand-in for the browse
// screen a form calls by name.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/quillmere.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/keys.h"
#include "tests/support/app_fixture.h"

namespace testing_support {

// The browse screen's stand-in: a modal form in its caller's session; Enter closes it
// as a choice, Esc as a cancel. A test's script moves the caller's raw first.
class browse_standin : public libs::form {
 public:
  browse_standin(libs::Program& program, std::string name)
      : form(program, std::move(name), libs::DataContext::kCaller) {
    set_modal(true);
    set_escape_closes(true);
  }

 protected:
  void key_press(ui::KeyEvent& ev) override {
    if (ev.key == ui::Key(ui::KeyCode::kEnter)) {
      ev.handled = true;
      release();
    }
  }
};

// A picker's stand-in: a modal form in its caller's session that notes the pop-up
// target it was opened for (`seen`) and closes on Esc.
class picker_standin : public libs::form {
 public:
  picker_standin(libs::Program& program, std::string name,
                 std::vector<std::pair<std::string, std::string>>& seen)
      : form(program, name, libs::DataContext::kCaller) {
    set_modal(true);
    set_escape_closes(true);
    const auto target = program.vars().get("popfield1");
    seen.emplace_back(std::move(name), target.ok() ? target->as_text() : "<none>");
  }
};

// One inventory master form (`form_name`) over the tables a test stocks, with the
// browse stand-in registered as `browse_form` ("": the real browse screen).
class MasterFormTest : public ::testing::Test {
 protected:
  MasterFormTest(std::string form_name, std::string browse_form, const Vars& extra = {})
      : app_(env_, "/run", extra), form_name_(std::move(form_name)) {
    if (browse_form.empty()) return;
    app_.runtime().register_form(browse_form, [this, browse_form](ui::Runtime&) {
      return std::make_unique<browse_standin>(app_.program(), browse_form);
    });
  }
  ~MasterFormTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  ui::FormDriver open() {
    auto opened = app_.host().open(form_name_);
    EXPECT_TRUE(opened.ok()) << opened.status().to_string();
    return app_.host().form(form_name_);
  }
  libs::qmform& entry() {
    return *static_cast<libs::qmform*>(app_.runtime().find_form(form_name_));
  }
  data::Cursor& raw() { return *entry().session().find("raw"); }
  std::string field(const std::string& name) {
    auto v = entry().session().get("raw." + name);
    return v.ok() ? v->display() : "<" + v.status().to_string() + ">";
  }
  void go(uint32_t recno) {
    app_.runtime().handle_input([&] {
      ASSERT_TRUE(raw().go_to(recno).ok());
      entry().refresh();
    });
  }
  std::string var(const char* name) {
    auto v = app_.program().vars().get(name);
    return v.ok() ? v->as_text() : "<missing>";
  }
  void marker(const char* stem) {
    ASSERT_TRUE(core::write_file_atomic(env_, app_.data_dir() + stem, "").ok());
  }
  std::vector<std::string> waits() {
    std::vector<std::string> out;
    for (const auto& m : app_.host().messages()) {
      if (m.kind == ui::HeadlessHost::Message::Kind::kWait) out.push_back(m.text);
    }
    return out;
  }
  // Registers picker stand-ins under `names`; what they were opened for is in picked_.
  void stand_in_pickers(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      app_.runtime().register_form(n, [this, n](ui::Runtime&) {
        return std::make_unique<picker_standin>(app_.program(), n, picked_);
      });
    }
  }
  std::string focused() {
    const ui::Control* c = entry().focused();
    return c != nullptr ? c->name() : "<none>";
  }

  core::MemoryEnv env_;
  AppFixture app_;
  std::string form_name_;
  std::vector<std::pair<std::string, std::string>> picked_;
};

}  // namespace testing_support
