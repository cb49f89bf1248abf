// Key encoding of the structural index: values to key bytes, the key shape of an
// expression, keys taken straight from record bytes, and the keys of every record
// collected for a build.
#include <cstring>
#include <optional>

#include "platform/core/value.h"
#include "platform/table/cdx_format.h"
#include "platform/table/structural_index_internal.h"

namespace table {

namespace {


// The key bytes of `v` for a key of `type` and `len` bytes.
core::Result<std::string> encode_value(const core::Value& v, KeyType type, uint32_t len) {
  // Nothing is converted between text, dates and numbers: a text "12" for a numeric key ends here,
  // with a message naming both kinds.
  const auto mismatch = [&]() {
    return core::Status::InvalidArgument(std::string("the key is a ") + value_kind_name(v.kind()) +
                                         ", the tag holds " + key_type_name(type) + " keys");
  };
  // A null is refused for each key type, so a record whose key expression gives .NULL. is an error
  // in evaluate_key(). Only a null FOR result leaves a record out of the tag.
  if (v.is_null()) {
    return core::Status::InvalidArgument("the key is .NULL.");
  }
  switch (type) {
    case KeyType::kCharacter:
      if (v.kind() != core::ValueKind::kText) {
        return mismatch();
      }
      return character_key(v.as_text(), len);
    case KeyType::kNumeric:
      // A double goes straight to its key bytes; the other numeric kinds go through Decimal below.
      if (v.kind() == core::ValueKind::kDouble) {
        return double_key(v.as_double());
      }
      if (!v.is_numeric()) {
        return mismatch();
      }
      {
        INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
        return numeric_key(d);
      }
    case KeyType::kInteger: {
      if (v.kind() == core::ValueKind::kInteger) {
        const int64_t i = v.as_integer();
        // The range is tested while the value is still 64 bits wide. The cast would turn
        // 2147483648 into -2147483648 and file the record under a wrong key.
        if (i < INT32_MIN || i > INT32_MAX) {
          return core::Status::Overflow("integer key " + std::to_string(i) +
                                        " is outside the 32-bit range");
        }
        return integer_key(static_cast<int32_t>(i));
      }
      if (!v.is_numeric()) {
        return mismatch();
      }
      INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
      auto whole = d.to_int64();
      // A number fits an integer key only if nothing is lost. 7.00 becomes 7, which converts back
      // to an equal Decimal; for 7.5 the conversion either fails or gives a whole number that
      // differs from it, and both are refused.
      if (!whole.ok() || core::Decimal::from_int(*whole) != d || *whole < INT32_MIN ||
          *whole > INT32_MAX) {
        return core::Status::InvalidArgument("integer key " + d.to_string() +
                                             " is not a whole number in the 32-bit range");
      }
      return integer_key(static_cast<int32_t>(*whole));
    }
    case KeyType::kDate:
      if (v.kind() != core::ValueKind::kDate) {
        return mismatch();
      }
      return date_key(v.as_date());
    case KeyType::kDateTime:
      // A date seeks or fills a datetime key as that day with a time part of 0. The reverse does
      // not hold: the date case above refuses a datetime.
      if (v.kind() == core::ValueKind::kDate) {
        return datetime_key(core::DateTime(v.as_date(), 0));
      }
      if (v.kind() != core::ValueKind::kDateTime) {
        return mismatch();
      }
      return datetime_key(v.as_datetime());
    case KeyType::kLogical:
      if (v.kind() != core::ValueKind::kLogical) {
        return mismatch();
      }
      return logical_key(v.as_logical());
  }
  return mismatch();
}

// encode_value() give, or false for field bytes it does not take (the caller then
// evaluates: damage is reported there).
class DirectKey {
 public:
  // Accepts a plan only if copying or re-encoding field bytes gives the complete key; nullopt
  // makes collect_keys() evaluate the expression for each record instead. All checks on fields and
  // widths happen here once, so write() repeats none of them.
  static std::optional<DirectKey> make(const KeyPlan* plan, const Table& table, KeyType type,
                                       uint32_t key_length) {
    if (plan == nullptr || plan->pieces.empty()) {
      return std::nullopt;
    }
    DirectKey k;
    const std::vector<Field>& fields = table.fields();
    uint32_t width = 0;
    for (const KeyPlan::Piece& p : plan->pieces) {
      // write() looks at field bytes only and would not notice a null, so one nullable field sends
      // the whole plan to evaluation.
      if (p.field >= fields.size() || fields[p.field].nullable()) {
        return std::nullopt;
      }
      const Field& f = fields[p.field];
      Segment seg{Kind::kCopy, f.offset, f.width};
      if (p.part == KeyPlan::Part::kDtos) {
        if (f.type != FieldType::kDate || f.width != 8) {
          return std::nullopt;
        }
        // Date and numeric fields get an 8-byte encoded key only when they are the sole piece of
        // the plan and the tag's type matches. Next to another piece, a plain date or number falls
        // through to the last test and the plan is refused.
        seg.kind = Kind::kDtos;
      } else if (f.type == FieldType::kDate && f.width == 8 && plan->pieces.size() == 1 &&
                 type == KeyType::kDate) {
        seg.kind = Kind::kDateKey;
      } else if ((f.type == FieldType::kNumeric || f.type == FieldType::kFloat) &&
                 plan->pieces.size() == 1 && type == KeyType::kNumeric) {
        seg.kind = Kind::kNumericKey;
      } else if (f.type != FieldType::kCharacter) {
        return std::nullopt;
      }
      // The two encoded kinds take 8 key bytes whatever the field's width: a numeric field 5 wide
      // adds 8, a character field 5 wide adds 5.
      width += seg.kind == Kind::kDateKey || seg.kind == Kind::kNumericKey ? 8 : seg.width;
      k.segments_.push_back(seg);
    }
    // The first segment speaks for all, since the encoded kinds occur only alone. The width test
    // ensures that write() fills exactly the key: a character field of 10 and a DTOS piece of 8
    // need a key length of 18.
    const bool text = k.segments_[0].kind == Kind::kCopy || k.segments_[0].kind == Kind::kDtos;
    if (text != (type == KeyType::kCharacter) || width != key_length) {
      return std::nullopt;
    }
    return k;
  }

