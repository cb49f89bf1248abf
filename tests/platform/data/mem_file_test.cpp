// Saved-variable files: hand-made fixtures built byte by byte (no public sample file
// exists), byte-exact preservation of what we do not change, damaged records and a
// fault loop over the atomic write.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <ostream>

#include "platform/core/env.h"
#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "tests/platform/data/mem_bytes.h"

namespace {

using core::StatusCode;
using core::Value;
using data::MemFile;
using data::MemType;
using data::MemVar;

// ---- Fixture builders ---------------------------------------------------------------

using namespace mem_bytes;  // NOLINT(google-build-using-namespace)

// A one-dimensional array of two numbers.
std::string array_rec(const std::string& name) {
  // The four bytes after the header are two 16-bit sizes, rows 2 and columns 0, and 0 columns is
  // how a one-dimensional array is stored. Each element follows as a complete record with its own
  // 32-byte header and the array's name, so the whole comes to 32 + 4 + 2 * 40 = 116 bytes.
  return header(name, 'A', 1, 0) + std::string("\x02\0\0\0", 4) + number_rec(name, 1.0) +
         number_rec(name, 2.0);
}

// The fixture the reading tests share.
std::string fixture() {
  std::string f;
  // This record must stay first: the test that changes one variable compares it as the prefix of
  // the file and treats all that follows as the untouched tail.
  f += text_rec("CFCOMPANY", "Road Dept");
  f += number_rec("CFTAXRATE", 0.0725, 10, 4);
  f += date_rec("CFLASTRUN", kJan1st2000);
  f += date_rec("CFNEVER", 0.0);
  f += logical_rec("CFAUTO", true);
  f += logical_rec("CFNOTAUTO", false);
  f += text_rec("CFHIGHBIT", "old writer", 'C' | 0x80);
  // Seventeen letters do not fit in front of the type byte at 11, so this name needs the long
  // form, where the name field stays empty and the name follows the header.
  f += long_text_rec("CFDEFAULTLOCATION", "MAIN YARD");
  f += array_rec("CFLEVELS");
  // The mark is one byte, which a writing test strips with size() - 1 before it appends more
  // records. A record added after it here would not be read.
  f += "\x1A";
  return f;
}

MemFile parse_ok(const std::string& bytes) {
  // A failed parse is reported with EXPECT because ASSERT cannot be used in a function that
  // returns a value. The test then goes on with an empty file instead of taking the value out of a
  // failed result.
  auto f = MemFile::parse(bytes, "control.mem");
  EXPECT_TRUE(f.ok()) << f.status().to_string();
  return f.ok() ? std::move(*f) : MemFile::empty();
}

// ---- Reading ----------------------------------------------------------------------

TEST(MemFileReadTest, ReadsEveryTypeNameFormAndTheFinalMark) {
  const MemFile f = parse_ok(fixture());
  // Nine counts the array as one variable: its two elements are full records in the file but do
  // not appear in vars().
  ASSERT_EQ(f.vars().size(), 9u);

  // Lookup ignores letter case, while name() gives the spelling stored in the file.
  const MemVar* company = f.find("cfcompany");
  ASSERT_NE(company, nullptr);
  EXPECT_EQ(company->name(), "CFCOMPANY");
  EXPECT_EQ(company->type(), MemType::kText);
  EXPECT_EQ(company->value().as_text(), "Road Dept");

  const MemVar* rate = f.find("CfTaxRate");
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->type(), MemType::kNumber);
  EXPECT_EQ(rate->value().as_number().to_string(), "0.0725");
  // Exact comparison is right here: the fixture stored the bits of this same literal, and width
  // and decimals describe display without rounding the stored value.
  EXPECT_EQ(rate->stored_double(), 0.0725);
  EXPECT_EQ(rate->width(), 10);
  EXPECT_EQ(rate->decimals(), 4);

