// forms/getquote: "Select Quote", the order form's list of every quote line, opened
// from the item field's right-click menu after the form stored the focused field's
// binding in the global `curfield`. A double click copies the highlighted quote's item,
// location, cost, vendor, units, description, type, vendor's item number and phone into
// the current order line when `curfield` is "rord.tagnum", and nothing otherwise; the
// list closes either way and the quote is not changed. The list opens in the order the
// order form's `rquo` stands in, and a sort button reorders both, so that the order
// chosen stays while the order form is open.
#include <string>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "app/libs/picker.h"
#include "platform/core/value.h"

namespace forms {

namespace {

// (order line field, quote field) copied by a choice.
const std::vector<std::pair<std::string, std::string>> kCopies = {
    {"tagnum", "tagnum"},   {"loc", "loc"},    {"cost", "cost"}, {"supnum", "supnum"},
    {"units", "units"},     {"desc", "desc"},  {"type", "type"}, {"stag", "stag"},
    {"supname", "supname"}, {"phone", "phone"}};

class getquote : public libs::picker {
 public:
  getquote(libs::Program& program, std::string name) : picker(program, std::move(name), decl()) {
    list()->on_double_click = [this] { take(); };
  }

 protected:
  bool load() override {
    if (!picker::load()) return false;
    if (data::Cursor* quotes = caller_quotes()) {
      const core::Status st = view()->set_order(quotes->order());
      if (st.ok()) (void)view()->top();
    }
    return true;
  }

 private:
  static const libs::PickerDecl& decl();

  // The order form's own view of the quotes (not the list's).
  data::Cursor* caller_quotes() const {
    data::Cursor* quotes = session().find("rquo");
    return quotes != nullptr && quotes != view() ? quotes : nullptr;
  }

  void sort(const std::string& tag) {
    core::Status st = view()->set_order(tag);
    if (st.ok()) st = view()->top();
    if (st.ok()) {
      if (data::Cursor* quotes = caller_quotes()) st = quotes->set_order(tag);
    }
    if (!st.ok()) libs::stop_box(runtime(), st.message(), decl().caption);
    refresh();
  }

  void take() {
    data::Cursor* quote = view();
    if (quote == nullptr || !quote->on_record()) return;
    if (core::trim_right(program().text_var("curfield")) == "rord.tagnum") {
      for (const auto& [to, from] : kCopies) {
        core::Result<core::Value> v = quote->get(from);
        core::Status st = v.ok() ? session().replace("rord." + to, *v) : v.status();
        if (!st.ok()) {
          libs::stop_box(runtime(), st.message(), decl().caption);
          return;
        }
      }
    }
    release();
  }

  static libs::PickerButton sort_button(std::string name, std::string caption, std::string tag) {
    return {
        .kind = libs::PickerButton::Kind::kAction,
        .name = std::move(name),
        .caption = std::move(caption),
        .action = [tag = std::move(tag)](libs::picker& p) { static_cast<getquote&>(p).sort(tag); }};
  }
};

const libs::PickerDecl& getquote::decl() {
  static const libs::PickerDecl d = {
      .caption = "Select Quote",
      .title = "Select Quote",
      .table = "rquo",
      .alias = "rquo",
      .columns = {{"tagnum", "Item"},
                  {"loc", "Location"},
                  {"desc", "Description"},
                  {"rcvdate", "Date"},
                  {"supname", "Vendor"},
                  {"rcvqty", "Qty "},
                  {"cost", "Cost"},
                  {"units", "Units"},
                  {"type", "Type"}},
      .buttons = {sort_button("cmditem", "Inventory Item", "rquo1"),
                  sort_button("cmdvendor", "Vendor Name", "supname"),
                  sort_button("cmddate", "Date Of Quote", "rquo2")},
      .buttons_label = "Sort List by:",
      .key = {.field = "tagnum"},
      .width = 900,
  };
  return d;
}

const libs::DeclareForm<getquote> kDeclared("forms/getquote");

}  // namespace

}  // namespace forms
