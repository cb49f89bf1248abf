#include "platform/table/structural_index.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/core/path.h"
#include "platform/core/value.h"
#include "platform/table/cdx_format.h"

namespace table {

namespace {

core::Status in_context(const std::string& context, const core::Status& cause) {
  return {cause.code(), context + ": " + cause.message()};
}

core::Status need_exclusive(const Table& table, const char* what) {
  if (!table.exclusive()) {
    return core::Status::InUse(table.path() + ": " + what + " needs the table open exclusively");
  }
  return core::Status::Ok();
}

core::Status check_tag_name(const std::string& name) {
  bool ok = !name.empty() && name.size() <= cdx::kMaxTagName && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    ok = ok &&
         ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  }
  if (!ok) {
    return core::Status::InvalidArgument("\"" + name +
                                         "\" is not a tag name (1 to 10 letters, digits or _, "
                                         "not starting with a digit)");
  }
  return core::Status::Ok();
}

// The .cdx name of a table without one: its stem, with the extension's case.
std::string new_index_path(const std::string& table_path) {
  std::filesystem::path p(table_path);
  const std::string ext = p.extension().string();
  const bool upper = !ext.empty() && ext == core::upper(ext) && ext != std::string(".");
  bool has_letter = false;
  for (char c : ext) {
    has_letter = has_letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }
  p.replace_extension(upper && has_letter ? ".CDX" : ".cdx");
  return p.string();
}

// The key bytes of `v` for a key of `type` and `len` bytes.
core::Result<std::string> encode_value(const core::Value& v, KeyType type, uint32_t len) {
  const auto mismatch = [&]() {
    return core::Status::InvalidArgument(std::string("the key is a ") + value_kind_name(v.kind()) +
                                         ", the tag holds " + key_type_name(type) + " keys");
  };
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

struct Shape {
  KeyType type = KeyType::kCharacter;
  uint32_t length = 0;
};

// The key type and length a key expression gives on the blank record. An integer
// result makes an integer key unless the tag at hand stores 8-byte keys.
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

// A FOR expression must give a logical value; one that fails on the blank record is
// left to fail (or not) on the records themselves.
core::Status check_for_type(KeyFunction& filter, const Table& table) {
  const std::string blank = table.layout().blank_record();
  auto v = filter.evaluate(table, blank, 0);
  if (v.ok() && v->kind() != core::ValueKind::kLogical && !v->is_null()) {
    return core::Status::InvalidArgument(std::string("the FOR expression gives a ") +
                                         value_kind_name(v->kind()) + ", not a logical value");
  }
  return core::Status::Ok();
}

// A tag's key taken straight from the record's bytes (a KeyPlan checked against the
// table's fields and the tag's key shape). write() gives the bytes evaluate() and
// encode_value() give, or false for field bytes it does not take (the caller then
// evaluates: damage is reported there).
class DirectKey {
 public:
  static std::optional<DirectKey> make(const KeyPlan* plan, const Table& table, KeyType type,
                                       uint32_t key_length) {
    if (plan == nullptr || plan->pieces.empty()) {
      return std::nullopt;
    }
    DirectKey k;
    const std::vector<Field>& fields = table.fields();
    uint32_t width = 0;
    for (const KeyPlan::Piece& p : plan->pieces) {
      if (p.field >= fields.size() || fields[p.field].nullable()) {
        return std::nullopt;
      }
      const Field& f = fields[p.field];
      Segment seg{Kind::kCopy, f.offset, f.width};
      if (p.part == KeyPlan::Part::kDtos) {
        if (f.type != FieldType::kDate || f.width != 8) {
          return std::nullopt;
        }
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
      width += seg.kind == Kind::kDateKey || seg.kind == Kind::kNumericKey ? 8 : seg.width;
      k.segments_.push_back(seg);
    }
    const bool text = k.segments_[0].kind == Kind::kCopy || k.segments_[0].kind == Kind::kDtos;
    if (text != (type == KeyType::kCharacter) || width != key_length) {
      return std::nullopt;
    }
    return k;
  }

  // Writes the key of `record` (the table's record length) to out[0, key_length).
  bool write(std::string_view record, uint8_t* out) const {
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
      if (b == e) {
        return false;
      }
    }
    if (e - b > 15) {
      return false;
    }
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

  std::vector<Segment> segments_;
};

}  // namespace

// --- tags ----------------------------------------------------------------------------

struct StructuralIndex::Tag {
  TagInfo info;
  std::unique_ptr<KeyFunction> key;
  std::unique_ptr<KeyFunction> filter;  // null without FOR
  KeyType type = KeyType::kCharacter;
  uint32_t key_length = 0;
  core::Status problem;  // not ok: writes are refused
};

struct StructuralIndex::Pending {
  size_t tag = 0;
  std::optional<std::string> old_key;
  std::optional<std::string> new_key;
  // Unique tags: the record that takes over old_key when this record held it.
  std::optional<uint32_t> successor;
};

StructuralIndex::StructuralIndex(Table& table, KeyCompiler& compiler)
    : table_(table), compiler_(compiler) {}

StructuralIndex::~StructuralIndex() = default;

std::shared_ptr<StructuralIndex> StructuralIndex::of(const Table& table) {
  for (const auto& o : table.observers()) {
    if (auto idx = std::dynamic_pointer_cast<StructuralIndex>(o)) {
      return idx;
    }
  }
  return nullptr;
}

core::Result<std::shared_ptr<StructuralIndex>> StructuralIndex::attach(Table& table,
                                                                       KeyCompiler& compiler) {
  if (auto existing = of(table)) {
    return existing;
  }
  std::shared_ptr<StructuralIndex> idx(new StructuralIndex(table, compiler));
  if (table.has_structural_index_flag()) {
    auto found = core::find_companion(table.env(), table.path(), ".cdx");
    if (found.ok()) {
      const core::Status s = idx->open_file(*found);
      if (s.is(core::StatusCode::kCorruption) || s.is(core::StatusCode::kUnsupported)) {
        idx->status_ = in_context(table.path() + ": its structural index cannot be used", s);
      } else if (!s.ok()) {
        return s;
      }
    }
  }
  table.add_observer(idx);
  return idx;
}

CdxOptions StructuralIndex::cdx_options() const {
  CdxOptions o;
  o.shared = !table_.exclusive();
  o.read_only = table_.read_only();
  return o;
}

core::Status StructuralIndex::open_file(const std::string& path) {
  auto opened = CdxFile::open(table_.env(), path, cdx_options());
  if (!opened.ok()) {
    return opened.status();
  }
  file_ = std::move(*opened);
  ++generation_;
  core::Status s = load_tags();
  if (!s.ok()) {
    // The directory cannot be read: keep the file for the status, but no tags.
    tags_.clear();
  }
  return s;
}

void StructuralIndex::close_file() {
  file_.reset();
  tags_.clear();
  pending_.clear();
  status_ = core::Status::Ok();
  ++generation_;
}

std::string StructuralIndex::path() const { return file_ ? file_->path() : std::string(); }

core::Status StructuralIndex::load_tags() {
  tags_.clear();
  INV_ASSIGN_OR_RETURN(const std::vector<TagInfo> infos, file_->tags());
  for (const TagInfo& info : infos) {
    auto t = std::make_unique<Tag>();
    t->info = info;
    t->type = info.key_type;
    t->key_length = info.key_length;
    t->problem = prepare_tag(*t);
    tags_.push_back(std::move(t));
  }
  return core::Status::Ok();
}

core::Status StructuralIndex::describe(const Tag& tag, const core::Status& cause) const {
  std::string what = table_.path() + ": tag " + tag.info.name + " (key " + tag.info.key_expression;
  if (!tag.info.for_expression.empty()) {
    what += " FOR " + tag.info.for_expression;
  }
  return {cause.code(), what + "): " + cause.message()};
}

// Compiles a tag read from the file and checks that its expression gives the keys
// the tag holds.
core::Status StructuralIndex::prepare_tag(Tag& tag) {
  const TagInfo& info = tag.info;
  if (!info.collation.empty()) {
    return describe(tag, core::Status::Unsupported("collating sequence " + info.collation +
                                                   " (only the machine sequence is maintained)"));
  }
  auto key = compiler_.compile(table_, info.key_expression);
  if (!key.ok()) {
    return describe(tag, key.status());
  }
  tag.key = std::move(*key);
  if (!info.for_expression.empty()) {
    auto filter = compiler_.compile(table_, info.for_expression);
    if (!filter.ok()) {
      return describe(tag, filter.status());
    }
    tag.filter = std::move(*filter);
    const core::Status s = check_for_type(*tag.filter, table_);
    if (!s.ok()) {
      return describe(tag, s);
    }
  }
  auto shape = learn_shape(*tag.key, table_, info.key_length);
  if (!shape.ok()) {
    return describe(tag, shape.status());
  }
  const bool type_differs = info.key_type_known && info.key_type != shape->type;
  if (type_differs || shape->length != info.key_length) {
    return describe(tag, core::Status::InvalidArgument(
                             std::string("the expression gives ") + key_type_name(shape->type) +
                             " keys of " + std::to_string(shape->length) +
                             " bytes, but the tag holds " + key_type_name(info.key_type) +
                             " keys of " + std::to_string(info.key_length) + " bytes"));
  }
  if (!info.key_type_known) {
    const core::Status s = file_->set_key_type(info.name, shape->type);
    if (!s.ok()) {
      return describe(tag, s);
    }
    tag.info.key_type = shape->type;
    tag.info.key_type_known = true;
  }
  tag.type = shape->type;
  tag.key_length = shape->length;
  return core::Status::Ok();
}

const StructuralIndex::Tag* StructuralIndex::find_tag(std::string_view name) const {
  for (const auto& t : tags_) {
    if (core::equals_ignore_case(t->info.name, name)) {
      return t.get();
    }
  }
  return nullptr;
}

StructuralIndex::Tag* StructuralIndex::find_tag(std::string_view name) {
  return const_cast<Tag*>(std::as_const(*this).find_tag(name));
}

std::vector<std::string> StructuralIndex::tag_names() const {
  std::vector<std::string> out;
  out.reserve(tags_.size());
  for (const auto& t : tags_) {
    out.push_back(t->info.name);
  }
  return out;
}

core::Result<TagInfo> StructuralIndex::tag(std::string_view name) const {
  const Tag* t = find_tag(name);
  if (t == nullptr) {
    return core::Status::NotFound(table_.path() + ": no tag " + std::string(name));
  }
  return t->info;
}

core::Status StructuralIndex::tag_status(std::string_view name) const {
  const Tag* t = find_tag(name);
  if (t == nullptr) {
    return core::Status::NotFound(table_.path() + ": no tag " + std::string(name));
  }
  return t->problem;
}

core::Result<std::pair<KeyType, uint32_t>> StructuralIndex::key_shape(std::string_view name) const {
  const Tag* t = find_tag(name);
  if (t == nullptr) {
    return core::Status::NotFound(table_.path() + ": no tag " + std::string(name));
  }
  return std::make_pair(t->type, t->key_length);
}

// --- keys ----------------------------------------------------------------------------

core::Result<bool> StructuralIndex::passes_filter(Tag& tag, std::string_view record,
                                                  uint32_t recno) {
  if (!tag.filter) {
    return true;
  }
  auto f = tag.filter->evaluate(table_, record, recno);
  if (!f.ok()) {
    return describe(tag, in_context("record " + std::to_string(recno), f.status()));
  }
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
    std::string_view text = core::trim_right(value.as_text());
    if (text.size() > t->key_length) {
      text = text.substr(0, t->key_length);
      if (cut != nullptr) {
        *cut = true;
      }
    }
    return exact ? character_key(text, t->key_length) : std::string(text);
  }
  auto key = encode_value(value, t->type, t->key_length);
  if (!key.ok()) {
    return context(key.status());
  }
  return key;
}

core::Status StructuralIndex::writable() const {
  if (!status_.ok()) {
    return {status_.code(), "writes refused: " + status_.message()};
  }
  for (const auto& t : tags_) {
    if (!t->problem.ok()) {
      return {t->problem.code(), "writes refused: " + t->problem.message()};
    }
  }
  return core::Status::Ok();
}

core::Result<std::optional<uint32_t>> StructuralIndex::unique_successor(Tag& tag,
                                                                        const std::string& key,
                                                                        uint32_t recno) {
  INV_ASSIGN_OR_RETURN(const std::optional<uint32_t> holder,
                       file_->seek(tag.info.name, key, SeekMode::kExact));
  if (holder != recno) {
    return std::optional<uint32_t>();
  }
  // The holder is the lowest record with the key, so any other one comes after it.
  RecordScanner scanner(table_);
  for (uint32_t r = recno + 1; r <= table_.record_count(); ++r) {
    INV_ASSIGN_OR_RETURN(const std::string_view rec, scanner.record(r));
    INV_ASSIGN_OR_RETURN(const std::optional<std::string> k, compute(tag, rec, r));
    if (k == key) {
      return std::optional<uint32_t>(r);
    }
  }
  return std::optional<uint32_t>();
}

core::Status StructuralIndex::collect_keys(const std::vector<size_t>& tags,
                                           std::vector<KeyBlock>* out) {
  out->assign(tags.size(), KeyBlock());
  INV_RETURN_IF_ERROR(table_.refresh());
  const uint32_t n = table_.record_count();
  std::vector<std::optional<DirectKey>> direct;
  direct.reserve(tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    const Tag& t = *tags_[tags[i]];
    direct.push_back(DirectKey::make(t.key->plan(), table_, t.type, t.key_length));
    KeyBlock& block = (*out)[i];
    block.key_len = t.key_length;
    block.bytes.resize(size_t{n} * t.key_length);  // cut to the keys kept at the end
    block.recnos.reserve(n);
  }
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
      KeyBlock& block = (*out)[i];
      const size_t at = block.recnos.size() * t.key_length;
      if (!direct[i] || !direct[i]->write(rec, block.bytes.data() + at)) {
        INV_ASSIGN_OR_RETURN(const std::string key, evaluate_key(t, rec, r));
        if (key.size() != t.key_length) {
          return describe(t, core::Status::InvalidArgument(
                                 "record " + std::to_string(r) + ": a key of " +
                                 std::to_string(key.size()) + " bytes, key length " +
                                 std::to_string(t.key_length)));
        }
        std::memcpy(block.bytes.data() + at, key.data(), t.key_length);
      }
      block.recnos.push_back(r);
    }
  }
  for (KeyBlock& block : *out) {
    block.bytes.resize(block.recnos.size() * block.key_len);
  }
  return core::Status::Ok();
}

