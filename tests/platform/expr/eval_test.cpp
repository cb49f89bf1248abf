// Evaluation against a small record: every operator and function, precedence, the text
// comparison rules, date and number results, and the errors of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/expr/parser.h"
#include "platform/expr/program.h"
#include "tests/platform/expr/expr_test_util.h"

namespace {

using core::StatusCode;
using core::Value;
using namespace expr_test;

// Feeds expression texts to expr::evaluate and compares the outcome with a table of expected
// values or errors. Rows are grouped by topic into suites that share one parameterised test body,
// and a row's error code decides which half of that body runs. A new record is built for each row,
// so rows cannot influence one another and may be added in any order. The KeyWidth tests at the
// end work differently: they measure the length of text results, because index keys need a
// constant one.
struct Case {
  std::string text;
  Value expected;
  // The default lets a row of just text and value mean success; Err fills in the rest for
  // failures.
  StatusCode error = StatusCode::kOk;
  std::string message = "";  // when set, the error message must contain it
};

// Null() only fills the expected slot. The test returns from its error branch before comparing
// values, so it does not mean that the expression yields null.
Case Err(std::string text, StatusCode code, std::string message = "") {
  return Case{std::move(text), Null(), code, std::move(message)};
}

// Shared by operators and by functions that compare their arguments, such as MIN, BETWEEN and
// INLIST. Other bad function arguments are recognised by the function's name in parentheses, as in
// "(LEN)".
const char* const kMismatch = "Operator/operand type mismatch";
constexpr StatusCode kBadArg = StatusCode::kInvalidArgument;

// GoogleTest finds this overload by argument lookup and shows the expression as the parameter of a
// failing test. Without it a Case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.text; }

class Eval : public ::testing::TestWithParam<Case> {};

TEST_P(Eval, Case) {
  const Case& c = GetParam();
  auto ctx = parts_record();
  auto v = expr::evaluate(std::string_view(c.text), ctx);
  if (c.error != StatusCode::kOk) {
    // Has to stop the test when a value came back, since the next lines read the error. The
    // streamed display() is evaluated only on failure, which is just when v holds a value.
    ASSERT_FALSE(v.ok()) << "value " << v->display();
    EXPECT_EQ(v.status().code(), c.error) << v.status().to_string();
    if (!c.message.empty()) {
      EXPECT_NE(v.status().message().find(c.message), std::string::npos) << v.status().to_string();
    }
    return;
  }
  ASSERT_TRUE(v.ok()) << v.status().to_string();
  EXPECT_TRUE(SameValue(c.expected, *v));
}

// Text has three delimiter pairs, and choosing one lets the other quote characters appear inside:
// [say "it's"] holds both. A caret makes a date year-first, while the form without it is
// month/day/year, so {03/05/2024} is 5 March. Blank braces give an empty date, and a colon turns
// that into an empty datetime, so {} and {/:} differ in type. On the 12-hour clock 2:30 PM becomes
// 14:30 and 12:05 AM becomes 00:05.
INSTANTIATE_TEST_SUITE_P(Literals, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"'abc'", T("abc")},
                             {"\"it's\"", T("it's")},
                             {"[say \"it's\"]", T("say \"it's\"")},
                             {"''", T("")},
                             {"12.50", N("12.50")},
                             {".5", N("0.5")},
                             {"-7", N("-7")},
                             {".T.", L(true)},
                             {".f.", L(false)},
                             {".Y.", L(true)},
                             {".n.", L(false)},
                             {".NULL.", Null()},
                             {"{^2024-03-05}", D(2024, 3, 5)},
                             {"{^2024/3/5}", D(2024, 3, 5)},
                             {"{03/05/2024}", D(2024, 3, 5)},
                             {"{}", EmptyD()},
                             {"{ / / }", EmptyD()},
                             {"{^2024-03-05 14:30:15}", DT(2024, 3, 5, 14, 30, 15)},
                             {"{^2024-03-05 2:30 PM}", DT(2024, 3, 5, 14, 30, 0)},
                             {"{^2024-03-05 12:05 AM}", DT(2024, 3, 5, 0, 5, 0)},
                             {"{/:}", Value::datetime(core::DateTime())},
                         }));