  EXPECT_EQ(f.find("CFLASTRUN")->value().as_date().dtos(), "20000101");
  // A stored day number of 0 is the empty date and not damage, unlike the 1000 and the negative
  // number among the damaged records.
  EXPECT_TRUE(f.find("CFNEVER")->value().as_date().empty());
  EXPECT_TRUE(f.find("CFAUTO")->value().as_logical());
  EXPECT_FALSE(f.find("CFNOTAUTO")->value().as_logical());
  // 0xC3 is 'C' with the high bit an older writer sets.
  EXPECT_EQ(f.find("CFHIGHBIT")->type(), MemType::kText);
  EXPECT_EQ(f.find("CFHIGHBIT")->value().as_text(), "old writer");
  EXPECT_EQ(f.find("cfdefaultlocation")->value().as_text(), "MAIN YARD");

  const MemVar* levels = f.find("CFLEVELS");
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->type(), MemType::kArray);
  EXPECT_EQ(levels->rows(), 2);
  EXPECT_EQ(levels->columns(), 0);
  // An array has dimensions but no single value, so value() is null and callers must look at
  // type() to tell it from a plain variable.
  EXPECT_TRUE(levels->value().is_null());

  EXPECT_EQ(f.find("NOSUCH"), nullptr);
}

TEST(MemFileReadTest, EndMarkIsOptionalAndEndsTheRecords) {
  std::string f = text_rec("A", "x") + number_rec("B", 3);
  EXPECT_EQ(parse_ok(f).vars().size(), 2u);
  // Whatever follows the 0x1A is not read.
  EXPECT_EQ(parse_ok(text_rec("A", "x") + "\x1A" + "garbage").vars().size(), 1u);
  // A lone end mark is a valid file without variables, whereas a file of zero bytes is refused.
  EXPECT_TRUE(parse_ok("\x1A").vars().empty());
}

// A file cut off before its first byte is refused like one cut off inside a record.
TEST(MemFileReadTest, EmptyFileIsRefusedAsTruncated) {
  // The one-letter record is 32 + 2 = 34 bytes, so its first 20 bytes stop inside the header. Both
  // inputs must give the same code and a message with the name passed to parse().
  for (const std::string& bytes : {std::string(), text_rec("A", "x").substr(0, 20)}) {
    auto f = MemFile::parse(bytes, "control.mem");
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.status().code(), core::StatusCode::kCorruption);
    EXPECT_NE(f.status().message().find("control.mem"), std::string::npos);
  }
}

// Neither duplicate is dropped: both stay in vars() in file order, and find() and set() act on the
// last one. Here "first", "second" becomes "first", "third".
TEST(MemFileReadTest, LaterOfTwoRecordsWithOneNameIsTheOneInEffect) {
  MemFile f = parse_ok(text_rec("X", "first") + text_rec("X", "second") + "\x1A");
  EXPECT_EQ(f.find("x")->value().as_text(), "second");
  ASSERT_TRUE(f.set("X", Value::text("third")).ok());
  EXPECT_EQ(f.vars()[0].value().as_text(), "first");
  EXPECT_EQ(f.vars()[1].value().as_text(), "third");
}

TEST(MemFileReadTest, NumbersAreShortestDecimalsOfTheStoredDouble) {
  // The sum is not the double nearest to 0.3, so its text needs all 17 digits; a shorter one would
  // read back as a different double.
  const double sum = 0.1 + 0.2;
  const MemFile f = parse_ok(number_rec("A", sum) + number_rec("B", -12.5) +
                             number_rec("C", 1e300) + number_rec("D", 42) + "\x1A");
  EXPECT_EQ(f.find("A")->value().as_number().to_string(), "0.30000000000000004");
  EXPECT_EQ(f.find("B")->value().as_number().to_string(), "-12.5");
  // Beyond every Decimal: kept as the double.
  ASSERT_EQ(f.find("C")->value().kind(), core::ValueKind::kDouble);
  EXPECT_EQ(f.find("C")->value().as_double(), 1e300);
  EXPECT_EQ(f.find("D")->value().as_number().to_string(), "42");
}

