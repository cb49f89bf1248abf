// Tags we build and maintain through table writes, read back by the independent
// reader `index_dump` (Debian libdbd-xbase-perl): every key and record number, in the
// order on disk, as the records we wrote give them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

#include "tests/platform/index/table_index_test_util.h"

namespace {

using tix::ok;

// The test's own model of one record. Element i of the vector `parts` mirrors record i + 1,
// including its delete mark, and each write to the table is repeated here.
struct Part {
  std::string tagnum;
  std::string loc;
  std::string descr;
  int64_t supnum = 0;
  int64_t qty_cents = 0;
  bool deleted = false;
};

// Fifteen significant digits in the stream's default format drop trailing zeros, so 1250 becomes
// "12.5" and -30000 becomes "-300".
std::string cents_text(int64_t cents) {
  std::ostringstream s;
  s.precision(15);
  s << static_cast<double>(cents) / 100.0;
  return s.str();
}

// index_dump's lines for one tag (the "Total records" line checked and dropped).
constexpr auto* dump = &testing_support::index_dump_tag;

// Sorts on the key's own type before turning it into text, so numeric keys order by value: -300
// comes before 5. Records that `keep` rejects give no line.
template <typename Key>
std::vector<std::string> expected_lines(const std::vector<Part>& parts,
                                        const std::function<bool(const Part&)>& keep,
                                        const std::function<Key(const Part&)>& key,
                                        const std::function<std::string(const Key&)>& show) {
  std::vector<std::pair<Key, uint32_t>> e;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (keep(parts[i])) {
      // Record numbers start at 1, so the first element is record 1.
      e.emplace_back(key(parts[i]), static_cast<uint32_t>(i + 1));
    }
  }
  // Pairs compare by key and then by record number, which puts equal keys in ascending record
  // order.
  std::sort(e.begin(), e.end());
  std::vector<std::string> out;
  out.reserve(e.size());
  for (const auto& [k, r] : e) {
    out.push_back(show(k) + " " + std::to_string(r));
  }
  return out;
}

