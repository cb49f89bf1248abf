/*
 * Registers the form class under its name during static initialisation.
 */
#include "app/forms/rrcpsave.h"

#include "app/libs/declare.h"

namespace forms {

namespace {

const libs::DeclareForm<rrcpsave> kDeclared("forms/rrcpsave");

}  // namespace

}  // namespace forms
