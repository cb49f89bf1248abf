// Review pictures of the inventory browse selection screen (<build>/review/app_brsraw.png)
// and of the receipts history view it opens on F1 (<build>/review/app_viewrrcp.png), in
// the Qt host, or into INV_REVIEW_DIR.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/libs/form.h"
#include "app/libs/program.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/ui/runtime.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include "platform/qtui/desktop.h"
#include "platform/qtui/form_window.h"
#include "platform/qtui/qt_host.h"
#include "tests/support/review_picture.h"
#include "tests/support/review_run.h"

namespace {

// Fills three tables, shows an item form, opens the inventory selection screen over it and saves
// pictures of that screen and of the receipts view. Opening the screen holds the test until it is
// closed, so the pictures and key presses run from timers inside that wait. Each timer sets up the
// next before starting a step that waits in turn. The flags and the saved file are checked once
// every window has closed.
core::Value text(const char* s) { return core::Value::text(s); }
// The parse result is dereferenced unchecked, so the literal must be a valid decimal.
core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
core::Value day(int y, int m, int d) { return core::Value::date(*core::Date::from_ymd(y, m, d)); }

// A bare form under the path forms/raww that gives the selection screen an item record to work
// over; it has no controls of its own.
class ItemMaster : public libs::form {
 public:
  explicit ItemMaster(libs::Program& program) : libs::form(program, "forms/raww") {
    set_caption("RAWW");
  }

 protected:
  bool load() override {
    data::UseOptions buffered;
    buffered.buffering = data::Buffering::kOptimisticTable;
    if (!use_table("rawparts", buffered).ok()) return false;
    // Set after rawparts is open, so the rtag order applies to raw alone. The && below also keeps
    // find("raw") from being dereferenced when raw failed to open.
    buffered.order = "rtag";
    return use_table("raw", buffered).ok() && session().find("raw")->top().ok();
  }
};

// Saves the picture of the open form `name`'s window; false when it is not shown.
bool grab(qtui::QtHost& host, ui::Runtime& runtime, const char* name, const QString& path) {
  // Null when no form of that name is open, which ends in false instead of a crash.
  ui::Form* form = runtime.find_form(name);
  QWidget* window = form != nullptr ? host.window_of(*form) : nullptr;
  return window != nullptr && window->grab().save(path);
}

TEST(AppReview, InventoryBrowseAndReceiptsView) {
  // Qt needs its application object before any widget. Declared first, it is also destroyed last,
  // after the host and its windows.
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  qtui::QtHost& host = run.host;
  ui::Runtime& runtime = run.runtime;
  libs::Program& program = run.program;

  // The rows vary on purpose: a full one, two without a supplier, and a negative fractional
  // quantity, so the picture shows each.
  run.table("raw",
          {{{"tagnum", text("BOLT-12")}, {"loc", text("MAIN")}, {"desc", text("HEX BOLT 1/2 X 3")},
            {"qtyhand", num("140")}, {"acost", num("0.42")}, {"acode", text("Y")},
            {"supnum", num("1042")}, {"supname", text("TRI-COUNTY FASTENER")}},
           {{"tagnum", text("CULV-24")}, {"loc", text("NORTH")}, {"desc", text("CULVERT PIPE 24 IN")},
            {"qtyhand", num("6")}, {"acost", num("118.5")}, {"acode", text("Y")}},
           {{"tagnum", text("SALT")}, {"loc", text("YARD")}, {"desc", text("ROAD SALT (TON)")},
            {"qtyhand", num("-2.5")}, {"acost", num("61.25")}, {"acode", text("Y")}}});
  // Has no rows, but must exist because ItemMaster::load() opens it.
  run.table("rawparts");
  run.table("rrcp",
          {{{"tagnum", text("BOLT-12")}, {"loc", text("MAIN")}, {"rcvdate", day(2024, 3, 4)},
            {"rcvqty", num("100")}, {"cost", num("0.41")}, {"supnum", num("1042")},
            {"supname", text("TRI-COUNTY FASTENER")}, {"pono", text("24-0117")}},
           {{"tagnum", text("BOLT-12")}, {"loc", text("MAIN")}, {"rcvdate", day(2024, 9, 17)},
            {"rcvqty", num("50")}, {"cost", num("0.44")}, {"supnum", num("1042")},
            {"supname", text("TRI-COUNTY FASTENER")}, {"pono", text("24-0388")}}});

  ItemMaster master(program);
  host.input([&] { runtime.show(master); });

  const QString dir = testing_support::review_dir();
  // Both flags start false, so a timer that never gets to its picture fails the test.
  bool screen_saved = false;
  bool view_saved = false;
  // Started before open_form below, which does not return until the screen is closed.
  QTimer::singleShot(300, [&] {
    screen_saved = grab(host, runtime, "forms/brsraw", dir + QStringLiteral("/app_brsraw.png"));
    // Queued before cmdcont is clicked, because that click waits in the window it opens and this
    // timer has to fire inside it.
    QTimer::singleShot(300, [&] {
      QTimer::singleShot(300, [&] {
        view_saved = grab(host, runtime, "temp/viewrrcp", dir + QStringLiteral("/app_viewrrcp.png"));
        host.input([&] { runtime.press(ui::Key(ui::KeyCode::kEsc)); });
      });
      // F1 waits until the view closes. The timer queued just above takes the picture and presses
      // Esc, F1 then returns, and the Esc on the next line closes the window underneath.
      host.input([&] { runtime.press(ui::Key::function(1)); });
      host.input([&] { runtime.press(ui::Key(ui::KeyCode::kEsc)); });
    });
    ui::Form* screen = runtime.find_form("forms/brsraw");
    ASSERT_NE(screen, nullptr);
    host.input([&] { screen->find("cmdcont")->click(); });
  });
  host.input([&] { ASSERT_TRUE(runtime.open_form("forms/brsraw").ok()); });
  EXPECT_TRUE(screen_saved);
  EXPECT_TRUE(view_saved);
  // Reading the file back shows that it holds a picture Qt can decode.
  EXPECT_FALSE(QImage(dir + QStringLiteral("/app_viewrrcp.png")).isNull());
  host.input([&] { master.release(); });
}

}  // namespace
