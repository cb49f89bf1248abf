#include "app/libs/quillmere_frame.h"

#include <utility>

namespace libs {

qmframe::qmframe(Program& program, std::string name) : qmform(program, std::move(name)) {
  // The forms on pages set no title: the frame takes the title label's place.
  Label1->set_visible(false);
  qmframe1 = &add<ui::PageFrame>("qmframe1", ui::Rect{8, 8, 624, 424});
}

resizable::resizable(ui::Form& form) : form_(form) { remember(); }

void resizable::remember() {
  designed_form_ = form_.rect();
  designed_.clear();
  for (const auto& control : form_.controls()) {
    designed_.push_back({control->name(), control->rect()});
  }
}

void resizable::AdjustControls() {
  const ui::Rect now = form_.rect();
  if (designed_form_.width <= 0 || designed_form_.height <= 0) {
    return;
  }
  // Integer arithmetic: the same designed rectangle always gives the same placement,
  // so growing and shrinking back returns every control to where it was designed.
  const auto scale = [](int value, int to, int from) {
    return static_cast<int>(static_cast<long long>(value) * to / from);
  };
  for (const Designed& d : designed_) {
    ui::Control* c = form_.find(d.name);
    if (c == nullptr) {
      continue;
    }
    c->set_rect(ui::Rect{scale(d.rect.left, now.width, designed_form_.width),
                         scale(d.rect.top, now.height, designed_form_.height),
                         scale(d.rect.width, now.width, designed_form_.width),
                         scale(d.rect.height, now.height, designed_form_.height)});
  }
}

}  // namespace libs
