// The events of a form and its controls fire in the order README.md documents: opening,
// focus moves, a modal child opened from a click, closing.

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

namespace ui_test {
namespace {

using ui::CommandButton;
using ui::TextBox;

// Logs every event of the form and of each of its controls.
class LoggedForm : public ui::Form {
 public:
  // The log is held by reference, so a parent and its modal child can write to the same one and
  // their events appear in true sequence. It must outlive the form.
  LoggedForm(ui::Runtime& rt, std::string name, Log& log, bool modal)
      : Form(rt, std::move(name)), log_(log) {
    set_modal(modal);
  }

  // Adds a control and hooks up its events. The handlers copy the name, because the local string
  // is gone by the time they run. on_when and on_valid log first and then agree, so logging never
  // blocks a focus move.
  template <typename T>
  T& logged(const std::string& control) {
    T& c = add<T>(control, {});
    const std::string who = name() + "." + control;
    c.on_when = [this, who] { return note(who + " when"), true; };
    c.on_valid = [this, who] { return note(who + " valid"), true; };
    c.on_got_focus = [this, who] { note(who + " got_focus"); };
    c.on_lost_focus = [this, who] { note(who + " lost_focus"); };
    c.on_interactive_change = [this, who] { note(who + " interactive_change"); };
    return c;
  }
  void note(const std::string& what) { log_.push_back(what); }

 protected:
  // The overrides that return bool log and then agree in the same way, so opening and closing run
  // through to the end.
  bool load() override { return note(name() + " load"), true; }
  bool init() override { return note(name() + " init"), true; }
  void activate() override { note(name() + " activate"); }
  void deactivate() override { note(name() + " deactivate"); }
  void unload() override { note(name() + " unload"); }
  bool query_unload() override { return note(name() + " query_unload"), true; }
  void key_press(ui::KeyEvent& ev) override { note(name() + " key_press " + ev.key.name()); }

