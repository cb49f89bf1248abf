// Value rules: how each field type stores and reads values, what a write refuses,
// null flags and varlength fields of native tables, and the conversions of
// append-from.
#include <gtest/gtest.h>

#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/table/dbf_header.h"
#include "platform/table/record_layout.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/platform/table/table_testing.h"

namespace {

using core::StatusCode;
using core::Value;
using table::Field;
using table::FieldType;
using table::RecordLayout;
using table_testing::build_dbf;
using table_testing::RawField;

// The parse result is dereferenced without a check, so the text must be a valid decimal. Going
// through text keeps halves such as 12.345 and 0.005 exact, which the rounding cases depend on and
// a binary double could not give.
Value num(const char* text) { return Value::number(*core::Decimal::parse(text)); }
// Dereferenced unchecked as well, so the year, month and day must form a real date.
Value date(int y, int m, int d) { return Value::date(*core::Date::from_ymd(y, m, d)); }

// A one-field layout of the given descriptor, through the real header parser.
RecordLayout layout_of(const RawField& f, uint8_t version = 0x03) {
  // No records are passed because only the header is parsed; the layout takes its fields,
  // null-flags field and record length from that result. EXPECT is used below since ASSERT cannot
  // return from a function that has a value to return.
  const std::string bytes = build_dbf(version, {f}, {});
  auto h = table::parse_header(bytes, "t.dbf");
  EXPECT_TRUE(h.ok()) << h.status().to_string();
  return RecordLayout(h->fields, h->null_flags_field, h->record_length);
}

// One write into a one-field record. A refused case has a null stored pointer and names the
// expected code; a successful one leaves code at its default.
struct EncodeCase {
  const char* label;
  RawField field;
  Value value;
  const char* stored;  // field bytes after the write; nullptr when refused
  StatusCode code = StatusCode::kOk;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in failure messages
// instead of dumping the struct's raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.label; }

class Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, StoresOrRefuses) {
  const EncodeCase& c = GetParam();
  // The I, Y, T and B cases are built with version 0x30 and the other types with 0x03, so each
  // descriptor is parsed in a header of a version meant to go with it.
  const RecordLayout layout = layout_of(c.field, c.field.type == 'I' || c.field.type == 'Y' ||
                                                         c.field.type == 'T' || c.field.type == 'B'
                                                     ? 0x30
                                                     : 0x03);
  std::string rec = layout.blank_record();
  // A copy of the whole record, so that a refused encode can be shown to leave the delete flag and
  // the field bytes as they were.
  const std::string before = rec;
  const core::Status s = layout.encode(rec, 0, c.value);
  if (c.stored == nullptr) {
    EXPECT_TRUE(s.is(c.code)) << s.to_string();
    EXPECT_EQ(rec, before) << "a refused write changed the record";
    return;
  }
  ASSERT_OK(s);
  // The length comes from the field and not from a terminator, because binary values contain zero
  // bytes: the stored form of 1.5 starts with six of them.
  EXPECT_EQ(layout.field_bytes(rec, 0), std::string(c.stored, c.field.length));
}

const EncodeCase kEncodeCases[] = {
    {"round_half_up", {"Q", 'N', 8, 2}, num("12.345"), "   12.35"},
    {"round_half_away_negative", {"Q", 'N', 8, 2}, num("-12.345"), "  -12.35"},
    {"round_small", {"Q", 'N', 8, 2}, num("0.005"), "    0.01"},
    {"pad_decimals", {"Q", 'N', 8, 2}, num("7"), "    7.00"},
    {"exact_width", {"Q", 'N', 8, 2}, num("12345.67"), "12345.67"},
    {"too_wide_refused", {"Q", 'N', 8, 2}, num("123456.78"), nullptr, StatusCode::kOverflow},
    {"rounding_makes_too_wide", {"Q", 'N', 8, 2}, num("99999.995"), nullptr, StatusCode::kOverflow},
    {"integer_half", {"Q", 'N', 5, 0}, num("2.5"), "    3"},
    {"integer_half_negative", {"Q", 'N', 5, 0}, num("-2.5"), "   -3"},
    {"sign_needs_room", {"Q", 'N', 3, 0}, num("-100"), nullptr, StatusCode::kOverflow},
    {"sign_fits", {"Q", 'N', 3, 0}, num("-99"), "-99"},
    {"float_as_numeric", {"Q", 'F', 10, 3}, Value::integer(42), "    42.000"},
    {"currency_into_numeric",
     {"Q", 'N', 10, 2},
     Value::currency(*core::Decimal::parse("1.2345")),
     "      1.23"},
    {"text_into_numeric",
     {"Q", 'N', 5, 0},
     Value::text("5"),
     nullptr,
     StatusCode::kInvalidArgument},
    {"text_cut", {"Q", 'C', 5}, Value::text("ABCDEFG"), "ABCDE"},
    {"text_padded", {"Q", 'C', 5}, Value::text("AB"), "AB   "},
    {"number_into_text", {"Q", 'C', 5}, num("1"), nullptr, StatusCode::kInvalidArgument},
    {"date", {"Q", 'D', 8}, date(2024, 3, 5), "20240305"},
    {"empty_date", {"Q", 'D', 8}, Value::date(core::Date()), "        "},
    {"datetime_into_date",
     {"Q", 'D', 8},
     Value::datetime(core::DateTime(*core::Date::from_ymd(2001, 2, 3), 5000)),
     "20010203"},
    {"text_into_date",
     {"Q", 'D', 8},
     Value::text("20240305"),
     nullptr,
     StatusCode::kInvalidArgument},
    {"true", {"Q", 'L', 1}, Value::logical(true), "T"},
    {"false", {"Q", 'L', 1}, Value::logical(false), "F"},
    {"null_not_nullable", {"Q", 'C', 3}, Value::null(), nullptr, StatusCode::kInvalidArgument},
    {"int32", {"Q", 'I', 4}, Value::integer(-2), "\xFE\xFF\xFF\xFF"},
    {"int32_max", {"Q", 'I', 4}, Value::integer(2147483647), "\xFF\xFF\xFF\x7F"},
    {"int32_overflow", {"Q", 'I', 4}, Value::integer(2147483648LL), nullptr, StatusCode::kOverflow},
    {"currency_rounds_to_4",
     {"Q", 'Y', 8, 4},
     num("1.23456"),
     "\x3A\x30\x00\x00\x00\x00\x00\x00"},  // 12346
    {"double", {"Q", 'B', 8}, Value::real(1.5), "\x00\x00\x00\x00\x00\x00\xF8\x3F"},
    {"datetime",
     {"Q", 'T', 8},
     Value::datetime(core::DateTime(core::Date::from_jdn(2451545), 1000)),
     "\x59\x68\x25\x00\xE8\x03\x00\x00"},
};

INSTANTIATE_TEST_SUITE_P(Values, Encode, ::testing::ValuesIn(kEncodeCases),
                         [](const ::testing::TestParamInfo<EncodeCase>& p) {
                           // The label becomes the suffix of the test name, so it must be unique
                           // in its table and hold only letters, digits and underscores.
                           return std::string(p.param.label);
                         });

// One read from raw field bytes. The blank member counts only for cases that decode, since damaged
// ones return before it is compared.
struct DecodeCase {
  const char* label;
  RawField field;
  // A std::string and not a C string, so that cases can hold NUL bytes by giving an explicit
  // length.
  std::string bytes;
  const char* shown;  // Value::display(), or nullptr for kCorruption
  bool blank = false;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, ReadsOrReportsDamage) {
  const DecodeCase& c = GetParam();
  const RecordLayout layout = layout_of(c.field, c.field.type == 'T' ? 0x30 : 0x03);
  // The leading space stands in the delete-flag position, which precedes the first field in a
  // record.
  std::string rec = " " + c.bytes;
  // Catches a case whose bytes do not match its declared field length before decode is given a
  // record of the wrong size.
  ASSERT_EQ(rec.size(), layout.record_length());
  auto v = layout.decode(rec, 0);
  if (c.shown == nullptr) {
    EXPECT_TRUE(v.status().is(StatusCode::kCorruption)) << v.status().to_string();
    return;
  }
  ASSERT_OK(v);
  EXPECT_EQ(v->display(), c.shown);
  // Blankness is tested apart from the value because decode hides it: a blank numeric field shows
  // 0 and a blank logical shows .F., just as stored values would.
  EXPECT_EQ(layout.is_blank(rec, 0), c.blank);
}

// Spaces and NULs both count as padding or as blank, and a date of eight zeros is blank too. Other
// content that does not parse must be reported as corruption and not read as zero or empty: 12x4,
// a lone sign, February 30, or a letter O among the digits of a date. Character fields keep their
// trailing spaces.
const DecodeCase kDecodeCases[] = {
    {"numeric", {"Q", 'N', 8, 2}, "   12.50", "12.5"},
    {"numeric_negative", {"Q", 'N', 8, 2}, "   -0.25", "-0.25"},
    {"numeric_blank", {"Q", 'N', 8, 2}, "        ", "0", true},
    {"numeric_nul_padded", {"Q", 'N', 8, 2}, std::string("12.5\0\0\0\0", 8), "12.5"},
    {"numeric_all_nul", {"Q", 'N', 4, 0}, std::string(4, '\0'), "0", true},
    {"numeric_garbage", {"Q", 'N', 4, 0}, "12x4", nullptr},
    {"numeric_lone_sign", {"Q", 'N', 4, 0}, "   -", nullptr},
    {"numeric_asterisks", {"Q", 'N', 4, 0}, "****", nullptr},
    {"date", {"Q", 'D', 8}, "20240305", "03/05/2024"},
    {"date_blank", {"Q", 'D', 8}, "        ", "  /  /    ", true},
    {"date_zeros", {"Q", 'D', 8}, "00000000", "  /  /    ", true},
    {"date_nuls", {"Q", 'D', 8}, std::string(8, '\0'), "  /  /    ", true},
    {"date_impossible", {"Q", 'D', 8}, "20240230", nullptr},
    {"date_letters", {"Q", 'D', 8}, "2024O305", nullptr},
    {"logical_t", {"Q", 'L', 1}, "t", ".T."},
    {"logical_y", {"Q", 'L', 1}, "Y", ".T."},
    {"logical_n", {"Q", 'L', 1}, "n", ".F."},
    {"logical_blank", {"Q", 'L', 1}, " ", ".F.", true},
    {"logical_unset", {"Q", 'L', 1}, "?", ".F.", true},
    {"logical_garbage", {"Q", 'L', 1}, "X", nullptr},
    {"text_kept_padded", {"Q", 'C', 4}, "AB  ", "AB  "},
    {"datetime_bad_time",
     {"Q", 'T', 8},
     std::string("\x59\x68\x25\x00\x00\x5C\x26\x05", 8),
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Values, Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& p) {
                           return std::string(p.param.label);
                         });

// The same pointer has two stored forms, chosen by the field: ten characters of right-aligned
// decimal text, or four little-endian binary bytes. The substr(1) calls skip the delete flag.
TEST(RecordLayoutTest, MemoPointers) {
  const RecordLayout older = layout_of({"M", 'M', 10});
  std::string rec = older.blank_record();
  EXPECT_EQ(rec.substr(1), std::string(10, ' '));
  older.set_memo_block(rec, 0, 8);
  EXPECT_EQ(rec.substr(1), "         8");
  EXPECT_EQ(*older.memo_block(rec, 0), 8u);
  // A digit followed by other characters must not be taken as block 8, since that would follow a
  // damaged pointer into the memo file.
  rec.replace(1, 10, "      8x  ");
  EXPECT_CODE(older.memo_block(rec, 0), kCorruption);

  const RecordLayout native = layout_of({"M", 'M', 4}, 0x30);
  rec = native.blank_record();
  EXPECT_EQ(rec.substr(1), std::string(4, '\0'));
  // Four different byte values make a wrong byte order visible.
  native.set_memo_block(rec, 0, 0x01020304);
  EXPECT_EQ(rec.substr(1), "\x04\x03\x02\x01");
}

// A varchar table (0x32) with nullable fields, built by hand: the null bit comes
// before the varlength bit, field by field.
class NativeNulls : public ::testing::Test {
 protected:
  void SetUp() override {
    // NAME takes bits 0 and 1, QTY takes bit 2 and CODE takes none, so one flags byte is enough. A
    // record is 1 + 10 + 5 + 3 + 1 = 20 bytes, and both records below must have that size.
    const std::vector<RawField> fields = {
        {"NAME", 'V', 10, 0, 0x02},  // nullable varchar: null bit 0, varlength bit 1
        {"QTY", 'N', 5, 0, 0x02},    // null bit 2
        {"CODE", 'C', 3, 0, 0x00},
        {"_NullFlags", '0', 1, 0, 0x05},
    };
    std::string r1 = " ";
    // With the varlength bit set, the last byte of the field holds the length in use, here 3. The
    // explicit count of 10 keeps the embedded NULs.
    r1 += std::string("abc\0\0\0\0\0\0\x03", 10);
    r1 += "   42";
    r1 += "XYZ";
    r1 += '\x02';                                                            // NAME holds 3 bytes
    // 0x05 sets bits 0 and 2, the null bits of NAME and QTY; bit 1 stays clear.
    std::string r2 = " " + std::string(10, ' ') + "     " + "   " + '\x05';  // NAME, QTY null
    ASSERT_OK(env_.create_dir("/d"));
    put("/d/n.dbf", build_dbf(0x32, fields, {r1, r2}));
  }
  void put(const std::string& path, const std::string& bytes) {
    auto f = env_.open(path, core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
    ASSERT_OK(f);
    ASSERT_OK((*f)->write(0, bytes.data(), bytes.size()));
  }
  // Declared before the catalog, which is constructed from it, so it also outlives the catalog on
  // destruction.
  core::MemoryEnv env_;
  table::Catalog catalog_{env_};
};

TEST_F(NativeNulls, ReadAndWrite) {
  auto t = catalog_.open("/d/n.dbf");
  ASSERT_OK(t);
  table::Table& tab = **t;
  EXPECT_EQ(tab.fields()[0].null_bit, 0);
  EXPECT_EQ(tab.fields()[0].varlength_bit, 1);
  EXPECT_EQ(tab.fields()[1].null_bit, 2);
  EXPECT_EQ(tab.value(1, 0)->as_text(), "abc");
  EXPECT_EQ(tab.value(1, 1)->as_number(), core::Decimal::from_int(42));
  EXPECT_TRUE(tab.value(2, 0)->is_null());
  EXPECT_TRUE(tab.value(2, 1)->is_null());
  EXPECT_FALSE(tab.value(2, 2)->is_null());

  // Writing null sets the field's null bit, and writing a value to a null field must clear it.
  // Both directions are exercised here and then checked in the raw flags byte.
  ASSERT_OK(tab.replace(1, 1, Value::null()));
  ASSERT_OK(tab.replace(2, 0, Value::text("full width")));  // exactly 10: bit cleared
  ASSERT_OK(tab.replace(2, 1, num("7")));
  EXPECT_CODE(tab.replace(1, 2, Value::null()), kInvalidArgument);  // CODE not nullable
  auto r1 = tab.read_record(1);
  auto r2 = tab.read_record(2);
  // The flags field comes last, so back() reads it. Record 1 began as 0x02 and gains bit 2, giving
  // 0x06. Record 2 began as 0x05; its two writes clear bits 0 and 2, and the full-width text
  // leaves bit 1 clear, giving 0.
  EXPECT_EQ(static_cast<uint8_t>(r1->back()), 0x06);  // varlength + QTY null
  EXPECT_EQ(static_cast<uint8_t>(r2->back()), 0x00);
  EXPECT_TRUE(tab.value(1, 1)->is_null());
  EXPECT_EQ(tab.value(2, 0)->as_text(), "full width");
  EXPECT_EQ(tab.value(2, 1)->as_number(), core::Decimal::from_int(7));
  // Going from full width to two characters needs the varlength bit set again; without it the
  // value would be read back at the full ten bytes.
  ASSERT_OK(tab.replace(2, 0, Value::text("ab")));
  EXPECT_EQ(tab.value(2, 0)->as_text(), "ab");
}

// One conversion to a target field. When code is not kOk, shown is ignored, which is why the
// overflow case leaves it empty.
struct ConvertCase {
  const char* label;
  Value from;
  RawField to;
  const char* shown;  // display() of the converted value; "<blank>" for a blank
  StatusCode code = StatusCode::kOk;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.label; }

class Convert : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Convert, AsAppendFromDoes) {
  const ConvertCase& c = GetParam();
  const RecordLayout layout = layout_of(c.to);
  auto fv = table::convert_value(c.from, layout.fields()[0], 0);
  if (c.code != StatusCode::kOk) {
    EXPECT_TRUE(fv.status().is(c.code)) << fv.status().to_string();
    return;
  }
  ASSERT_OK(fv);
  // A blank result is kept apart from a value that merely looks empty: the text "soon" converts to
  // an empty date value, while the number 5 sent to a date field gives a blank.
  EXPECT_EQ(fv->blank ? std::string("<blank>") : fv->value.display(), c.shown);
}

// Unlike text in a plain write, a number too wide for a character field is refused, because
// cutting 123456 to four characters would leave a different number. Text going to a numeric field
// gives its leading number after spaces, so "  12.5abc" becomes 12.5, or 0 when there is none.
const ConvertCase kConvertCases[] = {
    {"number_to_text_right_aligned", num("12.50"), {"Q", 'C', 8}, "   12.50"},
    {"integer_to_text", Value::integer(-7), {"Q", 'C', 4}, "  -7"},
    {"number_too_wide_for_text", num("123456"), {"Q", 'C', 4}, "", StatusCode::kOverflow},
    {"date_to_text", date(2024, 3, 5), {"Q", 'C', 10}, "03/05/2024"},
    {"logical_to_text", Value::logical(true), {"Q", 'C', 1}, "T"},
    {"text_leading_number", Value::text("  12.5abc"), {"Q", 'N', 6, 1}, "12.5"},
    {"text_no_number", Value::text("abc"), {"Q", 'N', 6, 1}, "0"},
    {"logical_to_number", Value::logical(true), {"Q", 'N', 1}, "1"},
    {"date_to_number", date(2024, 3, 5), {"Q", 'N', 8}, "<blank>"},
    {"text_mdy_to_date", Value::text("03/05/2024"), {"Q", 'D', 8}, "03/05/2024"},
    {"text_dtos_to_date", Value::text("20240305"), {"Q", 'D', 8}, "03/05/2024"},
    {"junk_to_empty_date", Value::text("soon"), {"Q", 'D', 8}, "  /  /    "},
    {"number_to_date", num("5"), {"Q", 'D', 8}, "<blank>"},
    {"datetime_to_date",
     Value::datetime(core::DateTime(*core::Date::from_ymd(2001, 2, 3), 5)),
     {"Q", 'D', 8},
     "02/03/2001"},
    {"text_yes_to_logical", Value::text(" yes"), {"Q", 'L', 1}, ".T."},
    {"text_no_to_logical", Value::text("no"), {"Q", 'L', 1}, ".F."},
    {"number_to_logical", num("5"), {"Q", 'L', 1}, ".T."},
    {"zero_to_logical", num("0"), {"Q", 'L', 1}, ".F."},
    {"number_to_memo", num("1.5"), {"Q", 'M', 10}, "1.5"},
    {"null_to_plain_field", Value::null(), {"Q", 'N', 5}, "<blank>"},
};

INSTANTIATE_TEST_SUITE_P(Values, Convert, ::testing::ValuesIn(kConvertCases),
                         [](const ::testing::TestParamInfo<ConvertCase>& p) {
                           return std::string(p.param.label);
                         });

}  // namespace
