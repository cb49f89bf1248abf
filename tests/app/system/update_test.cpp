// temp/updhvlj over fixture folders: tables installed, rebuilt when their record size
// changed, left alone when it did not, the counter, replace and if-absent rules, the
// grid-layout files, the messages of the run, a table another process holds open,
// and failures that must leave the live table as it was.
#include "app/temp/updhvlj.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/libs/schema.h"
#include "app/libs/templates.h"
#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/core/path.h"
#include "platform/data/mem_file.h"
#include "platform/data/session.h"
#include "platform/table/structural_index.h"
#include "platform/table/table_ops.h"
#include "tests/support/app_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_util.h"

namespace {

using Message = ui::HeadlessHost::Message;
using Vars = testing_support::AppFixture::Vars;
using core::Value;

Value text(const char* s) { return Value::text(s); }
Value num(int64_t n) { return Value::number(core::Decimal::from_int(n)); }

// The fields of table `name` as its structure gives them, less those named in `drop`.
std::vector<table::FieldSpec> fields_without(const std::string& name,
                                             const std::vector<std::string>& drop) {
  std::vector<table::FieldSpec> out;
  for (const auto& spec : app::schema::find_table(name)->field_specs()) {
    bool dropped = false;
    for (const auto& d : drop) dropped = dropped || core::equals_ignore_case(spec.name, d);
    if (!dropped) out.push_back(spec);
  }
  return out;
}

// The value of a field as text without trailing blanks ("" for blank numbers).
std::string cell(table::Table& t, uint32_t recno, const std::string& field) {
  auto index = t.field_index(field);
  EXPECT_TRUE(index.has_value()) << field;
  if (!index) return "?";
  auto raw = t.read_record(recno);
  EXPECT_TRUE(raw.ok()) << raw.status().to_string();
  if (!raw.ok()) return "?";
  if (t.is_blank(*raw, *index)) return "";
  auto v = t.value(*raw, *index, recno);
  EXPECT_TRUE(v.ok()) << v.status().to_string();
  if (!v.ok()) return "?";
  switch (v->kind()) {
    case core::ValueKind::kText:
      return std::string(core::trim_right(v->as_text()));
    case core::ValueKind::kNumber:
      return v->as_number().to_string();
    default:
      return "other";
  }
}

class UpdateTest : public ::testing::Test {
 protected:
  UpdateTest() : app_(env_, "/work") {
    EXPECT_TRUE(app::templates::write_update_folder(env_, "/work/NEWTALVO").ok());
  }
  ~UpdateTest() override { EXPECT_TRUE(app_.failures().empty()) << app_.failures()[0]; }

  // A live table of `name` with `fields`, `rows` appended and the records numbered in
  // `deleted` marked deleted. Returns its path.
  std::string make_table(const std::string& name, std::vector<table::FieldSpec> fields,
                         const std::vector<Vars>& rows, const std::vector<uint32_t>& deleted = {}) {
    const std::string path = app_.table_path(name);
    EXPECT_TRUE(table::create_table(app_.catalog(), path, std::move(fields)).ok()) << name;
    for (const auto& row : rows) app_.add(name, row);
    auto t = app_.catalog().open(path);
    EXPECT_TRUE(t.ok());
    for (uint32_t r : deleted) EXPECT_TRUE((*t)->delete_record(r).ok());
    return path;
  }

  std::shared_ptr<table::Table> open(const std::string& path) {
    auto t = app_.catalog().open(path);
    EXPECT_TRUE(t.ok()) << path << ": " << t.status().to_string();
    return t.ok() ? *t : nullptr;
  }

  // Every file under the working folder with its bytes.
  std::map<std::string, std::string> snapshot(const std::string& dir = "/work") {
    std::map<std::string, std::string> files;
    auto entries = env_.list(dir);
    EXPECT_TRUE(entries.ok());
    for (const auto& e : *entries) {
      const std::string path = dir + "/" + e.name;
      if (e.is_dir) {
        for (auto& [p, bytes] : snapshot(path)) files[p] = bytes;
      } else {
        files[path] = *core::read_file(env_, path);
      }
    }
    return files;
  }

