// Bulk builds of tags over a table: the bytes of the files they write, keys taken from
// odd but valid field bytes, and field bytes that do not decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/table/cdx_file.h"
#include "platform/table/bulk_writer.h"
#include "platform/table/field.h"
#include "tests/platform/index/cdx_test_util.h"
#include "tests/platform/index/table_index_test_util.h"

namespace {

using table::FieldType;
using table::TagDefinition;
using table::TagKind;
using tix::IndexFolder;

uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
  }
  return h;
}

// Field indexes of the fixture table.
enum Col : size_t { kName, kCode, kAmt, kQty, kWhen, kOk, kLong };

const std::vector<table::FieldSpec>& fixture_fields() {
  static const std::vector<table::FieldSpec> v = {
      {"NAME", FieldType::kCharacter, 12, 0}, {"CODE", FieldType::kCharacter, 3, 0},
      {"AMT", FieldType::kNumeric, 10, 2},    {"QTY", FieldType::kNumeric, 5, 0},
      {"WHEN", FieldType::kDate, 0, 0},       {"OK", FieldType::kLogical, 0, 0},
      {"LONG", FieldType::kCharacter, 120, 0}};
  return v;
}

// Writes `count` records, each the blank record changed by make(layout, record, n).
void write_table(const std::string& path, uint32_t count,
                 const std::function<void(const table::RecordLayout&, std::string&, uint32_t)>&
                     make) {
  core::Env& env = *core::posix_env();
  auto specs = table::normalize_specs(fixture_fields());
  ASSERT_TRUE(tix::ok(specs));
  auto file = env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
  ASSERT_TRUE(tix::ok(file));
  auto writer = table::BulkWriter::create(**file, *specs, 0x03, false);
  ASSERT_TRUE(tix::ok(writer));
  for (uint32_t n = 0; n < count; ++n) {
    std::string rec = writer->layout().blank_record();
    make(writer->layout(), rec, n);
    ASSERT_TRUE(tix::ok(writer->add(rec)));
  }
  ASSERT_TRUE(tix::ok(writer->finish()));
}

// Puts raw bytes into a field (cut or padded with blanks to its width).
void put_bytes(const table::RecordLayout& layout, std::string& rec, size_t field,
               std::string bytes) {
  const table::Field& f = layout.fields()[field];
  bytes.resize(f.width, ' ');
  rec.replace(f.offset, f.width, bytes);
}

// A pseudo-random fixture with the awkward values of each kind: blank and repeated
// names, negative amounts, empty dates written as blanks, zeros and NULs, signed and
// padded whole numbers, long keys, deleted records.
void fixture_record(const table::RecordLayout& layout, std::string& rec, uint32_t n) {
  uint32_t r = n * 2654435761u + 12345u;
  r ^= r >> 13;
  r *= 0x5bd1e995u;
  r ^= r >> 15;
  if (r % 7 != 0) {
    put_bytes(layout, rec, kName,
              std::string(1 + r % 11, static_cast<char>('a' + (r >> 8) % 3)) +
                  std::to_string(r % 97));
  }
  put_bytes(layout, rec, kCode, r % 5 == 0 ? "" : std::string(1, static_cast<char>('A' + r % 4)));
  ASSERT_TRUE(tix::ok(layout.encode(rec, kAmt, tix::num((static_cast<int64_t>(r % 19999) - 9999) * 100 / 7))));
  const std::vector<std::string> qty = {"  -12", "   +7", "-0   ", "     ", std::string(5, '\0')};
  if (r % 13 < qty.size()) {
    put_bytes(layout, rec, kQty, qty[r % 13]);
  } else {
    ASSERT_TRUE(tix::ok(layout.encode(rec, kQty, tix::num(static_cast<int64_t>(r % 2000) - 1000))));
  }
  switch (r % 9) {
    case 0:
      break;  // blanks
    case 1:
      put_bytes(layout, rec, kWhen, "00000000");
      break;
    case 2:
      put_bytes(layout, rec, kWhen, std::string(8, '\0'));
      break;
    default:
      ASSERT_TRUE(tix::ok(layout.encode(
          rec, kWhen, core::Value::date(core::Date::from_jdn(2440000 + (r >> 4) % 30000)))));
  }
  ASSERT_TRUE(tix::ok(layout.encode(rec, kOk, core::Value::logical(r % 2 == 0))));
  put_bytes(layout, rec, kLong, std::string(r % 110, 'x') + std::to_string(r % 1000));
  if (r % 11 == 0) {
    rec[0] = '*';
  }
}

