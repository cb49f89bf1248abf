// libs/hvljv9_app: the program's application classes over the framework.
//
// app_application is the application object `goApp`: the framework's Application
// with the program's caption, company, version, menus (temp/hvljv9_main and
// temp/hvljv9_go), user table "AppUser" and icon. Its about box adds "Release Date"
// "02/08/24" and the program owner (cfcompany).
#pragma once

#include <string>

#include "platform/framework/application.h"
#include "platform/ui/runtime.h"

namespace libs {

inline constexpr const char* kCaption = "Orvantis 9.0 by Quillmere, Inc.";
inline constexpr const char* kCompany = "Quillmere, Inc.";
inline constexpr const char* kVersion = "Garage inventory platform, release 2026.1 - Version 1.0";
inline constexpr const char* kReleaseDate = "02/08/24";
inline constexpr const char* kIcon = "wrench.ico";

// The settings the program gives its application object and splash.
framework::AppSettings hvljv9_settings();

class app_application : public framework::Application {
 public:
  // `owner`: the program owner shown by the about box (cfcompany).
  app_application(ui::Runtime& runtime, std::string owner);
};

}  // namespace libs
