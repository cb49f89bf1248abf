// The update folder NEWTALVO as the build writes it: the template tables read back by
// an independent reader (Python's dbfread) with the fields, widths and records of the
// structure files, the sound files read by Python's wave module, and the grid-layout
// files with every column in its designed place.
#include "app/libs/templates.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app/libs/schema.h"
#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "tests/support/test_util.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Every table of the folder as dbfread sees it: {"RAW.DBF": {"fields": [[name, type,
// length, decimals], ...], "records": n, "version": byte}}.
constexpr const char* kDbfreadScript = R"PY(
import json, os, sys
from dbfread import DBF
out = {}
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.upper().endswith('.DBF'):
        continue
    t = DBF(os.path.join(folder, name), load=True, char_decode_errors='strict')
    out[name] = {'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
                 'records': len(t.records), 'version': t.header.dbversion,
                 'first': {k: str(v) for k, v in t.records[0].items()} if t.records else {}}
print(json.dumps(out))
)PY";

// Gives, under each file's base name, channels, bytes per sample, rate, frame count and peak. The
// peak is the largest absolute value among the samples, read two bytes at a time as signed
// little-endian numbers, so it is only meaningful for 16-bit files.
constexpr const char* kWaveScript = R"PY(
import json, sys, wave
out = {}
for path in sys.argv[1:]:
    w = wave.open(path, 'rb')
    frames = w.readframes(w.getnframes())
    peak = max(abs(int.from_bytes(frames[i:i+2], 'little', signed=True))
               for i in range(0, len(frames), 2))
    out[path.rsplit('/', 1)[1]] = [w.getnchannels(), w.getsampwidth(), w.getframerate(),
                                   w.getnframes(), peak]
print(json.dumps(out))
)PY";

// True only if a child Python can import the module. The echo runs only after a successful import,
// so a missing interpreter also gives false and the test is skipped instead of failing.
bool have_python_module(const char* module) {
  auto r = testing_support::run_command(std::string(kPython) + " -c 'import " + module +
                                        "' 2>/dev/null && echo yes");
  return r.output == "yes\n";
}

// The one-letter type code that dbfread reports for a field. A type with no case here gives "?",
// which matches no real code and so fails the comparison.
std::string type_letter(table::FieldType type) {
  switch (type) {
    case table::FieldType::kCharacter:
      return "C";
    case table::FieldType::kNumeric:
      return "N";
    case table::FieldType::kFloat:
      return "F";
    case table::FieldType::kDate:
      return "D";
    case table::FieldType::kLogical:
      return "L";
    case table::FieldType::kMemo:
      return "M";
    default:
      return "?";
  }
}

// Runs the script from a scratch file and parses what it prints as JSON. The args go into the
// shell command as they are, so several paths are joined with spaces. Parsing is told not to
// throw: bad output yields a discarded value, and the check then shows the raw text.
nlohmann::json run_script(const char* script, const std::string& args) {
  testing_support::TempDir scratch;
  testing_support::write_bytes(scratch.path() / "s.py", script);
  auto r =
      testing_support::run_command(std::string(kPython) + " " + scratch.file("s.py") + " " + args);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  auto doc = nlohmann::json::parse(r.output, nullptr, false);
  EXPECT_FALSE(doc.is_discarded()) << r.output;
  return doc;
}

class TemplatesTest : public ::testing::Test {
 protected:
  // Runs anew for each test, so each has its own folder. It is written to the real disk because
  // the Python child has to read it. dir_ is already constructed when this body runs, so folder()
  // can be used here.
  TemplatesTest() {
    EXPECT_TRUE(app::templates::write_update_folder(*core::posix_env(), folder()).ok());
  }
  std::string folder() const { return dir_.file("NEWTALVO"); }

  testing_support::TempDir dir_;
};

TEST_F(TemplatesTest, TemplatesReadByDbfreadMatchTheStructureFiles) {
  if (!have_python_module("dbfread")) {
    GTEST_SKIP() << "python3-dbfread is not installed; the independent reader is skipped";
  }
  const nlohmann::json doc = run_script(kDbfreadScript, folder());
  // Equal counts, together with the lookup of each expected name below, also rule out an extra
  // table in the folder.
  ASSERT_EQ(doc.size(), app::schema::all_tables().size());
  for (const auto& def : app::schema::all_tables()) {
    const std::string file = app::templates::template_file_name(def);
    SCOPED_TRACE(file);
    ASSERT_TRUE(doc.contains(file));
    const auto& t = doc.at(file);
    EXPECT_EQ(t.at("version").get<int>(), def.has_memo_fields() ? 0xF5 : 0x03);
    ASSERT_EQ(t.at("fields").size(), def.fields.size());
    for (size_t i = 0; i < def.fields.size(); ++i) {
      const auto& f = t.at("fields")[i];
      const auto& want = def.fields[i];
      std::string upper = want.name;
      // The structure files may spell names in lower case while the table header holds upper case.
      // The cast to unsigned char is needed because toupper is undefined for negative char values.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(f[0].get<std::string>(), upper);
      EXPECT_EQ(f[1].get<std::string>(), type_letter(want.type)) << want.name;
      // A memo field holds a 10-byte block reference in the record, whatever width the structure
      // gives.
      EXPECT_EQ(f[2].get<int>(), want.type == table::FieldType::kMemo ? 10 : want.width)
          << want.name;
      EXPECT_EQ(f[3].get<int>(), want.decimals) << want.name;
    }
    EXPECT_EQ(t.at("records").get<size_t>(), def.records.size());
    // The first shipped record's values, as the reader decodes them.
    if (!def.records.empty()) {
      for (const auto& [name, value] : def.records[0].values) {
        // Only text is compared, because the script turns values into strings with str() and
        // Python would write numbers, dates and logicals in its own form.
        if (value.kind() != core::ValueKind::kText) continue;
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The reader drops the blanks that pad a character field, so the expected value is trimmed
        // in the same way.
        EXPECT_EQ(t.at("first").at(upper).get<std::string>(), core::trim_right(value.as_text()))
            << name;
      }
    }
  }
}