// ---- Writing ----------------------------------------------------------------------

TEST(MemFileWriteTest, UnchangedFileSerializesToItsOwnBytes) {
  // Bytes our encoder would not produce: the high bit, width 7, a 'z' in byte 25,
  // an array, a long name, a C length with a high byte.
  std::string odd = number_rec("ODDWIDTH", 3.5, 7, 1);
  // Byte 25 is in the part of the header that the builders leave zero. A writer that rebuilt the
  // header from the name, type, width and decimals would lose it.
  odd[25] = 'z';
  // The fixture's end mark is cut off so that two more records can follow. A text of 300 letters
  // and its NUL has length 301 = 0x012D, which puts 0x2D in byte 16 and 1 in byte 17, so a writer
  // that dropped the high byte would be caught.
  const std::string bytes = fixture().substr(0, fixture().size() - 1) + odd +
                            text_rec("LONGTEXT", std::string(300, 't')) + "\x1A";
  EXPECT_EQ(parse_ok(bytes).serialize(), bytes);
}

TEST(MemFileWriteTest, ChangingOneVariableKeepsEveryOtherRecordByteForByte) {
  const std::string before = fixture();
  MemFile f = parse_ok(before);
  ASSERT_TRUE(f.set("cfcompany", Value::text("County Garage")).ok());
  const std::string after = f.serialize();

  const std::string old_company = text_rec("CFCOMPANY", "Road Dept");
  const std::string new_company = text_rec("CFCOMPANY", "County Garage");
  // The comparisons below hold only if the changed record opens the file, so this stops the test
  // should the fixture be reordered.
  ASSERT_EQ(before.substr(0, old_company.size()), old_company);
  EXPECT_EQ(after.substr(0, new_company.size()), new_company);
  // The record grows from 32 + 10 = 42 to 32 + 14 = 46 bytes and everything behind it moves by 4.
  // Each tail is therefore cut at its own record's length before the two are compared.
  EXPECT_EQ(after.substr(new_company.size()), before.substr(old_company.size()));

  const MemFile again = parse_ok(after);
  EXPECT_EQ(again.find("CFCOMPANY")->value().as_text(), "County Garage");
  EXPECT_EQ(again.find("CFTAXRATE")->stored_double(), 0.0725);
}

// One variable to store in an empty file and the record it must become. The name in var may be in
// lower case; bytes has it in upper case and leaves out the end mark, which the test adds.
struct EncodeCase {
  const char* name;
  std::string var;
  Value value;
  std::string bytes;  // the record we must write
};

// GoogleTest finds this overload by the argument's type and prints the case name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class MemFileEncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(MemFileEncodeTest, NewVariableIsWrittenWithPlainLettersAndReadsBack) {
  const EncodeCase& c = GetParam();
  MemFile f = MemFile::empty();
  ASSERT_TRUE(f.set(c.var, c.value).ok());
  const std::string bytes = f.serialize();
  // serialize() adds the end mark even though a file made by empty() had none to keep.
  EXPECT_EQ(bytes, c.bytes + "\x1A");
  const MemFile back = parse_ok(bytes);
  ASSERT_EQ(back.vars().size(), 1u);
  // The value read back is compared with the one held in memory, so a loss in either direction
  // shows, such as a text cut at its inner NUL.
  EXPECT_TRUE(core::values_identical(back.vars()[0].value(), f.vars()[0].value()))
      << back.vars()[0].value().display();
}