  std::string bytes(const std::string& path) {
    auto b = core::read_file(env_, path);
    EXPECT_TRUE(b.ok()) << path;
    return b.ok() ? *b : std::string();
  }

  core::Status run(const std::string& key = "Y") {
    app_.host().answer_key(key, "Press Y to Confirm System Update");
    return temp::updhvlj(app_.program());
  }

  core::MemoryEnv env_;
  testing_support::AppFixture app_;
};

TEST_F(UpdateTest, AFreshFolderGetsEveryTableAndFileInTheOlderFormat) {
  ASSERT_TRUE(run().ok());
  for (const auto& row : temp::updhvlj_manifest()) {
    SCOPED_TRACE(row.table);
    const auto* def = app::schema::find_table(row.table);
    auto t = open(app_.table_path(row.table));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->version(), def->has_memo_fields() ? 0xF5 : 0x03);
    EXPECT_EQ(t->fields().size(), def->fields.size());
    const size_t expected = row.rule == temp::UpdateRule::kCounter ? 1 : def->records.size();
    EXPECT_EQ(t->record_count(), expected);
  }
  auto counter = open(app_.table_path("hvljpono"));
  EXPECT_EQ(cell(*counter, 1, "lstpono"), "");
  EXPECT_EQ(*core::find_file(env_, "/work/dfilter.dbf"), "/work/Dfilter.dbf");
  EXPECT_EQ(bytes("/work/data/fxpcopy.exe"), bytes("/work/NEWTALVO/FXPCOPY.EXE"));
  EXPECT_EQ(bytes("/work/HVLJG1O.MEM"), app::templates::order_grid_file());
  EXPECT_EQ(bytes("/work/HVLJPART.MEM"), app::templates::parts_grid_file());
  for (const char* leftover : {"/work/data/_updraw.dbf", "/work/data/_updraw.fpt"}) {
    EXPECT_FALSE(env_.exists(leftover)) << leftover;
  }

  const auto& m = app_.host().messages();
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[0].kind, Message::Kind::kPrompt);
  EXPECT_EQ(m[0].text, "Press Y to Confirm System Update");
  const std::pair<Message::Kind, const char*> rest[] = {
      {Message::Kind::kNoWait, "Checking MEM File"},
      {Message::Kind::kNoWait, "QMR Files"},
      {Message::Kind::kNoWait, "Vehicle Master Files"},
      {Message::Kind::kWait, "System Update Completed - Please run Index Data Files"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m[i + 1].kind, rest[i].first);
    EXPECT_EQ(m[i + 1].text, rest[i].second);
  }
  ASSERT_EQ(app_.runtime().keyboard_buffer().size(), 1u);
  ui::KeyboardBuffer keys = app_.runtime().keyboard_buffer();
  EXPECT_EQ(keys.pop().name(), "ALT+S");
}