TEST(TableIndexOracle, TagsWrittenThroughTheTableReadTheSameInIndexDump) {
  if (!tix::have_index_dump()) {
    GTEST_SKIP() << "index_dump (libdbd-xbase-perl) is not installed";
  }
  tix::IndexFolder folder;
  const std::string path = folder.file("stock.dbf");
  ASSERT_TRUE(ok(table::create_table(folder.catalog(), path,
                                     {{"TAGNUM", table::FieldType::kCharacter, 10},
                                      {"LOC", table::FieldType::kCharacter, 4},
                                      {"DESCR", table::FieldType::kCharacter, 30},
                                      {"SUPNUM", table::FieldType::kNumeric, 7},
                                      {"QTY", table::FieldType::kNumeric, 10, 2}})));
  auto t = folder.open(path, true);
  ASSERT_TRUE(ok(t));
  // The fixed seed repeats the same sequence of records and writes on each run.
  std::mt19937 rng(42);
  std::vector<Part> parts;
  const auto random_part = [&]() {
    Part p;
    // Only 150 different values for at least 700 records, so duplicate keys are certain and the
    // order of their record numbers gets tested.
    p.tagnum = std::string("P").append(std::to_string(rng() % 150));
    p.loc = std::string(1, static_cast<char>('A' + rng() % 5));
    // About one record in ten keeps an empty description, which gives a wholly blank key.
    if (rng() % 10 != 0) {
      p.descr = std::string("widget ").append(std::to_string(rng() % 400)).append(" steel");
    }
    // From -300 to 1699, so numeric keys of both signs occur.
    p.supnum = static_cast<int64_t>(rng() % 2000) - 300;
    p.qty_cents = static_cast<int64_t>(rng() % 100000) - 20000;
    return p;
  };
  // Takes the quantity as whole hundredths, so no binary fraction enters the stored value: -12345
  // is stored as -123.45.
  const auto store = [&](const Part& p) {
    return tix::values(
        {{0, tix::text(p.tagnum), false},
         {1, tix::text(p.loc), false},
         {2, tix::text(p.descr), false},
         {3, tix::num(p.supnum), false},
         {4, core::Value::number(core::Decimal::from_units(p.qty_cents, 2)), false}});
  };
  for (int i = 0; i < 700; ++i) {
    parts.push_back(random_part());
    ASSERT_TRUE(ok((*t)->append(store(parts.back()))));
  }
  ASSERT_TRUE(ok(table::create_tags(**t, folder.compiler(),
                                    {{"TAGLOC", "tagnum+loc"},
                                     {"DESCR", "UPPER(descr)", "", table::TagKind::kRegular, true},
                                     {"LIVE", "STR(supnum,7)+tagnum", ".NOT.DELETED()"},
                                     {"QTY", "qty"},
                                     {"SUPNUM", "supnum", "", table::TagKind::kRegular, true}})));
  // Maintenance: appends, replaces, deletes and recalls after the build.
  for (int i = 0; i < 400; ++i) {
    // In the range 1 to parts.size(), which grows as the loop appends.
    const uint32_t r = 1 + static_cast<uint32_t>(rng() % parts.size());
    switch (rng() % 4) {
      case 0:
        parts.push_back(random_part());
        ASSERT_TRUE(ok((*t)->append(store(parts.back()))));
        break;
      case 1:
        // A new Part starts as not deleted, but a replace leaves the record's delete mark alone.
        // The mark is therefore carried over from the table, or the expected lines of LIVE would
        // go wrong.
        parts[r - 1] = Part{random_part()};
        parts[r - 1].deleted = *(*t)->deleted(r);
        ASSERT_TRUE(ok((*t)->replace(r, store(parts[r - 1]))));
        break;
      case 2:
        // The record may be deleted already, and a recall may hit a live one, so repeated deletes
        // and recalls are covered too.
        parts[r - 1].deleted = true;
        ASSERT_TRUE(ok((*t)->delete_record(r)));
        break;
      default:
        parts[r - 1].deleted = false;
        ASSERT_TRUE(ok((*t)->recall_record(r)));
        break;
    }
  }
  // Gives up the table before the external reader opens its index file.
  t->reset();
  const std::string cdx = folder.file("stock.cdx");
  const auto every = [](const Part&) { return true; };
  const auto show_text = [](const std::string& k) { return tix::rtrim(k); };

  // The reader shows the keys in disk order, ascending for descending tags too.
  EXPECT_EQ(
      dump(cdx, "TAGLOC", "char"),
      expected_lines<std::string>(
          parts, every,
          [](const Part& p) { return core::pad_right(p.tagnum, 10) + core::pad_right(p.loc, 4); },
          show_text));
  EXPECT_EQ(
      dump(cdx, "DESCR", "char"),
      expected_lines<std::string>(
          parts, every, [](const Part& p) { return core::upper(core::pad_right(p.descr, 30)); },
          show_text));
  EXPECT_EQ(dump(cdx, "LIVE", "char"), expected_lines<std::string>(
                                           parts, [](const Part& p) { return !p.deleted; },
                                           [](const Part& p) {
                                             // Right-aligned text does not sort as a number: 5
                                             // comes before -300, because at the fourth character
                                             // a blank is less than the minus sign. The key is
                                             // thus compared as a string.
                                             return core::pad_left(std::to_string(p.supnum), 7) +
                                                    core::pad_right(p.tagnum, 10);
                                           },
                                           show_text));
  EXPECT_EQ(dump(cdx, "QTY", "num"),
            expected_lines<int64_t>(
                parts, every, [](const Part& p) { return p.qty_cents; }, cents_text));
  // Scaled to hundredths only because cents_text divides by 100 again: -300 goes in as -30000 and
  // prints as "-300".
  EXPECT_EQ(dump(cdx, "SUPNUM", "num"),
            expected_lines<int64_t>(
                parts, every, [](const Part& p) { return p.supnum * 100; }, cents_text));
}

}  // namespace
