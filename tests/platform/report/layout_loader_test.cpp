/*
 * Checks that layout text becomes a report with the right groups, elements and fonts, and that bad
 * text fails with a status giving the file, the line and the cause. The README examples and the
 * damaged texts go through try_layout, which needs only the text and a name. The tests on file
 * names and images fill a MemoryEnv first and hand it to load_layout or parse_layout, because
 * those look files up in a folder. Successful results are tested for ok before their contents are
 * read.
 */
#include <gtest/gtest.h>

#include "platform/core/memory_env.h"
#include "platform/report/layout.h"
#include "platform/report/png.h"
#include "tests/platform/report/report_fixture.h"

namespace {

using core::StatusCode;
using report_test::readme_example;
using report_test::try_layout;

TEST(LayoutLoader, ReadmeExamplesLoad) {
  auto report = try_layout(readme_example(0), "rinvloc");
  ASSERT_TRUE(report.ok()) << report.status().to_string();
  EXPECT_EQ(report->name, "rinvloc");
  // ASSERT rather than EXPECT, because it leaves the test at once and groups[0] below would
  // otherwise read past the end of a shorter vector.
  ASSERT_EQ(report->groups.size(), 2u);
  EXPECT_EQ(report->groups[0].name, "location");
  EXPECT_TRUE(report->groups[0].repeat_header);
  EXPECT_EQ(report->variables.size(), 4u);
  ASSERT_EQ(report->detail.elements.size(), 3u);
  const report::Element& qty = report->detail.elements[2];
  EXPECT_EQ(qty.format, "9,999,999.999");
  EXPECT_EQ(qty.align, report::Align::kRight);
  EXPECT_EQ(qty.font.family, "DejaVu Sans");
  EXPECT_EQ(qty.font.size, 9);  // the layout's font
  // The title is 12 points and bold while the quantity above has 9, so the layout's font is a
  // default that an element can override.
  EXPECT_EQ(report->title.elements[0].font.size, 12);
  EXPECT_TRUE(report->title.elements[0].font.bold);

  auto labels = try_layout(readme_example(1), "jlab3");
  ASSERT_TRUE(labels.ok()) << labels.status().to_string();
  EXPECT_TRUE(labels->is_label());
  EXPECT_EQ(labels->labels.across, 3);
  const report::Element& code = labels->detail.elements[1];
  EXPECT_EQ(code.kind, report::ElementKind::kBarcode);
  EXPECT_EQ(code.object, "loEAN13");
  EXPECT_EQ(code.font.family, "DejaVu Sans Mono");
}

// One broken layout together with the error it must produce.
struct Damaged {
  // Becomes the last part of the gtest name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  std::string name;
  std::string text;
  // kCorruption is for text that cannot be read as JSON, including a number beyond the range of a
  // double such as 1e999. kInvalidArgument is for readable JSON that breaks a rule of layouts.
  StatusCode code;
  int line;
  // A part of the message, not all of it, so the wording around it is free to change.
  std::string says;
};

class DamagedLayout : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedLayout, ErrorNamesFileAndLine) {
  const Damaged& d = GetParam();
  auto l = try_layout(d.text, "rdamage");
  ASSERT_FALSE(l.ok());
  EXPECT_EQ(l.status().code(), d.code) << l.status().to_string();
  const std::string& m = l.status().message();
  const std::string where = "/layouts/rdamage.json:" + std::to_string(d.line) + ": ";
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // test.
  EXPECT_EQ(m.rfind(where, 0), 0u) << m << "\nwanted it to start with " << where;
  EXPECT_NE(m.find(d.says), std::string::npos) << m;
}

