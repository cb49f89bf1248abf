/*
 * Does exact decimal arithmetic on a signed 128-bit units count and a power-of-ten scale. Text and
 * doubles are first reduced to a digit string with an exponent, and from_digits rounds that into
 * units. Arithmetic that rounds works on unsigned magnitudes and puts the sign back at the end,
 * which makes halves go away from zero on both sides. Products and quotients too wide for 128 bits
 * go through U256. Results are checked against kLimit before a Decimal is built, because the
 * private constructor and from_units check nothing.
 */
#include "platform/core/decimal.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/core/value.h"

namespace core {
namespace {

// The table runs from 10^0 to 10^38. It cannot grow by another entry, since 10^39 exceeds 128
// bits; shifts used as an index must therefore be bounded first.
constexpr std::array<UInt128, 39> make_pow10() {
  std::array<UInt128, 39> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) {
    p[i] = p[i - 1] * 10;
  }
  return p;
}
constexpr std::array<UInt128, 39> kPow10 = make_pow10();
constexpr UInt128 kLimit = kPow10[Decimal::kMaxDigits];  // |units| < kLimit

// The subtraction is done unsigned, so even the lowest Int128, which has no positive counterpart,
// gives its right magnitude.
UInt128 magnitude(Int128 v) { return v < 0 ? UInt128(0) - UInt128(v) : UInt128(v); }

// Precondition: m < kLimit (so it fits the signed type).
Int128 with_sign(UInt128 m, bool negative) {
  return negative ? -static_cast<Int128>(m) : static_cast<Int128>(m);
}

// Pulls an odd scale into range instead of refusing it, which also keeps differences of scales
// valid as kPow10 indexes. Decimal::divide refuses such a scale instead.
int clamp_scale(int s) { return std::clamp(s, 0, Decimal::kMaxScale); }

// m / 10^k rounded half away from zero (on the magnitude).
UInt128 round_div_pow10(UInt128 m, int k) {
  if (k == 0) {
    return m;
  }
  const UInt128 d = kPow10[k];
  UInt128 q = m / d;
  // With m = 125 and k = 1, q is 12 and the remainder 5; 5 * 2 reaches 10, so the result is 13.
  if ((m % d) * 2 >= d) {
    ++q;
  }
  return q;
}

// units × 10^k when the result stays below 10^38.
std::optional<Int128> rescale_up(Int128 units, int k) {
  const UInt128 m = magnitude(units);
  // Dividing the limit instead of multiplying m means the test itself cannot overflow. For k = 2
  // the largest m that passes is 10^36 - 1.
  if (m > (kLimit - 1) / kPow10[k]) {
    return std::nullopt;
  }
  return with_sign(m * kPow10[k], units < 0);
}

// Removes trailing zero digits of the fraction without changing the value.
void strip_zeros(Int128& units, int& scale) {
  // Zero ends at scale 0. The scale test protects zeros of the integer part: 1500 at scale 3
  // becomes 15 at scale 1, but 100 at scale 0 stays.
  while (scale > 0 && units % 10 == 0) {
    units /= 10;
    --scale;
  }
}

// A 256-bit unsigned integer: products of two 38-digit magnitudes and the scaled
// numerators of a division (at most 10^76) fit.
struct U256 {
  std::array<uint64_t, 4> limb{};  // little-endian limbs

  static U256 from(UInt128 v) {
    U256 r;
    r.limb[0] = static_cast<uint64_t>(v);
    r.limb[1] = static_cast<uint64_t>(v >> 64);
    return r;
  }
  bool fits128() const { return limb[2] == 0 && limb[3] == 0; }
  UInt128 low128() const { return (UInt128(limb[1]) << 64) | limb[0]; }
  bool is_zero() const { return limb[0] == 0 && limb[1] == 0 && limb[2] == 0 && limb[3] == 0; }

