// The tags of the third-party samples, read through their tables: every tag holds
// exactly the keys, record numbers and order that the table's records give when the
// tag's own key and FOR expressions are recomputed through the key compiler, and
// stays so when we write to (a copy of) the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>

#include "tests/platform/index/table_index_test_util.h"

namespace {

using tix::ok;

struct SampleCase {
  std::string stem;
  bool open_memo = true;
  std::vector<std::string> tags;  // in name order
  // Writes to the copy; every tag is checked again afterwards.
  std::function<void(table::Table&)> write;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.stem; }

// The entries a tag should hold, from the records through the tag's expressions.
tix::Entries recomputed(table::Table& t, table::StructuralIndex& idx, const table::TagInfo& info) {
  tix::Entries e;
  for (uint32_t r = 1; r <= t.record_count(); ++r) {
    auto rec = t.read_record(r);
    EXPECT_TRUE(ok(rec));
    if (!rec.ok()) {
      return {};
    }
    auto key = idx.record_key(info.name, *rec, r);
    EXPECT_TRUE(ok(key)) << "record " << r;
    if (key.ok() && *key) {
      e.emplace_back(**key, r);
    }
  }
  std::sort(e.begin(), e.end());
  if (info.kind != table::TagKind::kRegular) {
    e.erase(std::unique(e.begin(), e.end(),
                        [](const auto& a, const auto& b) { return a.first == b.first; }),
            e.end());
  }
  return e;
}

void check_every_tag(table::Table& t, const std::vector<std::string>& names) {
  auto idx = table::StructuralIndex::of(t);
  ASSERT_NE(idx, nullptr);
  ASSERT_TRUE(ok(idx->status()));
  std::vector<std::string> have = idx->tag_names();
  std::sort(have.begin(), have.end());
  EXPECT_EQ(have, names);
  for (const std::string& name : names) {
    SCOPED_TRACE("tag " + name);
    EXPECT_TRUE(ok(idx->tag_status(name)));
    auto info = idx->tag(name);
    ASSERT_TRUE(ok(info));
    const tix::Entries want = recomputed(t, *idx, *info);
    ASSERT_FALSE(want.empty());
    auto physical = idx->file()->entries(name);
    ASSERT_TRUE(ok(physical));
    tix::Entries got;
    for (const auto& e : *physical) {
      got.emplace_back(e.key, e.recno);
    }
    EXPECT_EQ(got, want);
    auto c = table::TagCursor::open(t, name);
    ASSERT_TRUE(ok(c));
    auto fwd = tix::walk(*c, true);
    ASSERT_TRUE(ok(fwd));
    EXPECT_EQ(*fwd, info->descending ? tix::Entries(want.rbegin(), want.rend()) : want);
    EXPECT_TRUE(ok(idx->file()->verify(name)));
  }
}

class SampleTags : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleTags, EveryTagHoldsWhatItsRecordsGiveAndStaysSoAfterWrites) {
  SKIP_WITHOUT_SAMPLES();
  const SampleCase& c = GetParam();
  tix::IndexFolder folder;
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    const std::string from = testing_support::sample(c.stem + ext);
    if (std::filesystem::exists(from)) {
      std::filesystem::copy_file(from, folder.file(c.stem + ext));
    }
  }
  table::OpenOptions o;
  o.open_memo = c.open_memo;
  auto t = folder.catalog().open(folder.file(c.stem + ".dbf"), o);
  ASSERT_TRUE(ok(t));
  {
    SCOPED_TRACE("as shipped");
    check_every_tag(**t, c.tags);
  }
  if (HasFatalFailure()) {
    return;
  }
  c.write(**t);
  {
    SCOPED_TRACE("after our writes");
    check_every_tag(**t, c.tags);
  }
}

const std::vector<SampleCase>& sample_cases() {
  static const std::vector<SampleCase> cases = {
      // STR(parentid)+objecttype+LOWER(objectname) FOR .NOT.DELETED() over two levels.
      {"multilevel",
       false,
       {"OBJECTNAME", "OBJECTTYPE"},
       [](table::Table& t) {
         EXPECT_TRUE(ok(t.delete_record(3)));
         EXPECT_TRUE(ok(t.recall_record(52)));
         const size_t name = *t.field_index("OBJECTNAME");
         const size_t parent = *t.field_index("PARENTID");
         EXPECT_TRUE(ok(t.replace(5, name, tix::text("AAA First"))));
         EXPECT_TRUE(ok(t.replace(6, parent, core::Value::integer(-4))));
       }},
      // Integer keys (CALL_ID, candidate) and duplicates in record order (CONTACT_ID).
      {"native_calls",
       true,
       {"CALL_ID", "CONTACT_ID"},
       [](table::Table& t) {
         const size_t contact = *t.field_index("CONTACT_ID");
         const size_t call = *t.field_index("CALL_ID");
         EXPECT_TRUE(ok(t.replace(3, contact, core::Value::integer(1))));
         auto r = t.append(tix::values(
             {{call, core::Value::integer(17), false}, {contact, core::Value::integer(2), false}}));
         EXPECT_TRUE(ok(r));
         // A second record with CALL_ID 17 would break the candidate tag: refused.
         EXPECT_TRUE(tix::fails_with(t.replace(4, call, core::Value::integer(17)),
                                     core::StatusCode::kExists));
       }},
      {"native_setup",
       true,
       {"KEY_NAME"},
       [](table::Table& t) {
         const size_t key = *t.field_index("KEY_NAME");
         EXPECT_TRUE(ok(t.replace(2, key, tix::text("ZEBRA"))));
         EXPECT_TRUE(ok(t.append(tix::values({{key, tix::text("AARDVARK"), false}}))));
       }},
      // DEPARTMENT's key names the container's long field name "departmentname".
      {"native_employees",
       true,
       {"DEPARTMENT", "EMAILNAME", "LASTNAME", "POSTALCODE", "PRIMARYKEY"},
       [](table::Table& t) {
         EXPECT_TRUE(ok(t.replace(1, *t.field_index("LASTNAME"), tix::text("Zimmermann"))));
         EXPECT_TRUE(ok(t.replace(2, *t.field_index("DEPARTMENT"), tix::text("Accounting"))));
         EXPECT_TRUE(ok(
             t.append(tix::values({{*t.field_index("EMPLOYEEID"), core::Value::integer(-7), false},
                                   {*t.field_index("LASTNAME"), tix::text("Adams"), false}}))));
       }},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTags, ::testing::ValuesIn(sample_cases()),
                         [](const auto& p) { return p.param.stem; });

}  // namespace
