// libs/hvljv9_app: the program's application classes over the framework.
//
// app_application is the application object `goApp`: the framework's Application
// with the program's caption, company, version, menus (temp/hvljv9_main and
// temp/hvljv9_go), user table "AppUser", document table "hvljv9_app" and icon. Its
// about box (app_aboutbox) adds "Release Date" "02/08/24", the program owner
// (cfcompany) and zcallhelpid, which shows a topic of the help table qmrHelp.DBF.
//
// The document table "hvljv9_app" (what the quick-start and favourites picker offers)
// is made from the menu tree at each start, so it always matches the menus: every bar
// of the program's own pads that opens a form, and the report routines of the
// Reports pad; a form whose report routine of the same stem is listed already
// (forms/selraw beside temp/selraw) is left out, as is a second bar of one target.
#pragma once

#include <string>

#include "platform/framework/application.h"
#include "platform/framework/documents.h"
#include "platform/ui/menu.h"
#include "platform/ui/runtime.h"

namespace libs {

inline constexpr const char* kCaption = "Orvantis 9.0 by Quillmere, Inc.";
inline constexpr const char* kCompany = "Quillmere, Inc.";
inline constexpr const char* kVersion = "Garage inventory platform, release 2026.1 - Version 1.0";
inline constexpr const char* kReleaseDate = "02/08/24";
inline constexpr const char* kIcon = "wrench.ico";
inline constexpr const char* kHelpTable = "qmrHelp.DBF";
// The pads of the program's own work, whose bars make the document table.
inline constexpr const char* kProgramPads[] = {"master",  "transaction", "automated",
                                               "reports", "maintenance", "system"};

// The settings the program gives its application object and splash.
framework::AppSettings hvljv9_settings();

class app_application : public framework::Application {
 public:
  // `owner`: the program owner shown by the about box (cfcompany).
  app_application(ui::Runtime& runtime, std::string owner);
};

// The document table "hvljv9_app" from `menu` (see the file comment).
framework::DocumentTable hvljv9_documents(const ui::Menu& menu);

class app_aboutbox {
 public:
  explicit app_aboutbox(app_application& app) : app_(app) {}
  // The framework's about box with the release date and the owner.
  void show() { app_.about(); }
  // Remembers the help source, switches to qmrHelp.DBF, shows the topic `id` (a
  // message naming the file when the table or the topic is missing), and restores the
  // help source it remembered.
  void zcallhelpid(int id);

 private:
  app_application& app_;
};

}  // namespace libs
