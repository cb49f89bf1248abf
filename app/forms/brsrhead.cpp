// forms/brsrhead: the garage requisition browse selection screen, over the entry
// form's `rhead`.
//
// Five From/To bounds (vendor number and name, date, approver, completion); the base
// term passes every requisition whose `empno` is not negative, which is every one the
// program creates. The sort choice starts at "Garage Req. Number". F10 runs
// temp/hvljpop. While the browse window is open F1 runs temp/viewreqo, the approved
// order lines of the highlighted requisition; the view finds that requisition as the
// current `rhead` record. In the browse window every column may change when editing is
// allowed but "Memo Displayed", the first 40 characters of the memo `notes`.
#include <string>

#include "app/libs/browse_frame.h"
#include "app/libs/declare.h"

namespace forms {

namespace {

using libs::BoundKind;

constexpr size_t kMemoShown = 40;

// The first `n` characters of a UTF-8 text.
std::string first_chars(const std::string& text, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == n) {
      return text.substr(0, i);
    }
  }
  return text;
}

core::Result<core::Value> memo_shown(ui::RowSource& rows, int row) {
  INV_ASSIGN_OR_RETURN(const core::Value notes, rows.get(row, "notes"));
  const std::string text = notes.kind() == core::ValueKind::kText ? notes.as_text() : "";
  return core::Value::text(first_chars(text, kMemoShown));
}

const libs::BrowseScreenDecl& requisition_browse() {
  static const libs::BrowseScreenDecl d = {
      .caption = "Garage Requisition File Browse",
      .bounds =
          {
              {.label = "Vendor #", .from = "bsupnumh", .to = "esupnumh", .field = "supnum",
               .kind = BoundKind::kNumber, .mask = "9999999"},
              {.label = "Vendor Name", .from = "bsupnameh", .to = "esupnameh",
               .field = "supname", .length = 40},
              {.label = "Date", .from = "bdateh", .to = "edateh", .field = "date",
               .kind = BoundKind::kDate},
              {.label = "Ordered By", .from = "bempnameh", .to = "eempnameh",
               .field = "empname", .length = 40},
              {.label = "Completed?", .from = "bstath", .to = "estath", .field = "stat",
               .length = 1},
          },
      .term_order = {"bsupnumh", "esupnumh", "bsupnameh", "esupnameh", "bempnameh",
                     "eempnameh", "bdateh", "edateh", "bstath", "estath"},
      .base = "empno >= 0",
      .lz_literals = true,
      .sort = {.variable = "rpt_srth1",
               .tags = {{"Date", "date"},
                        {"Garage Req. Number", "req"},
                        {"Vendor Name", "supname"},
                        {"Invoice Number", "invoice"},
                        {"Ordered By", "empname"},
                        {"Approval Date", "appdate"},
                        {"Purchase Order Number", "pono"}},
               .initial = "Garage Req. Number"},
      .edit_variable = "brsed1h",
      .popup1 = "temp/hvljpop",
      .window_title = "CTRL+W=SELECT RECORD,F1=Review Orders,ESC=EXIT",
      .columns = {{"date", "Date"},
                  {"stat", "Complete?"},
                  {"supnum", "Vendor No."},
                  {"supname", "Vendor Name"},
                  {"req", "Garage Req. #"},
                  {"pono", "P.O. #"},
                  {"comments", "Invoices"},
                  {"code", "Budget Account"},
                  {"amount"},
                  {"empname", "Approved By"},
                  {"appdate", "Approval Date"},
                  {.header = "Memo Displayed", .computed = memo_shown}},
      .layout = "rhead",
      .layout_ro = "rheadNE",
      .keys = {{ui::Key::function(1), "temp/viewreqo"}},
  };
  return d;
}

class brsrhead : public libs::browse_frame {
 public:
  brsrhead(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), requisition_browse()) {}
};

const libs::DeclareForm<brsrhead> kDeclared("forms/brsrhead");

}  // namespace

}  // namespace forms
