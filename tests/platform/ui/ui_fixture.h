// A runtime over the headless host whose failures fail the running test, and in-memory
// data for the forms under test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/memory_data.h"
#include "platform/ui/runtime.h"

namespace ui_test {

inline core::Value text(const std::string& s) { return core::Value::text(s); }
inline core::Value num(const std::string& s) {
  return core::Value::number(*core::Decimal::parse(s));
}
inline ui::FieldInfo chars(int width) { return {core::ValueKind::kText, width, 0}; }
inline ui::FieldInfo numeric(int width, int decimals) {
  return {core::ValueKind::kNumber, width, decimals};
}
inline ui::FieldInfo date_field() { return {core::ValueKind::kDate, 8, 0}; }
inline ui::FieldInfo logical_field() { return {core::ValueKind::kLogical, 1, 0}; }

class UiTest : public ::testing::Test {
 protected:
  UiTest() : host_([](const std::string& m) { ADD_FAILURE() << m; }), rt_(host_) {}

  // The display text of what `binding` holds in data_.
  std::string stored(const std::string& binding) {
    auto v = data_->get(binding);
    return v.ok() ? v->display() : "<" + v.status().to_string() + ">";
  }

  ui::HeadlessHost host_;
  ui::Runtime rt_;
  std::shared_ptr<ui::MemoryData> data_ = std::make_shared<ui::MemoryData>();
};

// A log that forms and handlers append to, compared whole by the tests.
using Log = std::vector<std::string>;

}  // namespace ui_test