const std::vector<TagDefinition>& fixture_tags() {
  static const std::vector<TagDefinition> v = {
      {"NAME", "name"},
      {"UNAME", "UPPER(name)", "", TagKind::kUnique},
      {"CODEAMT", "code+STR(amt,10,2)", ".NOT.DELETED()"},
      {"AMT", "amt", "", TagKind::kRegular, true},
      {"QTY", "qty"},
      {"WHEN", "when"},
      {"WHENS", "DTOS(when)+name", "", TagKind::kRegular, true},
      {"OK", "ok", "ok"},
      {"LONG", "long"},
      {"LONGNAME", "LEFT(long,100)+name+code"},
      {"REC", "STR(RECNO(),8)"},
      {"CODEU", "code", "", TagKind::kUnique},
      {"QTYS", "STR(qty,5)+code"},
      {"CODENAME", "code+name+DTOS(when)", "!DELETED()"},
  };
  return v;
}

class TagBuildTest : public ::testing::Test {
 protected:
  std::shared_ptr<table::Table> open_fixture(uint32_t count) {
    write_table(path_, count, fixture_record);
    auto t = folder_.open(path_, true);
    EXPECT_TRUE(tix::ok(t));
    return t.ok() ? *t : nullptr;
  }
  uint64_t index_checksum() {
    auto bytes = core::read_file(*core::posix_env(), folder_.file("fixture.cdx"));
    EXPECT_TRUE(tix::ok(bytes));
    return bytes.ok() ? fnv1a(*bytes) : 0;
  }

  IndexFolder folder_;
  std::string path_ = folder_.file("fixture.dbf");
};

// The checksums were taken from files written by the builder that sorted and packed
// one key object at a time; every step must keep writing the same bytes.
TEST_F(TagBuildTest, FilesKeepTheirBytes) {
  auto t = open_fixture(6000);
  ASSERT_TRUE(t);
  struct Step {
    const char* what;
    std::function<core::Status()> run;
    uint64_t checksum;
  };
  const std::vector<Step> steps = {
      {"create_tags",
       [&] { return table::create_tags(*t, folder_.compiler(), fixture_tags()); },
       0x71ae4f47cb57111aULL},
      {"rebuild_index", [&] { return table::rebuild_index(*t, folder_.compiler()); }, 0x9a98a26004b32675ULL},
      {"pack", [&] { return t->pack(); }, 0xb91977113c02b875ULL},
      {"a tag added later",
       [&] { return table::create_tag(*t, folder_.compiler(), {"LATE", "name+code"}); }, 0x4d9a59f895bd221bULL},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(tix::ok(step.run()));
    const uint64_t sum = index_checksum();
    EXPECT_EQ(sum, step.checksum) << std::hex << "0x" << sum;
  }
}

// Keys taken from field bytes (blank, zero and NUL dates, signed and padded numbers)
// equal the keys the evaluator computes for the same records.
TEST_F(TagBuildTest, BuiltKeysEqualEvaluatedKeys) {
  auto t = open_fixture(3000);
  ASSERT_TRUE(t);
  const std::vector<TagDefinition> tags = {
      {"NAME", "name"},          {"WHEN", "when"},      {"WHENS", "DTOS(when)+name"},
      {"QTY", "qty"},            {"AMT", "amt"},        {"JOIN", "code+name+DTOS(when)+long"},
      {"NAMEF", "name", "!DELETED()"}};
  ASSERT_TRUE(tix::ok(table::create_tags(*t, folder_.compiler(), tags)));
  auto idx = table::StructuralIndex::of(*t);
  ASSERT_TRUE(idx);
  for (const TagDefinition& def : tags) {
    SCOPED_TRACE(def.name);
    auto cursor = table::TagCursor::open(*t, def.name);
    ASSERT_TRUE(tix::ok(cursor));
    auto entries = tix::walk(*cursor);
    ASSERT_TRUE(tix::ok(entries));
    size_t expected = 0;
    for (uint32_t r = 1; r <= t->record_count(); ++r) {
      auto rec = t->read_record(r);
      ASSERT_TRUE(tix::ok(rec));
      auto key = idx->record_key(def.name, *rec, r);
      ASSERT_TRUE(tix::ok(key));
      expected += key->has_value() ? 1 : 0;
    }
    ASSERT_EQ(entries->size(), expected);
    for (const auto& [key, recno] : *entries) {
      auto rec = t->read_record(recno);
      ASSERT_TRUE(tix::ok(rec));
      auto evaluated = idx->record_key(def.name, *rec, recno);
      ASSERT_TRUE(tix::ok(evaluated));
      ASSERT_TRUE(evaluated->has_value()) << "record " << recno;
      ASSERT_EQ(key, **evaluated) << "record " << recno;
    }
  }
}