// --- observer ------------------------------------------------------------------------

core::Status StructuralIndex::before_change(const ChangeEvent& event) {
  pending_.clear();
  INV_RETURN_IF_ERROR(writable());
  if (!file_) {
    return core::Status::Ok();
  }
  std::vector<Pending> pending;
  for (size_t i = 0; i < tags_.size(); ++i) {
    Tag& t = *tags_[i];
    Pending p;
    p.tag = i;
    if (!event.old_record.empty()) {
      INV_ASSIGN_OR_RETURN(p.old_key, compute(t, event.old_record, event.recno));
    }
    INV_ASSIGN_OR_RETURN(p.new_key, compute(t, event.new_record, event.recno));
    if (p.old_key == p.new_key) {
      continue;
    }
    if (t.info.kind == TagKind::kCandidate && p.new_key) {
      INV_ASSIGN_OR_RETURN(const std::optional<uint32_t> holder,
                           file_->seek(t.info.name, *p.new_key, SeekMode::kExact));
      if (holder && *holder != event.recno) {
        return core::Status::Exists(table_.path() + ": Uniqueness of index " + t.info.name +
                                    " is violated (key \"" + key_display(*p.new_key, t.type) +
                                    "\" is held by record " + std::to_string(*holder) +
                                    "); nothing written");
      }
    }
    if (t.info.kind == TagKind::kUnique && p.old_key) {
      INV_ASSIGN_OR_RETURN(p.successor, unique_successor(t, *p.old_key, event.recno));
    }
    pending.push_back(std::move(p));
  }
  pending_ = std::move(pending);
  return core::Status::Ok();
}

