/*
 * Builds a working entry form from a declaration: the constructor sets captions, size, controls
 * and the browse handler, and the overrides supply the table, first focus and pop-ups that qmform
 * leaves to each form.
 */
#include "app/libs/entry_form.h"

#include <memory>
#include <utility>

#include "app/libs/declare.h"

namespace libs {

entryform::entryform(Program& program, std::string name, const EntryFormDecl& decl)
    : qmform(program, std::move(name)), decl_(decl) {
  set_caption(decl_.caption);
  set_rect(ui::Rect{0, 0, decl_.width, decl_.height});
  Label1->set_caption(decl_.title);
  place_controls(*this, decl_.controls, decl_.layout);
  if (!decl_.browse_order.empty()) {
    cmdbrowse->on_click = [this] { browse_in_order(decl_.browse_order); };
  }
}

core::Status entryform::open_tables() { return use_table(decl_.table).status(); }

void entryform::positioncursor() {
  // An empty or unknown name finds no control, and the focus stays where it was.
  if (ui::Control* c = find(decl_.first)) (void)set_focus(*c);
}

void entryform::popup(int request) {
  // Browse enabled means the bar is not editing, when a picker must not write into the record.
  if (request != 1 || decl_.dispatcher.empty() || cmdbrowse->enabled()) return;
  request_popup(decl_.dispatcher);
}

DeclareEntryForm::DeclareEntryForm(std::string name, const EntryFormDecl& decl) {
  // `decl` is captured by reference and read whenever the form is opened, so it must have static
  // storage.
  declare([name = std::move(name), &decl](Program& program) {
    program.runtime().register_form(name, [&program, name, &decl](ui::Runtime&) {
      return std::make_unique<entryform>(program, name, decl);
    });
  });
}

}  // namespace libs
