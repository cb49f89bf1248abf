// A page frame: pages with captions, one of them active. Controls placed on a page
// (Form::add(..., &page)) take the focus only while their page is active.
//
// Switching pages: the focused control leaves as for any focus move (its valid may
// refuse, which keeps the page), the old page's deactivate handler runs, then the new
// page's activate handler, then the first control of the new page that accepts the
// focus gets it. Ctrl+PgDn and Ctrl+PgUp switch to the next and previous page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace ui {

class PageFrame;

class Page {
 public:
  Page(PageFrame& frame, std::string name, std::string caption, int number);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  PageFrame& frame() const { return frame_; }
  const std::string& name() const { return name_; }
  int number() const { return number_; }  // 1-based
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);
  bool enabled() const { return enabled_; }
  void set_enabled(bool on) { enabled_ = on; }
  bool active() const;

  std::function<void()> on_activate;
  std::function<void()> on_deactivate;
  std::function<void(const MouseEvent&)> on_right_click;

 private:
  PageFrame& frame_;
  std::string name_;
  std::string caption_;
  int number_;
  bool enabled_ = true;
};

class PageFrame : public Control {
 public:
  PageFrame(Form& form, std::string name, Rect rect);

  Page& add_page(std::string name, std::string caption);
  int page_count() const { return static_cast<int>(pages_.size()); }
  Page& page(int number) const { return *pages_.at(static_cast<size_t>(number - 1)); }
  int active_page() const { return active_; }
  // The user switches to page `number` (see the file comment); false when refused,
  // disabled or out of range.
  bool activate_page(int number);
  // Places `control` on `page` (done by Form::add).
  void place(Control& control, Page& page);

 protected:
  bool takes_focus() const override { return false; }

 private:
  friend class Form;
  std::vector<std::unique_ptr<Page>> pages_;
  int active_ = 0;
};

}  // namespace ui