void StructuralIndex::change_failed(const ChangeEvent& event) {
  (void)event;
  pending_.clear();
}

core::Status StructuralIndex::after_change(const ChangeEvent& event) {
  std::vector<Pending> pending = std::move(pending_);
  pending_.clear();
  if (pending.empty() || !file_) {
    return core::Status::Ok();
  }
  const auto stale = [&](const core::Status& cause) {
    status_ = core::Status(cause.code(), path() + ": the index is out of step with " +
                                             table_.path() + " after a failed update of record " +
                                             std::to_string(event.recno) + " (" + cause.message() +
                                             "); rebuild it");
    return status_;
  };
  auto batch = file_->begin_batch();
  if (!batch.ok()) {
    return stale(batch.status());
  }
  for (const Pending& p : pending) {
    const Tag& t = *tags_[p.tag];
    if (p.old_key) {
      // kNotFound: a unique tag kept the record out, or another writer left the tag
      // without this entry; either way there is nothing to take out.
      const core::Status s = file_->remove(t.info.name, *p.old_key, event.recno);
      if (!s.ok() && !s.is(core::StatusCode::kNotFound)) {
        return stale(s);
      }
      if (p.successor) {
        const core::Status r = file_->insert(t.info.name, *p.old_key, *p.successor);
        if (!r.ok() && !r.is(core::StatusCode::kExists)) {
          return stale(r);
        }
      }
    }
    if (p.new_key) {
      const core::Status s = file_->insert(t.info.name, *p.new_key, event.recno);
      // An exact duplicate means the entry is there already; a candidate clash here
      // means another process took the key since before_change().
      if (!s.ok() && (!s.is(core::StatusCode::kExists) || t.info.kind == TagKind::kCandidate)) {
        return stale(s);
      }
    }
  }
  const core::Status s = batch->commit();
  if (!s.ok()) {
    return stale(s);
  }
  return core::Status::Ok();
}