// rsal lacks two fields of its new structure and holds a deleted record: the rebuilt
// table holds the old undeleted records, the new fields blank, in the older format;
// the old table, as it was without its deleted record, is in OLDTALVO (made here).
TEST_F(UpdateTest, AStructureThatGainedFieldsIsRebuiltWithTheOldRecords) {
  const std::string path =
      make_table("rsal", fields_without("rsal", {"desc", "sort1"}),
                 {{{"tagnum", text("A-100")}, {"rcvqty", num(4)}, {"vnum", text("T12")}},
                  {{"tagnum", text("GONE")}, {"rcvqty", num(9)}},
                  {{"tagnum", text("B-200")}, {"rcvqty", num(-2)}, {"comments", text("return")}}},
                 {2});
  ASSERT_FALSE(env_.exists("/work/OLDTALVO"));
  ASSERT_TRUE(run().ok());

  auto t = open(path);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->record_length(), open("/work/NEWTALVO/RSAL.DBF")->record_length());
  EXPECT_EQ(t->version(), 0x03);
  ASSERT_EQ(t->record_count(), 2u);
  EXPECT_EQ(cell(*t, 1, "tagnum"), "A-100");
  EXPECT_EQ(cell(*t, 1, "rcvqty"), "4");
  EXPECT_EQ(cell(*t, 1, "vnum"), "T12");
  EXPECT_EQ(cell(*t, 2, "tagnum"), "B-200");
  EXPECT_EQ(cell(*t, 2, "rcvqty"), "-2");
  EXPECT_EQ(cell(*t, 2, "comments"), "return");
  for (uint32_t r : {1u, 2u}) {
    EXPECT_EQ(cell(*t, r, "sort1"), "");
    EXPECT_EQ(cell(*t, r, "desc"), "");
    EXPECT_FALSE(*t->deleted(r));
  }

  auto old = open("/work/OLDTALVO/rsal.dbf");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->version(), 0x03);
  EXPECT_FALSE(old->field_index("sort1").has_value());
  ASSERT_EQ(old->record_count(), 2u);
  EXPECT_EQ(cell(*old, 2, "tagnum"), "B-200");
}

// A template that ships records and gained a field whose neighbour changed type and
// width: its records come first, then the old ones, values converted by name.
TEST_F(UpdateTest, TemplateRecordsComeFirstAndChangedFieldsAreConverted) {
  table::Catalog& catalog = app_.catalog();
  const std::string tmpl = "/work/NEWTALVO/RAWTYPE.DBF";
  ASSERT_TRUE(table::create_table(catalog, tmpl,
                                  {{"type", table::FieldType::kCharacter, 12, 0},
                                   {"desc", table::FieldType::kCharacter, 60, 0},
                                   {"rank", table::FieldType::kCharacter, 4, 0},
                                   {"shelf", table::FieldType::kCharacter, 8, 0}},
                                  {.overwrite = true})
                  .ok());
  {
    auto t = open(tmpl);
    ASSERT_TRUE(t->append({{{0, text("SHIPPED"), false}}}).ok());
  }
  make_table("rawtype",
             {{"type", table::FieldType::kCharacter, 10, 0},
              {"desc", table::FieldType::kCharacter, 60, 0},
              {"rank", table::FieldType::kNumeric, 3, 0}},
             {{{"type", text("FILTERS")}, {"desc", text("Oil and air")}, {"rank", num(7)}},
              {{"type", text("TIRES")}, {"rank", num(12)}}});
  ASSERT_TRUE(run().ok());
  auto t = open(app_.table_path("rawtype"));
  ASSERT_EQ(t->record_count(), 3u);
  const char* expected[3][4] = {
      {"SHIPPED", "", "", ""}, {"FILTERS", "Oil and air", "   7", ""}, {"TIRES", "", "  12", ""}};
  for (uint32_t r = 1; r <= 3; ++r) {
    EXPECT_EQ(cell(*t, r, "type"), expected[r - 1][0]);
    EXPECT_EQ(cell(*t, r, "desc"), expected[r - 1][1]);
    EXPECT_EQ(cell(*t, r, "rank"), expected[r - 1][2]);
    EXPECT_EQ(cell(*t, r, "shelf"), expected[r - 1][3]);
  }
}

