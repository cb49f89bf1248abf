/*
 * Converts values to index key bytes and back, so that comparing numeric, date, datetime and
 * integer keys byte by byte, as unsigned, gives the order of the values. Numbers, dates and
 * datetimes share one 8-byte form made by double_key() and read by decode_double_key(); dates
 * enter it as day numbers, and datetimes add the fraction of the day. The decoders check the key
 * length first and return a status for bytes that do not fit. key_display() builds on them and
 * falls back to hex, so it yields text for damaged keys too.
 */
#include "platform/table/index_key.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace table {

namespace {

// Most significant byte first, because byte-wise comparison decides on the first byte that
// differs.
std::string be64(uint64_t v) {
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i) {
    out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
  return out;
}

// Accepts any length, but beyond 8 bytes the leading ones are shifted out, so the decoders check
// the size before calling it.
uint64_t read_be(std::string_view bytes) {
  uint64_t v = 0;
  for (unsigned char c : bytes) {
    v = (v << 8) | c;
  }
  return v;
}

core::Status wrong_length(const char* what, std::string_view key, size_t want) {
  return core::Status::InvalidArgument(std::string(what) + " key of " +
                                       std::to_string(key.size()) + " bytes (want " +
                                       std::to_string(want) + ")");
}

// to_chars() without a precision gives the shortest text that reads back as the same double, which
// fits easily in 64 bytes. It adds no NUL, hence the end pointer.
std::string shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

const char* key_type_name(KeyType type) {
  switch (type) {
    case KeyType::kCharacter: return "character";
    case KeyType::kNumeric: return "numeric";
    case KeyType::kDate: return "date";
    case KeyType::kDateTime: return "datetime";
    case KeyType::kInteger: return "integer";
    case KeyType::kLogical: return "logical";
  }
  return "unknown";
}

uint8_t key_pad_byte(KeyType type) { return type == KeyType::kCharacter ? 0x20 : 0x00; }

// 0 means the type sets no length of its own: character keys take theirs from the key_len passed
// to character_key().
size_t fixed_key_length(KeyType type) {
  switch (type) {
    case KeyType::kCharacter: return 0;
    case KeyType::kNumeric:
    case KeyType::kDate:
    case KeyType::kDateTime: return 8;
    case KeyType::kInteger: return 4;
    case KeyType::kLogical: return 1;
  }
  return 0;
}

// Always returns key_len bytes: longer input is cut and shorter input is filled with blanks, so
// texts that differ only in trailing blanks or past key_len share a key.
std::string character_key(std::string_view bytes, size_t key_len) {
  std::string out(bytes.substr(0, key_len));
  out.resize(key_len, ' ');
  return out;
}

std::string double_key(double value) {
  if (value == 0.0) {
    value = 0.0;  // -0 sorts and stores as +0
  }
  uint64_t bits = std::bit_cast<uint64_t>(value);
  // Setting the sign bit puts positives above negatives, and inverting all bits of a negative
  // makes larger magnitudes sort lower. 1.0 goes from 3FF0000000000000 to BFF0000000000000, and
  // -1.0 from BFF0000000000000 to 400FFFFFFFFFFFFF.
  if ((bits >> 63) == 0) {
    bits |= uint64_t{1} << 63;
  } else {
    bits = ~bits;
  }
  return be64(bits);
}

std::string numeric_key(const core::Decimal& value) { return double_key(value.to_double()); }

// An empty date is stored as 0.0, so it sorts before every positive day number; decode_date_key()
// turns 0 back into the empty date.
std::string date_key(const core::Date& date) {
  return double_key(date.empty() ? 0.0 : static_cast<double>(date.jdn()));
}

std::string datetime_key(const core::DateTime& value) {
  if (value.empty()) {
    return double_key(0.0);
  }
  // Noon is stored as the day number plus 0.5.
  return double_key(static_cast<double>(value.date().jdn()) +
                    static_cast<double>(value.millis()) /
                        static_cast<double>(core::DateTime::kMillisPerDay));
}

// Flipping the sign bit moves negatives below positives: -1 becomes 7FFFFFFF and 1 becomes
// 80000001. The value sits in the low half of the 8 bytes, so substr(4) keeps those four.
std::string integer_key(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value) ^ 0x80000000u;
  return be64(v).substr(4);
}

std::string logical_key(bool value) { return value ? "T" : "F"; }