// Field bytes that do not decode stop the build with the evaluator's corruption
// status naming the field, and no tag is created.
TEST_F(TagBuildTest, UndecodableFieldBytesStopTheBuild) {
  struct Case {
    const char* what;
    size_t field;
    std::string bytes;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"letters in a date, date key", kWhen, "2023AB01", "when"},
      {"letters in a date, DTOS", kWhen, "2023AB01", "DTOS(when)+name"},
      {"no such day", kWhen, "20230230", "name+DTOS(when)"},
      {"a sign inside a number", kQty, "12-3", "qty"},
      {"a sign alone", kQty, "    -", "qty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_table(path_, 40, [&](const table::RecordLayout& layout, std::string& rec, uint32_t n) {
      fixture_record(layout, rec, n);
      if (n == 25) {
        put_bytes(layout, rec, c.field, c.bytes);
      }
    });
    {
      auto t = folder_.open(path_, true);
      ASSERT_TRUE(tix::ok(t));
      const core::Status s = table::create_tags(**t, folder_.compiler(), {{"BAD", c.key}});
      EXPECT_TRUE(tix::fails_with(s, core::StatusCode::kCorruption));
      EXPECT_NE(s.message().find("record 26"), std::string::npos) << s.message();
      EXPECT_NE(s.message().find(fixture_fields()[c.field].name), std::string::npos)
          << s.message();
      EXPECT_FALSE((*t)->has_structural_index_flag());
    }
    ASSERT_TRUE(tix::ok(core::posix_env()->remove(path_)));
  }
}

// A table whose index has no file lets its appends be written in bulk; once it has a
// tag every append must reach the index.
TEST_F(TagBuildTest, AppendsGoInBulkOnlyWhileNoTagNeedsThem) {
  auto t = open_fixture(10);
  ASSERT_TRUE(t);
  ASSERT_TRUE(table::StructuralIndex::of(*t));
  EXPECT_TRUE(t->can_append_records());
  ASSERT_TRUE(tix::ok(table::create_tag(*t, folder_.compiler(), {"NAME", "name"})));
  EXPECT_FALSE(t->can_append_records());
  ASSERT_TRUE(tix::ok(table::detach_index(*t)));
  EXPECT_TRUE(t->can_append_records());
}

// --- flat key blocks -------------------------------------------------------------------

table::KeyBlock block_of(const table::KeyList& keys, uint32_t key_len) {
  table::KeyBlock b;
  b.key_len = key_len;
  for (const auto& [key, recno] : keys) {
    const std::string k = table::character_key(key, key_len);
    b.bytes.insert(b.bytes.end(), k.begin(), k.end());
    b.recnos.push_back(recno);
  }
  return b;
}

// Enough keys for several leaves and an interior level, record numbers out of order,
// repeated values and keys that differ only past their first 8 bytes.
table::KeyList many_keys() {
  table::KeyList keys;
  for (uint32_t i = 0; i < 3000; ++i) {
    const uint32_t recno = (i * 7919) % 3000 + 1;
    keys.emplace_back("PREFIX__" + std::to_string(i % 211) + (i % 3 == 0 ? "" : "x"), recno);
  }
  return keys;
}

// Keys pushed in this order into tag `tag` of a collector.
void push_keys(table::KeyCollector& c, size_t tag, const table::KeyList& keys, uint32_t key_len) {
  for (const auto& [key, recno] : keys) {
    const std::string k = table::character_key(key, key_len);
    std::memcpy(c.key_space(tag), k.data(), key_len);
    ASSERT_TRUE(tix::ok(c.push(tag, recno)));
  }
}

// Memory for a collector of one tag of `key_len` bytes that holds `keys` keys at once.
size_t memory_for(size_t keys, uint32_t key_len) {
  return keys * (key_len + 4 + 2 * 16);
}

// The names in a folder of the memory Env.
std::vector<std::string> names_in(core::MemoryEnv& env, const std::string& dir) {
  std::vector<std::string> out;
  auto entries = env.list(dir);
  EXPECT_TRUE(tix::ok(entries));
  if (entries.ok()) {
    for (const core::DirEntry& e : *entries) {
      out.push_back(e.name);
    }
  }
  return out;
}

