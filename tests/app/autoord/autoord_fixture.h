// A working folder for automated ordering: the master, the four line tables, quotes,
// manufacturer parts, vendors, requisition headers and the counter, installed and
// indexed in memory; items and lines are added by each test before it opens
// forms/makeord.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/forms/makeord.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace autoord_testing {

inline core::Value text(std::string s) { return core::Value::text(std::move(s)); }
// The parse result is dereferenced unchecked, so `s` must be valid decimal text.
inline core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
inline core::Value day(int y, int m, int d) {
  return core::Value::date(*core::Date::from_ymd(y, m, d));
}
inline std::string trimmed(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? std::string(core::trim_right(v.as_text())) : "";
}
// A value that does not convert to a number reads as "?", so a comparison of rows shows the
// mismatch.
inline std::string decimal(const core::Value& v) {
  const core::Result<core::Decimal> d = v.to_decimal();
  return d.ok() ? d->to_string() : "?";
}

class AutoOrderTest : public ::testing::Test {
 protected:
  // app_ is built over env_, which works only because env_ is declared before it.
  AutoOrderTest() : app_(env_, "/run") {
    for (const char* t : {"raw", "rrcp", "rsal", "radj", "rord", "rquo", "rawparts", "name",
                          "rhead", "hvljpono"}) {
      app_.install(t);
    }
  }
  ~AutoOrderTest() override {
    // Failures the host collected during the run fail the test here, even when its own checks
    // passed.
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  uint32_t item(const char* tagnum, const char* loc, testing_support::Vars more = {}) {
    more.insert(more.begin(), {{"tagnum", text(tagnum)}, {"loc", text(loc)}});
    return app_.add("raw", more);
  }
  void line(const char* table, const char* tagnum, const char* loc, core::Value date,
            const char* qty) {
    app_.add(table, {{"tagnum", text(tagnum)}, {"loc", text(loc)}, {"rcvdate", std::move(date)},
                     {"rcvqty", num(qty)}});
  }
  void index_all() {
    // The installed tables except the counter hvljpono, which gets no index here.
    for (const char* t : {"raw", "rrcp", "rsal", "radj", "rord", "rquo", "rawparts", "name",
                          "rhead"}) {
      app_.index(t);
    }
  }

  // Indexes the tables and opens forms/makeord; its session afterwards.
  data::Session& open_selection() {
    // The indexes are built here over the records already added, so a test adds its items and
    // lines before this call.
    index_all();
    EXPECT_TRUE(app_.host().open("forms/makeord").ok());
    return selection().session();
  }
  forms::makeord& selection() {
    // The cast is unchecked and the form pointer is dereferenced, so forms/makeord must be open.
    return static_cast<forms::makeord&>(*app_.host().form("forms/makeord").form());
  }
  void set(const std::string& variable, core::Value value) {
    // Only an existing variable can be set, so a misspelt name fails. ASSERT leaves just this
    // helper; the test itself goes on.
    ASSERT_TRUE(app_.program().vars().set_existing(variable, std::move(value)).ok()) << variable;
  }

  // The rows of the work table: item, location and the named fields' values.
  static std::vector<std::vector<std::string>> rows(data::Session& s,
                                                    const std::vector<std::string>& fields) {
    std::vector<std::vector<std::string>> out;
    data::Cursor* w = s.find("workfile");
    if (w == nullptr) return out;
    // The walk moves the session's own cursor, so its record number is kept and restored below; 0
    // means there is no record to return to.
    const uint32_t at = w->recno();
    EXPECT_TRUE(w->top().ok());
    while (w->on_record()) {
      std::vector<std::string> row = {trimmed(*w->get("tagnum")), trimmed(*w->get("loc"))};
      for (const std::string& f : fields) {
        const core::Value v = *w->get(f);
        row.push_back(v.kind() == core::ValueKind::kText ? trimmed(v) : decimal(v));
      }
      out.push_back(std::move(row));
      // A failed skip ends the walk, which could otherwise stay on the same record for ever.
      if (!w->skip(1).ok()) break;
    }
    if (at != 0) {
      EXPECT_TRUE(w->go_to(at).ok());
    }
    return out;
  }

  core::MemoryEnv env_;
  testing_support::AppFixture app_;
};

}  // namespace autoord_testing