core::Status StructuralIndex::after_rewrite(RewriteKind kind) {
  pending_.clear();
  if (!file_ || tags_.empty()) {
    return core::Status::Ok();
  }
  std::vector<size_t> live;
  std::string skipped;
  for (size_t i = 0; i < tags_.size(); ++i) {
    if (tags_[i]->problem.ok()) {
      live.push_back(i);
    } else {
      if (!skipped.empty()) {
        skipped += ", ";
      }
      skipped += tags_[i]->info.name;
    }
  }
  std::vector<KeyBlock> keys(live.size());
  for (size_t i = 0; i < live.size(); ++i) {
    keys[i].key_len = tags_[live[i]]->key_length;
  }
  const auto stale = [&](const core::Status& cause) {
    status_ = core::Status(cause.code(), path() + ": rebuilding the tags after " +
                                             (kind == RewriteKind::kPack ? "pack" : "zap") +
                                             " failed (" + cause.message() + "); rebuild it");
    return status_;
  };
  if (kind == RewriteKind::kPack) {
    const core::Status s = collect_keys(live, &keys);
    if (!s.ok()) {
      return stale(s);
    }
  }
  auto batch = file_->begin_batch();
  if (!batch.ok()) {
    return stale(batch.status());
  }
  for (size_t i = 0; i < live.size(); ++i) {
    const core::Status s = file_->build_tag(tags_[live[i]]->info.name, std::move(keys[i]));
    if (!s.ok()) {
      return stale(s);
    }
  }
  const core::Status s = batch->commit();
  if (!s.ok()) {
    return stale(s);
  }
  if (!skipped.empty()) {
    // Those tags still hold the old record numbers.
    for (size_t i = 0; i < tags_.size(); ++i) {
      if (!tags_[i]->problem.ok()) {
        tags_[i]->problem = {tags_[i]->problem.code(), tags_[i]->problem.message() +
                                                           "; the tag was not rebuilt and is out "
                                                           "of date"};
      }
    }
    return core::Status(
        core::StatusCode::kUnsupported,
        path() + ": tags " + skipped + " cannot be maintained and were not rebuilt");
  }
  return core::Status::Ok();
}