  // Writes the key of `record` (the table's record length) to out[0, key_length).
  bool write(std::string_view record, uint8_t* out) const {
    // No bounds are checked here, so the record must have its full length and `out` must have room
    // for key_length bytes. A false return can come after earlier segments were written; the
    // caller must then overwrite the whole key.
    const char* rec = record.data();
    for (const Segment& seg : segments_) {
      const char* b = rec + seg.offset;
      switch (seg.kind) {
        case Kind::kCopy:
          std::memcpy(out, b, seg.width);
          out += seg.width;
          break;
        case Kind::kDtos: {
          std::optional<core::Date> d;
          if (!date_of(b, &d)) {
            return false;
          }
          if (d) {
            std::memcpy(out, b, 8);  // a calendar date: DTOS gives its own digits
          } else {
            // An empty date can be stored as blanks, zeros or NULs. Writing blanks for all of them
            // gives one key, where a raw copy would give several.
            std::memset(out, ' ', 8);
          }
          out += 8;
          break;
        }
        case Kind::kDateKey: {
          std::optional<core::Date> d;
          if (!date_of(b, &d)) {
            return false;
          }
          const std::string key = date_key(d ? *d : core::Date());
          std::memcpy(out, key.data(), 8);
          out += 8;
          break;
        }
        case Kind::kNumericKey: {
          double v = 0;
          // A value with a decimal point, such as "12.50", is refused here and so goes through the
          // expression.
          if (!whole_number_of(std::string_view(b, seg.width), &v)) {
            return false;
          }
          const std::string key = double_key(v);
          std::memcpy(out, key.data(), 8);
          out += 8;
          break;
        }
      }
    }
    return true;
  }

