/*
 * Registers two routines through static objects, so nothing here calls them; each queues one key
 * and returns.
 */
#include "app/temp/f10key.h"

#include "app/libs/declare.h"
#include "platform/ui/keys.h"

namespace temp {

namespace {

const libs::DeclareRoutine kF10("temp/f10key", [](libs::Program& p) {
  p.runtime().keyboard(ui::Key(ui::KeyCode::kF5));
});
const libs::DeclareRoutine kF11("temp/f11key", [](libs::Program& p) {
  p.runtime().keyboard(ui::Key(ui::KeyCode::kF6));
});

}  // namespace

}  // namespace temp