// --- helpers ---------------------------------------------------------------------------

core::Status create_tag(Table& table, KeyCompiler& compiler, const TagDefinition& def) {
  return create_tags(table, compiler, {def});
}

// Compiles `defs` into Tag objects (the TagInfo filled from the definition each will be
// created with). Shared by create_tags and rebuild_index.
static core::Status prepare_new_tags(Table& table, KeyCompiler& compiler,
                                     const std::vector<TagDefinition>& defs,
                                     const std::vector<std::string>& taken,
                                     std::vector<TagLayout>* specs) {
  std::vector<std::string> names = taken;
  for (const TagDefinition& def : defs) {
    const std::string name = core::upper(def.name);
    const std::string context = table.path() + ": tag " + name;
    core::Status s = check_tag_name(def.name);
    if (!s.ok()) {
      return in_context(context, s);
    }
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      return core::Status::Exists(context + ": the table has a tag of that name");
    }
    names.push_back(name);
    if (def.key_expression.empty()) {
      return core::Status::InvalidArgument(context + ": the key expression is empty");
    }
    TagLayout spec;
    spec.name = name;
    spec.kind = def.kind;
    spec.descending = def.descending;
    auto key_text = compiler.normalize(def.key_expression);
    if (!key_text.ok()) {
      return in_context(context + " (key " + def.key_expression + ")", key_text.status());
    }
    spec.key_expression = *key_text;
    const std::string described =
        context + " (key " + spec.key_expression +
        (def.for_expression.empty() ? std::string() : " FOR " + def.for_expression) + ")";
    auto key = compiler.compile(table, spec.key_expression);
    if (!key.ok()) {
      return in_context(described, key.status());
    }
    auto shape = learn_shape(**key, table, 0);
    if (!shape.ok()) {
      return in_context(described, shape.status());
    }
    spec.key_type = shape->type;
    spec.key_length = shape->length;
    if (!def.for_expression.empty()) {
      auto for_text = compiler.normalize(def.for_expression);
      if (!for_text.ok()) {
        return in_context(described, for_text.status());
      }
      spec.for_expression = *for_text;
      auto filter = compiler.compile(table, spec.for_expression);
      if (!filter.ok()) {
        return in_context(described, filter.status());
      }
      s = check_for_type(**filter, table);
      if (!s.ok()) {
        return in_context(described, s);
      }
    }
    if (spec.key_expression.size() + spec.for_expression.size() + 2 > 512) {
      return core::Status::InvalidArgument(described +
                                           ": the expressions do not fit the tag header");
    }
    specs->push_back(std::move(spec));
  }
  return core::Status::Ok();
}