// A new number gets width 10 and as many decimals as the value carries: "12.50" gives 2 although
// the stored double is 12.5, and an integer gives 0. The ten-letter name still goes in the header,
// while the 17-letter one takes the long form. The last argument turns the case names into test
// names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    All, MemFileEncodeTest,
    testing::Values(
        EncodeCase{"text", "cfname", Value::text("ab"), text_rec("CFNAME", "ab")},
        EncodeCase{"empty_text", "E", Value::text(""), text_rec("E", "")},
        // The stored length, not the NUL, ends a text.
        EncodeCase{"text_with_nul", "B", Value::text(std::string("a\0b", 3)),
                   text_rec("B", std::string("a\0b", 3))},
        EncodeCase{"decimal", "n", Value::number(*core::Decimal::parse("12.50")),
                   number_rec("N", 12.5, 10, 2)},
        EncodeCase{"integer", "i", Value::integer(-7), number_rec("I", -7, 10, 0)},
        EncodeCase{"date", "d", Value::date(core::Date::from_jdn(2451545)),
                   date_rec("D", kJan1st2000)},
        EncodeCase{"empty_date", "d", Value::date(core::Date()), date_rec("D", 0.0)},
        EncodeCase{"true", "t", Value::logical(true), logical_rec("T", true)},
        EncodeCase{"false", "f", Value::logical(false), logical_rec("F", false)},
        EncodeCase{"ten_letter_name", "abcdefghij", Value::text("x"),
                   text_rec("ABCDEFGHIJ", "x")},
        EncodeCase{"long_name", "cfDefaultLocation", Value::text("yard"),
                   long_text_rec("CFDEFAULTLOCATION", "yard")}),
    [](const testing::TestParamInfo<EncodeCase>& p) { return std::string(p.param.name); });

TEST(MemFileWriteTest, ANumberKeepsItsWidthAndDecimalsAndItsBits) {
  MemFile f = parse_ok(number_rec("QTY", 3.0, 8, 3) + "\x1A");
  // The pointer refers to the variable inside f, so what is set through it shows in f.serialize()
  // below.
  MemVar* qty = f.find("QTY");
  ASSERT_TRUE(qty->unchanged());
  ASSERT_TRUE(qty->set_value(Value::real(0.1 + 0.2)).ok());
  EXPECT_FALSE(qty->unchanged());
  EXPECT_EQ(qty->width(), 8);
  EXPECT_EQ(qty->decimals(), 3);
  const MemFile back = parse_ok(f.serialize());
  // Comparing bit patterns is stricter than comparing doubles or their texts: a value rounded to
  // the 3 display decimals, 0.300, would fail here.
  EXPECT_EQ(std::bit_cast<uint64_t>(back.find("QTY")->stored_double()),
            std::bit_cast<uint64_t>(0.1 + 0.2));
  EXPECT_EQ(f.serialize(), number_rec("QTY", 0.1 + 0.2, 8, 3) + "\x1A");
  // Changing the display replaces just bytes 16 and 17; the eight value bytes stay as they were.
  ASSERT_TRUE(qty->set_display(12, 0).ok());
  EXPECT_EQ(f.serialize(), number_rec("QTY", 0.1 + 0.2, 12, 0) + "\x1A");
}

// A changed type cannot reuse the old header. The 116-byte array becomes one 40-byte number with
// the default width 10, the text becomes a logical, and both keep their places in the file.
TEST(MemFileWriteTest, ChangingTypeOrReplacingAnArrayReEncodes) {
  MemFile f = parse_ok(array_rec("LEVELS") + text_rec("FLAG", "Y") + "\x1A");
  ASSERT_TRUE(f.set("levels", Value::number(core::Decimal::from_int(5))).ok());
  ASSERT_TRUE(f.set("FLAG", Value::logical(true)).ok());
  EXPECT_EQ(f.serialize(), number_rec("LEVELS", 5, 10, 0) + logical_rec("FLAG", true) + "\x1A");
  // remove() ignores case like find() and tells whether there was something to remove, so the
  // second call gives false.
  EXPECT_TRUE(f.remove("flag"));
  EXPECT_FALSE(f.remove("flag"));
  EXPECT_EQ(f.vars().size(), 1u);
}

