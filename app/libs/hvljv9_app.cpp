#include "app/libs/hvljv9_app.h"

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
  return s;
}

app_application::app_application(ui::Runtime& runtime, std::string owner)
    : framework::Application(runtime, hvljv9_settings()) {
  settings().owner = std::move(owner);
}

}  // namespace libs