  // Product truncated to 256 bits (callers stay below 2^256).
  static U256 mul(UInt128 a, UInt128 b) {
    const uint64_t x[2] = {static_cast<uint64_t>(a), static_cast<uint64_t>(a >> 64)};
    const uint64_t y[2] = {static_cast<uint64_t>(b), static_cast<uint64_t>(b >> 64)};
    U256 r;
    for (int i = 0; i < 2; ++i) {
      UInt128 carry = 0;
      for (int j = 0; j < 2; ++j) {
        // This cannot overflow: the largest case, (2^64 - 1)^2 + 2 * (2^64 - 1), is exactly 2^128
        // - 1.
        const UInt128 t = UInt128(x[i]) * y[j] + r.limb[i + j] + carry;
        r.limb[i + j] = static_cast<uint64_t>(t);
        carry = t >> 64;
      }
      r.limb[i + 2] = static_cast<uint64_t>(carry);
    }
    return r;
  }
  // Multiplies by a 128-bit factor; precondition: this value < 2^128 or the product
  // stays below 2^256 (used only with this < 10^38 and factor <= 10^36).
  U256 times(UInt128 f) const {
    assert(fits128());
    return mul(low128(), f);
  }

  friend int compare(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i) {
      if (a.limb[i] != b.limb[i]) {
        return a.limb[i] < b.limb[i] ? -1 : 1;
      }
    }
    return 0;
  }
  // Precondition: this value is at least b, otherwise the result wraps. Both uses keep it: divmod
  // compares first, and round_quotient subtracts a remainder from its divisor.
  void sub(const U256& b) {
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      const uint64_t bi = b.limb[i] + borrow;
      // bi wraps to 0 when the limb of b is all ones and a borrow comes in; bi < borrow catches
      // that. The new borrow must be worked out before limb[i] changes.
      const uint64_t next_borrow = (bi < borrow) || (limb[i] < bi) ? 1 : 0;
      limb[i] -= bi;
      borrow = next_borrow;
    }
  }
  void shl1() {
    // Goes from the top down so that the limb below still has its old top bit when that bit is
    // carried up.
    for (int i = 3; i > 0; --i) {
      limb[i] = (limb[i] << 1) | (limb[i - 1] >> 63);
    }
    limb[0] <<= 1;
  }
  bool bit(int i) const { return (limb[i / 64] >> (i % 64)) & 1U; }
  void set_bit(int i) { limb[i / 64] |= uint64_t{1} << (i % 64); }
  int bit_length() const {
    for (int i = 3; i >= 0; --i) {
      // __builtin_clzll is undefined for 0, so zero limbs are skipped. A value of 5 has 61 leading
      // zeros, giving a length of 3.
      if (limb[i] != 0) {
        return i * 64 + 64 - __builtin_clzll(limb[i]);
      }
    }
    return 0;
  }

  // n / d and n % d; precondition d != 0.
  static void divmod(const U256& n, const U256& d, U256& q, U256& r) {
    q = U256{};
    r = U256{};
    // Long division in base 2: r takes in the bits of n from the top, and a quotient bit is set
    // wherever d fits. For 7 / 2, r goes 1, 3 - 2 = 1, 3 - 2 = 1, so q = 3 and r = 1. q and r are
    // cleared first, so they must not be the same objects as n or d.
    for (int i = n.bit_length() - 1; i >= 0; --i) {
      r.shl1();
      if (n.bit(i)) {
        r.limb[0] |= 1U;
      }
      if (compare(r, d) >= 0) {
        r.sub(d);
        q.set_bit(i);
      }
    }
  }
};

// n / d rounded half away from zero; nullopt when the quotient reaches 10^38.
std::optional<UInt128> round_quotient(const U256& n, const U256& d) {
  // Native 128-bit division replaces the bit loop when both numbers fit.
  if (n.fits128() && d.fits128()) {
    const UInt128 nn = n.low128();
    const UInt128 dd = d.low128();
    UInt128 q = nn / dd;
    const UInt128 r = nn % dd;
    // The same as 2r >= dd, but without a doubling that could overflow. 5 / 2 leaves r = 1 and dd
    // - r = 1, so 2 becomes 3; an exact quotient has r = 0 and stays.
    if (r >= dd - r) {
      ++q;
    }
    if (q >= kLimit) {
      return std::nullopt;
    }
    return q;
  }
  U256 q;
  U256 r;
  U256::divmod(n, d, q, r);
  // r >= d - r  <=>  2r >= d, without doubling past 256 bits.
  U256 rest = d;
  rest.sub(r);
  // Must come before low128, which would silently drop the upper limbs.
  if (!q.fits128()) {
    return std::nullopt;
  }
  UInt128 qq = q.low128();
  if (compare(r, rest) >= 0) {
    ++qq;
  }
  if (qq >= kLimit) {
    return std::nullopt;
  }
  return qq;
}

