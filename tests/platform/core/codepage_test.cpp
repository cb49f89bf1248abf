/*
 * Checks the conversion between single-byte code pages and UTF-8 in both directions. Parameterized
 * tests push all 256 byte values through each page in kAll and back, which proves that no byte is
 * lost or shared but not that it maps to the right character. A table of known pairs covers that
 * second half. The remaining tests fix what happens at the edges: characters a page lacks,
 * malformed UTF-8, and the mark byte that names a page in a table header.
 */
#include "platform/core/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace core {
namespace {

// Both the parameterized suite and the mark test run over this list, so a page added here is
// covered by both.
const std::vector<CodePage> kAll = {CodePage::kCp437, CodePage::kCp850, CodePage::kCp1250,
                                    CodePage::kCp1252};

class EveryCodePage : public ::testing::TestWithParam<CodePage> {};

// Converts all bytes as one string, so a fault that depends on neighbouring bytes would show. Byte
// 0 is included, which means that both directions must go by length and not stop at NUL.
TEST_P(EveryCodePage, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  const std::string utf8 = to_utf8(all, GetParam());
  auto back = from_utf8(utf8, GetParam());
  ASSERT_TRUE(back.ok()) << back.status().to_string();
  EXPECT_EQ(*back, all);
}

// Takes one byte at a time. ASCII must stay the same single byte, and the upper half must become
// at least two bytes, as UTF-8 needs for anything from U+0080 up.
TEST_P(EveryCodePage, EachUpperByteIsItsOwnNonAsciiCharacter) {
  std::set<std::string> seen;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = to_utf8(one, GetParam());
    if (b < 0x80) {
      EXPECT_EQ(utf8, one) << "byte " << b;
    } else {
      EXPECT_GE(utf8.size(), 2U) << "byte " << b;
    }
    // insert() reports false for a string already in the set, so two bytes that map to one
    // character fail here.
    EXPECT_TRUE(seen.insert(utf8).second) << "byte " << b << " repeats a character";
    auto back = from_utf8(utf8, GetParam());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, one) << "byte " << b;
  }
}

// Test names end in the number behind the enum value, which tells the pages apart in the results.
INSTANTIATE_TEST_SUITE_P(CodePages, EveryCodePage, ::testing::ValuesIn(kAll),
                         [](const ::testing::TestParamInfo<CodePage>& p) {
                           return "cp" + std::to_string(static_cast<int>(p.param));
                         });

TEST(CodePage, KnownCharacters) {
  struct Case {
    CodePage cp;
    unsigned char byte;
    std::string utf8;
  };
  // Some bytes have no printable character in their page, such as 0x81 in kCp1252 or 0x98 in
  // kCp1250. They map to the control character of the same number, U+0081 and U+0098, which keeps
  // the round trip lossless.
  const std::vector<Case> cases = {
      {CodePage::kCp850, 0x81, "ü"},       {CodePage::kCp850, 0x9B, "ø"},
      {CodePage::kCp850, 0xD5, "ı"},       {CodePage::kCp850, 0xF2, "‗"},
      {CodePage::kCp850, 0xFF, "\u00A0"},  {CodePage::kCp437, 0xE1, "ß"},
      {CodePage::kCp437, 0x9B, "¢"},       {CodePage::kCp437, 0x9E, "₧"},
      {CodePage::kCp437, 0xC4, "─"},       {CodePage::kCp437, 0xE6, "µ"},
      {CodePage::kCp1252, 0x80, "€"},      {CodePage::kCp1252, 0x9F, "Ÿ"},
      {CodePage::kCp1252, 0x8C, "Œ"},      {CodePage::kCp1252, 0xE9, "é"},
      {CodePage::kCp1252, 0x81, "\u0081"}, {CodePage::kCp1252, 0x8D, "\u008D"},
      {CodePage::kCp1252, 0x8F, "\u008F"}, {CodePage::kCp1252, 0x90, "\u0090"},
      {CodePage::kCp1252, 0x9D, "\u009D"}, {CodePage::kCp1250, 0x80, "€"},
      {CodePage::kCp1250, 0x8A, "Š"},      {CodePage::kCp1250, 0xA3, "Ł"},
      {CodePage::kCp1250, 0xB9, "ą"},      {CodePage::kCp1250, 0xE8, "č"},
      {CodePage::kCp1250, 0xFB, "ű"},      {CodePage::kCp1250, 0x98, "\u0098"},
  };
  for (const auto& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(to_utf8(byte, c.cp), c.utf8)
        << "cp" << static_cast<int>(c.cp) << " byte " << static_cast<int>(c.byte);
    auto back = from_utf8(c.utf8, c.cp);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, byte) << c.utf8;
  }
  // The literal is split before the "e" because a hex escape takes every hex digit that follows:
  // \xE1e would be read as one escape. In kCp850, 0x94 is ö and 0xE1 is ß.
  EXPECT_EQ(to_utf8("Gr\x94\xE1"
                    "e",
                    CodePage::kCp850),
            "Größe");
}