// The m prefix bypasses fields: name gives the padded field, m.name the variable of the same name,
// and m.qty fails although qty is a field of parts. A qualified name does not fall back either, so
// vendor.qty is not found. Case and spaces around the arrow are ignored, and the messages carry
// the missing name in upper case. Field text keeps its trailing blanks: "Brake pad" comes back 18
// characters long.
INSTANTIATE_TEST_SUITE_P(References, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             // A bare name is a field of the current alias first, then a variable.
                             {"name", T("Brake pad         ")},
                             {"NAME", T("Brake pad         ")},
                             {"m.name", T("variable name")},
                             {"M->Name", T("variable name")},
                             {"who", T("ann")},
                             {"parts.qty", N("12")},
                             {"parts->qty", N("12")},
                             {"vendor.name", T("Acme      ")},
                             {"Vendor -> NAME", T("Acme      ")},
                             {"onhand", Value::integer(7)},
                             Err("nosuch", StatusCode::kNotFound, "NOSUCH"),
                             Err("m.qty", StatusCode::kNotFound),
                             Err("vendor.qty", StatusCode::kNotFound),
                             Err("other.qty", StatusCode::kNotFound, "OTHER"),
                         }));

// Operands are chosen so that a wrong grouping changes the result. Powers group from the left: 2 ^
// 3 ^ 2 is 8 ^ 2 = 64, where grouping from the right would give 512. Unary minus binds tighter
// than a power, so -2 ^ 2 is 4 and - qty ^ 2 is (-12) ^ 2 = 144. .NOT. sits below comparisons but
// above .AND., which sits above .OR.: !qty > 20 negates 12 > 20, and .T. .OR. .F. .AND. .F. is
// true because the .AND. part is grouped first. The last row shows that the dots alone separate
// tokens.
INSTANTIATE_TEST_SUITE_P(Precedence, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"2 + 3 * 4", N("14")},
                             {"(2 + 3) * 4", N("20")},
                             {"10 - 4 - 3", N("3")},
                             {"100 / 10 / 5", N("2")},
                             {"2 ^ 3 ^ 2", N("64")},
                             {"2 ** 3", N("8")},
                             {"-2 ^ 2", N("4")},
                             {"-(2 ^ 2)", N("-4")},
                             {"- qty ^ 2", N("144")},
                             {"2 * -3", N("-6")},
                             {"2 ^ -1", N("0.5")},
                             {"2 * 3 ^ 2", N("18")},
                             {"7 % 3 * 2", N("2")},
                             {"1 + 2 = 3", L(true)},
                             {"1 < 2 = .T.", L(true)},
                             {".NOT. 1 = 2", L(true)},
                             {"!qty > 20", L(true)},
                             {".NOT. .F. .AND. .F.", L(false)},
                             {".NOT. .T. .OR. .T.", L(true)},
                             {".T. .OR. .F. .AND. .F.", L(true)},
                             {"(.T. .OR. .F.) .AND. .F.", L(false)},
                             {".NOT. (.T. .AND. .F.)", L(true)},
                             {"qty > 10 .AND. 'pad' $ name .OR. .F.", L(true)},
                             {".not.deleted().and.qty=12", L(true)},
                         }));

