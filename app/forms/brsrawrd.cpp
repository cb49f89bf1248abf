// forms/brsrawrd: the road-inventory browse selection screen, the twin of forms/brsraw
// (app/forms/brsraw.h tells the differences).
#include <string>

#include "app/forms/brsraw.h"
#include "app/libs/declare.h"

namespace forms {

namespace {

class brsrawrd : public libs::browse_frame {
 public:
  brsrawrd(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), raw_browse(true)) {}
};

const libs::DeclareForm<brsrawrd> kDeclared("forms/brsrawrd");

}  // namespace

}  // namespace forms