// A block and a collector build the file a key list builds, on every kind of tag,
// whether the collector holds every key or sorted most of them into runs of 100 on its
// scratch file (removed with the collector).
TEST(KeyBlockBuild, WritesTheBytesOfTheKeyListBuild) {
  struct Case {
    const char* what;
    TagKind kind;
    table::KeyList keys;
  };
  const std::vector<Case> cases = {
      {"empty", TagKind::kRegular, {}},
      {"one key", TagKind::kRegular, {{"a", 4}}},
      {"many, regular", TagKind::kRegular, many_keys()},
      {"many, unique", TagKind::kUnique, many_keys()},
      {"ties in record order", TagKind::kRegular, {{"same", 9}, {"same", 2}, {"same", 5}, {"", 1}}},
  };
  enum class Via { kList, kBlock, kCollected, kRuns };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::MemoryEnv env;
    ASSERT_TRUE(tix::ok(env.create_dir("/k")));
    std::vector<std::string> files;
    for (const Via via : {Via::kList, Via::kBlock, Via::kCollected, Via::kRuns}) {
      const std::string path = "/k/" + std::to_string(static_cast<int>(via)) + ".cdx";
      auto cdx = table::CdxFile::create(env, path);
      ASSERT_TRUE(tix::ok(cdx));
      ASSERT_TRUE(tix::ok((*cdx)->create_tag(cdx_test::char_tag("T", 24, c.kind))));
      core::Status s;
      if (via == Via::kList) {
        s = (*cdx)->build_tag("T", c.keys);
      } else if (via == Via::kBlock) {
        s = (*cdx)->build_tag("T", block_of(c.keys, 24));
      } else {
        const size_t memory = via == Via::kRuns ? memory_for(100, 24) : memory_for(5000, 24);
        table::KeyCollector keys(env, "/k/t", {24}, 0, memory);
        push_keys(keys, 0, c.keys, 24);
        // The last keys stay in memory: a tag's slots are written out only when
        // another key comes.
        const size_t runs = c.keys.empty() ? 0 : (c.keys.size() - 1) / 100;
        EXPECT_EQ(keys.runs(), via == Via::kRuns ? runs : 0);
        s = (*cdx)->build_tag("T", keys, 0);
      }
      ASSERT_TRUE(tix::ok(s));
      ASSERT_TRUE(tix::ok((*cdx)->verify("T")));
      cdx->reset();
      auto bytes = core::read_file(env, path);
      ASSERT_TRUE(tix::ok(bytes));
      files.push_back(*bytes);
    }
    for (size_t i = 1; i < files.size(); ++i) {
      EXPECT_TRUE(files[0] == files[i]) << "way " << i;
    }
    EXPECT_EQ(names_in(env, "/k"), (std::vector<std::string>{"0.cdx", "1.cdx", "2.cdx", "3.cdx"}));
  }
}

