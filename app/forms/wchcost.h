// forms/wchcost: "Inventory Cost Prompt", asked while a receipt is posted when its cost
// differs from the item's actual cost: keep an average of the stock on hand and the
// receipt, or the receipt's new cost, rounded to 1, 2 or 3 decimals.
//
// A modal dialog in its caller's data context, over the current records of raw (the
// master posted to) and rrcp (the receipt line). The quantity on hand before the
// receipt, q0, is the master's qtyhand as the data context reads it: the receipt
// posting applies the receipt under the record's lock at its commit, after this
// prompt (libs/receipts.h). With r and p the line's quantity and cost, a the master's
// acost and n the decimals chosen in "Round Cost To" (the variable mcostdec, 2 each
// time the prompt opens; 1, 2, or 3 for any other value):
//   "Average" (A)  acost = (q0 * a + r * p) / (q0 + r) rounded to n decimals;
//                  rtcost unchanged; "Cost replaced with Average Cost" without waiting
//   "New" (N)      acost = p rounded to n; rtcost = p rounded to n, or to 2 when n is 3;
//                  "Cost replaced with New Cost" without waiting
// Rounding is half away from zero. Either button writes raw's fields (a pending change
// of the caller's view) and closes; the close box or Esc writes nothing. q0 + r of 0
// (which the posting never asks about) leaves acost as it was. F10 and F11 do nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/libs/quillmere_rpt.h"
#include "platform/core/decimal.h"

namespace forms {

inline constexpr std::string_view kAverageReplaced = "Cost replaced with Average Cost";
inline constexpr std::string_view kNewReplaced = "Cost replaced with New Cost";

// The costs a choice gives (file comment); acost none when q0 + r is 0.
struct CostChoice {
  std::optional<core::Decimal> acost;
  std::optional<core::Decimal> rtcost;
};
CostChoice average_cost(const core::Decimal& q0, const core::Decimal& a, const core::Decimal& r,
                        const core::Decimal& p, int decimals);
CostChoice new_cost(const core::Decimal& p, int decimals);

class wchcost : public libs::rptform {
 public:
  wchcost(libs::Program& program, std::string name);

 protected:
  bool load() override;

 private:
  int decimals() const;
  void choose(const CostChoice& choice, std::string_view message);
  core::Decimal number(std::string_view field) const;
};

}  // namespace forms