 private:
  enum class Kind : uint8_t { kCopy, kDtos, kDateKey, kNumericKey };
  // offset and width locate the field's bytes within the record; width is not the number of key
  // bytes for the encoded kinds.
  struct Segment {
    Kind kind;
    uint32_t offset;
    uint32_t width;
  };

  // A date field's 8 bytes as the record layer decodes them: blanks, zeros and NULs
  // are the empty date (nullopt), YYYYMMDD of a calendar date that date; false for
  // anything else.
  static bool date_of(const char* b, std::optional<core::Date>* out) {
    bool empty = true;
    int v[8];
    for (int i = 0; i < 8; ++i) {
      const char c = b[i];
      // The three fillers may be mixed, so "0000" followed by four blanks is still empty. Once a
      // digit from 1 to 9 occurs, each byte must be a digit: the -1 set for the blank in "2024
      // 115" makes the loop below refuse it.
      empty = empty && (c == ' ' || c == '0' || c == '\0');
      v[i] = c >= '0' && c <= '9' ? c - '0' : -1;
    }
    if (empty) {
      out->reset();
      return true;
    }
    for (int x : v) {
      if (x < 0) {
        return false;
      }
    }
    // "20240229" gives year 2*1000+0*100+2*10+4 = 2024, month 2 and day 29. "20230229" is all
    // digits too, but it is no calendar date, so from_ymd() fails and the record is evaluated.
    auto d = core::Date::from_ymd(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5],
                                  v[6] * 10 + v[7]);
    if (!d.ok()) {
      return false;
    }
    *out = *d;
    return true;
  }

  // A numeric field holding a whole number (blanks and NULs around it, an optional
  // sign, at most 15 digits) or only blanks (0); false for anything else.
  static bool whole_number_of(std::string_view s, double* out) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\0')) {
      ++b;
    }
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) {
      --e;
    }
    bool negative = false;
    if (b < e && (s[b] == '-' || s[b] == '+')) {
      negative = s[b] == '-';
      ++b;
      // A sign with nothing after it is not a number; without this test it would pass as 0, like a
      // blank field.
      if (b == e) {
        return false;
      }
    }
    // Fifteen digits stay below 2^53, so the double holds the number exactly. A longer one could
    // be rounded, as 9007199254740993 would be, and is left to evaluation.
    if (e - b > 15) {
      return false;
    }
    // The sign is applied to this integer before the cast, so "-0" gives plain 0 and not a
    // negative zero with other bytes.
    int64_t v = 0;
    for (size_t i = b; i < e; ++i) {
      if (s[i] < '0' || s[i] > '9') {
        return false;
      }
      v = v * 10 + (s[i] - '0');
    }
    *out = static_cast<double>(negative ? -v : v);
    return true;
  }

  // In key order; make() returns no object with an empty list.
  std::vector<Segment> segments_;
};

}  // namespace

// One evaluation on the blank record, with record number 0, fixes the shape for the whole tag: 12
// bytes of text there mean 12-byte keys for all records, whatever lengths the expression gives
// later.
core::Result<Shape> learn_shape(KeyFunction& key, const Table& table, uint32_t stored_length) {
  const std::string blank = table.layout().blank_record();
  INV_ASSIGN_OR_RETURN(const core::Value v, key.evaluate(table, blank, 0));
  switch (v.kind()) {
    case core::ValueKind::kText:
      if (v.as_text().empty() || v.as_text().size() > cdx::kMaxKeyLength) {
        return core::Status::InvalidArgument("the key expression gives a text of " +
                                             std::to_string(v.as_text().size()) +
                                             " bytes (a key has 1 to 240)");
      }
      return Shape{KeyType::kCharacter, static_cast<uint32_t>(v.as_text().size())};
    case core::ValueKind::kInteger:
      // With a stored length of 8, encode_value() takes the integers through Decimal. New tags
      // pass 0 and so get 4-byte integer keys.
      if (stored_length == 8) {
        return Shape{KeyType::kNumeric, 8};
      }
      return Shape{KeyType::kInteger, 4};
    case core::ValueKind::kNumber:
    case core::ValueKind::kDouble:
    case core::ValueKind::kCurrency:
      return Shape{KeyType::kNumeric, 8};
    case core::ValueKind::kDate:
      return Shape{KeyType::kDate, 8};
    case core::ValueKind::kDateTime:
      return Shape{KeyType::kDateTime, 8};
    case core::ValueKind::kLogical:
      return Shape{KeyType::kLogical, 1};
    case core::ValueKind::kNull:
      break;
  }
  return core::Status::InvalidArgument("the key expression gives .NULL. on a blank record");
}

