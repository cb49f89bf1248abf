// The item picker over a large inventory in the Qt host: the list of 100,000 items
// opens and reads only the rows it shows; its picture is saved for review
// (<build>/review/app_getraw.png, or into INV_REVIEW_DIR).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/forms/getraw.h"
#include "app/libs/form.h"
#include "app/libs/picker.h"
#include "app/libs/program.h"
#include "platform/core/decimal.h"
#include "platform/ui/grid.h"

#include <QApplication>
#include <QTimer>

#include "tests/support/review_run.h"

namespace {

constexpr int kItems = 100000;

// A row source in front of the list's own, noting the rows whose fields are read.
class CountingRows final : public ui::RowSource {
 public:
  explicit CountingRows(ui::RowSource& inner) : inner_(inner) {}
  std::set<int> read;

  int row_count() override { return inner_.row_count(); }
  int current_row() override { return inner_.current_row(); }
  core::Status go_to(int row) override { return inner_.go_to(row); }
  core::Result<core::Value> get(int row, std::string_view field) override {
    read.insert(row);
    return inner_.get(row, field);
  }
  core::Status set(int row, std::string_view field, const core::Value& value) override {
    return inner_.set(row, field, value);
  }
  core::Result<ui::FieldInfo> info(std::string_view field) override { return inner_.info(field); }
  core::Result<bool> deleted(int row) override { return inner_.deleted(row); }

 private:
  ui::RowSource& inner_;
};

// forms/getraw's declaration on the picker base, its list read through CountingRows.
class CountedGetraw : public libs::picker {
 public:
  explicit CountedGetraw(libs::Program& program)
      : libs::picker(program, "forms/getraw", forms::getraw()) {}
  std::unique_ptr<CountingRows> rows;

 protected:
  bool load() override {
    if (!libs::picker::load()) return false;
    ui::RowSource* own = list()->rows();
    if (own == nullptr) return false;
    rows = std::make_unique<CountingRows>(*own);
    list()->set_record_source("");
    list()->set_rows(rows.get());
    return true;
  }
};

TEST(AppReview, ItemPickerOverAHundredThousandItemsReadsOnlyTheRowsItShows) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  std::vector<testing_support::ReviewRun::Row> items;
  items.reserve(kItems);
  for (int n = 1; n <= kItems; ++n) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "P%06d", n);
    items.push_back({{"tagnum", core::Value::text(tag)},
                     {"loc", core::Value::text("MAIN")},
                     {"acode", core::Value::text("Y")},
                     {"desc", core::Value::text(std::string("Part number ") + tag)},
                     {"qtyhand", core::Value::number(core::Decimal::from_int(n % 50))},
                     {"units", core::Value::text("EA")}});
  }
  run.table("raw", items);
  run.table("rsal");
  libs::Program& program = run.program;
  libs::form caller(program, "forms/caller");
  run.host.input([&] { run.runtime.show(caller); });
  ASSERT_TRUE(libs::use_table(program, caller.session(), "rsal").ok());
  CountedGetraw* picker = nullptr;
  run.runtime.register_form("forms/getraw", [&](ui::Runtime&) {
    auto p = std::make_unique<CountedGetraw>(program);
    picker = p.get();
    return p;
  });

  // Taken while the picker is shown, before the picture closes it.
  int listed = 0;
  size_t read = 0;
  int highest = 0;
  QTimer::singleShot(150, [&] {
    if (picker == nullptr || picker->rows == nullptr) return;
    if (QWidget* window = run.host.window_of(*picker)) (void)window->grab();  // paints
    listed = picker->rows->row_count();
    read = picker->rows->read.size();
    highest = read == 0 ? 0 : *picker->rows->read.rbegin();
  });
  EXPECT_TRUE(run.picture_of_modal("forms/getraw", "app_getraw.png", [&] {
    libs::Program::PopupScope scope(program, {"rsal.tagnum", &caller.session()});
    ASSERT_TRUE(run.runtime.open_form("forms/getraw").ok());
  }));
  EXPECT_EQ(listed, kItems);
  EXPECT_GT(read, 5u);
  EXPECT_LT(read, 200u) << "only the rows on the screen are read";
  EXPECT_EQ(highest, static_cast<int>(read));
  run.host.input([&] { caller.release(); });
}

}  // namespace