// A refusal has to come before any change, so each bad value is tried both on an existing variable
// and on a new name, and the file is compared at the end.
TEST(MemFileWriteTest, RefusedValuesAndNamesChangeNothing) {
  MemFile f = parse_ok(fixture());
  const std::string before = f.serialize();
  // The text of 65535 letters is one too long: with its NUL the length is 65536, which does not
  // fit in 16 bits. Null, a date with a time and infinity are refused too.
  for (const Value& v :
       {Value::null(), Value::datetime(core::DateTime(core::Date::from_jdn(2451545), 0)),
        Value::text(std::string(65535, 'x')),
        Value::real(std::numeric_limits<double>::infinity())}) {
    EXPECT_TRUE(f.set("CFCOMPANY", v).is(StatusCode::kInvalidArgument)) << v.display();
    EXPECT_TRUE(f.set("NEWVAR", v).is(StatusCode::kInvalidArgument)) << v.display();
  }
  // The length 4 makes the NUL part of the third name; built from the plain literal, the string
  // would end before it and be a valid name.
  for (const std::string& name : {std::string(""), std::string("TWO WORDS"),
                                 std::string("NUL\0", 4), std::string(255, 'N')}) {
    EXPECT_TRUE(f.set(name, Value::text("x")).is(StatusCode::kInvalidArgument));
  }
  // Equal bytes alone would not show a variable that was marked as changed and encoded again to
  // the same record, so the flag is checked as well.
  EXPECT_TRUE(f.find("CFCOMPANY")->unchanged());
  EXPECT_EQ(f.serialize(), before);
  // The longest text that fits the 16-bit length (its NUL included).
  EXPECT_TRUE(f.set("CFCOMPANY", Value::text(std::string(65534, 'x'))).ok());
}

// ---- Damaged records --------------------------------------------------------------

