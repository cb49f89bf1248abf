/*
 * Numbers the pages of a frame from 1 and tracks the active one by number, leaving the switch
 * itself to the form, which owns the focus.
 */
#include "platform/ui/page_frame.h"

#include "platform/ui/form.h"

namespace ui {

Page::Page(PageFrame& frame, std::string name, std::string caption, int number)
    : frame_(frame), name_(std::move(name)), caption_(std::move(caption)), number_(number) {}

void Page::set_caption(std::string caption) {
  caption_ = std::move(caption);
  frame_.form().request_redraw();
}

bool Page::active() const { return frame_.active_page() == number_; }

PageFrame::PageFrame(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kPageFrame, std::move(name), rect) {}

Page& PageFrame::add_page(std::string name, std::string caption) {
  pages_.push_back(std::make_unique<Page>(*this, std::move(name), std::move(caption),
                                          static_cast<int>(pages_.size()) + 1));
  // 0 means no page yet. The first page becomes active here without its on_activate handler being
  // run.
  if (active_ == 0) active_ = 1;
  changed();
  return *pages_.back();
}

bool PageFrame::activate_page(int number) { return form().switch_page(*this, number); }

void PageFrame::place(Control& control, Page& page) { control.page_ = &page; }

}  // namespace ui