core::Status create_tags(Table& table, KeyCompiler& compiler,
                         const std::vector<TagDefinition>& defs) {
  INV_RETURN_IF_ERROR(need_exclusive(table, "creating a tag"));
  INV_ASSIGN_OR_RETURN(std::shared_ptr<StructuralIndex> idx,
                       StructuralIndex::attach(table, compiler));
  INV_RETURN_IF_ERROR(idx->status_);
  std::vector<TagLayout> specs;
  INV_RETURN_IF_ERROR(prepare_new_tags(table, compiler, defs, idx->tag_names(), &specs));
  if (specs.empty()) {
    return core::Status::Ok();
  }

  // The new tags join tags_ only for key collection; they are taken out again unless
  // everything succeeds.
  const size_t first_new = idx->tags_.size();
  std::vector<size_t> new_tags;
  for (const TagLayout& spec : specs) {
    auto t = std::make_unique<StructuralIndex::Tag>();
    t->info.name = spec.name;
    t->info.key_expression = spec.key_expression;
    t->info.for_expression = spec.for_expression;
    t->info.key_length = spec.key_length;
    t->info.descending = spec.descending;
    t->info.kind = spec.kind;
    t->info.key_type = spec.key_type;
    t->info.key_type_known = true;
    t->type = spec.key_type;
    t->key_length = spec.key_length;
    INV_ASSIGN_OR_RETURN(t->key, compiler.compile(table, spec.key_expression));
    if (!spec.for_expression.empty()) {
      INV_ASSIGN_OR_RETURN(t->filter, compiler.compile(table, spec.for_expression));
    }
    new_tags.push_back(idx->tags_.size());
    idx->tags_.push_back(std::move(t));
  }
  const auto drop_new = [&]() { idx->tags_.resize(first_new); };
  std::vector<KeyBlock> keys;
  core::Status s = idx->collect_keys(new_tags, &keys);
  if (!s.ok()) {
    drop_new();
    return s;
  }

  bool made_file = false;
  std::string made_path;
  if (!idx->file_) {
    auto existing = core::find_companion(table.env(), table.path(), ".cdx");
    // A .cdx the clear bit made us ignore is replaced.
    made_path = existing.ok() ? *existing : new_index_path(table.path());
    auto created = CdxFile::create(table.env(), made_path, idx->cdx_options());
    if (!created.ok()) {
      drop_new();
      return in_context(table.path() + ": creating its index", created.status());
    }
    idx->file_ = std::move(*created);
    ++idx->generation_;
    made_file = true;
  }
  const auto undo = [&](const core::Status& cause) {
    drop_new();
    if (made_file) {
      idx->close_file();
      const core::Status r = table.env().remove(made_path);
      if (!r.ok()) {
        return core::Status(cause.code(), cause.message() + "; the new index file " + made_path +
                                              " could not be removed (" + r.message() + ")");
      }
    }
    return cause;
  };
  // The batch ends (and drops what it did not commit) before undo() may close the file.
  s = [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(CdxFile::Batch batch, idx->file_->begin_batch());
    for (size_t i = 0; i < specs.size(); ++i) {
      core::Status one = idx->file_->create_tag(specs[i]);
      if (one.ok()) {
        one = idx->file_->build_tag(specs[i].name, std::move(keys[i]));
      }
      if (!one.ok()) {
        return in_context(table.path() + ": tag " + specs[i].name, one);
      }
    }
    return batch.commit();
  }();
  if (!s.ok()) {
    return undo(s);
  }
  if (!table.has_structural_index_flag()) {
    s = table.set_structural_index_flag(true);
    if (!s.ok()) {
      return undo(in_context(table.path() + ": setting the structural-index flag", s));
    }
  }
  for (size_t i = first_new; i < idx->tags_.size(); ++i) {
    auto info = idx->file_->tag(idx->tags_[i]->info.name);
    if (info.ok()) {
      idx->tags_[i]->info = *info;
    }
  }
  return core::Status::Ok();
}

core::Status drop_tag(Table& table, std::string_view name) {
  INV_RETURN_IF_ERROR(need_exclusive(table, "dropping a tag"));
  std::shared_ptr<StructuralIndex> idx = StructuralIndex::of(table);
  if (!idx || !idx->file_ || idx->find_tag(name) == nullptr) {
    return core::Status::NotFound(table.path() + ": no tag " + std::string(name));
  }
  if (idx->tags_.size() == 1) {
    return detach_index(table);
  }
  INV_RETURN_IF_ERROR(idx->file_->drop_tag(name));
  std::erase_if(idx->tags_,
                [&](const auto& t) { return core::equals_ignore_case(t->info.name, name); });
  return core::Status::Ok();
}