// Null means unknown: .NULL. .AND. .F. is false because either value on the left would give false,
// while .NULL. .AND. .T. stays null. A null on the left therefore decides nothing, and the right
// side is still needed. The skipped operands, 1/0 and 'a' + 1, would be errors if evaluated, so a
// plain result proves the skip. In .F. .OR. 1 .AND. .T. the left side does not decide, so the
// faulty .AND. is reached and reported.
INSTANTIATE_TEST_SUITE_P(Logic, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             // The right operand is skipped once the left decides.
                             {".F. .AND. 1/0 = 1", L(false)},
                             {".T. .OR. 'a' + 1", L(true)},
                             {".NULL. .AND. .F.", L(false)},
                             {".NULL. .AND. .T.", Null()},
                             {".NULL. .OR. .T.", L(true)},
                             {".NULL. .OR. .F.", Null()},
                             {".NOT. .NULL.", Null()},
                             {"1 + .NULL.", Null()},
                             {".NULL. = 1", Null()},
                             Err("1 .AND. .T.", kBadArg, kMismatch),
                             Err(".F. .OR. 1 .AND. .T.", kBadArg, kMismatch),
                             Err(".NOT. 1", kBadArg, kMismatch),
                             Err("-'a'", kBadArg, kMismatch),
                         }));

// The = operator ignores trailing blanks on either side but is not a prefix match: 'AB ' = 'AB'
// holds, 'ABC' = 'AB' does not. == compares blanks too, so an 18-wide field never equals its
// trimmed text. $ trims nothing and finds no empty text. Minus moves the left side's trailing
// blanks to the end instead of dropping them: 'ab  ' - 'cd' is "abcd  ", still six characters, and
// name - partno keeps 18 + 10 = 28. Mixing types is an error, with no conversion attempted.
INSTANTIATE_TEST_SUITE_P(Texts, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"'AB' = 'ABC'", L(false)},
                             {"'ABC' = 'AB'", L(false)},
                             {"'AB ' = 'AB'", L(true)},
                             {"'AB' = 'AB   '", L(true)},
                             {"name = 'Brake pad'", L(true)},
                             {"name == 'Brake pad'", L(false)},
                             {"'AB' == 'AB'", L(true)},
                             {"'AB' == 'AB '", L(false)},
                             {"'AB' <> 'AB  '", L(false)},
                             {"'AB' != 'ab'", L(true)},
                             {"'AB' # 'AB'", L(false)},
                             {"'AB' < 'ABC'", L(true)},
                             {"'AB ' >= 'AB'", L(true)},
                             {"'B' > 'AZ'", L(true)},
                             {"'b' $ 'abc'", L(true)},
                             {"'AB ' $ 'XABY'", L(false)},
                             {"'' $ 'abc'", L(false)},
                             {"'pad' $ name", L(true)},
                             {"'ab ' + 'cd'", T("ab cd")},
                             {"'ab  ' - 'cd'", T("abcd  ")},
                             {"name + '|'", T("Brake pad         |")},
                             {"LEN(name + partno)", N("28")},
                             {"LEN(name - partno)", N("28")},
                             Err("'a' + 1", kBadArg, kMismatch),
                             Err("'a' < 1", kBadArg, kMismatch),
                             Err("name = qty", kBadArg, kMismatch),
                             Err(".T. = 1", kBadArg, kMismatch),
                             Err("due = 'x'", kBadArg, kMismatch),
                             Err("1 $ 'a'", kBadArg, kMismatch),
                             Err("'a' * 2", kBadArg, kMismatch),
                         }));