// Two fields of equal width swapped: the record size is the template's, so the table,
// its deleted record and its index file stay byte for byte.
TEST_F(UpdateTest, AnEqualRecordSizeLeavesTableIndexAndDeletedRecordsAlone) {
  auto fields = fields_without("rinvloc", {});
  ASSERT_GE(fields.size(), 2u);
  std::swap(fields[0].name, fields[1].name);
  const std::string path =
      make_table("rinvloc", fields, {{{"loc", text("MAIN")}}, {{"loc", text("OLD")}}}, {2});
  {
    table::OpenOptions ex;
    ex.mode = table::ShareMode::kExclusive;
    auto t = app_.catalog().open(path, ex);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(table::create_tags(**t, *app_.catalog().key_compiler(), {{"loc", "loc"}}).ok());
  }
  const std::string cdx = *core::find_companion(env_, path, ".cdx");
  const std::string before = bytes(path);
  const std::string index_before = bytes(cdx);
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(bytes(path), before);
  EXPECT_EQ(bytes(cdx), index_before);
  EXPECT_FALSE(env_.exists("/work/OLDTALVO/rinvloc.dbf"));
}

// The counter: a rebuild keeps its last number and deletes the old memo file; a
// second run leaves it alone.
TEST_F(UpdateTest, TheCounterKeepsItsNumberThroughAnUpgrade) {
  const std::string path = make_table(
      "hvljpono",
      {{"lstpono", table::FieldType::kCharacter, 8, 0}, {"note", table::FieldType::kMemo, 10, 0}},
      {{{"lstpono", text("00000042")}, {"note", text("old")}}});
  ASSERT_TRUE(env_.exists("/work/data/hvljpono.fpt"));
  ASSERT_TRUE(run().ok());
  auto t = open(path);
  ASSERT_EQ(t->record_count(), 1u);
  EXPECT_EQ(t->version(), 0x03);
  EXPECT_EQ(cell(*t, 1, "lstpono"), "00000042");
  EXPECT_FALSE(env_.exists("/work/data/hvljpono.fpt"));
  t.reset();
  const std::string after = bytes(path);
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(bytes(path), after);
}

// rawrpts and filestat lose the user's records to the template's on every run;
// xlsfile keeps its path, whatever its structure.
TEST_F(UpdateTest, ReplaceAndIfAbsentRules) {
  app_.install("rawrpts");
  app_.add("rawrpts", {{"rptname", text("MY OWN REPORT")}});
  app_.install("filestat");
  app_.add("filestat", {{"tablename", text("zzz")}});
  const std::string xls = make_table("xlsfile", {{"filename", table::FieldType::kCharacter, 80, 0}},
                                     {{{"filename", text("F:\\HVL\\DATA\\RAW.DBF")}}});
  const std::string xls_before = bytes(xls);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(run().ok());
    for (const char* name : {"rawrpts", "filestat"}) {
      EXPECT_EQ(bytes(app_.table_path(name)),
                bytes("/work/NEWTALVO/" +
                      app::templates::template_file_name(*app::schema::find_table(name))))
          << name;
    }
    EXPECT_EQ(bytes(xls), xls_before);
    if (pass == 0) app_.add("rawrpts", {{"rptname", text("AGAIN")}});
  }
}

// Grid seeding: missing, incomplete and unreadable files get the template; a complete
// one stays, whatever its values.
struct GridCase {
  const char* name;
  const char* file;
  const char* last_var;
  std::vector<std::string> vars;  // empty with `raw` "" = no file
  std::string raw;                // bytes written as they are when not empty
  bool replaced;
};