core::Status check_for_type(KeyFunction& filter, const Table& table) {
  const std::string blank = table.layout().blank_record();
  auto v = filter.evaluate(table, blank, 0);
  // .NULL. passes because passes_filter() counts it as "not in the tag". An evaluation error
  // passes as well and shows up there, record by record.
  if (v.ok() && v->kind() != core::ValueKind::kLogical && !v->is_null()) {
    return core::Status::InvalidArgument(std::string("the FOR expression gives a ") +
                                         value_kind_name(v->kind()) + ", not a logical value");
  }
  return core::Status::Ok();
}

// A tag's key taken straight from the record's bytes (a KeyPlan checked against the

core::Result<bool> StructuralIndex::passes_filter(Tag& tag, std::string_view record,
                                                  uint32_t recno) {
  if (!tag.filter) {
    return true;
  }
  auto f = tag.filter->evaluate(table_, record, recno);
  if (!f.ok()) {
    return describe(tag, in_context("record " + std::to_string(recno), f.status()));
  }
  // Tested before the kind, or a null would be reported as a non-logical result.
  if (f->is_null()) {
    return false;
  }
  if (f->kind() != core::ValueKind::kLogical) {
    return describe(tag, core::Status::InvalidArgument(
                             "record " + std::to_string(recno) + ": the FOR expression gives a " +
                             value_kind_name(f->kind()) + ", not a logical value"));
  }
  return f->as_logical();
}

// The filter is not consulted here. compute() and collect_keys() ask passes_filter() first, so a
// key expression that fails on a record outside the FOR condition does not stop them.
core::Result<std::string> StructuralIndex::evaluate_key(Tag& tag, std::string_view record,
                                                        uint32_t recno) {
  auto v = tag.key->evaluate(table_, record, recno);
  if (!v.ok()) {
    return describe(tag, in_context("record " + std::to_string(recno), v.status()));
  }
  auto key = encode_value(*v, tag.type, tag.key_length);
  if (!key.ok()) {
    return describe(tag, in_context("record " + std::to_string(recno), key.status()));
  }
  return key;
}

// An empty optional means that the record has no key in this tag, which is different from an
// error.
core::Result<std::optional<std::string>> StructuralIndex::compute(Tag& tag, std::string_view record,
                                                                  uint32_t recno) {
  INV_ASSIGN_OR_RETURN(const bool in, passes_filter(tag, record, recno));
  if (!in) {
    return std::optional<std::string>();
  }
  INV_ASSIGN_OR_RETURN(std::string key, evaluate_key(tag, record, recno));
  return std::optional<std::string>(std::move(key));
}

core::Result<std::optional<std::string>> StructuralIndex::record_key(std::string_view name,
                                                                     std::string_view record,
                                                                     uint32_t recno) {
  Tag* t = find_tag(name);
  if (t == nullptr) {
    return core::Status::NotFound(table_.path() + ": no tag " + std::string(name));
  }
  INV_RETURN_IF_ERROR(t->problem);
  // The expressions read fields out of these bytes, so anything but a full record is refused
  // before evaluation.
  if (record.size() != table_.record_length()) {
    return core::Status::InvalidArgument(table_.path() + ": a record has " +
                                         std::to_string(table_.record_length()) + " bytes");
  }
  return compute(*t, record, recno);
}