// Arithmetic is decimal, so 0.1 + 0.2 equals 0.3 exactly, and an endless quotient is rounded in
// its last place: 2 / 3 ends in 7. The remainder takes the divisor's sign: -7 % 3 is -7 + 9 = 2,
// and 7 % -3 is 7 - 9 = -2. Zero to the power of zero is 1, but a negative power of zero counts as
// a division by zero. Results too large for the number type give kOverflow and not a rounded
// value. A fractional power of a negative number is a bad argument.
INSTANTIATE_TEST_SUITE_P(Numbers, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"price * qty", N("150.00")},
                             {"price / 4", N("3.125")},
                             {"10 / 4", N("2.5")},
                             {"1 / 3", N("0.333333333333333333")},
                             {"2 / 3", N("0.666666666666666667")},
                             {"0.1 + 0.2 = 0.3", L(true)},
                             {"onhand + 1", N("8")},
                             {"weight * 2", N("5")},
                             {"cost + 0", N("3.1416")},
                             {"qty = 12.00", L(true)},
                             {"onhand < weight * 3", L(true)},
                             {"7 % 3", N("1")},
                             {"-7 % 3", N("2")},
                             {"7 % -3", N("-2")},
                             {"7.5 % 2", N("1.5")},
                             {"4 ^ 0.5", N("2")},
                             {"2 ^ -2", N("0.25")},
                             {"1.5 ^ 2", N("2.25")},
                             {"0 ^ 0", N("1")},
                             Err("1 / 0", kBadArg, "Division by zero"),
                             Err("10 % 0", kBadArg, "Division by zero"),
                             Err("0 ^ -1", kBadArg, "Division by zero"),
                             Err("99999999999999999999999999999999999999 + 1",
                                 StatusCode::kOverflow, "Numeric overflow"),
                             Err("2 ^ 200", StatusCode::kOverflow, "Numeric overflow"),
                             Err("(-8) ^ 0.5", kBadArg),
                         }));

// A number added to a date counts days, and added to a datetime counts seconds: stamp + 36000 is
// ten hours, which moves 14:30 to 00:30 the next day. Dates drop a fraction, so due + 1.9 moves
// one day, while datetimes keep it down to milliseconds. due - {^2024-01-01} is 31 + 29 + 4 = 64
// in a leap year. An empty date stays empty under addition and sorts before real ones. A date
// compares with a datetime as its midnight, yet subtracting one from the other is a mismatch.
INSTANTIATE_TEST_SUITE_P(Dates, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"due + 30", D(2024, 4, 4)},
                             {"30 + due", D(2024, 4, 4)},
                             {"due - 5", D(2024, 2, 29)},
                             {"due + 1.9", D(2024, 3, 6)},
                             {"due - {^2024-01-01}", N("64")},
                             {"{^2024-01-01} - due", N("-64")},
                             {"nodate + 1", EmptyD()},
                             {"stamp + 90", DT(2024, 3, 5, 14, 31, 30)},
                             {"stamp + 36000", DT(2024, 3, 6, 0, 30, 0)},
                             {"stamp - 0.5", DT(2024, 3, 5, 14, 29, 59, 500)},
                             {"stamp - {^2024-03-05 14:00:00}", N("1800")},
                             {"due < {^2025-01-01}", L(true)},
                             {"nodate < due", L(true)},
                             {"due = {^2024-03-05 00:00:00}", L(true)},
                             {"due < stamp", L(true)},
                             Err("due + 'a'", kBadArg, kMismatch),
                             Err("due - stamp", kBadArg, kMismatch),
                             Err("due * 2", kBadArg, kMismatch),
                             Err("{^9999-12-31} + 1", kBadArg, "invalid value"),
                         }));