std::string digits_of(UInt128 m) {
  // Filled from the back. A 128-bit number has at most 39 digits, and the do loop writes "0" for
  // zero.
  char buf[40];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(m % 10));
    m /= 10;
  } while (m != 0);
  return std::string(p, buf + sizeof buf);
}

// units at `scale`, printed with `decimals` >= scale digits after the point.
std::string render(Int128 units, int scale, int decimals) {
  const UInt128 m = magnitude(units);
  std::string out;
  // The sign comes from the units, not from the integer part, so -5 at scale 1 prints as "-0.5"
  // and zero has no sign.
  if (units < 0) {
    out += '-';
  }
  out += digits_of(m / kPow10[scale]);
  if (decimals > 0) {
    out += '.';
    if (scale > 0) {
      const std::string frac = digits_of(m % kPow10[scale]);
      // Restores the zeros that digits_of leaves out: 105 at scale 2 has the fraction 5, which
      // must print as "1.05".
      out.append(static_cast<size_t>(scale) - frac.size(), '0');
      out += frac;
    }
    out.append(static_cast<size_t>(decimals - scale), '0');
  }
  return out;
}

// The value digits × 10^exp10 (digits: ASCII '0'..'9', maybe with leading zeros),
// rounded half away from zero to `scale` decimals.
Result<Decimal> from_digits(bool negative, std::string_view digits, int exp10, int scale) {
  // Leading zeros go first so that n counts only significant digits; otherwise "000...1" could be
  // taken for an overflow.
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) {
    return Decimal::from_units(0, scale);
  }
  digits.remove_prefix(first);
  const int n = static_cast<int>(digits.size());
  const int shift = exp10 + scale;  // units = digits × 10^shift
  const Status overflow = Status::Overflow("number has more than 38 digits");
  UInt128 m = 0;
  if (shift >= 0) {
    // n + shift is the digit count of the units. As n is at least 1, passing this test also keeps
    // shift inside kPow10.
    if (n + shift > Decimal::kMaxDigits) {
      return overflow;
    }
    for (char c : digits) {
      m = m * 10 + static_cast<unsigned>(c - '0');
    }
    m *= kPow10[shift];
  } else {
    // For 12.345 at scale 2 the digits are "12345", shift is -1 and keep is 4: m becomes 1234, the
    // next digit is 5, and the units are 1235.
    const int keep = n + shift;  // digits left of the rounding position
    if (keep > Decimal::kMaxDigits) {
      return overflow;
    }
    // With keep = 0 only the first digit matters, so 0.5 at scale 0 gives 1. A negative keep means
    // less than a tenth of a unit, which leaves m at 0. Since shift is negative, digits[keep] is
    // within the text.
    if (keep >= 0) {
      for (int i = 0; i < keep; ++i) {
        m = m * 10 + static_cast<unsigned>(digits[i] - '0');
      }
      if (digits[keep] >= '5') {
        ++m;
      }
    }
    // Rounding up 38 nines gives 10^38, which the digit count above does not catch.
    if (m >= kLimit) {
      return overflow;
    }
  }
  return Decimal::from_units(with_sign(m, negative), scale);
}

// The shortest round-trip text of a finite double, split into sign, digits and a
// power of ten: v = ±digits × 10^exp10.
struct DoubleDigits {
  bool negative = false;
  std::string digits;
  int exp10 = 0;
};