TEST_F(UpdateTest, GridFilesAreSeededWhenMissingOrIncomplete) {
  auto order_vars = [](int last) {
    std::vector<std::string> v;
    for (int n = 1; n <= last; ++n) v.push_back("JOGRID1O" + std::to_string(n));
    return v;
  };
  const std::vector<GridCase> cases = {
      {"missing", "HVLJG1O.MEM", "JOGRID1O18", {}, "", true},
      {"lacks the 18th column", "HVLJG1O.MEM", "JOGRID1O18", order_vars(17), "", true},
      {"complete, lower-case name", "hvljg1o.mem", "JOGRID1O18", order_vars(18), "", false},
      {"not a saved-variable file", "HVLJPART.MEM", "jgrid1O6", {}, "garbage", true},
      {"complete parts grid",
       "HVLJPART.MEM",
       "jgrid1O6",
       {"JGRID1O1", "JGRID1O2", "JGRID1O3", "JGRID1O4", "JGRID1O5", "JGRID1O6", "JGRID1W1"},
       "",
       false},
  };
  auto folders = temp::update_folders(app_.program());
  ASSERT_TRUE(folders.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/work/" + std::string(c.file);
    std::string content = c.raw;
    if (!c.vars.empty()) {
      data::MemFile mem = data::MemFile::empty();
      for (const auto& v : c.vars) ASSERT_TRUE(mem.set(v, num(99)).ok());
      content = mem.serialize();
    }
    if (!content.empty()) {
      ASSERT_TRUE(core::write_file_atomic(env_, path, content).ok());
    }
    auto seeded = temp::seed_grid_file(env_, *folders,
                                       core::equals_ignore_case(c.last_var, "jgrid1O6")
                                           ? app::templates::kPartsGridFile
                                           : app::templates::kOrderGridFile,
                                       c.last_var);
    ASSERT_TRUE(seeded.ok()) << seeded.status().to_string();
    EXPECT_EQ(*seeded, c.replaced);
    const std::string live = *core::find_file(env_, path);
    const std::string expected =
        c.replaced ? bytes(*core::find_file(env_, "/work/NEWTALVO/" + std::string(c.file)))
                   : content;
    EXPECT_EQ(bytes(live), expected);
    (void)env_.remove(live);
  }
}

// Any key but Y or y changes nothing and shows nothing more; without RUNUPD only the
// folder message shows.
TEST_F(UpdateTest, NotConfirmedOrNoUpdateFolderChangesNothing) {
  make_table("rsal", fields_without("rsal", {"sort1"}), {{{"tagnum", text("A")}}});
  app_.install("rawrpts");
  app_.add("rawrpts", {{"rptname", text("MINE")}});
  const auto before = snapshot();
  for (const char* key : {"n", "N", "ESC", "ENTER", "SPACEBAR", "ALT+Y"}) {
    SCOPED_TRACE(key);
    const size_t shown = app_.host().messages().size();
    ASSERT_TRUE(run(key).ok());
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(app_.host().messages().size(), shown + 1);
    EXPECT_EQ(app_.host().messages().back().kind, Message::Kind::kPrompt);
  }
  ASSERT_TRUE(env_.remove("/work/NEWTALVO/RUNUPD").ok());
  const auto without_marker = snapshot();
  ASSERT_TRUE(temp::updhvlj(app_.program()).ok());
  EXPECT_EQ(snapshot(), without_marker);
  ASSERT_FALSE(app_.host().messages().empty());
  EXPECT_EQ(app_.host().messages().back().text,
            "System Update Directory Not Present -- Press Any Key");
  EXPECT_EQ(app_.host().messages().back().kind, Message::Kind::kWait);
}

TEST_F(UpdateTest, LowerCaseYConfirmsAndTablesOpenInTheMainSessionDoNotBlock) {
  const std::string path =
      make_table("rsal", fields_without("rsal", {"sort1"}), {{{"tagnum", text("A")}}});
  ASSERT_TRUE(app_.program().main_session().use(path).ok());
  ASSERT_TRUE(run("y").ok());
  EXPECT_TRUE(open(path)->field_index("sort1").has_value());
  EXPECT_TRUE(app_.program().main_session().aliases().empty());
}