// Positions start at 1, and 0 from AT or RAT means not found. Ranges outside the text are clipped
// or give empty text instead of failing, as SUBSTR('abc', 0) shows, but occurrence 0 in AT is an
// error. RAT counts occurrences from the right, so the second 'b' of 'abcb' is at 2. PADC puts the
// odd blank on the right: three blanks around 'ab' split into one and two. All three pad functions
// can also shorten, and PADL still keeps the left end. The length limit applies to the result: 4 x
// 5000000 characters is too long.
INSTANTIATE_TEST_SUITE_P(TextFunctions, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"UPPER(name)", T("BRAKE PAD         ")},
                             {"lower(partno)", T("bp-100    ")},
                             {"TRIM(name)", T("Brake pad")},
                             {"RTRIM(name)", T("Brake pad")},
                             {"TRIM(blank)", T("")},
                             {"LTRIM('  x ')", T("x ")},
                             {"ALLTRIM('  x  ')", T("x")},
                             {"ALLT('  x  ')", T("x")},
                             {"SUBSTR(name, 7)", T("pad         ")},
                             {"SUBSTR(name, 7, 3)", T("pad")},
                             {"SUBS(name, 7, 100)", T("pad         ")},
                             {"SUBSTR('abc', 3)", T("c")},
                             {"SUBSTR('abc', 4)", T("")},
                             {"SUBSTR('abc', 0)", T("")},
                             {"SUBSTR('abc', 2, -1)", T("")},
                             {"LEFT(name, 5)", T("Brake")},
                             {"LEFT('abc', 10)", T("abc")},
                             {"LEFT('abc', -1)", T("")},
                             {"RIGHT('abc', 2)", T("bc")},
                             {"RIGHT(partno, 4)", T("    ")},
                             {"PADL('ab', 5)", T("   ab")},
                             {"PADR('ab', 5, '*')", T("ab***")},
                             {"PADC('ab', 5)", T(" ab  ")},
                             {"PADC('ab', 6, '-')", T("--ab--")},
                             {"PADL('abcdef', 3)", T("abc")},
                             {"PADR('abcdef', 3)", T("abc")},
                             {"PADL(price, 8)", T("   12.50")},
                             {"PADR(due, 12)", T("03/05/2024  ")},
                             {"PADL('x', 0)", T("")},
                             {"SPACE(3)", T("   ")},
                             {"SPACE(0)", T("")},
                             {"REPLICATE('ab', 3)", T("ababab")},
                             {"REPL('x', 0)", T("")},
                             {"LEN('')", N("0")},
                             {"LEN(blank)", N("5")},
                             {"AT('b', 'abcb')", N("2")},
                             {"AT('b', 'abcb', 2)", N("4")},
                             {"AT('b', 'abcb', 3)", N("0")},
                             {"AT('', 'abc')", N("0")},
                             {"AT('bc', 'ab')", N("0")},
                             {"RAT('b', 'abcb')", N("4")},
                             {"RAT('b', 'abcb', 2)", N("2")},
                             {"RAT('b', 'abcb', 3)", N("0")},
                             {"RAT('x', 'abc')", N("0")},
                             {"CHR(65)", T("A")},
                             {"LEN(CHR(0))", N("1")},
                             {"ASC('A')", N("65")},
                             {"ASC(CHR(200))", N("200")},
                             {"ASC('')", N("0")},
                             Err("LEN(1)", kBadArg, "(LEN)"),
                             Err("UPPER(1)", kBadArg, "(UPPER)"),
                             Err("SUBSTR(name, 'a')", kBadArg, "(SUBSTR)"),
                             Err("AT('b', 'abc', 0)", kBadArg, "(AT)"),
                             Err("CHR(256)", kBadArg, "(CHR)"),
                             Err("CHR(-1)", kBadArg, "(CHR)"),
                             Err("SPACE(20000000)", StatusCode::kOverflow, "String is too long"),
                             Err("REPLICATE('abcd', 5000000)", StatusCode::kOverflow,
                                 "String is too long"),
                         }));

