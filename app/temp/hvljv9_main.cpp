/*
 * Builds the menu bar and ties its bars to application methods, forms and routines. register_menus
 * comes first: it gives the application its files and hooks and registers the two builders under
 * routine names, so no menu exists until those routines run. hvljv9_main assembles a complete menu
 * on the side and then hands it to the runtime; hvljv9_go adds the record navigation pad to the
 * menu already installed. The callbacks hold references to the application, the program or the
 * runtime, so these must outlive the menu and the registered routines.
 */
#include "app/temp/hvljv9_main.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/framework_hooks.h"
#include "app/libs/program.h"
#include "app/libs/standin.h"
#include "platform/ui/editing.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"

namespace temp {

namespace {

// One bar as plain data. The pointers refer to string literals, which last for the whole run, so a
// row owns nothing and can be copied freely.
struct ModuleBar {
  const char* prompt;
  bool form;  // true: open the form, false: run the routine
  const char* target;
};

void add_module_bars(ui::Popup& popup, const std::vector<ModuleBar>& bars) {
  for (const ModuleBar& b : bars) {
    ui::Bar& bar = popup.add_bar(b.prompt);
    if (b.form) {
      bar.open_form(b.target);
    } else {
      bar.run_routine(b.target);
    }
  }
}

// Stand-ins for every form and routine a bar names that no module registered.
void register_standins(ui::Runtime& runtime, const ui::Popup& popup) {
  for (const auto& bar : popup.bars()) {
    // Submenus are walked by recursion, so targets one level down, such as temp/selrquo under
    // "Transaction Reports", are covered too.
    if (bar->submenu() != nullptr) register_standins(runtime, *bar->submenu());
    const ui::MenuAction& action = bar->action();
    // The text is copied because the lambdas below keep it beyond this loop, when the menu that
    // owns the action may be gone.
    const std::string target = action.target;
    if (action.kind == ui::MenuAction::Kind::kOpenForm && !runtime.has_form(target)) {
      runtime.register_form(target, [target](ui::Runtime& rt) {
        return std::make_unique<libs::StandIn>(rt, target);
      });
    } else if (action.kind == ui::MenuAction::Kind::kRunRoutine && !runtime.has_routine(target)) {
      // A routine receives no runtime when it is called, unlike the form factory above, so the
      // reference has to be captured here.
      runtime.register_routine(target, [&runtime, target] {
        ui::MessageBox box{libs::standin_text(target), libs::kCaption, ui::Icon::kInformation};
        runtime.message_box(box);
      });
    }
  }
}

ui::Key alt(char letter) { return ui::Key::alt(letter); }

}  // namespace

// Builds and installs the whole menu. The pads come first, in screen order, and the steps at the
// end depend on their own order.
void hvljv9_main(libs::Program& program) {
  ui::Runtime& runtime = program.runtime();
  // The application must be set by now, since the pointer is dereferenced unchecked. The bars keep
  // a plain reference to it and do not extend its life.
  libs::app_application& app = *program.goApp();
  const std::string caption = app.settings().caption;
  // One callback shared by the bars that only report an unavailable feature, such as "Print
  // Reports..." and the three macro bars. It is passed by name, so each bar gets its own copy.
  auto not_available = [&app] { app.feature_not_available(); };
  // The menu stays private to this function until set_menu, so the runtime never holds a
  // half-built one.
  auto menu = std::make_unique<ui::Menu>();

  ui::Pad& file = menu->add_pad("_msm_file", "File");
  file.set_access_letter('F').set_hot_key(alt('F')).set_message(
      "Creates, opens, saves, prints files or quits " + caption);
  {
    ui::Popup& p = file.popup();
    p.add_bar("Open...").set_message("Opens a document").call([&app] { app.open_document(); });
    p.add_bar("Close").set_message("Closes the active form").call([&app] { app.close_form(); });
    p.add_bar("Save").set_message("Saves the editing on the current form or formset")
        .call([&app] { app.save(); });
    p.add_bar("Revert").set_message("Reverts the editing on the current form or formset")
        .call([&app] { app.revert(); });
    p.add_bar("Print...").set_message("Prints current data").call([&app] { app.print_current(); });
    p.add_bar("Print Reports...").set_message("Picks a report").call(not_available);
    p.add_bar("Print Setup....").call([&app] { app.print_setup(); });
    p.add_bar("Quick Start...").set_message("Picks a form or report document to run")
        .call([&app] { app.quick_start(); });
    p.add_bar("User Login...").set_message("Log in as a different User").call([&app] {
      app.user_login();
    });
    p.add_bar("Exit").set_message("Exit " + caption).call([&app] { app.exit(); });
  }

  ui::Pad& edit = menu->add_pad("_msm_edit", "Edit");
  edit.set_access_letter('E').set_hot_key(alt('E')).set_message("Edits text or current selection");
  {
    ui::Popup& p = edit.popup();
    using ui::EditCommand;
    // The seven editing bars differ only in prompt, message and command, so a table drives them. A
    // new command needs a row here, and also a look at the key test in the loop if it has no key
    // to show.
    const struct {
      const char* prompt;
      const char* message;
      EditCommand command;
    } editing[] = {
        {"Undo", "Undoes the last command or action", EditCommand::kUndo},
        {"Redo", "Repeats the last command or action", EditCommand::kRedo},
        {"Cut", "Removes the selection and places it onto the Clipboard", EditCommand::kCut},
        {"Copy", "Copies the selection onto the Clipboard", EditCommand::kCopy},
        {"Paste", "Pastes the contents of the Clipboard", EditCommand::kPaste},
        {"Clear", "Removes the selection and does not place it onto the Clipboard",
         EditCommand::kClear},
        {"Select All", "Selects all text or items in the current window",
         EditCommand::kSelectAll}};
    for (const auto& e : editing) {
      // The focused text box keeps its Ctrl key; the bar only shows it.
      ui::Bar& bar = p.add_bar(e.prompt).set_message(e.message);
      // Clear is the one command whose bar shows no key; the other six show the key that
      // edit_command_key gives for them.
      if (e.command != EditCommand::kClear) bar.set_shown_key(ui::edit_command_key(e.command));
      // `e` refers to a row of a local array that is gone when this function returns, so the
      // callback must hold the command by value.
      const EditCommand command = e.command;
      bar.call([&app, command] { app.edit(command); });
    }
    // Unlike the editing bars above, these three own their keys: set_hot_key makes Ctrl+F, Ctrl+G
    // and Ctrl+L run the bar itself.
    p.add_bar("Find...").set_message("Searches for specified text")
        .set_hot_key(ui::Key::ctrl('F')).call([&app] { app.find(); });
    p.add_bar("Find Again").set_message("Repeats the last Find")
        .set_hot_key(ui::Key::ctrl('G')).call([&app] { app.find_again(); });
    p.add_bar("Replace...").set_message("Replaces specified text with different text")
        .set_hot_key(ui::Key::ctrl('L')).call([&app] { app.replace(); });
  }

  ui::Pad& tools = menu->add_pad("_msm_tools", "Tools");
  tools.set_access_letter('T').set_hot_key(alt('T'));
  {
    ui::Popup& p = tools.popup();
    // No macro-recording key is set, so "Record a macro" is left out.
    ui::Popup& macros = p.add_bar("Macros...").add_submenu("_msm_macros");
    macros.add_bar("Clear macros").call(not_available);
    macros.add_bar("Save macros as default").call(not_available);
    macros.add_bar("Restore default macros").call(not_available);
    ui::Popup& logs = p.add_bar("Error Logs").add_submenu("_msm_errorlogs");
    logs.add_bar("Display Error Log").call([&app] { app.display_error_log(); });
    // The export is the one log action that needs the program's environment, hence the second
    // capture.
    logs.add_bar("Export Log").call([&app, &program] { app.export_log(program.env()); });
    logs.add_bar("Purge Log").call([&app] { app.purge_log(); });
    p.add_bar("Options...").call([&app] { app.options_dialog(); });
    // User preferences are off: the framework's tidy-up disables it.
    p.add_bar("Change Password...").call(not_available);
  }

  ui::Pad& window = menu->add_pad("_msm_windo", "Window");
  window.set_access_letter('W').set_hot_key(alt('W'));
  {
    ui::Popup& p = window.popup();
    p.add_bar("Cascade").call([&app] { app.cascade(); });
    p.add_bar("Arrange All").set_message("Arranges windows as non-overlapping tiles")
        .call([&app] { app.arrange_all(); });
    p.add_bar("Cycle").set_hot_key(ui::Key::function(1, ui::Modifiers::kCtrl)).call([&app] {
      app.cycle();
    });
    p.add_separator();  // the open windows follow, one bar each
  }

  // This pad gets no bars and is taken out again before the menu is installed, so `prog` must not
  // be used after the remove_pad call below.
  ui::Pad& prog = menu->add_pad("_msm_prog", "Program");
  prog.set_access_letter('P').set_hot_key(alt('P')).set_message(
      "Runs, debugs, compiles, and suspends programs");

  ui::Pad& favorites = menu->add_pad("_msm_favorites", "Favorites");
  favorites.set_access_letter('a').set_hot_key(alt('A')).set_message(
      "Easy access to favorite documents");
  {
    ui::Popup& p = favorites.popup();
    p.add_bar("Add to Favorites...").call([&app] { app.add_to_favorites(); });
    p.add_bar("Clear Favorites").set_message("Clear list of Favorites").call([&app] {
      app.clear_favorites();
    });
    p.add_separator();  // the favourites follow, one bar each
  }

  ui::Pad& master = menu->add_pad("master", "Master Files");
  master.set_access_letter('M').set_hot_key(alt('M'));
  // No bar of this pad or of the next two runs a routine: every target is a form.
  add_module_bars(master.popup(),
                  {{"Inventory Master File", true, "forms/raww"},
                   {"Inventory Master File-Road Inventory Only", true, "forms/rawroad"},
                   {"Inventory Location File", true, "forms/rinvloc"},
                   {"Manufactuer Parts File", true, "forms/rawparts"},
                   {"Inventory Type Table File Form", true, "forms/rawtype"},
                   {"Inventory Category Table File Form", true, "forms/rawcat"},
                   {"Inventory Source Table File Form", true, "forms/rawsrce"},
                   {"Vendor Master File", true, "forms/name"}});

  ui::Pad& trans = menu->add_pad("transaction", "Transaction Files");
  trans.set_access_letter('T').set_hot_key(alt('T'));
  add_module_bars(trans.popup(), {{"Quote Transaction File", true, "forms/rquo"},
                                  {"Orders Transaction File", true, "forms/rord"},
                                  {"Receipt Transaction File", true, "forms/rrcp"},
                                  {"Usage Transaction File", true, "forms/rsal"},
                                  {"Adjustment Transaction File", true, "forms/radj"},
                                  {"Garage Requisition File", true, "forms/rhead"}});

  ui::Pad& automated = menu->add_pad("automated", "Automated Ordering/Receiving");
  automated.set_access_letter('A').set_hot_key(alt('A'));
  add_module_bars(automated.popup(), {{"Automated Ordering Form", true, "forms/makeord"},
                                      {"Automated Receipt Form", true, "forms/makercp"}});

  ui::Pad& reports = menu->add_pad("reports", "Reports");
  reports.set_access_letter('R').set_hot_key(alt('R'));
  // Every report bar runs a selection routine, so the flag is false throughout, in the submenu
  // below as well.
  add_module_bars(reports.popup(), {{"Inventory Master File Reports", false, "temp/selraw"},
                                    {"Inventory Locations File Report", false, "temp/selinvl"},
                                    {"Inventory Type Table File Report", false, "temp/selrawt"},
                                    {"Inventory Category Table FIle Report", false, "temp/selrawc"},
                                    {"Inventory Source Table File Report", false, "temp/selraws"},
                                    {"Auditor Reports", false, "temp/selraw2"},
                                    {"Overage Reports", false, "temp/selraw3"},
                                    {"Total Usage Reports", false, "temp/selraw4"},
                                    {"Vendor Reports", false, "temp/selname"},
                                    {"Vendor Labels", false, "temp/vendlabs"},
                                    {"Inventory Barcode Labels", false, "temp/invlabs"},
                                    {"Manufacturer Parts Report", false, "temp/selrawp"}});
  // add_bar appends, so the submenu's bar comes after the twelve reports above. Moving this call
  // up would move the bar up on screen.
  add_module_bars(reports.popup().add_bar("Transaction Reports").add_submenu("transreports"),
                  {{"Quote Reports", false, "temp/selrquo"},
                   {"Orders Reports", false, "temp/selrord"},
                   {"Receipts Reports", false, "temp/selrrcp"},
                   {"Usage Reports", false, "temp/selrsal"},
                   {"Adjustment Reports", false, "temp/selradj"},
                   {"Garage Requisition Reports", false, "temp/selrhead"}});

  ui::Pad& maintenance = menu->add_pad("maintenance", "Maintenance");
  maintenance.set_access_letter('M').set_hot_key(alt('M'));
  add_module_bars(maintenance.popup(),
                  {{"Change Inventory Item", true, "forms/cmatall"},
                   {"Change Inventory Item Cost", true, "forms/cmatcst2"},
                   {"Transfer Inventory", true, "forms/qmrxfer"},
                   {"Archive Inventory Transactions to History", true, "forms/arcqmr"},
                   {"Retrieve Inventory Transactions From History", true, "forms/retqmr"},
                   {"Remove Duplicate Records from Inventory Master File", false, "temp/fixraw"},
                   {"Recalculate QMR Balance on Hand", true, "forms/qmrcalc"}});
  // "Inventory Master File Reports" here opens forms/selraw directly, whereas the bar with the
  // same prompt under Reports runs the routine temp/selraw. The two targets are registered
  // separately, so a change to one does not reach the other.
  add_module_bars(
      maintenance.popup().add_bar("Physical Inventory").add_submenu("physical"),
      {{"Inventory Master File Reports", true, "forms/selraw"},
       {"Enter Physical Inventory Counts", false, "temp/brsqmrpi"},
       {"Recalculate QMR Balance on Hand", true, "forms/qmrcalc"}});

  ui::Pad& system = menu->add_pad("system", "System");
  system.set_access_letter('S').set_hot_key(alt('S'));
  {
    ui::Popup& p = system.popup();
    add_module_bars(p, {{"Index Data Files", false, "temp/hvljidx"},
                        {"System Variables", true, "forms/sysvarj"},
                        {"Export Tables to Excel", true, "forms/xlexport"},
                        // The family's outside checker is replaced by our own table check.
                        {"Scan and Repair Data Files", false, "temp/chkdata"},
                        {"Print List of HVL Tables", false, "temp/selfiles"},
                        {"Run System Update", false, "temp/updhvlj"}});
  }

  ui::Pad& help = menu->add_pad("_msm_systm", "Help");
  help.set_access_letter('H').set_hot_key(alt('H'));
  {
    ui::Popup& p = help.popup();
    // No help file is set: the framework's tidy-up disables the Help bar.
    p.add_bar("Help").set_hot_key(ui::Key::function(1)).call([&app] { app.help(); });
    p.add_separator();
    p.add_bar("About " + caption + "...").call([&app] { app.about(); });
  }

  // Outside the development environment (always, for the delivered program).
  menu->remove_pad("_msm_prog");

  // The tidy-up needs the finished menu, so it follows the last pad. It also precedes the steps
  // below, which thus read the menu as tidied.
  app.tidy_menu(*menu);
  // Each pad has its own popup, and one walk per popup reaches all bars. It has to happen while
  // `menu` still owns the pads.
  for (const auto& pad : menu->pads()) register_standins(runtime, pad->popup());
  // Reads the menu through the pointer, so it must stand before the move on the next line, which
  // leaves `menu` null.
  app.documents() = libs::hvljv9_documents(*menu);
  runtime.set_menu(std::move(menu));
  // Pads are handed to the application by name and not by reference, once the menu holding them is
  // installed. With favourites switched off the pad name is not passed on.
  if (app.settings().favorites) app.set_favorites_pad("_msm_favorites");
  app.set_pads("_msm_file", "_msm_windo");
}

// Works on the installed menu and not on a new one, so hvljv9_main has to run first. Without a
// menu it returns before it touches the application.
void hvljv9_go(libs::Program& program) {
  ui::Runtime& runtime = program.runtime();
  ui::Menu* menu = runtime.menu();
  if (menu == nullptr) return;
  libs::app_application& app = *program.goApp();
  ui::Pad& go = menu->insert_pad("_mgo", "Go", "_msm_windo");
  go.set_access_letter('G').set_hot_key(alt('G')).set_message(
      "Navigates the currently selected table, cursor, or view");
  ui::Popup& p = go.popup();
  // The prompt is what the user reads and the second word is what go() receives; they differ in
  // more than case. Choosing "Bottom" calls go("END"), and "Previous" calls go("PREV").
  const std::pair<const char*, const char*> moves[] = {
      {"Top", "TOP"}, {"Bottom", "END"}, {"Next", "NEXT"}, {"Previous", "PREV"}};
  for (const auto& [prompt, direction] : moves) {
    // Before C++20 a lambda cannot capture a structured binding, so the direction is copied into a
    // named string, which each callback then owns.
    const std::string d = direction;
    p.add_bar(prompt).call([&app, d] { app.go(d); });
  }
  p.add_separator();
  p.add_bar("Go to...").call([&app] { app.go_to_record(); });
  p.add_bar("Locate...").call([&app] { app.locate(); });
  // The argument means descending: false sorts upwards, true downwards.
  p.add_bar("Sort Ascending").call([&app] { app.sort(false); });
  p.add_bar("Sort Descending").call([&app] { app.sort(true); });
  p.add_bar("Set Filter...").call([&app] { app.set_filter(); });
  // The pad was added after set_menu, so the runtime has to be told that the menu it already holds
  // has changed.
  runtime.menu_changed();
}

// Prepares the application before it is shown and needs program.goApp() to be set. No menu is
// built here.
void register_menus(libs::Program& program) {
  libs::app_application& app = *program.goApp();
  // The framework's files (user table, favourites, options, help) live in the
  // current folder; favourites and options are kept per workstation.
  const std::string workstation = program.options().workstation.empty()
                                      ? libs::workstation_id(program.env())
                                      : program.options().workstation;
  // The environment and catalog are passed as addresses and stay the program's property. The
  // workstation name is the one from the options, or, when that is empty, the one worked out from
  // the environment.
  app.set_files(framework::AppFiles{&program.env(), &program.catalog(), program.options().folder,
                                    workstation});
  app.set_form_hooks(libs::form_hooks(program));
  // Registered by name so that the application can run the builders itself at the right moment.
  // Each lambda holds the program by reference and reads its state when it is run, not now.
  app.register_routine("temp/hvljv9_main", [&program] { hvljv9_main(program); });
  app.register_routine("temp/hvljv9_go", [&program] { hvljv9_go(program); });
}

}  // namespace temp