// A failure other than "in use" stops the run with a box naming the table; the table
// is as it was and the rows after it do not run.
TEST_F(UpdateTest, AFailureStopsTheRunWithABoxNamingTheTable) {
  const std::string path =
      make_table("rsal", fields_without("rsal", {"sort1"}), {{{"tagnum", text("A")}}});
  ASSERT_TRUE(core::write_file_atomic(env_, "/work/OLDTALVO", "a file, not a folder").ok());
  const std::string before = bytes(path);
  app_.host().answer_key("Y", "Press Y to Confirm System Update");
  app_.host().answer_box(ui::Answer::kOk);
  const core::Status s = temp::updhvlj(app_.program());
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(bytes(path), before);
  EXPECT_FALSE(env_.exists(app_.table_path("vehicle")));
  EXPECT_TRUE(env_.exists(app_.table_path("raw")));  // row 2 ran before row 6
  const auto& box = app_.host().messages().back();
  EXPECT_EQ(box.kind, Message::Kind::kBox);
  EXPECT_EQ(box.icon, ui::Icon::kStop);
  EXPECT_EQ(box.title, "System Update");
  EXPECT_EQ(box.text.rfind("Unable to update Inventory Usage File: ", 0), 0u) << box.text;
  EXPECT_EQ(app_.runtime().keyboard_buffer().size(), 1u);
}

// Fault loop over the rebuild of a table with memo fields: failing each file change
// in turn, or killing the run after it, the live table and memo file are either
// exactly as they were or fully rebuilt, every record and memo readable, and a failed
// run that reports no commit leaves them as they were and no temporary file.
TEST(UpdateFaultTest, EveryFailedStepLeavesTheLiveTableAsItWas) {
  core::MemoryEnv base;
  ASSERT_TRUE(app::templates::write_update_folder(base, "/w/NEWTALVO").ok());
  ASSERT_TRUE(base.create_dir("/w/data").ok());
  const temp::UpdateFolders folders{"/w/NEWTALVO", "/w/OLDTALVO", "/w/data", "/w"};
  const temp::ManifestRow row{"name", temp::UpdateRule::kUpgrade};
  {
    table::Catalog catalog(base);
    auto fields = fields_without("name", {"oldname"});
    ASSERT_TRUE(table::create_table(catalog, "/w/data/name.dbf", fields).ok());
    auto t = catalog.open("/w/data/name.dbf");
    ASSERT_TRUE(t.ok());
    for (int i = 1; i <= 3; ++i) {
      std::vector<table::FieldValue> values = {
          {*(*t)->field_index("vendorno"), num(i), false},
          {*(*t)->field_index("supnam"), text(i == 2 ? "SECOND" : "VENDOR"), false}};
      for (size_t f = 0; f < (*t)->fields().size(); ++f) {
        if ((*t)->fields()[f].is_memo()) values.push_back({f, text("memo text"), false});
      }
      ASSERT_TRUE((*t)->append(values).ok());
    }
  }
  const auto originals = [&] {
    std::map<std::string, std::string> files;
    for (const char* p : {"/w/data/name.dbf", "/w/data/name.fpt"})
      files[p] = *core::read_file(base, p);
    return files;
  }();
  auto restore = [&] {
    for (const auto& [p, b] : originals) ASSERT_TRUE(core::write_file_atomic(base, p, b).ok());
    auto entries = base.list("/w/data");
    for (const auto& e : *entries) {
      if (!originals.count("/w/data/" + e.name)) {
        ASSERT_TRUE(base.remove("/w/data/" + e.name).ok());
      }
    }
  };

  core::FaultEnv fault(&base);
  int mutations = 0;
  {
    table::Catalog catalog(fault);
    fault.reset();
    auto done = temp::update_table(catalog, folders, row);
    ASSERT_TRUE(done.ok()) << done.status().to_string();
    ASSERT_EQ(*done, temp::TableOutcome::kRebuilt);
    mutations = fault.mutation_count();
  }
  ASSERT_GT(mutations, 5);
  // Failing mutation n alone (`killed` false), or every mutation after the nth (the
  // process killed there); then the table opened again, as the next run would.
  for (const bool killed : {false, true}) {
    for (int i = killed ? 0 : 1; i <= mutations; ++i) {
      SCOPED_TRACE((killed ? "killed after mutation " : "failing mutation ") + std::to_string(i));
      restore();
      core::Result<temp::TableOutcome> done = temp::TableOutcome::kKept;
      {
        table::Catalog catalog(fault);
        if (killed) {
          fault.stop_after(i);
        } else {
          fault.fail_at(i);
        }
        done = temp::update_table(catalog, folders, row);
        EXPECT_TRUE(fault.fired() || killed);
      }
      // A failure after the commit point leaves the new pair in force.
      const bool committed =
          done.ok() || done.status().message().find("are committed") != std::string::npos;
      table::Catalog check(base);
      auto t = check.open("/w/data/name.dbf");
      ASSERT_TRUE(t.ok()) << t.status().to_string();
      const bool rebuilt = (*t)->field_index("oldname").has_value();
      if (!killed) {
        EXPECT_EQ(rebuilt, committed) << done.status().to_string();
      }
      if (!rebuilt) {
        EXPECT_EQ(*core::read_file(base, "/w/data/name.dbf"), originals.at("/w/data/name.dbf"));
        EXPECT_EQ(*core::read_file(base, "/w/data/name.fpt"), originals.at("/w/data/name.fpt"));
      }
      ASSERT_EQ((*t)->record_count(), 3u);
      EXPECT_EQ(cell(**t, 2, "supnam"), "SECOND");
      for (size_t f = 0; f < (*t)->fields().size(); ++f) {
        if ((*t)->fields()[f].is_memo()) {
          EXPECT_EQ(cell(**t, 3, (*t)->fields()[f].name), "memo text");
        }
      }
      EXPECT_FALSE(base.exists("/w/data/name.rpl"));
      if (killed) {
        continue;  // a killed run leaves its temporary files, as the table check reports
      }
      auto entries = base.list("/w/data");
      for (const auto& e : *entries) {
        EXPECT_EQ(e.name.find("_upd"), std::string::npos) << e.name;
        EXPECT_EQ(e.name.find(".tmp"), std::string::npos) << e.name;
      }
    }
  }
}