INSTANTIATE_TEST_SUITE_P(NumberFunctions, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"STR(12)", T("        12")},
                             {"STR(3.7)", T("         4")},
                             {"STR(-2.5)", T("        -3")},
                             {"STR(-0.4)", T("         0")},
                             {"STR(qty, 5)", T("   12")},
                             {"STR(price, 8, 2)", T("   12.50")},
                             {"STR(-12.345, 8, 2)", T("  -12.35")},
                             {"STR(123.456, 6, 2)", T("123.46")},
                             {"STR(123.456, 5, 2)", T("123.5")},
                             {"STR(123.456, 4, 2)", T(" 123")},
                             {"STR(123.456, 3, 2)", T("123")},
                             {"STR(1234, 3)", T("***")},
                             {"STR(-123, 3)", T("***")},
                             {"STR(0.5, 3, 2)", T(".50")},
                             {"STR(1, 4, 30)", T("1.00")},
                             {"STR(onhand, 3)", T("  7")},
                             {"STR(weight, 5, 1)", T("  2.5")},
                             Err("STR(5, 0)", kBadArg, "(STR)"),
                             Err("STR('5')", kBadArg, "(STR)"),
                             {"VAL('  12.50abc')", N("12.50")},
                             {"VAL('abc')", N("0")},
                             {"VAL('-3')", N("-3")},
                             {"ROUND(2.5, 0)", N("3")},
                             {"ROUND(-2.5, 0)", N("-3")},
                             {"ROUND(1.005, 2)", N("1.01")},
                             {"ROUND(2.675, 2)", N("2.68")},
                             {"ROUND(1250, -2)", N("1300")},
                             {"ROUND(-1250, -2)", N("-1300")},
                             {"ROUND(1249, -2)", N("1200")},
                             {"INT(3.9)", N("3")},
                             {"INT(-3.9)", N("-3")},
                             {"ABS(-2.5)", N("2.5")},
                             {"ABS(onhand)", N("7")},
                             {"MIN(3, 1, 2)", N("1")},
                             {"MAX(3, 1, 2)", N("3")},
                             {"MAX('a', 'b')", T("b")},
                             {"MIN(due, {^2020-01-01})", D(2020, 1, 1)},
                             {"MAX(1, .NULL.)", Null()},
                             {"MOD(-7, 3)", N("2")},
                             {"MOD(7, -3)", N("-2")},
                             {"MOD(7.5, 2)", N("1.5")},
                             Err("MIN(1, 'a')", kBadArg, kMismatch),
                             Err("MOD(1, 0)", kBadArg, "Division by zero"),
                         }));

// DTOS gives eight characters even for an empty date, which keeps keys built from it at a fixed
// width. CTOD turns unreadable text and impossible days such as 02/30 into an empty date, whereas
// DATE with an impossible day is an error. A two-digit year 24 reads as 2024. DATE() without
// arguments expects a fixed day, so the current date has to come from the record's context and not
// from the system clock.
INSTANTIATE_TEST_SUITE_P(DateFunctions, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"DTOS(due)", T("20240305")},
                             {"DTOS(nodate)", T("        ")},
                             {"DTOS(stamp)", T("20240305")},
                             {"DTOC(due)", T("03/05/2024")},
                             {"DTOC(due, 1)", T("20240305")},
                             {"DTOC(nodate)", T("  /  /    ")},
                             {"CTOD('03/05/2024')", D(2024, 3, 5)},
                             {"CTOD('3/5/24')", D(2024, 3, 5)},
                             {"CTOD('garbage')", EmptyD()},
                             {"CTOD('02/30/2024')", EmptyD()},
                             {"DATE()", D(2024, 6, 15)},
                             {"DATE(2024, 2, 29)", D(2024, 2, 29)},
                             {"YEAR(due)", N("2024")},
                             {"MONTH(due)", N("3")},
                             {"DAY(due)", N("5")},
                             {"DAY(stamp)", N("5")},
                             {"YEAR(nodate)", N("0")},
                             Err("DATE(2023, 2, 29)", kBadArg, "(DATE)"),
                             Err("DTOS('20240305')", kBadArg, "(DTOS)"),
                             Err("YEAR(1)", kBadArg, "(YEAR)"),
                         }));

