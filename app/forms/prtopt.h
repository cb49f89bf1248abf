// forms/prtopt: "Print Options", the modal dialog in which the user chooses where a
// report goes. It shares its caller's data session and offers no field pop-ups.
//
// Title "Print Where?"; the command group `cmd` holds "Printer", "Screen", "Exit" and
// "PDF" (cmdprint, cmdscreen, cmdexit, cmdpdf): each assigns its own word ("Printer",
// "Screen", "Exit", "PDF") to the public variable `prtwhere` (made public when missing)
// and closes the dialog. Esc does nothing; the close box closes the dialog and leaves
// `prtwhere` as the caller set it.
#pragma once

#include <string>

#include "app/libs/quillmere_rpt.h"

namespace forms {

class prtopt : public libs::rptform {
 public:
  prtopt(libs::Program& program, std::string name);
};

}  // namespace forms
