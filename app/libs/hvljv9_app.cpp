/*
 * Provides the application's fixed settings, derives its document table from the menu tree, and
 * shows help topics from the program's own help table. The table is built by walking the popups of
 * the listed pads, descending into submenus, and turning bars that open forms or run reports into
 * entries.
 */
#include "app/libs/hvljv9_app.h"

#include <string>
#include <string_view>
#include <utility>

namespace libs {

framework::AppSettings hvljv9_settings() {
  framework::AppSettings s;
  s.caption = kCaption;
  s.company = kCompany;
  s.version = kVersion;
  s.release_date = kReleaseDate;
  s.main_menu = "temp/hvljv9_main";
  s.nav_menu = "temp/hvljv9_go";
  s.user_table = "AppUser";
  s.icon = kIcon;
  s.favorites = true;
  s.user_preferences = false;
  s.startup_form = true;
  s.standard_toolbar = true;
  s.options_dialog = true;
  s.about_box = true;
  s.help_file = "";  // no help file: the Help bar stays disabled
  s.document_table = "hvljv9_app";
  return s;
}

app_application::app_application(ui::Runtime& runtime, std::string owner)
    : framework::Application(runtime, hvljv9_settings()) {
  // The base class is built from the fixed settings, so the owner is filled in afterwards.
  settings().owner = std::move(owner);
}

namespace {

// Goes depth first, so entries are added in menu order. A bar with a submenu contributes only what
// lies below it, and its own action is ignored.
void collect(const ui::Popup& popup, bool reports, framework::DocumentTable& table) {
  for (const auto& bar : popup.bars()) {
    if (bar->submenu() != nullptr) {
      collect(*bar->submenu(), reports, table);
      continue;
    }
    const ui::MenuAction& action = bar->action();
    if (action.kind == ui::MenuAction::Kind::kOpenForm) {
      const std::string& target = action.target;
      const size_t slash = target.find('/');
      const std::string stem = slash == std::string::npos ? target : target.substr(slash + 1);
      // For the target forms/selraw the stem is selraw, and the form is skipped if temp/selraw is
      // already in the table. Only entries added earlier in the walk count.
      if (table.find("temp/" + stem) != nullptr) continue;
      table.add({bar->prompt(), framework::Document::Kind::kForm, target});
    } else if (reports && action.kind == ui::MenuAction::Kind::kRunRoutine) {
      table.add({bar->prompt(), framework::Document::Kind::kReport, action.target});
    }
  }
}

}  // namespace

framework::DocumentTable hvljv9_documents(const ui::Menu& menu) {
  framework::DocumentTable table;
  for (const char* name : kProgramPads) {
    const ui::Pad* pad = menu.find_pad(name);
    // A pad absent from the menu is skipped. The string_view makes this a comparison of text, not
    // of pointers.
    if (pad != nullptr) collect(pad->popup(), std::string_view(name) == "reports", table);
  }
  return table;
}

void app_aboutbox::zcallhelpid(int id) {
  // Kept as a copy, so switching the source can't alter what is put back.
  const std::string remembered = app_.help_source();
  app_.set_help_source(kHelpTable);
  app_.show_help_topic(id);
  app_.set_help_source(remembered);
}

}  // namespace libs
