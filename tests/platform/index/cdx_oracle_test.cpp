// Tags we write read back identically through the independent reader (Perl's
// index_dump): key by key and record by record, in the on-disk order, for a
// multi-level tag with duplicates and blank keys, a descending tag, a FOR tag,
// numeric, date and integer keys, and after inserts and removes on a built tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/table/cdx_file.h"
#include "tests/platform/index/cdx_test_util.h"
#include "tests/support/test_util.h"

namespace {

using cdx_test::char_tag;
using cdx_test::dump_lines;
using cdx_test::must;
using cdx_test::typed_tag;
using table::CdxFile;
using table::KeyType;

using Output = testing_support::CommandOutput;
using testing_support::have_index_dump;
using testing_support::run_command;

// index_dump's lines for one tag, without the "Total records" line; the count is
// checked against the lines.
constexpr auto* dump = &testing_support::index_dump_tag;

std::string number_text(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

class CdxOracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_index_dump()) {
      GTEST_SKIP() << "index_dump (libdbd-xbase-perl) is not installed";
    }
    path_ = dir_.file("oracle.cdx");
  }
  testing_support::TempDir dir_;
  std::string path_;
};

TEST_F(CdxOracleTest, CharacterTagsReadTheSame) {
  // 6000 keys of 20 bytes: several levels, many duplicates, blank keys.
  std::mt19937 rng(5);
  table::KeyList keys;
  for (uint32_t r = 1; r <= 6000; ++r) {
    const uint32_t v = rng() % 2500;
    std::string k = v % 97 == 0 ? "" : "item " + std::to_string(v * 7 % 2500) + " x";
    keys.emplace_back(k, r);
  }
  table::TagLayout filtered = char_tag("LIVE", 20);
  filtered.for_expression = ".NOT.DELETED()";
  std::vector<CdxFile::TagBuild> builds = {
      {char_tag("NAME", 20), keys},
      {char_tag("BACKWARDS", 20, table::TagKind::kRegular, true), keys},
      {filtered, keys},
  };
  ASSERT_OK(CdxFile::write_new(*core::posix_env(), path_, builds));
  auto cdx = must(CdxFile::open(*core::posix_env(), path_));
  ASSERT_NE(cdx, nullptr);
  const auto mine = dump_lines(cdx->entries("NAME").value());
  ASSERT_EQ(mine.size(), 6000u);
  EXPECT_EQ(dump(path_, "NAME", "char"), mine);
  // The reader ignores direction and shows the disk order, which stays ascending.
  EXPECT_EQ(dump(path_, "BACKWARDS", "char"), mine);
  EXPECT_EQ(dump(path_, "LIVE", "char"), mine);

  // Updates on the built tree: remove a third, insert new keys, then compare again.
  for (uint32_t r = 1; r <= 6000; r += 3) {
    ASSERT_OK(cdx->remove("NAME", keys[r - 1].first, r));
  }
  for (uint32_t r = 6001; r <= 7500; ++r) {
    ASSERT_OK(cdx->insert("NAME", r % 50 == 0 ? "" : "new " + std::to_string(r % 700), r));
  }
  ASSERT_OK(cdx->verify("NAME"));
  EXPECT_EQ(dump(path_, "NAME", "char"), dump_lines(cdx->entries("NAME").value()));

  const Output tags = run_command("index_dump --type=char -n '" + path_ + "' 2>/dev/null");
  EXPECT_NE(tags.output.find("BACKWARDS\nLIVE\nNAME\n"), std::string::npos) << tags.output;
}

TEST_F(CdxOracleTest, NumericDateAndIntegerKeysReadTheSame) {
  table::KeyList amounts, dates, ids;
  std::vector<std::string> want_amounts, want_dates, want_ids;
  for (uint32_t r = 1; r <= 3000; ++r) {
    const double v = (static_cast<double>(r * 37 % 1001) - 500.0) / 4.0;
    amounts.emplace_back(table::double_key(v), r);
    const int64_t jdn = r % 11 == 0 ? 0 : 2451545 + r * 13 % 400;
    dates.emplace_back(table::date_key(jdn == 0 ? core::Date() : core::Date::from_jdn(jdn)), r);
    ids.emplace_back(table::integer_key(static_cast<int32_t>(r * 7 % 3001)), r);
  }
  ASSERT_OK(CdxFile::write_new(*core::posix_env(), path_,
                               {{typed_tag("AMOUNT", KeyType::kNumeric), amounts},
                                {typed_tag("WHEN", KeyType::kDate), dates},
                                {typed_tag("ID", KeyType::kInteger), ids}}));
  auto cdx = must(CdxFile::open(*core::posix_env(), path_));
  ASSERT_NE(cdx, nullptr);
  const auto amount_entries = cdx->entries("AMOUNT").value();
  for (const auto& e : amount_entries) {
    want_amounts.push_back(number_text(table::decode_double_key(e.key).value()) + " " +
                           std::to_string(e.recno));
  }
  const auto date_entries = cdx->entries("WHEN").value();
  for (const auto& e : date_entries) {
    want_dates.push_back(std::to_string(table::decode_date_key(e.key).value().jdn()) + " " +
                         std::to_string(e.recno));
  }
  const auto id_entries = cdx->entries("ID").value();
  for (const auto& e : id_entries) {
    want_ids.push_back(std::to_string(table::decode_integer_key(e.key).value()) + " " +
                       std::to_string(e.recno));
  }
  ASSERT_EQ(want_amounts.size(), 3000u);
  EXPECT_EQ(dump(path_, "AMOUNT", "num"), want_amounts);
  EXPECT_EQ(dump(path_, "WHEN", "num"), want_dates);  // Julian day numbers; 0 when empty
  EXPECT_EQ(dump(path_, "ID", "num"), want_ids);
}

}  // namespace
