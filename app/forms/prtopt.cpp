/*
 * Four buttons made in one loop each store their word in `prtwhere` and then release the dialog,
 * so the caller reads the choice from that variable.
 */
#include "app/forms/prtopt.h"

#include <utility>

#include "app/libs/declare.h"
#include "platform/ui/control.h"

namespace forms {

prtopt::prtopt(libs::Program& program, std::string name)
    : rptform(program, std::move(name), libs::DataContext::kCaller) {
  set_caption("Print Options");
  set_modal(true);
  set_escape_closes(false);
  set_rect({0, 0, 420, 130});
  Label1->set_caption("Print Where?");
  Label1->set_rect({8, 4, 400, 24});
  auto& cmd = add<ui::ButtonGroup>("cmd", {8, 50, 404, 40});
  struct Choice {
    const char* name;
    const char* word;
  };
  // Left edges run 12, 112, 212, 312, leaving 8 between buttons 92 wide.
  int left = 12;
  for (const Choice& c : {Choice{"cmdprint", "Printer"}, Choice{"cmdscreen", "Screen"},
                          Choice{"cmdexit", "Exit"}, Choice{"cmdpdf", "PDF"}}) {
    ui::CommandButton& b = cmd.add_button(c.name, c.word, {left, 55, 92, 30});
    // The word is copied because `c` ends with the loop; `this->` is needed because the parameter
    // `program` hides the method.
    b.on_click = [this, word = std::string(c.word)] {
      this->program().put_var("prtwhere", word);
      release();
    };
    left += 100;
  }
}

namespace {

const libs::DeclareForm<prtopt> kDeclared("forms/prtopt");

}  // namespace

}  // namespace forms