core::Result<std::string> StructuralIndex::seek_key(std::string_view name, const core::Value& value,
                                                    bool exact, bool* cut) const {
  const Tag* t = find_tag(name);
  if (t == nullptr) {
    return core::Status::NotFound(table_.path() + ": no tag " + std::string(name));
  }
  if (cut != nullptr) {
    *cut = false;
  }
  const auto context = [&](const core::Status& s) {
    return in_context(table_.path() + ": seek in tag " + t->info.name, s);
  };
  if (t->type == KeyType::kCharacter) {
    if (value.kind() != core::ValueKind::kText) {
      return context(core::Status::InvalidArgument(std::string("data type mismatch: a ") +
                                                   value_kind_name(value.kind()) +
                                                   " cannot seek character keys"));
    }
    // Trailing blanks go first, so they alone never count as a cut. With a key length of 5, "ABC"
    // and ten blanks stays "ABC", while "ABCDEFG" becomes "ABCDE" and sets *cut, telling the
    // caller that the key holds less than was asked for.
    std::string_view text = core::trim_right(value.as_text());
    if (text.size() > t->key_length) {
      text = text.substr(0, t->key_length);
      if (cut != nullptr) {
        *cut = true;
      }
    }
    // An exact seek gets a key of the full length; otherwise the trimmed text is returned as a
    // prefix, which may be shorter than the key or even empty.
    return exact ? character_key(text, t->key_length) : std::string(text);
  }
  auto key = encode_value(value, t->type, t->key_length);
  if (!key.ok()) {
    return context(key.status());
  }
  return key;
}

core::Result<std::unique_ptr<KeyCollector>> StructuralIndex::collect_keys(
    const std::vector<size_t>& tags) {
  // The count is taken once, after the refresh, and both sizes the collector and bounds the loop.
  INV_RETURN_IF_ERROR(table_.refresh());
  const uint32_t n = table_.record_count();
  std::vector<std::optional<DirectKey>> direct;
  std::vector<uint32_t> lengths;
  direct.reserve(tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    // direct, lengths and the collector are indexed by the position in `tags`, not by the position
    // in tags_; the caller must use the same positions when it reads the keys.
    const Tag& t = *tags_[tags[i]];
    direct.push_back(DirectKey::make(t.key->plan(), table_, t.type, t.key_length));
    lengths.push_back(t.key_length);
  }
  auto out = std::make_unique<KeyCollector>(table_.env(), table_.path(), std::move(lengths), n);
  RecordScanner scanner(table_);
  for (uint32_t r = 1; r <= n; ++r) {
    INV_ASSIGN_OR_RETURN(const std::string_view rec, scanner.record(r));
    for (size_t i = 0; i < tags.size(); ++i) {
      Tag& t = *tags_[tags[i]];
      if (t.filter) {
        INV_ASSIGN_OR_RETURN(const bool in, passes_filter(t, rec, r));
        if (!in) {
          continue;
        }
      }
      uint8_t* slot = out->key_space(i);
      // The fast path is tried first. Evaluation covers both a tag without one and a single record
      // whose bytes it refused, and it replaces whatever a failed write() left in the slot.
      if (!direct[i] || !direct[i]->write(rec, slot)) {
        INV_ASSIGN_OR_RETURN(const std::string key, evaluate_key(t, rec, r));
        // The slot has room for key_length bytes, so the size is checked before the copy.
        if (key.size() != t.key_length) {
          return describe(t, core::Status::InvalidArgument(
                                 "record " + std::to_string(r) + ": a key of " +
                                 std::to_string(key.size()) + " bytes, key length " +
                                 std::to_string(t.key_length)));
        }
        std::memcpy(slot, key.data(), t.key_length);
      }
      // The key must be in its slot before push() records it with the record number. A record
      // skipped by the filter gets no push.
      const core::Status pushed = out->push(i, r);
      if (!pushed.ok()) {
        return in_context(table_.path() + ": sorting the keys", pushed);
      }
    }
  }
  return out;
}

}  // namespace table
