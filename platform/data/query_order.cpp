// Ordering a query's rows. Every key is evaluated once per row; the values of all keys
// are then encoded into one fixed-width byte string per row whose byte order is the
// rows' order, so the sort compares rows with memcmp:
//
//   per key   1 byte  0x00 null, 0x01 a value (nulls first)
//             text    the collation key, blank padded to the longest value of the key
//             number  4 bytes: the value's rank among the key's distinct values
//             date    8 bytes day number (0 for the empty date), 4 bytes milliseconds
//             logical 1 byte
//             a descending key has all its bytes inverted (so nulls come last)
//   last      4 bytes: the row's selection position, so equal keys keep that order
#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

#include "platform/data/query_internal.h"

namespace data::query_internal {

namespace {

void put_be(char* p, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    p[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

// One key's values for every row.
struct SortColumn {
  KeyClass cls = KeyClass::kNone;
  bool descending = false;
  std::vector<uint8_t> null;
  std::vector<std::string> text;        // kText: collation keys
  std::vector<core::Decimal> number;    // kNumber
  std::vector<uint64_t> day;            // kTemporal
  std::vector<uint32_t> millis;         // kTemporal
  std::vector<uint8_t> logical;         // kLogical
  std::vector<core::Decimal> distinct;  // kNumber: sorted distinct values
  size_t text_width = 0;

  size_t width() const {
    switch (cls) {
      case KeyClass::kText:
        return 1 + text_width;
      case KeyClass::kNumber:
        return 1 + 4;
      case KeyClass::kTemporal:
        return 1 + 12;
      case KeyClass::kLogical:
        return 1 + 1;
      case KeyClass::kNone:
        break;
    }
    return 1;
  }
};

core::Status add_cell(SortColumn& col, const core::Value& v, Collation collation,
                      const std::string& text) {
  const KeyClass cls = key_class(v);
  if (cls != KeyClass::kNone) {
    if (col.cls == KeyClass::kNone) {
      col.cls = cls;
    } else if (col.cls != cls) {
      return core::Status::InvalidArgument(std::string("ORDER BY ") + text + " gives a " +
                                           key_class_name(cls) + " after a " +
                                           key_class_name(col.cls) +
                                           " (Operator/operand type mismatch)");
    }
  }
  col.null.push_back(cls == KeyClass::kNone ? 1 : 0);
  switch (cls) {
    case KeyClass::kText:
      col.text.resize(col.null.size());
      col.text.back() = collation_key(collation, v.as_text());
      col.text_width = std::max(col.text_width, col.text.back().size());
      break;
    case KeyClass::kNumber: {
      INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
      col.number.resize(col.null.size());
      col.number.back() = d;
      break;
    }
    case KeyClass::kTemporal: {
      const bool is_date = v.kind() == core::ValueKind::kDate;
      const core::Date d = is_date ? v.as_date() : v.as_datetime().date();
      col.day.resize(col.null.size(), 0);
      col.millis.resize(col.null.size(), 0);
      if (!d.empty()) {
        col.day.back() = static_cast<uint64_t>(d.jdn()) + (uint64_t{1} << 62);
        col.millis.back() = static_cast<uint32_t>(is_date ? 0 : v.as_datetime().millis());
      }
      break;
    }
    case KeyClass::kLogical:
      col.logical.resize(col.null.size(), 0);
      col.logical.back() = v.as_logical() ? 1 : 0;
      break;
    case KeyClass::kNone:
      break;
  }
  return core::Status::Ok();
}

// The stored bytes of a C or D field key, as text that orders as the values do; nullopt
// for null (also for the missing side of a left join).
std::optional<std::string_view> stored_key(RowContext& ctx, const FieldRef& ref) {
  if (!ctx.present(ref.first)) {
    return std::nullopt;
  }
  const table::Table& t = ctx.source_table(ref.first);
  const std::string_view rec = ctx.record(ref.first);
  if (t.is_null(rec, ref.second)) {
    return std::nullopt;
  }
  const std::string_view bytes = t.layout().field_bytes(rec, ref.second);
  if (t.fields()[ref.second].type == table::FieldType::kDate &&
      (bytes.find_first_not_of("0123456789") != std::string_view::npos || bytes == "00000000")) {
    return std::string_view("        ");  // every spelling of the empty date
  }
  return bytes;
}

// Writes row `i`'s encoding of `col` at `out` (col.width() bytes).
void encode(const SortColumn& col, size_t i, char* out) {
  const size_t w = col.width();
  std::memset(out, 0, w);
  if (col.null[i] == 0) {
    out[0] = 1;
    switch (col.cls) {
      case KeyClass::kText: {
        const std::string& t = col.text[i];
        std::copy(t.begin(), t.end(), out + 1);
        std::memset(out + 1 + t.size(), ' ', col.text_width - t.size());
        break;
      }
      case KeyClass::kNumber: {
        const auto it = std::lower_bound(col.distinct.begin(), col.distinct.end(), col.number[i]);
        put_be(out + 1, static_cast<uint64_t>(it - col.distinct.begin()), 4);
        break;
      }
      case KeyClass::kTemporal:
        put_be(out + 1, col.day[i], 8);
        put_be(out + 9, col.millis[i], 4);
        break;
      case KeyClass::kLogical:
        out[1] = static_cast<char>(col.logical[i]);
        break;
      case KeyClass::kNone:
        break;
    }
  }
  if (col.descending) {
    for (size_t k = 0; k < w; ++k) {
      out[k] = static_cast<char>(~static_cast<unsigned char>(out[k]));
    }
  }
}

}  // namespace

core::Result<std::vector<uint32_t>> order_rows(const std::vector<OrderTerm>& terms,
                                               const RowSet& rows, RowContext& ctx,
                                               Collation collation) {
  const size_t n = rows.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  if (terms.empty() || n < 2) {
    return order;
  }
  std::vector<SortColumn> columns(terms.size());
  for (size_t k = 0; k < terms.size(); ++k) {
    columns[k].descending = terms[k].descending;
    columns[k].null.reserve(n);
  }
  for (size_t i = 0; i < n; ++i) {
    ctx.set_row(rows.row(i));
    for (size_t k = 0; k < terms.size(); ++k) {
      if (terms[k].field) {
        const std::optional<std::string_view> bytes = stored_key(ctx, *terms[k].field);
        INV_RETURN_IF_ERROR(add_cell(columns[k],
                                     bytes ? core::Value::text(std::string(*bytes)) : core::Value(),
                                     collation, terms[k].expr->text));
        continue;
      }
      const BoundExpr& e = *terms[k].expr;
      auto v = e.program.evaluate(ctx);
      if (!v.ok()) {
        return core::Status(v.status().code(),
                            v.status().message() + " (in ORDER BY " + e.text + ")");
      }
      INV_RETURN_IF_ERROR(add_cell(columns[k], *v, collation, e.text));
    }
  }

  size_t width = 4;
  for (SortColumn& c : columns) {
    // Cells after a key's last value of its kind were never resized in; pad them.
    c.text.resize(n);
    c.number.resize(n);
    c.day.resize(n, 0);
    c.millis.resize(n, 0);
    c.logical.resize(n, 0);
    if (c.cls == KeyClass::kNumber) {
      for (size_t i = 0; i < n; ++i) {
        if (c.null[i] == 0) {
          c.distinct.push_back(c.number[i]);
        }
      }
      std::sort(c.distinct.begin(), c.distinct.end());
      c.distinct.erase(std::unique(c.distinct.begin(), c.distinct.end()), c.distinct.end());
    }
    width += c.width();
  }

  std::string keys(n * width, '\0');
  for (size_t i = 0; i < n; ++i) {
    char* out = keys.data() + i * width;
    for (const SortColumn& c : columns) {
      encode(c, i, out);
      out += c.width();
    }
    put_be(out, i, 4);
  }
  const char* base = keys.data();
  std::sort(order.begin(), order.end(), [base, width](uint32_t a, uint32_t b) {
    return std::memcmp(base + static_cast<size_t>(a) * width, base + static_cast<size_t>(b) * width,
                       width) < 0;
  });
  return order;
}

}  // namespace data::query_internal