 private:
  Log& log_;
};

TEST_F(UiTest, EventOrderOfOpeningFocusModalChildAndClosing) {
  Log log;
  LoggedForm main(rt_, "main", log, false);
  main.logged<TextBox>("a").set_max_length(5);
  main.logged<TextBox>("b");
  CommandButton& open_child = main.logged<CommandButton>("child");
  // The child lives on the stack of the click handler. That works because showing a modal form
  // returns only once it has closed, which the entry written after the call confirms.
  open_child.on_click = [&] {
    log.push_back("main.child click: before the child");
    LoggedForm child(rt_, "kid", log, true);
    child.logged<TextBox>("c");
    child.set_escape_closes(true);
    rt_.show(child);
    log.push_back("main.child click: after the child");
  };
  // The script must be registered before the click: the click doesn't return until the child has
  // closed, so no later line of the test could send it keys. ESC closes the child because
  // set_escape_closes is on.
  host_.when_opens("kid", ui::Script().type("y").press("ESC"));

  host_.show(main);
  EXPECT_EQ(log,
            (Log{"main load", "main init", "main activate", "main.a when", "main.a got_focus"}));

  log.clear();
  host_.type("x{TAB}");
  // The form sees each key before the control does. On the TAB, both questions, valid of the old
  // field and when of the new one, are settled before either focus event fires, so a refusal could
  // still leave the focus untouched.
  EXPECT_EQ(log, (Log{"main key_press x", "main.a interactive_change", "main key_press TAB",
                      "main.a valid", "main.b when", "main.a lost_focus", "main.b got_focus"}));

  log.clear();
  host_.click("child");
  // The parent stays active while the child loads and initialises, and is deactivated just before
  // the child is activated. Closing with ESC brings neither a query_unload nor a valid for the
  // child's field, and the parent is active again before the click handler continues.
  EXPECT_EQ(log,
            (Log{"main.b valid", "main.child when", "main.b lost_focus", "main.child got_focus",
                 "main.child click: before the child", "kid load", "kid init", "main deactivate",
                 "kid activate", "kid.c when", "kid.c got_focus", "kid key_press y",
                 "kid.c interactive_change", "kid key_press ESC", "kid deactivate", "kid unload",
                 "main activate", "main.child click: after the child"}));

  log.clear();
  host_.active().close();
  // query_unload comes first, while the form is still active and closing could be refused.
  EXPECT_EQ(log, (Log{"main query_unload", "main deactivate", "main unload"}));
  EXPECT_FALSE(main.is_open());
  EXPECT_EQ(host_.shown_forms(), (std::vector<std::string>{"main", "kid"}));
  // Forms are hidden in the reverse of the order they were shown, since the child closed before
  // its parent.
  EXPECT_EQ(host_.hidden_forms(), (std::vector<std::string>{"kid", "main"}));
}

// A form whose load or init refuses is never shown; a refused init still unloads.
TEST_F(UiTest, RefusedLoadOrInitNeverShowsTheForm) {
  // Its init refuses in any case; the flag decides whether load refuses before that.
  struct Refusing : ui::Form {
    Refusing(ui::Runtime& rt, Log& log, bool refuse_load)
        : Form(rt, "refusing"), log_(log), refuse_load_(refuse_load) {}
    bool load() override { return log_.push_back("load"), !refuse_load_; }
    bool init() override { return log_.push_back("init"), false; }
    void unload() override { log_.push_back("unload"); }
    Log& log_;
    bool refuse_load_;
  };
  Log log;
  Refusing no_load(rt_, log, true);
  host_.show(no_load);
  Refusing no_init(rt_, log, false);
  host_.show(no_init);
  // The first "load" is all that no_load leaves: no init and no unload follow. The remaining three
  // entries come from no_init, whose load succeeded and is therefore matched by an unload.
  EXPECT_EQ(log, (Log{"load", "load", "init", "unload"}));
  EXPECT_EQ(no_load.state(), ui::FormState::kRefused);
  EXPECT_EQ(no_init.state(), ui::FormState::kRefused);
  EXPECT_TRUE(host_.shown_forms().empty());
}

// Of five text boxes only b and a can be reached with TAB: c is disabled, d has no tab stop and e
// is invisible. The label takes no focus either.
TEST_F(UiTest, TabOrderFollowsTabIndexAndSkipsWhatCannotTakeTheFocus) {
  ui::Form form(rt_, "f");
  auto& a = form.add<TextBox>("a", {});
  auto& b = form.add<TextBox>("b", {});
  auto& c = form.add<TextBox>("c", {});
  auto& d = form.add<TextBox>("d", {});
  auto& e = form.add<TextBox>("e", {});
  form.add<ui::Label>("label", {});
  a.set_tab_index(4);  // visited last
  c.set_enabled(false);
  d.set_tab_stop(false);
  e.set_visible(false);
  host_.show(form);

  std::vector<std::string> visited{form.focused()->name()};
  // Starting on b, three TABs give a, b and a, which shows that the order wraps round at the end.
  for (int i = 0; i < 3; ++i) {
    host_.press("TAB");
    visited.push_back(form.focused()->name());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"b", "a", "b", "a"}));
  host_.press("BACKTAB");
  EXPECT_EQ(form.focused(), &b);
  EXPECT_TRUE(host_.focus("d")) << "a control without a tab stop can still be focused";
  EXPECT_FALSE(host_.focus("c")) << "a disabled control cannot";
  // The refused request for c leaves the focus on d, where the previous call had put it.
  EXPECT_EQ(form.focused(), &d);
}

// Redraws asked for during a handler reach the host once, after the handler returns.
TEST_F(UiTest, RedrawsAreDeliveredAfterTheHandlerReturns) {
  ui::Form form(rt_, "f");
  auto& button = form.add<CommandButton>("go", {});
  // Starts at a value no count can give, so the test fails if the click handler never runs.
  int during = -1;
  button.on_click = [&] {
    const int before = host_.redraws("f");
    form.set_caption("changed");
    button.set_caption("again");
    during = host_.redraws("f") - before;
  };
  host_.show(form);
  // Counted after the form is shown, so that redraws from opening don't enter the result. The two
  // caption changes must then add up to one redraw.
  const int before = host_.redraws("f");
  host_.click("go");
  EXPECT_EQ(during, 0);
  EXPECT_EQ(host_.redraws("f") - before, 1);
}

}  // namespace
}  // namespace ui_test