core::Result<double> decode_double_key(std::string_view key) {
  if (key.size() != 8) {
    return wrong_length("numeric", key, 8);
  }
  uint64_t bits = read_be(key);
  // Undoes double_key(): a set top bit marks a value that was not negative, so only that bit is
  // cleared; otherwise all bits are inverted back.
  if ((bits >> 63) != 0) {
    bits &= ~(uint64_t{1} << 63);
  } else {
    bits = ~bits;
  }
  return std::bit_cast<double>(bits);
}

core::Result<core::Date> decode_date_key(std::string_view key) {
  INV_ASSIGN_OR_RETURN(const double v, decode_double_key(key));
  if (v == 0.0) {
    return core::Date();
  }
  // Written as a negated range so that NaN, which fails every comparison, is rejected too. The
  // upper bound also keeps the cast to int64_t within range.
  if (!(v >= 1.0 && v < 1e9) || std::floor(v) != v) {
    return core::Status::InvalidArgument("date key " + key_hex(key) +
                                         " is not a whole day number");
  }
  return core::Date::from_jdn(static_cast<int64_t>(v));
}

core::Result<core::DateTime> decode_datetime_key(std::string_view key) {
  INV_ASSIGN_OR_RETURN(const double v, decode_double_key(key));
  if (v == 0.0) {
    return core::DateTime();
  }
  if (!(v >= 1.0 && v < 1e9)) {
    return core::Status::InvalidArgument("datetime key " + key_hex(key) +
                                         " is not a day number");
  }
  int64_t day = static_cast<int64_t>(std::floor(v));
  // The fraction of a day is rarely exact in binary, so it is rounded to the nearest millisecond;
  // truncation could lose one.
  auto millis = static_cast<int64_t>(
      std::llround((v - static_cast<double>(day)) *
                   static_cast<double>(core::DateTime::kMillisPerDay)));
  // Rounding just before midnight can reach a full day, which has to become 0 ms of the next day.
  if (millis >= core::DateTime::kMillisPerDay) {
    ++day;
    millis -= core::DateTime::kMillisPerDay;
  }
  return core::DateTime(core::Date::from_jdn(day), millis);
}

core::Result<int32_t> decode_integer_key(std::string_view key) {
  if (key.size() != 4) {
    return wrong_length("integer", key, 4);
  }
  const auto v = static_cast<uint32_t>(read_be(key)) ^ 0x80000000u;
  return static_cast<int32_t>(v);
}

core::Result<bool> decode_logical_key(std::string_view key) {
  if (key.size() != 1) {
    return wrong_length("logical", key, 1);
  }
  if (key[0] == 'T') {
    return true;
  }
  if (key[0] == 'F') {
    return false;
  }
  return core::Status::InvalidArgument("logical key " + key_hex(key) + " is not T or F");
}

std::string key_hex(std::string_view key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(key.size() * 2);
  for (unsigned char c : key) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0xF]);
  }
  return out;
}

std::string key_display(std::string_view key, KeyType type) {
  switch (type) {
    case KeyType::kCharacter: {
      size_t n = key.size();
      // Drops the blanks that character_key() added; trailing blanks of the original text cannot
      // be told apart and go as well.
      while (n > 0 && key[n - 1] == ' ') {
        --n;
      }
      return std::string(key.substr(0, n));
    }
    case KeyType::kNumeric: {
      auto v = decode_double_key(key);
      return v.ok() ? shortest(*v) : key_hex(key);
    }
    case KeyType::kDate: {
      auto d = decode_date_key(key);
      return d.ok() ? d->dtos() : key_hex(key);
    }
    case KeyType::kDateTime: {
      auto t = decode_datetime_key(key);
      if (!t.ok()) {
        return key_hex(key);
      }
      if (t->empty()) {
        // As wide as a filled value: 8 characters of date and 13 of time, counting the leading
        // blank.
        return std::string(21, ' ');
      }
      const int64_t ms = t->millis();
      char buf[32];
      // Splits the milliseconds of the day: 45296789 prints as 12:34:56.789.
      std::snprintf(buf, sizeof buf, " %02d:%02d:%02d.%03d", static_cast<int>(ms / 3'600'000),
                    static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60),
                    static_cast<int>(ms % 1000));
      return t->date().dtos() + buf;
    }
    case KeyType::kInteger: {
      auto v = decode_integer_key(key);
      return v.ok() ? std::to_string(*v) : key_hex(key);
    }
    case KeyType::kLogical: {
      auto v = decode_logical_key(key);
      return v.ok() ? (*v ? ".T." : ".F.") : key_hex(key);
    }
  }
  return key_hex(key);
}

}  // namespace table
