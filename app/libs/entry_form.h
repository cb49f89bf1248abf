// libs/entry_form: an entry form on qmform declared as data, for the forms that edit
// one table with the record button bar and nothing of their own (the location and
// code-table forms).
//
//   const libs::EntryFormDecl& rawcat() {
//     static const libs::EntryFormDecl decl = {
//         .caption = "RAWCAT", .title = "Inventory Category Table File", .table = "rawcat",
//         .controls = {{.name = "txtcat", .caption = "Category", .binding = "rawcat.cat"}},
//         .first = "txtcat"};
//     return decl;
//   }
//   const libs::DeclareEntryForm kDeclared("forms/rawcat", rawcat());
//
// The form opens `table` (a module structure) in its own session in record order, its
// controls placed by the layout step below the title label; a text control takes at
// most its field's width unless the declaration says otherwise. After each Add the
// control `first` takes the focus; no field gets a default. F10 while the bar is
// editing (Browse disabled) sends the focused control's binding to `dispatcher`
// (libs::form::request_popup); F10 while not editing, and F11, do nothing. Browse is
// the bar's (qmform::browse_click), or, when `browse_order` names a tag, the
// code-order browse (qmform::browse_in_order).
#pragma once

#include <string>
#include <vector>

#include "app/libs/layout.h"
#include "app/libs/quillmere.h"

namespace libs {

struct EntryFormDecl {
  std::string caption = {};  // the window caption
  std::string title = {};    // Label1
  std::string table = {};
  std::vector<ControlDecl> controls = {};
  LayoutSpec layout = {.top = 48};
  int width = 640;
  int height = 190;
  std::string first = {};  // the control focused after Add
  std::string dispatcher = "temp/hvljpop";
  std::string browse_order = {};  // "" the bar's Browse
};

class entryform : public qmform {
 public:
  // `decl` must outlive the form (a declaration of static storage).
  entryform(Program& program, std::string name, const EntryFormDecl& decl);

  const EntryFormDecl& decl() const { return decl_; }

 protected:
  core::Status open_tables() override;
  void positioncursor() override;
  void popup(int request) override;

 private:
  const EntryFormDecl& decl_;
};

// Registers the entry form `name` of declaration `decl` on every Program.
class DeclareEntryForm {
 public:
  DeclareEntryForm(std::string name, const EntryFormDecl& decl);
};

}  // namespace libs