// Another process holds rsal open: it is skipped with its message, left as it was,
// and the run goes on.
TEST(UpdatePeerTest, ATableOpenInAnotherProcessIsSkippedWithItsMessage) {
  testing_support::TempDir dir;
  core::Env& env = *core::posix_env();
  testing_support::AppFixture app(env, dir.path().string());
  ASSERT_TRUE(app::templates::write_update_folder(env, dir.file("NEWTALVO")).ok());
  const std::string path = app.table_path("rsal");
  ASSERT_TRUE(table::create_table(app.catalog(), path, fields_without("rsal", {"sort1"})).ok());
  app.add("rsal", {{"tagnum", text("HELD")}});
  const std::string before = testing_support::read_bytes(path);

  testing_support::PeerProcess peer;
  ASSERT_EQ(peer.send("table.open " + path + " shared"), "ok");
  app.host().answer_key("Y", "Press Y to Confirm System Update");
  ASSERT_TRUE(temp::updhvlj(app.program()).ok());
  EXPECT_EQ(testing_support::read_bytes(path), before);
  EXPECT_FALSE(env.exists(dir.file("OLDTALVO/rsal.dbf")));
  EXPECT_TRUE(env.exists(app.table_path("radj")));

  std::vector<std::string> texts = app.host().message_texts();
  const std::vector<std::string> expected = {
      "Press Y to Confirm System Update",
      "Checking MEM File",
      "QMR Files",
      "Inventory Usage File in Use-Can Not Update",
      "Vehicle Master Files",
      "System Update Completed - Please run Index Data Files"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(app.host().messages()[3].kind, Message::Kind::kWait);
  EXPECT_TRUE(app.failures().empty());

  ASSERT_EQ(peer.send("table.close " + path), "ok");
  app.host().answer_key("Y", "Press Y to Confirm System Update");
  ASSERT_TRUE(temp::updhvlj(app.program()).ok());
  auto t = app.catalog().open(path);
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE((*t)->field_index("sort1").has_value());
  EXPECT_EQ(cell(**t, 1, "tagnum"), "HELD");
}

}  // namespace