Result<DoubleDigits> shortest_digits(double v) {
  // NaN differs from itself, and infinity minus infinity is NaN, which is not equal to 0.
  if (v != v || v - v != 0) {
    return Status::Overflow("not a finite number");
  }
  char buf[64];
  // Scientific form guarantees the 'e' searched for below. 12.5 is written "1.25e+01": digits
  // "125", exponent 1 less 2 fraction digits, so 125 × 10^-1.
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  assert(res.ec == std::errc());
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  DoubleDigits out;
  if (!text.empty() && text.front() == '-') {
    out.negative = true;
    text.remove_prefix(1);
  }
  const size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  // std::from_chars does not accept a leading plus sign.
  if (!exp_text.empty() && exp_text.front() == '+') {
    exp_text.remove_prefix(1);
  }
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  int frac_digits = 0;
  for (size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.') {
      frac_digits = static_cast<int>(mantissa.size() - i - 1);
    } else {
      out.digits += mantissa[i];
    }
  }
  out.exp10 = exponent - frac_digits;
  return out;
}

bool is_blank_byte(char c) { return c == ' ' || c == '\0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Result<Decimal> Decimal::from_double(double v, int scale) {
  INV_ASSIGN_OR_RETURN(const DoubleDigits d, shortest_digits(v));
  return from_digits(d.negative, d.digits, d.exp10, clamp_scale(scale));
}

Result<Decimal> Decimal::from_double_shortest(double v) {
  INV_ASSIGN_OR_RETURN(const DoubleDigits d, shortest_digits(v));
  const int int_digits = std::max(0, static_cast<int>(d.digits.size()) + d.exp10);
  if (int_digits > kMaxDigits) {
    return Status::Overflow("number has more than 38 digits");
  }
  // The integer digits have first claim on the 38 available, so 10^37, with 38 of them, gets scale
  // 0.
  const int scale = std::min({std::max(0, -d.exp10), kMaxScale, kMaxDigits - int_digits});
  return from_digits(d.negative, d.digits, d.exp10, scale);
}

Result<Decimal> Decimal::parse(std::string_view text) {
  const std::string_view original = text;
  while (!text.empty() && is_blank_byte(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank_byte(text.back())) {
    text.remove_suffix(1);
  }
  if (text.empty()) {
    return Status::Syntax("blank text is not a number");
  }
  size_t pos = 0;
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') {
    negative = text[pos] == '-';
    ++pos;
  }
  const size_t int_begin = pos;
  while (pos < text.size() && is_digit(text[pos])) {
    ++pos;
  }
  const std::string_view int_part = text.substr(int_begin, pos - int_begin);
  std::string_view frac_part;
  if (pos < text.size() && text[pos] == '.') {
    const size_t frac_begin = ++pos;
    while (pos < text.size() && is_digit(text[pos])) {
      ++pos;
    }
    frac_part = text.substr(frac_begin, pos - frac_begin);
  }
  // Leftover characters fail here, as does text without digits, such as "." or "-"; a digit on
  // either side of the point is enough.
  if (pos != text.size() || (int_part.empty() && frac_part.empty())) {
    return Status::Syntax("not a number: " + quoted_excerpt(original));
  }
  // For a part of zeros only, or an empty one, the search gives npos; min turns that into the full
  // length, so int_digits is 0.
  const size_t lead = std::min(int_part.find_first_not_of('0'), int_part.size());
  const int int_digits = static_cast<int>(int_part.size() - lead);
  if (int_digits > kMaxDigits) {
    return Status::Overflow("number has more than 38 digits: " + quoted_excerpt(original));
  }
  const int frac_digits = static_cast<int>(frac_part.size());
  // With 30 integer digits and 12 decimals, only 8 decimals are kept and from_digits rounds off
  // the rest. "12.340" keeps scale 3, so trailing zeros survive.
  const int scale = std::min({frac_digits, kMaxScale, kMaxDigits - int_digits});
  std::string digits;
  digits.reserve(int_part.size() + frac_part.size());
  digits.append(int_part);
  digits.append(frac_part);
  return from_digits(negative, digits, -frac_digits, scale);
}

