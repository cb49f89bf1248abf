/*
 * Builds a modal form from a list of field descriptions, one labelled row each, and returns what
 * was entered. ask() creates the dialog and shows it; the OK handler gathers the controls' values
 * under their field names into values_ and releases the form, and ask() then returns values_.
 * Cancel releases the form without storing anything.
 */
#include "platform/framework/pad_dialog.h"

#include <algorithm>
#include <utility>

#include "platform/core/value.h"
#include "platform/ui/control.h"
#include "platform/ui/runtime.h"

namespace framework {

namespace {
constexpr int kLabelWidth = 110;
constexpr int kRowHeight = 24;
constexpr int kGap = 8;
constexpr int kCharWidth = 7;
}  // namespace

const std::string& DialogValues::operator[](std::string_view name) const {
  // Static because the result is a reference: an unknown name must still refer to a string that
  // outlives the call.
  static const std::string kNone;
  const auto it = text.find(name);
  return it == text.end() ? kNone : it->second;
}

PadDialog::PadDialog(ui::Runtime& runtime, std::string name, std::string caption,
                     std::vector<DialogField> fields, std::string ok_caption)
    : ui::Form(runtime, std::move(name)), fields_(std::move(fields)) {
  set_caption(std::move(caption));
  set_modal(true);
  int widest = 200;
  for (const DialogField& f : fields_) {
    // A text field of width 30 asks for 210; one of 100 is held to 60 characters, so 420. The
    // largest request, but at least 200, becomes the width of every box.
    const int w = f.kind == DialogField::Kind::kChoice ? 260
                  : f.kind == DialogField::Kind::kNumber ? 100
                                                         : std::clamp(f.width, 8, 60) * kCharWidth;
    widest = std::max(widest, w);
  }
  int top = 12;
  for (const DialogField& f : fields_) {
    // The suffix keeps the label's name apart from the input's, which ok() looks up by the plain
    // field name.
    auto& label = add<ui::Label>(f.name + "_label", {12, top, kLabelWidth, kRowHeight});
    label.set_caption(f.label);
    const ui::Rect box{12 + kLabelWidth + kGap, top, widest, kRowHeight};
    if (f.kind == DialogField::Kind::kChoice) {
      auto& list = add<ui::ComboBox>(f.name, box);
      list.set_items(f.items);
      if (!f.initial.empty()) list.choose(f.initial);
    } else {
      auto& text = add<ui::TextBox>(f.name, box);
      if (f.kind == DialogField::Kind::kNumber) {
        text.set_field_info(ui::FieldInfo{core::ValueKind::kNumber, 10, 0});
        const core::Result<core::Decimal> n = core::Decimal::parse(f.initial);
        (void)text.set_value(core::Value::number(n.ok() ? *n : core::Decimal()));
      } else {
        text.set_field_info(ui::FieldInfo{core::ValueKind::kText, std::max(1, f.width), 0});
        (void)text.set_value(core::Value::text(f.initial));
      }
    }
    top += kRowHeight + kGap;
  }
  // With widest at 200 this gives 342: OK starts at 138 and Cancel at 240, ending at 330, 12 short
  // of the edge.
  const int width = 12 + kLabelWidth + kGap + widest + 12;
  auto& ok_button = add<ui::CommandButton>("cmdOK", {width - 204, top + 8, 90, 26});
  ok_button.set_caption(std::move(ok_caption));
  ok_button.set_default(true);
  ok_button.on_click = [this] { ok(); };
  auto& cancel_button = add<ui::CommandButton>("cmdCancel", {width - 102, top + 8, 90, 26});
  cancel_button.set_caption("Cancel");
  cancel_button.set_cancel(true);
  cancel_button.on_click = [this] { release(); };
  set_rect({0, 0, width, top + 48});
}

void PadDialog::ok() {
  DialogValues values;
  for (const DialogField& f : fields_) {
    const ui::Control* c = find(f.name);
    if (c == nullptr) continue;
    if (const auto* list = dynamic_cast<const ui::ComboBox*>(c)) {
      values.index[f.name] = list->list_index();
      values.text[f.name] = list->value_text();
    } else {
      const core::Value v = c->value();
      // Text keeps its leading blanks and loses the trailing ones; other kinds are taken as
      // displayed and trimmed at both ends.
      values.text[f.name] = v.kind() == core::ValueKind::kText
                                ? std::string(core::trim_right(v.as_text()))
                                : std::string(core::trim(v.display()));
    }
  }
  values_ = std::move(values);
  release();
}

std::optional<DialogValues> PadDialog::ask(ui::Runtime& runtime, std::string name,
                                           std::string caption, std::vector<DialogField> fields,
                                           std::string ok_caption) {
  // The dialog is a local, so show() must not return before the form is closed; values_ is read
  // right after it.
  PadDialog dialog(runtime, std::move(name), std::move(caption), std::move(fields),
                   std::move(ok_caption));
  runtime.show(dialog);
  return dialog.values_;
}

}  // namespace framework