// Some cases depend on their numbers. In BandTallerThanPage the header and detail add up to 50 +
// 150 = 200, exactly the page height, so it is the margins of 10 that make them too tall, though
// either band alone would fit. LabelWithGroup uses two labels of 200 where LabelsTooWide uses
// three, so that the group is what gets reported and not the width. In MissingRequiredKey the
// misspelt 'exrp' must be reported as the absent 'expr', and "element 2" shows that elements are
// counted from 1.
INSTANTIATE_TEST_SUITE_P(
    LayoutLoader, DamagedLayout,
    ::testing::Values(
        Damaged{"MissingComma",
                "{\n  \"page\": {\"size\": \"letter\"}\n  \"detail\": {\"height\": 12}\n}",
                StatusCode::kCorruption, 3, "not a valid layout file"},
        Damaged{"Truncated", "{\n  \"detail\": {\"height\": 12,", StatusCode::kCorruption, 2,
                "not a valid layout file"},
        Damaged{"UnterminatedText",
                "{\n  \"detail\": {\"height\": 12,\n  \"elements\": [{\"type\": \"text\n",
                StatusCode::kCorruption, 3, "not a valid layout file"},
        Damaged{"NumberOverflow",
                "{\n  \"title\": {\"height\": 1},\n  \"detail\": {\"height\": 1e999}\n}",
                StatusCode::kCorruption, 3, "number overflow"},
        Damaged{"NotAnObject", "[1, 2]", StatusCode::kInvalidArgument, 1, "holds an object"},
        Damaged{"MissingRequiredKey",
                "{\n  \"detail\": {\"height\": 12, \"elements\": [\n"
                "    {\"type\": \"text\", \"x\": 0, \"y\": 0, \"width\": 9, \"height\": 9, "
                "\"expr\": \"a\"},\n"
                "    {\"type\": \"text\", \"x\": 0, \"y\": 0, \"width\": 9, \"height\": 9, "
                "\"exrp\": \"a\"}]}\n}",
                StatusCode::kInvalidArgument, 4, "element 2 of detail band: 'expr' is required"},
        Damaged{"MisspeltKey",
                "{\n  \"detail\": {\"height\": 12, \"elements\": [\n"
                "    {\"type\": \"text\", \"x\": 0, \"y\": 0, \"width\": 9, \"height\": 9, "
                "\"expr\": \"a\", \"allign\": \"right\"}]}\n}",
                StatusCode::kInvalidArgument, 3, "unknown key 'allign'"},
        Damaged{"WrongType",
                "{\n  \"title\": {\"height\": 10},\n  \"detail\": {\"height\": \"12\"}\n}",
                StatusCode::kInvalidArgument, 3, "'height' must be a number, not a text"},
        Damaged{"UnknownElementType",
                "{\"detail\": {\"height\": 12, \"elements\": [\n\n  {\"type\": \"circle\", \"x\": "
                "0, \"y\": 0}]}}",
                StatusCode::kInvalidArgument, 3, "unknown element type 'circle'"},
        Damaged{"BadExpression",
                "{\"detail\": {\"height\": 12, \"elements\": [\n"
                "  {\"type\": \"text\", \"x\": 0, \"y\": 0, \"width\": 9, \"height\": 9, \"expr\": "
                "\"qty +\"}]}}",
                StatusCode::kInvalidArgument, 2, "expression 'qty +' (expr): syntax error"},
        Damaged{"RepeatedKey",
                "{\n  \"detail\": {\"height\": 12},\n  \"detail\": {\"height\": 14}\n}",
                StatusCode::kInvalidArgument, 1, "the key 'detail' appears twice"},
        Damaged{"ResetByMissingGroup",
                "{\"groups\": [{\"name\": \"loc\", \"expr\": \"loc\"}],\n \"variables\": [\n"
                "  {\"name\": \"t\", \"calc\": \"sum\", \"value\": \"q\", \"reset\": \"bin\"}]}",
                StatusCode::kInvalidArgument, 3, "'reset' names no group: 'bin'"},
        Damaged{
            "BandTallerThanPage",
            "{\"page\": {\"height\": 200, \"margins\": 10},\n \"page_header\": {\"height\": 50},\n"
            " \"detail\": {\"height\": 150}}",
            StatusCode::kInvalidArgument, 3, "taller than the page"},
        Damaged{"LabelsTooWide",
                "{\n \"labels\": {\"across\": 3, \"width\": 200, \"height\": 72},\n \"detail\": "
                "{\"height\": 72}}",
                StatusCode::kInvalidArgument, 1, "3 labels across do not fit"},
        Damaged{"LabelWithGroup",
                "{\"labels\": {\"across\": 2, \"width\": 200, \"height\": 72},\n"
                " \"groups\": [{\"expr\": \"loc\"}], \"detail\": {\"height\": 72}}",
                StatusCode::kInvalidArgument, 1, "only a detail band"},
        Damaged{"BadAlign",
                "{\"detail\": {\"height\": 12, \"elements\": [\n"
                "  {\"type\": \"label\", \"x\": 0, \"y\": 0, \"width\": 9, \"height\": 9, "
                "\"text\": \"a\", \"align\": \"middle\"}]}}",
                StatusCode::kInvalidArgument, 2, "'align' must be"},
        Damaged{"BadFontSize", "{\n\"font\": {\"size\": 0}}", StatusCode::kInvalidArgument, 2,
                "'size' must lie between"}),
    [](const ::testing::TestParamInfo<Damaged>& p) { return p.param.name; });