Decimal Decimal::rounded(int decimals) const {
  decimals = clamp_scale(decimals);
  if (decimals >= scale_) {
    const auto up = rescale_up(units_, decimals - scale_);
    return up ? Decimal(*up, decimals) : *this;
  }
  // Rounding the magnitude sends -2.5 to -3, just as 2.5 goes to 3. At least one digit is dropped,
  // so the carry cannot reach the limit.
  const UInt128 m = round_div_pow10(magnitude(units_), scale_ - decimals);
  return Decimal(with_sign(m, units_ < 0), decimals);
}

Decimal Decimal::truncated(int decimals) const {
  decimals = clamp_scale(decimals);
  if (decimals >= scale_) {
    return rounded(decimals);
  }
  // Integer division cuts towards zero: -1.29 to one decimal is -129 / 10 = -12, or -1.2.
  return Decimal(units_ / static_cast<Int128>(kPow10[scale_ - decimals]), decimals);
}

Result<Decimal> Decimal::checked_add(const Decimal& a, const Decimal& b) {
  Int128 ua = a.units_;
  Int128 ub = b.units_;
  int sa = a.scale_;
  int sb = b.scale_;
  // For 10^36 + 1.50 the first pass needs 10^38 units at scale 2 and fails. Stripped to 1.5, the
  // second pass fits at scale 1.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int s = std::max(sa, sb);
    const auto xa = rescale_up(ua, s - sa);
    const auto xb = rescale_up(ub, s - sb);
    if (xa && xb) {
      Int128 sum = 0;
      // Two magnitudes below 10^38 can add up to nearly 2 × 10^38, beyond Int128, so overflow is
      // tested as well as the 38-digit limit.
      if (__builtin_add_overflow(*xa, *xb, &sum) || magnitude(sum) >= kLimit) {
        return Status::Overflow("sum has more than 38 digits");
      }
      return Decimal(sum, s);
    }
    // A common scale may need more digits than the exact sum: retry without the
    // operands' trailing fraction zeros.
    strip_zeros(ua, sa);
    strip_zeros(ub, sb);
  }
  return Status::Overflow("sum has more than 38 digits");
}

Result<Decimal> Decimal::checked_sub(const Decimal& a, const Decimal& b) {
  // The limit is the same on both sides of zero, so negating b cannot overflow.
  return checked_add(a, -b);
}

Result<Decimal> Decimal::checked_mul(const Decimal& a, const Decimal& b) {
  const UInt128 ma = magnitude(a.units_);
  const UInt128 mb = magnitude(b.units_);
  const bool negative = (a.units_ < 0) != (b.units_ < 0);
  const int raw_scale = a.scale_ + b.scale_;
  const int scale = std::min(raw_scale, kMaxScale);
  // Scales 12 and 10 give 22, capped at 18, so 4 digits are rounded off. drop is at most 18.
  const int drop = raw_scale - scale;
  UInt128 product = 0;
  std::optional<UInt128> m;
  if (!__builtin_mul_overflow(ma, mb, &product)) {
    m = round_div_pow10(product, drop);
    // A product can fit in 128 bits and still have 39 digits.
    if (*m >= kLimit) {
      m.reset();
    }
  } else {
    // The full product is kept until the division by 10^drop, so one too wide for 128 bits may
    // still round to a valid result.
    m = round_quotient(U256::mul(ma, mb), U256::from(kPow10[drop]));
  }
  if (!m) {
    return Status::Overflow("product has more than 38 digits");
  }
  return Decimal(with_sign(*m, negative), scale);
}

