// Review picture of the location picker in the Qt host, opened by F10 on System
// Variables' default location (<build>/review/app_getinvl.png, or into INV_REVIEW_DIR).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/review_run.h"

#include <QApplication>

namespace {

// Opens System Variables, puts the focus on its location field and sends F10, then has the picker
// photographed while it is open. Both tables are set up before the form opens.
TEST(AppReview, LocationPicker) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  run.table("hvljpono");
  std::vector<testing_support::ReviewRun::Row> locations;
  // std::pair deduces const char* for both halves whatever the literals' lengths, so the four
  // entries share one type and can form the list.
  for (const auto& [loc, name] :
       {std::pair{"MAIN", "Main garage stock room"}, std::pair{"NORTH", "North district shed"},
        std::pair{"SALT", "Salt dome"}, std::pair{"YARD", "Equipment yard"}}) {
    locations.push_back({{"loc", core::Value::text(loc)}, {"cname", core::Value::text(name)}});
  }
  run.table("rinvloc", locations);

  run.host.input([&] { ASSERT_TRUE(run.runtime.open_form("forms/sysvarj").ok()); });
  ui::Form* sysvarj = run.runtime.find_form("forms/sysvarj");
  ASSERT_NE(sysvarj, nullptr);
  // F10 is sent without naming a control, so the focus has to be on txtinvloc first.
  run.host.input([&] { ASSERT_TRUE(sysvarj->set_focus(*sysvarj->find("txtinvloc"))); });
  // The key is sent from inside the callback because the picker is modal and has to be
  // photographed while it is up.
  EXPECT_TRUE(run.picture_of_modal("forms/getinvl", "app_getinvl.png", [&] {
    run.runtime.dispatch_key(ui::Key(ui::KeyCode::kF10), nullptr);
  }));
  run.host.input([&] { sysvarj->release(); });
}

}  // namespace