TEST(LayoutLoader, CommentsAreAllowedAndKeepLines) {
  auto l = try_layout(
      "// items by bin\n{\n  /* a { brace in a comment */\n  \"detail\": {\"height\": \"x\"}\n}",
      "c");
  ASSERT_FALSE(l.ok());
  EXPECT_EQ(l.status().message().rfind("/layouts/c.json:4: ", 0), 0u) << l.status().message();
}

TEST(LayoutLoader, FoundByNameWhateverItsCase) {
  core::MemoryEnv env;
  ASSERT_TRUE(env.create_dir("/data/Layouts").ok());
  ASSERT_TRUE(core::write_file_atomic(env, "/data/Layouts/JLAB3.JSON", readme_example(1)).ok());
  // The folder, the file name and the extension are all stored in another case than the one asked
  // for, and the extension may be left out.
  for (const char* name : {"jlab3", "JLAB3", "Jlab3.json"}) {
    auto l = report::load_layout(env, "/data/layouts", name);
    ASSERT_TRUE(l.ok()) << name << ": " << l.status().to_string();
    // The result carries the spelling found on disk, not the one requested, and the report's name
    // is that file name without its extension.
    EXPECT_EQ(l->file, "/data/Layouts/JLAB3.JSON");
    EXPECT_EQ(l->name, "JLAB3");
  }
  auto missing = report::load_layout(env, "/data/layouts", "vlab3");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().code(), StatusCode::kNotFound);
  EXPECT_NE(missing.status().message().find("layout 'vlab3' is not found in /data/layouts"),
            std::string::npos);
  // A name that climbs out of the folder is refused as an argument, which differs from the
  // kNotFound given for a plain name without a file.
  auto escape = report::load_layout(env, "/data/layouts", "../secret");
  EXPECT_EQ(escape.status().code(), StatusCode::kInvalidArgument);
}

TEST(LayoutLoader, ImagesComeFromTheLayoutsFolder) {
  core::MemoryEnv env;
  ASSERT_TRUE(env.create_dir("/layouts").ok());
  // One grey byte per pixel, 4 wide and 3 high, hence 12 bytes.
  auto png = report::encode_png_gray(std::vector<uint8_t>(4 * 3, 0), 4, 3);
  ASSERT_TRUE(png.ok());
  ASSERT_TRUE(core::write_file_atomic(env, "/layouts/LOGO.PNG", *png).ok());
  // Has the right extension but the wrong contents, so it is found and then fails as damaged.
  ASSERT_TRUE(core::write_file_atomic(env, "/layouts/notes.png", "not a picture").ok());
  auto with = [](const std::string& file) {
    return "{\"title\": {\"height\": 40, \"elements\": [\n  {\"type\": \"image\", \"x\": 0, \"y\": "
           "0,"
           " \"width\": 40, \"height\": 30, \"file\": \"" +
           file + "\"}]}}";
  };
  // The text is passed directly, so r.json need not exist: its path serves to label errors, and
  // the image is looked up in the last argument, again regardless of case.
  auto ok = report::parse_layout(with("logo.png"), "/layouts/r.json", env, "/layouts");
  ASSERT_TRUE(ok.ok()) << ok.status().to_string();
  ASSERT_NE(ok->title.elements[0].png, nullptr);
  // The element holds the file's encoded bytes unchanged, not decoded pixels.
  EXPECT_EQ(*ok->title.elements[0].png, *png);

  auto missing = report::parse_layout(with("seal.png"), "/layouts/r.json", env, "/layouts");
  EXPECT_EQ(missing.status().code(), StatusCode::kNotFound);
  EXPECT_NE(missing.status().message().find("/layouts/r.json:2: "), std::string::npos);
  auto damaged = report::parse_layout(with("notes.png"), "/layouts/r.json", env, "/layouts");
  EXPECT_EQ(damaged.status().code(), StatusCode::kCorruption);
  EXPECT_NE(damaged.status().message().find("is not a PNG file"), std::string::npos);
}

}  // namespace
