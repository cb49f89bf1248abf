/*
 * Asks which cost an item keeps after a receipt and writes the answer to the caller's current
 * `raw` record. A button reads the quantities and costs at the moment of the click, passes them to
 * one of two pure calculations, and gives the result to a common step that writes the fields,
 * shows a message and closes. The calculations touch no form or table, and an absent value in
 * their result means that the field is left alone.
 */
#include "app/forms/wchcost.h"

#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "app/libs/postings.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

// The drop-down is bound to this variable and `decimals` reads it back, so both must use the same
// name.
constexpr const char* kDecimals = "mcostdec";
constexpr int kStartDecimals = 2;

const libs::LayoutSpec kLayout = {.top = 50, .columns = {{16, 110, 130}}, .field_width = 60};

const std::vector<libs::ControlDecl>& prompt_controls() {
  static const std::vector<libs::ControlDecl> c = {
      {.kind = Ctl::kLabel,
       .name = "lblquestion",
       .caption = "Which Cost should be used in the Inventory Master File?",
       .width = 380},
      {.kind = Ctl::kDropDownList,
       .name = "cbodecimals",
       .caption = "Round Cost To",
       .binding = kDecimals,
       .width = 60,
       .gap = 8,
       .items = {"1", "2", "3"}},
      {.kind = Ctl::kLabel,
       .name = "lbldecimals",
       .caption = "decimals",
       .width = 70,
       .place = Place::kBeside},
      {.kind = Ctl::kButton,
       .name = "cmdaverage",
       .caption = "Average",
       .access = 'A',
       .place = Place::kBar},
      {.kind = Ctl::kButton,
       .name = "cmdnew",
       .caption = "New",
       .access = 'N',
       .place = Place::kBar},
  };
  return c;
}

const libs::DeclareForm<wchcost> kDeclared("forms/wchcost");

}  // namespace

// With 10 on hand at 2.00 and 5 received at 3.50, the result is (20 + 17.5) / 15 = 2.50. A zero
// total makes the division fail, and `acost` then stays empty.
CostChoice average_cost(const core::Decimal& q0, const core::Decimal& a, const core::Decimal& r,
                        const core::Decimal& p, int decimals) {
  CostChoice out;
  const core::Decimal total = q0 + r;
  const core::Result<core::Decimal> avg = core::Decimal::divide(q0 * a + r * p, total);
  if (avg.ok()) out.acost = avg->rounded(decimals);
  return out;
}

// For p = 1.2345 and 3 decimals, `acost` is 1.235 and `rtcost` 1.23. Both round from `p` itself,
// so no rounding is applied twice.
CostChoice new_cost(const core::Decimal& p, int decimals) {
  return {.acost = p.rounded(decimals), .rtcost = p.rounded(decimals == 3 ? 2 : decimals)};
}

wchcost::wchcost(libs::Program& program, std::string name)
    : rptform(program, std::move(name), libs::DataContext::kCaller) {
  set_caption("Inventory Cost Prompt");
  Label1->set_caption("Inventory Cost Has Changed");
  set_modal(true);
  set_escape_closes(true);
  set_rect({0, 0, 440, 200});
  libs::place_controls(*this, prompt_controls(), kLayout);
  find("cmdaverage")->on_click = [this] {
    choose(average_cost(number("raw.qtyhand"), number("raw.acost"), number("rrcp.rcvqty"),
                        number("rrcp.cost"), decimals()),
           kAverageReplaced);
  };
  find("cmdnew")->on_click = [this] {
    choose(new_cost(number("rrcp.cost"), decimals()), kNewReplaced);
  };
}

bool wchcost::load() {
  // Set before the base class loads, so that the bound list finds its variable and a choice from
  // an earlier prompt does not carry over.
  const core::Status st = program().vars().set_or_create(
      kDecimals, core::Value::number(core::Decimal::from_int(kStartDecimals)));
  if (!st.ok()) {
    libs::stop_box(runtime(), st.message());
    return false;
  }
  return rptform::load();
}

// An unreadable or non-matching value ends at 3, the same as an explicit 3.
int wchcost::decimals() const {
  const core::Result<core::Value> v = program().vars().get(kDecimals);
  const core::Decimal n = v.ok() ? libs::value_number(*v) : core::Decimal();
  if (n == core::Decimal::from_int(1)) return 1;
  if (n == core::Decimal::from_int(2)) return 2;
  return 3;
}

// A field that cannot be read counts as zero in the calculation.
core::Decimal wchcost::number(std::string_view field) const {
  const core::Result<core::Value> v = session().get(field);
  return v.ok() ? libs::value_number(*v) : core::Decimal();
}

void wchcost::choose(const CostChoice& choice, std::string_view message) {
  for (const auto& [field, value] :
       {std::pair{"raw.acost", choice.acost}, std::pair{"raw.rtcost", choice.rtcost}}) {
    // Average leaves `rtcost` empty, so the loop passes over it here.
    if (!value) continue;
    const core::Status st = session().replace(field, core::Value::number(*value));
    // A refused write returns before the message and `release`, so the prompt stays open.
    if (!st.ok()) {
      libs::stop_box(runtime(), st.message());
      return;
    }
  }
  runtime().nowait_message(std::string(message));
  release();
}

}  // namespace forms