core::Result<std::vector<TagDefinition>> tag_definitions(Table& table) {
  std::vector<TagInfo> infos;
  std::shared_ptr<StructuralIndex> idx = StructuralIndex::of(table);
  if (idx && idx->file()) {
    INV_ASSIGN_OR_RETURN(infos, idx->file()->tags());
  } else if (!idx && table.has_structural_index_flag()) {
    auto found = core::find_companion(table.env(), table.path(), ".cdx");
    if (found.ok()) {
      CdxOptions o;
      o.read_only = true;
      o.shared = !table.exclusive();
      INV_ASSIGN_OR_RETURN(std::unique_ptr<CdxFile> f, CdxFile::open(table.env(), *found, o));
      INV_ASSIGN_OR_RETURN(infos, f->tags());
    }
  }
  std::vector<TagDefinition> out;
  out.reserve(infos.size());
  for (const TagInfo& info : infos) {
    out.push_back(
        {info.name, info.key_expression, info.for_expression, info.kind, info.descending});
  }
  return out;
}

core::Status rebuild_index(Table& table, KeyCompiler& compiler) {
  INV_RETURN_IF_ERROR(need_exclusive(table, "rebuilding the index"));
  INV_ASSIGN_OR_RETURN(const std::vector<TagDefinition> defs, tag_definitions(table));
  return rebuild_index(table, compiler, defs);
}

core::Status rebuild_index(Table& table, KeyCompiler& compiler,
                           const std::vector<TagDefinition>& defs) {
  INV_RETURN_IF_ERROR(need_exclusive(table, "rebuilding the index"));
  if (defs.empty()) {
    return core::Status::InvalidArgument(table.path() + ": an index needs at least one tag");
  }
  INV_ASSIGN_OR_RETURN(std::shared_ptr<StructuralIndex> idx,
                       StructuralIndex::attach(table, compiler));
  std::vector<TagLayout> specs;
  INV_RETURN_IF_ERROR(prepare_new_tags(table, compiler, defs, {}, &specs));

  // Keys through a scratch index object, so the attached one stays as it is until the
  // new file is in place.
  StructuralIndex scratch(table, compiler);
  std::vector<size_t> all;
  for (const TagLayout& spec : specs) {
    auto t = std::make_unique<StructuralIndex::Tag>();
    t->info.name = spec.name;
    t->info.key_expression = spec.key_expression;
    t->info.for_expression = spec.for_expression;
    t->type = spec.key_type;
    t->key_length = spec.key_length;
    INV_ASSIGN_OR_RETURN(t->key, compiler.compile(table, spec.key_expression));
    if (!spec.for_expression.empty()) {
      INV_ASSIGN_OR_RETURN(t->filter, compiler.compile(table, spec.for_expression));
    }
    all.push_back(scratch.tags_.size());
    scratch.tags_.push_back(std::move(t));
  }
  std::vector<KeyBlock> keys;
  INV_RETURN_IF_ERROR(scratch.collect_keys(all, &keys));
  std::vector<CdxFile::TagBuild> builds;
  for (size_t i = 0; i < specs.size(); ++i) {
    builds.push_back({std::move(specs[i]), KeyList(), std::move(keys[i])});
  }

  std::string path = idx->path();
  if (path.empty()) {
    auto existing = core::find_companion(table.env(), table.path(), ".cdx");
    path = existing.ok() ? *existing : new_index_path(table.path());
  }
  INV_RETURN_IF_ERROR(CdxFile::write_new(table.env(), path, std::move(builds)));
  idx->close_file();
  if (!table.has_structural_index_flag()) {
    INV_RETURN_IF_ERROR(in_context(table.path() + ": the index " + path +
                                       " was rebuilt, but setting the structural-index flag "
                                       "failed",
                                   table.set_structural_index_flag(true)));
  }
  const core::Status s = idx->open_file(path);
  if (!s.ok()) {
    idx->status_ = in_context(path + ": reopening the rebuilt index", s);
    return idx->status_;
  }
  return core::Status::Ok();
}

core::Status detach_index(Table& table) {
  INV_RETURN_IF_ERROR(need_exclusive(table, "detaching the index"));
  std::shared_ptr<StructuralIndex> idx = StructuralIndex::of(table);
  std::string path = idx ? idx->path() : std::string();
  if (path.empty() && table.has_structural_index_flag()) {
    auto found = core::find_companion(table.env(), table.path(), ".cdx");
    if (found.ok()) {
      path = *found;
    }
  }
  if (table.has_structural_index_flag()) {
    INV_RETURN_IF_ERROR(table.set_structural_index_flag(false));
  }
  if (idx) {
    idx->close_file();
  }
  if (path.empty()) {
    return core::Status::Ok();
  }
  const core::Status r = table.env().remove(path);
  if (!r.ok()) {
    return {r.code(), table.path() + ": the structural-index flag is cleared, but the index " +
                          path + " could not be deleted (" + r.message() +
                          "); it is ignored from now on"};
  }
  return core::Status::Ok();
}