TEST_F(TemplatesTest, SoundFilesArePcmWaves) {
  if (!have_python_module("wave")) GTEST_SKIP() << "python3 has no wave module";
  std::string args;
  // Each path is preceded by a space, which separates it from the script name or the path before
  // it.
  for (const char* name : app::templates::kSoundFiles) args += " " + folder() + "/" + name;
  const nlohmann::json doc = run_script(kWaveScript, args);
  struct Want {
    const char* name;
    int frames;
    bool audible;
  };
  // At 8000 frames a second, 1600 frames last 0.2 s, 2400 last 0.3 s and 800 last 0.1 s.
  for (const Want& w : {Want{"beep.wav", 1600, true}, Want{"whoops.wav", 2400, true},
                        Want{"silence.wav", 800, false}}) {
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(doc.contains(w.name));
    const auto& v = doc.at(w.name);
    EXPECT_EQ(v[0].get<int>(), 1);
    EXPECT_EQ(v[1].get<int>(), 2);
    EXPECT_EQ(v[2].get<int>(), 8000);
    EXPECT_EQ(v[3].get<int>(), w.frames);
    // Here 8000 is an amplitude, not the rate: about a quarter of the 16-bit maximum of 32767. The
    // two signals must peak above it and the silent file must not.
    EXPECT_EQ(v[4].get<int>() > 8000, w.audible) << v[4];
  }
}

// Each grid file holds the order variables 1..n in designed order, then the widths,
// all positive; the marker and the option-marker template are there.
TEST_F(TemplatesTest, GridFilesHoldEveryColumnInItsDesignedPlace) {
  struct Grid {
    const char* file;
    const char* order;
    const char* width;
    int columns;
  };
  for (const Grid& g : {Grid{"HVLJG1O.MEM", "JOGRID1O", "JOGRID1W", 18},
                        Grid{"HVLJPART.MEM", "JGRID1O", "JGRID1W", 6}}) {
    SCOPED_TRACE(g.file);
    auto mem = data::MemFile::read(*core::posix_env(), folder() + "/" + g.file);
    ASSERT_TRUE(mem.ok()) << mem.status().to_string();
    // One order and one width variable per column, so 18 columns give 36 and 6 give 12. The exact
    // count means nothing else is saved in the file.
    ASSERT_EQ(mem->vars().size(), static_cast<size_t>(2 * g.columns));
    for (int n = 1; n <= g.columns; ++n) {
      const auto* order = mem->find(g.order + std::to_string(n));
      const auto* width = mem->find(g.width + std::to_string(n));
      ASSERT_NE(order, nullptr) << n;
      ASSERT_NE(width, nullptr) << n;
      EXPECT_EQ(order->type(), data::MemType::kNumber);
      // Column n must hold the number n, so the template shows the columns in their designed
      // order.
      EXPECT_EQ(order->stored_double(), n);
      EXPECT_GE(width->stored_double(), 40);
    }
  }
  // updhvlj looks for RUNUPD: without it, a run only reports that the update folder is not
  // present.
  EXPECT_TRUE(core::posix_env()->exists(folder() + "/RUNUPD"));
  auto marker = core::read_file(*core::posix_env(), folder() + "/FXPCOPY.EXE");
  ASSERT_TRUE(marker.ok());
  EXPECT_FALSE(marker->empty());
}

// A rewrite replaces files of the same names in any case instead of adding a second
// spelling beside them, and leaves other files alone.
TEST(TemplatesRewriteTest, ARewriteReplacesFilesWhateverTheirCase) {
  core::MemoryEnv env;
  ASSERT_TRUE(env.create_dir("/u/NEWTALVO").ok());
  ASSERT_TRUE(core::write_file_atomic(env, "/u/NEWTALVO/raw.dbf", "stale").ok());
  ASSERT_TRUE(core::write_file_atomic(env, "/u/NEWTALVO/hvljpart.mem", "stale").ok());
  ASSERT_TRUE(core::write_file_atomic(env, "/u/NEWTALVO/notes.txt", "mine").ok());
  ASSERT_TRUE(app::templates::write_update_folder(env, "/u/NEWTALVO").ok());
  auto entries = env.list("/u/NEWTALVO");
  ASSERT_TRUE(entries.ok());
  int raw = 0;
  int parts = 0;
  for (const auto& e : *entries) {
    // Counted without regard to case, so a new RAW.DBF written beside the old raw.dbf would make
    // this 2.
    raw += core::equals_ignore_case(e.name, "raw.dbf") ? 1 : 0;
    parts += core::equals_ignore_case(e.name, "hvljpart.mem") ? 1 : 0;
  }
  EXPECT_EQ(raw, 1);
  EXPECT_EQ(parts, 1);
  // Read by the lower-case names the stale files were given, which must now lead to the new
  // content.
  EXPECT_EQ(*core::read_file(env, "/u/NEWTALVO/hvljpart.mem"), app::templates::parts_grid_file());
  EXPECT_EQ(*core::read_file(env, "/u/NEWTALVO/notes.txt"), "mine");
  EXPECT_NE(*core::read_file(env, "/u/NEWTALVO/raw.dbf"), "stale");
}

}  // namespace
