// forms/makeord2: "Confirm Order Selection", the second screen of automated ordering.
// A modal dialog on rptform in the session of forms/makeord, which opened it with the
// work table `workfile` open and on its first row; title "Items to be Ordered".
#pragma once

#include <string>

#include "app/libs/program.h"
#include "app/libs/quillmere_rpt.h"

namespace forms {

class makeord2 : public libs::rptform {
 public:
  makeord2(libs::Program& program, std::string name);
};

}  // namespace forms
