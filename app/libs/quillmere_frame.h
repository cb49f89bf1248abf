// libs/quillmere: qmframe, the entry-form base with a page frame, and resizable, the
// member that keeps a form's controls fitted to its size.
#pragma once

#include <string>
#include <vector>

#include "app/libs/quillmere.h"
#include "platform/ui/geometry.h"
#include "platform/ui/page_frame.h"

namespace libs {

// qmform with the page frame `qmframe1` above the button bar, in place of the title
// label (Label1 is hidden: the forms on pages set no title).
// Each form adds its pages (qmframe1->add_page) and may fill their activate,
// deactivate and right-click handlers.
class qmframe : public qmform {
 public:
  qmframe(Program& program, std::string name);

  ui::PageFrame* qmframe1 = nullptr;
};

// Remembers the designed geometry of a form and its controls when made (or when
// remember() runs again, after the form added controls); AdjustControls() then places
// every remembered control at its designed rectangle scaled by the form's current
// width and height over the designed ones. Controls added after remember() are left
// where they are. The form must outlive the member.
class resizable {
 public:
  explicit resizable(ui::Form& form);
  void remember();
  void AdjustControls();

 private:
  struct Designed {
    std::string name;
    ui::Rect rect;
  };
  ui::Form& form_;
  ui::Rect designed_form_;
  std::vector<Designed> designed_;
};

}  // namespace libs
