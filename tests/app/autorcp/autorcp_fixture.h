// A working folder for automated receiving, on disk so that a second process can run
// over it: the master, the order lines and the receipts installed and indexed, the
// working date 12/01/2026. Each test adds its items and order lines before it opens
// forms/makercp; the tables are then read back from disk.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/forms/makercp.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_util.h"

namespace autorcp_testing {

using Rows = std::vector<std::vector<std::string>>;
using testing_support::Vars;

inline core::Value text(std::string s) { return core::Value::text(std::move(s)); }
inline core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
inline core::Value day(int y, int m, int d) {
  return core::Value::date(*core::Date::from_ymd(y, m, d));
}

// A field's value as the tests compare it: text trimmed, numbers without trailing
// zeros, dates as YYYYMMDD (blank when empty).
inline std::string shown(const core::Value& v) {
  switch (v.kind()) {
    case core::ValueKind::kText:
      return std::string(core::trim_right(v.as_text()));
    case core::ValueKind::kDate:
      return std::string(core::trim_right(v.as_date().dtos()));
    case core::ValueKind::kLogical:
      return v.as_logical() ? ".T." : ".F.";
    default: {
      const core::Result<core::Decimal> d = v.to_decimal();
      return d.ok() ? d->to_string() : "?";
    }
  }
}

class AutoReceiptTest : public ::testing::Test {
 protected:
  AutoReceiptTest() : app_(*core::posix_env(), dir_.path().string() + "/run") {
    for (const char* t : {"raw", "rrcp", "rord"}) app_.install(t);
    EXPECT_TRUE(app_.program()
                    .vars()
                    .set_or_create("cfsysdate", day(2026, 12, 1))
                    .ok());
  }
  ~AutoReceiptTest() override {
    for (const std::string& f : app_.failures()) {
      if (expected_failure_.empty() || f.find(expected_failure_) == std::string::npos) {
        ADD_FAILURE() << "host: " << f;
      }
    }
  }

  uint32_t item(const char* tagnum, const char* loc, Vars more = {}) {
    more.insert(more.begin(), {{"tagnum", text(tagnum)}, {"loc", text(loc)}});
    return app_.add("raw", more);
  }
  // An order line of `ordered`, `received` so far and `typed` now.
  uint32_t order(const char* tagnum, const char* loc, const char* ordered, const char* received,
                 const char* typed, Vars more = {}) {
    more.insert(more.begin(), {{"tagnum", text(tagnum)},
                               {"loc", text(loc)},
                               {"rcvqty", num(ordered)},
                               {"totrcvd", num(received)},
                               {"newqty", num(typed)}});
    return app_.add("rord", more);
  }

  // Indexes the tables and opens the form.
  ui::FormDriver open(bool index = true) {
    if (index) {
      for (const char* t : {"raw", "rrcp", "rord"}) app_.index(t);
    }
    auto opened = app_.host().open("forms/makercp");
    EXPECT_TRUE(opened.ok()) << opened.status().to_string();
    return app_.host().form("forms/makercp");
  }
  forms::makercp& form() {
    return static_cast<forms::makercp&>(*app_.host().form("forms/makercp").form());
  }
  bool is_open() { return app_.runtime().find_form("forms/makercp") != nullptr; }

  // The named fields of every record of a table, as on disk.
  Rows table(const char* name, const std::vector<std::string>& fields) {
    Rows out;
    auto t = app_.catalog().open(app_.table_path(name));
    EXPECT_TRUE(t.ok());
    if (!t.ok()) return out;
    EXPECT_TRUE((*t)->refresh().ok());
    for (uint32_t r = 1; r <= (*t)->record_count(); ++r) {
      std::vector<std::string> row;
      for (const std::string& f : fields) {
        const auto index = (*t)->field_index(f);
        EXPECT_TRUE(index.has_value()) << name << "." << f;
        row.push_back(index ? shown(*(*t)->value(r, *index)) : "?");
      }
      out.push_back(std::move(row));
    }
    return out;
  }

  std::string last_message() {
    const std::vector<std::string> texts = app_.host().message_texts();
    return texts.empty() ? "" : texts.back();
  }

  // A host failure the test expects (and checks itself); "" for none.
  std::string expected_failure_;
  testing_support::TempDir dir_;
  testing_support::AppFixture app_;
};

}  // namespace autorcp_testing