struct DamageCase {
  // This also becomes part of the test's name, so it is limited to letters, digits and
  // underscores.
  const char* name;
  std::string bytes;
  const char* who;     // "variable N (NAME)" as the message names it
  const char* offset;  // "offset N"
  // A fragment that must occur somewhere in the message, so the rest of the wording is free to
  // change.
  const char* detail;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// A damaged record placed behind this one is variable 2 and starts at offset 35, which shows that
// numbers and offsets count from the start of the file and not of the record.
const std::string kGood = text_rec("FIRST", "ok");  // 32 + 3 = 35 bytes

std::vector<DamageCase> damage_cases() {
  auto cut = [](std::string s, size_t n) { return s.substr(0, s.size() - n); };
  std::string long_past = long_text_rec("LONGERNAME", "v");
  // Byte 32, the first after the header, is the low byte of the name's length. The 12 bytes are
  // ten letters, "v" and the NUL; the error is placed at 34, where the name begins.
  long_past[32] = 50;  // name length 50, only 12 bytes follow
  std::string long_zero = long_text_rec("LONGERNAME", "v");
  long_zero[32] = 0;
  std::string no_nul = text_rec("T", "abc");
  // The length still covers the last byte, so the text fits and just its ending is wrong. That
  // byte is at 35 + 32 + 3 = 70.
  no_nul.back() = 'x';
  // The outer array announces one element, whose header starts at 36. Its type byte is at 36 + 11
  // = 47, the offset the message must give.
  std::string nested = header("ARR", 'A', 1, 0) + std::string("\x01\0\0\0", 4) +
                       header("ARR", 'A', 1, 0) + std::string(4, '\0');
  // Offsets point at the byte that is wrong, not at the record. Behind the 35 good bytes, a bad
  // type is at 35 + 11 = 46, a zero length at 35 + 16 = 51 and a bad value at 35 + 32 = 67. The
  // cut array element has its text at 36 + 40 + 32 = 108. The oversized array claims 65535 * 65535
  // elements with 40 bytes left, so the count must be checked against the remaining bytes before
  // room is made for it.
  return {
      {"header_truncated", kGood + header("SECOND", 'C', 2, 0).substr(0, 20), "variable 2",
       "offset 35", "header truncated (20 of 32 bytes)"},
      {"text_past_end", kGood + cut(text_rec("SECOND", "abcdef"), 3), "variable 2 (SECOND)",
       "offset 67", "text of 7 bytes runs past"},
      {"text_length_zero", kGood + header("SECOND", 'C', 0, 0), "variable 2 (SECOND)",
       "offset 51", "text length 0"},
      {"text_without_nul", kGood + no_nul, "variable 2 (T)", "offset 70", "does not end with NUL"},
      {"number_past_end", kGood + cut(number_rec("NUM", 1.5), 1), "variable 2 (NUM)",
       "offset 67", "8-byte number runs past"},
      {"number_not_finite", number_rec("NUM", std::nan("")), "variable 1 (NUM)", "offset 32",
       "not finite"},
      {"unknown_type", kGood + header("SECOND", 'X', 1, 0) + "x", "variable 2 (SECOND)",
       "offset 46", "unknown type 'X'"},
      {"unknown_type_high_bit", header("Q", 0x80 | 'Z', 1, 0), "variable 1 (Q)", "offset 11",
       "(0xDA)"},
      {"date_with_fraction", kGood + date_rec("DAY", 2451545.5), "variable 2 (DAY)",
       "offset 67", "bad date"},
      {"date_before_year_1", date_rec("DAY", 1000), "variable 1 (DAY)", "offset 32", "bad date"},
      {"date_negative", date_rec("DAY", -2451545), "variable 1 (DAY)", "offset 32", "bad date"},
      {"logical_two", header("FLAG", 'L', 1, 0) + "\x02", "variable 1 (FLAG)", "offset 32",
       "logical byte 2"},
      {"logical_missing", kGood + header("FLAG", 'L', 1, 0), "variable 2 (FLAG)", "offset 67",
       "logical byte runs past"},
      {"empty_name", kGood + header("", 'C', 2, 0) + "x" + std::string(1, '\0'), "variable 2",
       "offset 35", "empty name"},
      {"long_name_length_cut", header("", 'c', 2, 0) + "\x05", "variable 1", "offset 32",
       "long name's length runs past"},
      {"long_name_past_end", long_past, "variable 1", "offset 34", "long name of 50 bytes"},
      {"long_name_empty", long_zero, "variable 1", "offset 32", "long name of length 0"},
      {"array_dims_cut", header("ARR", 'A', 1, 0) + "\x01", "variable 1 (ARR)", "offset 32",
       "array dimensions run past"},
      {"array_count_too_big", header("ARR", 'A', 1, 0) + std::string("\xFF\xFF\xFF\xFF", 4) +
                                  number_rec("ARR", 1),
       "variable 1 (ARR)", "offset 36", "array elements cannot fit"},
      {"array_element_cut", header("ARR", 'A', 1, 0) + std::string("\x02\0\0\0", 4) +
                                number_rec("ARR", 1) + header("ARR", 'C', 200, 0) + "abc",
       "variable 1 (ARR), element 2", "offset 108", "text of 200 bytes runs past"},
      {"nested_array", nested, "variable 1 (ARR), element 1", "offset 47",
       "array element of type A"},
  };
}

class MemFileDamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(MemFileDamageTest, IsCorruptionNamingFileVariableAndOffset) {
  const DamageCase& c = GetParam();
  auto f = MemFile::parse(c.bytes, "/data/control.mem");
  // The streamed text is evaluated only when the assertion fails, which is when f does hold a
  // file, so reading f->vars() there is valid.
  ASSERT_FALSE(f.ok()) << "parsed " << f->vars().size() << " variables";
  const core::Status& s = f.status();
  EXPECT_TRUE(s.is(StatusCode::kCorruption)) << s.to_string();
  // The closing colon is part of the search, so "offset 35" cannot be satisfied by a longer number
  // such as 350.
  const std::string who = std::string("/data/control.mem: ") + c.who + " at " + c.offset + ":";
  EXPECT_NE(s.message().find(who), std::string::npos) << s.message() << "\nwanted: " << who;
  EXPECT_NE(s.message().find(c.detail), std::string::npos) << s.message();
}

INSTANTIATE_TEST_SUITE_P(All, MemFileDamageTest, testing::ValuesIn(damage_cases()),
                         [](const testing::TestParamInfo<DamageCase>& p) {
                           return std::string(p.param.name);
                         });

// ---- Files --------------------------------------------------------------------------

TEST(MemFileIoTest, ReadAndWriteThroughTheEnv) {
  core::MemoryEnv env;
  // A missing file is told apart from a damaged one, so a caller can treat the first run
  // differently from corruption.
  EXPECT_TRUE(MemFile::read(env, "/control.mem").status().is(StatusCode::kNotFound));
  ASSERT_TRUE(core::write_file_atomic(env, "/control.mem", fixture()).ok());
  auto f = MemFile::read(env, "/control.mem");
  ASSERT_TRUE(f.ok()) << f.status().to_string();
  ASSERT_TRUE(f->set("CFAUTO", Value::logical(false)).ok());
  ASSERT_TRUE(f->write(env, "/control.mem").ok());
  auto back = MemFile::read(env, "/control.mem");
  ASSERT_TRUE(back.ok());
  EXPECT_FALSE(back->find("CFAUTO")->value().as_logical());
  // Serializing what was read back gives the bytes that were meant to be written, which covers all
  // the records and not just the changed one.
  EXPECT_EQ(back->serialize(), f->serialize());
  // Only the file itself is left in the folder.
  auto entries = env.list("/");
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "control.mem");
}