// Replacement works per character, not per byte: the four-byte emoji gives a single "?". A missing
// character is no error, so the result can be dereferenced directly.
TEST(CodePage, CharactersTheCodePageLacksBecomeQuestionMarks) {
  EXPECT_EQ(*from_utf8("A€B", CodePage::kCp437), "A?B");
  EXPECT_EQ(*from_utf8("ł", CodePage::kCp1252), "?");
  EXPECT_EQ(*from_utf8("😀x", CodePage::kCp1250), "?x");
  EXPECT_EQ(*from_utf8("A€B", CodePage::kCp1252),
            "A\x80"
            "B");
  EXPECT_EQ(*from_utf8("plain ASCII ~\x7F", CodePage::kCp850), "plain ASCII ~\x7F");
  EXPECT_EQ(*from_utf8("", CodePage::kCp850), "");
}

TEST(CodePage, MalformedUtf8IsInvalidArgument) {
  // Every entry must fail as a whole; a valid start such as "ok" doesn't yield a partial result.
  for (const std::string& bad : {
           std::string("\x80"),                  // lone continuation byte
           std::string("A\xC3"),                 // truncated
           std::string("\xC3\x28"),              // bad continuation
           std::string("\xC0\xAF"),              // overlong '/'
           std::string("\xE0\x80\xAF"),          // overlong, three bytes
           std::string("\xED\xA0\x80"),          // surrogate U+D800
           std::string("\xF4\x90\x80\x80"),      // above U+10FFFF
           std::string("\xF8\x88\x80\x80\x80"),  // five-byte form
           std::string("\xFF"),
           std::string("ok\xE2\x82"),  // truncated euro sign
       }) {
    auto r = from_utf8(bad, CodePage::kCp1252);
    ASSERT_FALSE(r.ok()) << "accepted " << ::testing::PrintToString(bad);
    EXPECT_EQ(r.status().code(), StatusCode::kInvalidArgument);
  }
}

TEST(CodePage, DbfMarks) {
  EXPECT_EQ(codepage_from_mark(0x01), CodePage::kCp437);
  EXPECT_EQ(codepage_from_mark(0x02), CodePage::kCp850);
  EXPECT_EQ(codepage_from_mark(0x03), CodePage::kCp1252);
  EXPECT_EQ(codepage_from_mark(0xC8), CodePage::kCp1250);
  // A mark that names none of the pages gives nullopt and not a default page, so the caller has to
  // choose.
  EXPECT_EQ(codepage_from_mark(0x00), std::nullopt);
  EXPECT_EQ(codepage_from_mark(0x64), std::nullopt);
  // Going from page to mark and back must be stable, or a table written with one page would be
  // read with another.
  for (CodePage cp : kAll) {
    EXPECT_EQ(codepage_from_mark(mark_from_codepage(cp)), cp);
  }
}

}  // namespace
}  // namespace core
