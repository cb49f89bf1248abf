#include "app/forms/makeord2.h"

#include <utility>

#include "app/libs/declare.h"

namespace forms {

makeord2::makeord2(libs::Program& program, std::string name)
    : rptform(program, std::move(name), libs::DataContext::kCaller) {
  set_modal(true);
  set_caption("Confirm Order Selection");
  Label1->set_caption("Items to be Ordered");
}

namespace {
const libs::DeclareForm<makeord2> kDeclared("forms/makeord2");
}  // namespace

}  // namespace forms