// A dry run first counts the changes one write makes to the file system. The loops then fail each
// of them in turn, with a fresh file system every time, and look at what is left.
TEST(MemFileIoTest, FailedWriteLeavesTheOldFileIntact) {
  const std::string old_bytes = fixture();
  // ASSERT leaves only this lambda when it fails, not the test that called it.
  auto prepare = [&](core::MemoryEnv& base) {
    ASSERT_TRUE(core::write_file_atomic(base, "/control.mem", old_bytes).ok());
  };
  // One record is replaced and one added, so the new bytes differ from the old ones in content and
  // in length.
  MemFile changed = parse_ok(old_bytes);
  ASSERT_TRUE(changed.set("CFCOMPANY", Value::text("New name")).ok());
  ASSERT_TRUE(changed.set("CFNEWVAR", Value::number(core::Decimal::from_int(3))).ok());

  int count = 0;
  {
    core::MemoryEnv base;
    prepare(base);
    core::FaultEnv env(&base);
    // Counting starts here; the preparation went straight to base and is not part of it.
    env.reset();
    ASSERT_TRUE(changed.write(env, "/control.mem").ok());
    count = env.mutation_count();
  }
  // With a count of 0 the loops below would run no pass and the test would succeed without
  // checking anything.
  ASSERT_GT(count, 0);
  for (const bool torn : {false, true}) {
    // Mutations are numbered from 1, so the last pass fails the final step of the write.
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(testing::Message() << "mutation " << n << (torn ? " torn" : ""));
      core::MemoryEnv base;
      prepare(base);
      core::FaultEnv env(&base);
      env.fail_at(n, torn);
      const core::Status s = changed.write(env, "/control.mem");
      // Shows that the planned fault was reached; otherwise a pass might have tested an ordinary
      // write.
      EXPECT_TRUE(env.fired());
      EXPECT_FALSE(s.ok());
      // Reading through base goes around the fault layer and shows what is really stored.
      auto now = core::read_file(base, "/control.mem");
      ASSERT_TRUE(now.ok()) << now.status().to_string();
      EXPECT_EQ(*now, old_bytes);
      // A later write succeeds over it.
      ASSERT_TRUE(changed.write(base, "/control.mem").ok());
      // Whatever the failed attempt left behind must not block or spoil the next write.
      EXPECT_EQ(*core::read_file(base, "/control.mem"), changed.serialize());
    }
  }
}

}  // namespace