// IIF evaluates only the branch it picks, otherwise the 1 / 0 row would fail, and a null condition
// picks the second branch. EMPTY accepts tabs and line ends as blank, and also zero, .F. and null.
// BETWEEN includes both limits, so 12 lies between 12 and 12, and like INLIST it compares text
// without regard to trailing blanks. A value of the wrong type in the list is an error, not a
// non-match. Alias arguments ignore case and trailing blanks, and an unknown alias gives
// kNotFound.
INSTANTIATE_TEST_SUITE_P(LogicFunctions, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"IIF(qty > 10, 'many', 'few')", T("many")},
                             {"IIF(qty > 20, 'many', 'few')", T("few")},
                             {"IIF(.NULL., 1, 2)", N("2")},
                             {"IIF(.T., 1, 1 / 0)", N("1")},
                             Err("IIF(1, 2, 3)", kBadArg, "(IIF)"),
                             {"EMPTY(blank)", L(true)},
                             {"EMPTY('')", L(true)},
                             {"EMPTY(CHR(9) + CHR(13) + CHR(10))", L(true)},
                             {"EMPTY(' x')", L(false)},
                             {"EMPTY(0)", L(true)},
                             {"EMPTY(0.00)", L(true)},
                             {"EMPTY(onhand)", L(false)},
                             {"EMPTY(nodate)", L(true)},
                             {"EMPTY(due)", L(false)},
                             {"EMPTY({/:})", L(true)},
                             {"EMPTY(.F.)", L(true)},
                             {"EMPTY(.NULL.)", L(true)},
                             {"BETWEEN(qty, 10, 20)", L(true)},
                             {"BETWEEN(qty, 12, 12)", L(true)},
                             {"BETWEEN(qty, 13, 20)", L(false)},
                             {"BETWEEN('b', 'a', 'c')", L(true)},
                             {"BETWEEN('AB ', 'AB', 'AB')", L(true)},
                             {"BETWEEN(due, {^2024-03-05}, {^2024-03-05})", L(true)},
                             {"BETWEEN(.NULL., 1, 2)", Null()},
                             Err("BETWEEN(5, 'a', 10)", kBadArg, kMismatch),
                             {"INLIST(qty, 1, 12, 20)", L(true)},
                             {"INLIST(qty, 1, 2)", L(false)},
                             {"INLIST('AB ', 'X', 'AB')", L(true)},
                             Err("INLIST(1, 'a')", kBadArg, kMismatch),
                             {"ISNULL(.NULL.)", L(true)},
                             {"ISNULL(0)", L(false)},
                             {"NVL(.NULL., 5)", N("5")},
                             {"NVL(3, 5)", N("3")},
                             {"DELETED()", L(false)},
                             {"DELETED('vendor')", L(true)},
                             {"DELE('Vendor ')", L(true)},
                             {".NOT. DELETED()", L(true)},
                             {"RECNO()", N("42")},
                             {"RECNO('vendor')", N("7")},
                             Err("RECNO('nosuch')", StatusCode::kNotFound),
                             Err("DELETED(1)", kBadArg, "(DELETED)"),
                         }));

// A numeric picture fixes the width of the result. The minus sign needs a place of its own, so
// -100 does not fit '999' and turns into asterisks; on overflow the decimal point stays, as in
// "***.**". A comma with no digit before it becomes a blank: 1234 in '9,999,999' is four blanks
// and "1,234". In text, @! raises the whole value while a single ! raises one position, and the
// dash of '999-9999' is inserted between characters. Without a picture the value is not padded. An
// unsupported code such as @K is reported, not ignored.
INSTANTIATE_TEST_SUITE_P(Transform, Eval,
                         ::testing::ValuesIn(std::vector<Case>{
                             {"TRANSFORM(12.5, '999.99')", T(" 12.50")},
                             {"TRANSFORM(-12.5, '999.99')", T("-12.50")},
                             {"TRANSFORM(12.345, '99.99')", T("12.35")},
                             {"TRANSFORM(0.5, '9.99')", T("0.50")},
                             {"TRANSFORM(1234.5, '999.99')", T("***.**")},
                             {"TRANSFORM(-100, '999')", T("***")},
                             {"TRANSFORM(1234567, '9,999,999')", T("1,234,567")},
                             {"TRANSFORM(1234, '9,999,999')", T("    1,234")},
                             {"TRANSFORM(-123, '9,999')", T(" -123")},
                             {"TRANSFORM(7, '$999')", T("$  7")},
                             {"TRANSFORM(0, '@Z 999')", T("   ")},
                             {"TRANSFORM(price)", T("12.50")},
                             {"TRANSFORM(qty)", T("12")},
                             {"TRANSFORM(onhand)", T("7")},
                             {"TRANSFORM('abc', '@!')", T("ABC")},
                             {"TRANSFORM('abc', '!XX')", T("Abc")},
                             {"TRANSFORM('5551234', '999-9999')", T("555-1234")},
                             {"TRANSFORM(due)", T("03/05/2024")},
                             {"TRANSFORM(.T.)", T(".T.")},
                             {"TRANSFORM(.NULL.)", T(".NULL.")},
                             {"TRAN(qty, '9999')", T("  12")},
                             Err("TRANSFORM(1, 1)", kBadArg, "(TRANSFORM)"),
                             Err("TRANSFORM('a', '@K')", StatusCode::kUnsupported),
                         }));