Result<Decimal> Decimal::divide(const Decimal& a, const Decimal& b, int scale) {
  if (b.units_ == 0) {
    return Status::InvalidArgument("division by zero");
  }
  if (scale < 0 || scale > kMaxScale) {
    return Status::InvalidArgument("division scale " + std::to_string(scale) + " is outside 0..18");
  }
  // a/b at `scale` = ua × 10^(scale + sb - sa) / ub.
  const int e = scale + b.scale_ - a.scale_;
  // At most one side is scaled up, depending on the sign of e, which lies in -18..36. For 1 / 8 at
  // scale 2, n = 100 and d = 8: 12 remainder 4 rounds to 13, or 0.13.
  const U256 n = U256::from(magnitude(a.units_)).times(kPow10[std::max(e, 0)]);
  const U256 d = U256::from(magnitude(b.units_)).times(kPow10[std::max(-e, 0)]);
  const auto q = round_quotient(n, d);
  if (!q) {
    return Status::Overflow("quotient has more than 38 digits");
  }
  return Decimal(with_sign(*q, (a.units_ < 0) != (b.units_ < 0)), scale);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  auto r = Decimal::checked_add(a, b);
  assert(r.ok() && "Decimal sum overflow");
  return r.ok() ? *r : Decimal();
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  auto r = Decimal::checked_sub(a, b);
  assert(r.ok() && "Decimal difference overflow");
  return r.ok() ? *r : Decimal();
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  auto r = Decimal::checked_mul(a, b);
  assert(r.ok() && "Decimal product overflow");
  return r.ok() ? *r : Decimal();
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.scale_ == b.scale_) {
    return a.units_ <=> b.units_;
  }
  // Integer parts first (both fit), then the fractions at the common scale: the
  // remainders share the sign of their value and are below 10^18 in magnitude.
  const Int128 pa = static_cast<Int128>(kPow10[a.scale_]);
  const Int128 pb = static_cast<Int128>(kPow10[b.scale_]);
  const Int128 ia = a.units_ / pa;
  const Int128 ib = b.units_ / pb;
  if (ia != ib) {
    return ia <=> ib;
  }
  const int s = std::max(a.scale_, b.scale_);
  // 1.5 and 1.50 both have integer part 1 and fractions 50 and 50, so they are equal. For -1.5 and
  // -1.25 the fractions are -50 and -25, which orders -1.5 first. Bringing whole values to one
  // scale could pass 38 digits; fractions cannot.
  const Int128 fa = (a.units_ % pa) * static_cast<Int128>(kPow10[s - a.scale_]);
  const Int128 fb = (b.units_ % pb) * static_cast<Int128>(kPow10[s - b.scale_]);
  return fa <=> fb;
}

std::string Decimal::to_string() const {
  Int128 u = units_;
  int s = scale_;
  strip_zeros(u, s);
  return render(u, s, s);
}

std::string Decimal::format(int decimals) const {
  decimals = std::max(decimals, 0);
  // render needs decimals >= scale, so extra digits are rounded off first. In the other case it
  // only adds zeros, even past kMaxScale.
  if (decimals < scale_) {
    const Decimal r = rounded(decimals);
    return render(r.units_, r.scale_, decimals);
  }
  return render(units_, scale_, decimals);
}

Result<std::string> Decimal::format_field(int width, int decimals) const {
  if (width < 1 || decimals < 0 || decimals > kMaxScale) {
    return Status::InvalidArgument("numeric field width " + std::to_string(width) + " with " +
                                   std::to_string(decimals) + " decimals");
  }
  std::string text = format(decimals);
  const size_t w = static_cast<size_t>(width);
  if (text.size() == w + 1 && decimals > 0) {
    // Steps over a minus sign: -0.5 with one decimal in width 3 turns from "-0.5" into "-.5".
    const size_t zero = text.front() == '-' ? 1 : 0;
    if (text[zero] == '0' && text[zero + 1] == '.') {
      text.erase(zero, 1);
    }
  }
  if (text.size() > w) {
    return Status::Overflow("value " + to_string() + " does not fit a numeric field of width " +
                            std::to_string(width) + " with " + std::to_string(decimals) +
                            " decimals");
  }
  // The size check above keeps this subtraction from wrapping.
  text.insert(0, w - text.size(), ' ');
  return text;
}

double Decimal::to_double() const {
  // Going through text rounds once; dividing units by a power of ten as doubles could round more
  // than once.
  const std::string text = to_string();
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

Result<int64_t> Decimal::to_int64() const {
  // The fraction is cut before the range test, so 9223372036854775807.9 still converts.
  const Int128 i = units_ / static_cast<Int128>(kPow10[scale_]);
  if (i < INT64_MIN || i > INT64_MAX) {
    return Status::Overflow("number " + to_string() + " is outside the 64-bit integer range");
  }
  return static_cast<int64_t>(i);
}

}  // namespace core