// --- TagCursor -------------------------------------------------------------------------

TagCursor::TagCursor(std::weak_ptr<StructuralIndex> index, CdxCursor cursor, std::string tag)
    : index_(std::move(index)), cursor_(std::move(cursor)), tag_(std::move(tag)) {}

core::Result<TagCursor> TagCursor::open(Table& table, std::string_view name) {
  std::shared_ptr<StructuralIndex> idx = StructuralIndex::of(table);
  if (!idx || (!idx->file() && idx->status().ok())) {
    return core::Status::NotFound(table.path() + ": the table has no structural index");
  }
  INV_RETURN_IF_ERROR(idx->status());
  INV_ASSIGN_OR_RETURN(const TagInfo info, idx->tag(name));
  INV_ASSIGN_OR_RETURN(const auto shape, idx->key_shape(name));
  INV_ASSIGN_OR_RETURN(CdxCursor c, idx->file()->cursor(info.name));
  TagCursor out(idx, std::move(c), info.name);
  out.generation_ = idx->generation();
  out.key_type_ = shape.first;
  out.key_length_ = shape.second;
  out.descending_ = info.descending;
  return out;
}

// The live index; after a rebuild the cursor moves to a cursor of the new file, on the
// same entry (same key and record number) when it is still there.
core::Result<std::shared_ptr<StructuralIndex>> TagCursor::current() {
  std::shared_ptr<StructuralIndex> idx = index_.lock();
  if (!idx || !idx->file()) {
    return core::Status::NotFound("tag " + tag_ + ": the structural index is no longer open");
  }
  INV_RETURN_IF_ERROR(idx->status());
  if (idx->generation() == generation_) {
    return idx;
  }
  INV_ASSIGN_OR_RETURN(CdxCursor c, idx->file()->cursor(tag_));
  INV_ASSIGN_OR_RETURN(const auto shape, idx->key_shape(tag_));
  const bool was_on = cursor_.on_entry();
  const bool was_after = cursor_.after_last();
  const std::string key = was_on ? cursor_.key() : std::string();
  const uint32_t recno = was_on ? cursor_.recno() : 0;
  cursor_ = std::move(c);
  generation_ = idx->generation();
  key_type_ = shape.first;
  key_length_ = shape.second;
  if (was_on && key.size() == key_length_) {
    INV_ASSIGN_OR_RETURN(bool on, cursor_.seek(key, SeekMode::kExact));
    while (on && cursor_.key() == key && cursor_.recno() != recno) {
      INV_ASSIGN_OR_RETURN(on, cursor_.next());
    }
  } else if (was_after) {
    INV_ASSIGN_OR_RETURN(const bool on, cursor_.last());
    if (on) {
      INV_RETURN_IF_ERROR(cursor_.next().status());
    }
  }
  return idx;
}

core::Result<bool> TagCursor::first() {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.first();
}

core::Result<bool> TagCursor::last() {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.last();
}

core::Result<bool> TagCursor::next() {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.next();
}

core::Result<bool> TagCursor::prev() {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.prev();
}

core::Result<bool> TagCursor::seek(const core::Value& value, SeekKind kind) {
  INV_ASSIGN_OR_RETURN(const std::shared_ptr<StructuralIndex> idx, current());
  const bool exact = kind == SeekKind::kExact;
  bool cut = false;
  INV_ASSIGN_OR_RETURN(const std::string key, idx->seek_key(tag_, value, exact, &cut));
  const SeekMode mode =
      !exact && key_type_ == KeyType::kCharacter ? SeekMode::kPrefix : SeekMode::kExact;
  INV_ASSIGN_OR_RETURN(const bool match, cursor_.seek(key, mode));
  return match && !cut;
}

core::Result<bool> TagCursor::seek_key(std::string_view key, SeekMode mode) {
  INV_RETURN_IF_ERROR(current().status());
  return cursor_.seek(key, mode);
}

core::Result<size_t> TagCursor::step(size_t max, std::vector<IndexEntry>* out, bool forward) {
  INV_ASSIGN_OR_RETURN(const std::shared_ptr<StructuralIndex> idx, current());
  // A batch that changes nothing writes nothing; it only holds the lock.
  INV_ASSIGN_OR_RETURN(const CdxFile::Batch batch, idx->file()->begin_batch());
  size_t n = 0;
  while (n < max) {
    INV_ASSIGN_OR_RETURN(const bool on, forward ? cursor_.next() : cursor_.prev());
    if (!on) {
      break;
    }
    out->push_back({cursor_.key(), cursor_.recno()});
    ++n;
  }
  return n;
}

}  // namespace table
