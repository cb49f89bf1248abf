// forms/brsrquo: the quote browse selection screen, the twin of forms/brsrord
// (app/forms/brsrord.h tells the differences).
#include <string>

#include "app/forms/brsrord.h"
#include "app/libs/declare.h"

namespace forms {

namespace {

class brsrquo : public libs::browse_frame {
 public:
  brsrquo(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), purchase_browse(true)) {}
};

const libs::DeclareForm<brsrquo> kDeclared("forms/brsrquo");

}  // namespace

}  // namespace forms