// Index keys are fixed-width: the width of a character key must not depend on the
// record's contents.
struct Width {
  const char* text;
  size_t width;
};

// Widths follow from name being 18 wide: SUBSTR(name, 10) leaves 18 - 9 = 9. A TRIM inside a key
// is acceptable only under a PADR that restores a fixed width, as the PADR row shows.
TEST(KeyWidth, CharacterResultsKeepTheirFieldWidth) {
  const std::vector<Width> cases = {
      {"UPPER(name)", 18},
      {"LOWER(name)", 18},
      {"SUBSTR(name, 3, 5)", 5},
      {"SUBSTR(name, 10)", 9},
      {"LEFT(name, 4)", 4},
      {"RIGHT(name, 4)", 4},
      {"PADL(partno, 12)", 12},
      {"PADR(TRIM(name), 20)", 20},
      {"STR(qty)", 10},
      {"STR(qty, 5)", 5},
      {"STR(price, 8, 2)", 8},
      {"DTOS(due)", 8},
      {"DTOS(nodate)", 8},
      {"STR(qty, 7) + DTOS(due) + name", 7 + 8 + 18},
      {"UPPER(name) + vendor.name", 18 + 10},
  };
  // The record as read, and a blank record as a key builder evaluates to learn the key
  // length: the widths must agree.
  auto full = parts_record();
  auto blank = parts_record();
  // Blank means full-width spaces, as in a stored record. An empty string here would give
  // UPPER(name) a width of 0 and break the comparison. vendor.name is left unchanged.
  blank.set_field("parts", "name", T(std::string(18, ' ')));
  blank.set_field("parts", "partno", T(std::string(10, ' ')));
  blank.set_field("parts", "qty", N("0"));
  blank.set_field("parts", "price", N("0.00"));
  blank.set_field("parts", "due", EmptyD());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (auto* ctx : {&full, &blank}) {
      auto v = expr::evaluate(std::string_view(c.text), *ctx);
      ASSERT_TRUE(v.ok()) << v.status().to_string();
      // Must stop here for a non-text result, because as_text() on the next line requires text.
      ASSERT_EQ(v->kind(), core::ValueKind::kText);
      EXPECT_EQ(v->as_text().size(), c.width) << "[" << v->as_text() << "]";
    }
  }
}

// The length is 10 + 10 + 128: STR with its default width, then the two padded fields. The 24
// leading characters checked at the end cover the first two parts and four of the third, and show
// that LOWER reaches only objectname: "Database" keeps its capital while "Main" becomes "main".
TEST(KeyWidth, StoredKeyOfTheSampleTagHasLength148) {
  expr::MapContext ctx;
  // Stored under an empty alias because the key expression names its fields without one.
  ctx.set_field("", "parentid", N("1"));
  ctx.set_field("", "objecttype", T(core::pad_right("Database", 10)));
  ctx.set_field("", "objectname", T(core::pad_right("Main", 128)));
  auto v = expr::evaluate(std::string_view("STR(parentid)+objecttype+LOWER(objectname)"), ctx);
  ASSERT_TRUE(v.ok()) << v.status().to_string();
  ASSERT_EQ(v->as_text().size(), 148u);
  EXPECT_EQ(v->as_text().substr(0, 24), "         1Database  main");
}

}  // namespace