TEST(KeyBlockBuild, RefusesWhatTheTagCannotHold) {
  struct Case {
    const char* what;
    TagKind kind;
    table::KeyBlock block;
    core::StatusCode code;
  };
  table::KeyBlock short_bytes = block_of({{"a", 1}, {"b", 2}}, 8);
  short_bytes.bytes.pop_back();
  const std::vector<Case> cases = {
      {"another key length", TagKind::kRegular, block_of({{"a", 1}}, 7),
       core::StatusCode::kInvalidArgument},
      {"bytes for fewer keys", TagKind::kRegular, short_bytes, core::StatusCode::kInvalidArgument},
      {"record number 0", TagKind::kRegular, block_of({{"a", 1}, {"b", 0}}, 8),
       core::StatusCode::kInvalidArgument},
      {"one entry twice", TagKind::kRegular, block_of({{"a", 3}, {"b", 1}, {"a", 3}}, 8),
       core::StatusCode::kInvalidArgument},
      {"a candidate value twice", TagKind::kCandidate, block_of({{"a", 3}, {"a", 1}}, 8),
       core::StatusCode::kExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::MemoryEnv env;
    auto cdx = table::CdxFile::create(env, "t.cdx");
    ASSERT_TRUE(tix::ok(cdx));
    ASSERT_TRUE(tix::ok((*cdx)->create_tag(cdx_test::char_tag("T", 8, c.kind))));
    ASSERT_TRUE(tix::ok((*cdx)->build_tag("T", block_of({{"kept", 1}}, 8))));
    EXPECT_TRUE(tix::fails_with((*cdx)->build_tag("T", c.block), c.code));
    auto entries = (*cdx)->entries("T");
    ASSERT_TRUE(tix::ok(entries));
    ASSERT_EQ(entries->size(), 1u);  // the tag as it was
    EXPECT_EQ((*entries)[0].recno, 1u);
  }
}

// Repeats that meet only in the merge of two runs are refused as in one sort; a record
// number 0 is refused at the push; a run cut short on the scratch file stops the build.
// Each time the tag is left as it was.
TEST(KeyBlockBuild, RunsRefuseWhatOneSortRefuses) {
  struct Case {
    const char* what;
    TagKind kind;
    table::KeyList keys;  // runs of two
    core::StatusCode code;
    bool cut = false;
  };
  const std::vector<Case> cases = {
      {"one entry in two runs", TagKind::kRegular, {{"a", 3}, {"b", 4}, {"c", 5}, {"a", 3}},
       core::StatusCode::kInvalidArgument},
      {"a candidate value in two runs", TagKind::kCandidate,
       {{"b", 1}, {"a", 2}, {"c", 3}, {"a", 4}}, core::StatusCode::kExists},
      {"a run cut short", TagKind::kRegular, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}},
       core::StatusCode::kCorruption, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::MemoryEnv env;
    ASSERT_TRUE(tix::ok(env.create_dir("/k")));
    auto cdx = table::CdxFile::create(env, "/k/t.cdx");
    ASSERT_TRUE(tix::ok(cdx));
    ASSERT_TRUE(tix::ok((*cdx)->create_tag(cdx_test::char_tag("T", 8, c.kind))));
    ASSERT_TRUE(tix::ok((*cdx)->build_tag("T", block_of({{"kept", 1}}, 8))));
    table::KeyCollector keys(env, "/k/t", {8}, 0, memory_for(2, 8));
    push_keys(keys, 0, c.keys, 8);
    ASSERT_GE(keys.runs(), 1u);
    EXPECT_TRUE(tix::fails_with(keys.push(0, 0), core::StatusCode::kInvalidArgument));
    if (c.cut) {
      for (const std::string& name : names_in(env, "/k")) {
        if (name.ends_with(".tmp")) {
          auto f = env.open("/k/" + name, core::OpenMode::kReadWrite,
                            core::CreateMode::kOpenExisting);
          ASSERT_TRUE(tix::ok(f));
          ASSERT_TRUE(tix::ok((*f)->truncate(20)));
        }
      }
    }
    EXPECT_TRUE(tix::fails_with((*cdx)->build_tag("T", keys, 0), c.code));
    auto entries = (*cdx)->entries("T");
    ASSERT_TRUE(tix::ok(entries));
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].recno, 1u);
  }
}

// One collector keeps the keys of several tags apart, however they spill.
TEST(KeyBlockBuild, CollectorKeepsTagsApart) {
  core::MemoryEnv env;
  ASSERT_TRUE(tix::ok(env.create_dir("/k")));
  table::KeyList longer = many_keys();
  table::KeyList shorter;
  for (uint32_t r = 1; r <= 700; ++r) {
    shorter.emplace_back(std::to_string((r * 31) % 97), r);
  }
  table::KeyCollector keys(env, "/k/t", {24, 4}, 0, 10000);
  for (size_t i = 0; i < longer.size(); ++i) {
    push_keys(keys, 0, {longer[i]}, 24);
    if (i < shorter.size()) {
      push_keys(keys, 1, {shorter[i]}, 4);
    }
  }
  EXPECT_GT(keys.runs(), 2u);
  EXPECT_EQ(keys.count(0), longer.size());
  EXPECT_EQ(keys.count(1), shorter.size());
  auto cdx = table::CdxFile::create(env, "/k/t.cdx");
  ASSERT_TRUE(tix::ok(cdx));
  ASSERT_TRUE(tix::ok((*cdx)->create_tag(cdx_test::char_tag("L", 24, TagKind::kRegular))));
  ASSERT_TRUE(tix::ok((*cdx)->create_tag(cdx_test::char_tag("S", 4, TagKind::kRegular))));
  ASSERT_TRUE(tix::ok((*cdx)->build_tag("L", keys, 0)));
  ASSERT_TRUE(tix::ok((*cdx)->build_tag("S", keys, 1)));
  for (const auto& [tag, list, len] :
       {std::tuple{"L", &longer, 24u}, std::tuple{"S", &shorter, 4u}}) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(tix::ok((*cdx)->verify(tag)));
    auto entries = (*cdx)->entries(tag);
    ASSERT_TRUE(tix::ok(entries));
    std::vector<table::IndexEntry> want;
    for (const auto& [key, recno] : *list) {
      want.push_back({table::character_key(key, len), recno});
    }
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
      return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    });
    EXPECT_TRUE(*entries == want);
  }
}

}  // namespace
