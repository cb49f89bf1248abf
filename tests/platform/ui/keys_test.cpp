// Key names, key text for the keyboard buffer, and run-wide bindings.

#include <gtest/gtest.h>

#include "platform/ui/keys.h"

namespace ui {
namespace {

// One spelling of a key, the key it must parse to, and the one name that key prints. Several
// spellings may share a name, as ESC and Escape do.
struct NameCase {
  const char* text;
  Key key;
  const char* canonical;
};

// Each case goes from text to key and back, so aliases and letter case must settle on the
// canonical name: SHIFT+TAB and BACKTAB give the same key and both print BACKTAB.
TEST(KeyNames, ParseAndPrintBack) {
  const NameCase cases[] = {
      {"F10", Key(KeyCode::kF10), "F10"},
      {"alt+f1", Key::alt(KeyCode::kF1), "ALT+F1"},
      {"CTRL+W", Key::ctrl('W'), "CTRL+W"},
      {"ctrl+w", Key::ctrl('w'), "CTRL+W"},
      {"ESC", Key(KeyCode::kEsc), "ESC"},
      {"Escape", Key(KeyCode::kEsc), "ESC"},
      {"ENTER", Key(KeyCode::kEnter), "ENTER"},
      {"BACKTAB", Key(KeyCode::kTab, Modifiers::kShift), "BACKTAB"},
      {"SHIFT+TAB", Key(KeyCode::kTab, Modifiers::kShift), "BACKTAB"},
      {"DNARROW", Key(KeyCode::kDown), "DNARROW"},
      {"down", Key(KeyCode::kDown), "DNARROW"},
      {"CTRL+PGDN", Key(KeyCode::kPageDown, Modifiers::kCtrl), "CTRL+PGDN"},
      {"SPACEBAR", Key::character(' '), "SPACEBAR"},
      {"a", Key::character('a'), "a"},
      {"+", Key::character('+'), "+"},
      {"ALT+S", Key::alt('s'), "ALT+S"},
  };
  for (const NameCase& c : cases) {
    auto k = Key::parse(c.text);
    // The result may be dereferenced only when parsing succeeded, so a failure has to stop here.
    ASSERT_TRUE(k.ok()) << c.text;
    EXPECT_EQ(*k, c.key) << c.text;
    EXPECT_EQ(k->name(), c.canonical) << c.text;
  }
  EXPECT_EQ(Key::parse("F13").status().code(), core::StatusCode::kSyntax);
  EXPECT_EQ(Key::parse("").status().code(), core::StatusCode::kSyntax);
  EXPECT_NE(Key::character('a'), Key::character('A')) << "typed characters keep their case";
}

TEST(KeyText, BracesNameKeys) {
  // Plain characters are typed as they are and braces enclose a key name. An opening brace is
  // itself written as a name, so this text gives five keys: A, b, TAB, the brace and CTRL+W.
  auto keys = parse_keys("Ab{TAB}{{}{CTRL+W}");
  ASSERT_TRUE(keys.ok());
  EXPECT_EQ(*keys, (std::vector<Key>{Key::character('A'), Key::character('b'), Key(KeyCode::kTab),
                                     Key::character('{'), Key::ctrl('W')}));
  // An unclosed brace and an unknown name both refuse the text with a syntax status.
  EXPECT_EQ(parse_keys("{F5").status().code(), core::StatusCode::kSyntax);
  EXPECT_EQ(parse_keys("{NOPE}").status().code(), core::StatusCode::kSyntax);
}

TEST(KeyBindingsTest, SetClearQueryAndRestoreExactly) {
  KeyBindings b;
  const Key f1(KeyCode::kF1), f2(KeyCode::kF2), f4(KeyCode::kF4);
  b.set(f1, "viewrrcp");
  b.set(f2, "viewrsal");
  EXPECT_EQ(b.routine(f1), "viewrrcp");
  EXPECT_EQ(b.routine(f4), std::nullopt);
  {
    // The bindings are saved here and put back when this object leaves the block, so the checks
    // after the closing brace see the state from before the three changes.
    ScopedKeyBindings saved(b);
    b.clear(f1);
    b.set(f2, "other");
    b.set(f4, "viewmfgr");
    EXPECT_FALSE(b.bound(f1));
  }
  EXPECT_EQ(b.routine(f1), "viewrrcp");
  EXPECT_EQ(b.routine(f2), "viewrsal");
  EXPECT_FALSE(b.bound(f4)) << "a key bound since the save is cleared again";
  int calls = 0;
  // A binding can carry its own callable next to the routine name. It is called directly below,
  // since no runtime takes part in this test.
  b.set(f4, "lambda", [&] { ++calls; });
  ASSERT_NE(b.find(f4), nullptr);
  b.find(f4)->action();
  EXPECT_EQ(calls, 1);
  b.clear_all();
  EXPECT_FALSE(b.bound(f2));
}

}  // namespace
}  // namespace ui
