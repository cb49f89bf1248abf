// The result of a query: its fields (names, types and widths) and the writing of its
// records into a new table file with the null mask beside it.
#include <algorithm>
#include <cstring>

#include "platform/data/query_internal.h"
#include "platform/data/result_writer.h"

namespace data::query_internal {

namespace {

// Types whose stored bytes write() may copy from record to record without decoding them. Memo and
// general fields are left out because their record holds only a block number, which points into
// the source's own memo file and not into the result's.
bool copies_raw(table::FieldType t) {
  using table::FieldType;
  return t == FieldType::kCharacter || t == FieldType::kNumeric || t == FieldType::kFloat ||
         t == FieldType::kDate || t == FieldType::kLogical;
}

// The class a value must have before store() accepts it into a field of this type. Types not
// listed give kNone, so text, numbers, dates and logicals are all refused there.
KeyClass class_of_field(table::FieldType t) {
  using table::FieldType;
  switch (t) {
    case FieldType::kCharacter:
    case FieldType::kMemo:
    case FieldType::kGeneral:
      return KeyClass::kText;
    case FieldType::kNumeric:
    case FieldType::kFloat:
      return KeyClass::kNumber;
    case FieldType::kDate:
      return KeyClass::kTemporal;
    case FieldType::kLogical:
      return KeyClass::kLogical;
    default:
      return KeyClass::kNone;
  }
}

// The result field a value gives, as the family types an expression column.
core::Result<table::FieldSpec> spec_for_value(const std::string& name, const core::Value& v) {
  table::FieldSpec s;
  s.name = name;
  switch (key_class(v)) {
    case KeyClass::kText: {
      const size_t n = v.as_text().size();
      // The length of this one value decides the field: 254 bytes still fit a character field, 255
      // make it a memo. An empty text gets width 1, so the field is never zero wide.
      if (n > 254) {
        s.type = table::FieldType::kMemo;
      } else {
        s.type = table::FieldType::kCharacter;
        s.width = static_cast<uint16_t>(std::max<size_t>(n, 1));
      }
      return s;
    }
    case KeyClass::kNumber: {
      INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
      s.type = table::FieldType::kNumeric;
      s.width = 20;
      // The cap keeps the decimals inside the fixed width of 20: 18 decimals, the point and one
      // digit before it fill it exactly. A value of scale 2 gives 20,2 and one of scale 25 gives
      // 20,18.
      s.decimals = static_cast<uint8_t>(std::min(d.scale(), 18));
      return s;
    }
    // Dates and datetimes share this class, so an expression that yields a datetime also gives a
    // plain date field, and store() drops the time of day.
    case KeyClass::kTemporal:
      s.type = table::FieldType::kDate;
      return s;
    case KeyClass::kLogical:
      s.type = table::FieldType::kLogical;
      return s;
    case KeyClass::kNone:
      break;
  }
  return core::Status::InvalidArgument("no type");
}

// Stores `v` (not null) into result field `i` of `rec`.
core::Status store(const table::RecordLayout& out, size_t i, const core::Value& v, std::string& rec,
                   table::MemoFile* memo) {
  const table::Field& f = out.fields()[i];
  // Comparing classes first lets the cases below convert or encode without looking at the value's
  // class again. A mismatch is an error, not a conversion: the text "12" is not parsed into a
  // numeric field.
  const KeyClass want = class_of_field(f.type);
  const KeyClass have = key_class(v);
  if (want != have) {
    return core::Status::InvalidArgument(std::string("a ") + key_class_name(have) +
                                         " cannot be stored in a " + table::field_shape(f) +
                                         " field");
  }
  switch (f.type) {
    case table::FieldType::kMemo:
    case table::FieldType::kGeneral: {
      if (memo == nullptr) {
        return core::Status::InvalidArgument("the result has no memo file");
      }
      // The text has to be written before the record can be completed, because the record keeps
      // only the block number that the memo file returns.
      INV_ASSIGN_OR_RETURN(const uint32_t block,
                           memo->write(v.as_text(), f.type == table::FieldType::kGeneral ? 2 : 1));
      out.set_memo_block(rec, i, block);
      return core::Status::Ok();
    }
    case table::FieldType::kNumeric:
    case table::FieldType::kFloat: {
      // Values of the number class may be of another kind than kNumber; those are turned into a
      // decimal first, so encode() sees one kind for numeric fields.
      if (v.kind() == core::ValueKind::kNumber) {
        return out.encode(rec, i, v);
      }
      INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
      return out.encode(rec, i, core::Value::number(d));
    }
    case table::FieldType::kDate:
      if (v.kind() == core::ValueKind::kDateTime) {
        return out.encode(rec, i, core::Value::date(v.as_datetime().date()));
      }
      return out.encode(rec, i, v);
    default:
      return out.encode(rec, i, v);
  }
}

}  // namespace

// Fills columns_ from the select list, each entry holding either a resolved field or a bound
// expression. It comes first: name_columns() names these entries, type_columns() uses the names to
// build specs_, and write() creates the table from specs_. type_columns() also evaluates rows, so
// rows_ and order_ must be filled before it.
core::Status Selection::plan_columns(const Query& query) {
  const auto add_field = [&](const FieldRef& ref, const QueryColumn* c) {
    OutColumn col;
    col.field = ref;
    const table::Field& f = sources_[ref.first].table->fields()[ref.second];
    col.text = sources_[ref.first].alias + "." + core::upper(f.name);
    // `c` is null for a field that comes from expanding a whole source. Its name and spec then
    // stay unset, and the later steps derive both from the source field.
    if (c != nullptr) {
      col.name = c->name;
      col.spec = c->spec;
    }
    columns_.push_back(std::move(col));
  };
  const auto add_all_of = [&](size_t s) {
    const auto& fields = sources_[s].table->fields();
    for (size_t f = 0; f < fields.size(); ++f) {
      if (!fields[f].is_system()) {
        add_field(FieldRef{s, f}, nullptr);
      }
    }
  };

  if (query.columns.empty()) {
    for (size_t s = 0; s < sources_.size(); ++s) {
      add_all_of(s);
    }
    return core::Status::Ok();
  }
  for (const QueryColumn& c : query.columns) {
    if (!c.all_of_alias.empty()) {
      INV_ASSIGN_OR_RETURN(const size_t s, ctx_->source_index(c.all_of_alias));
      add_all_of(s);
      continue;
    }
    INV_ASSIGN_OR_RETURN(const std::shared_ptr<const expr::Node> tree, parse_expr(c.expression));
    if (tree->kind == expr::NodeKind::kField || tree->kind == expr::NodeKind::kName) {
      auto ref = ctx_->resolve(tree->alias, tree->name);
      if (ref.ok()) {
        add_field(*ref, &c);
        continue;
      }
      // A bare name that resolves to no field falls through and is bound as an expression. A node
      // that is already a field reference, or a failure other than kNotFound, is reported at once.
      if (tree->kind == expr::NodeKind::kField ||
          !ref.status().is(core::StatusCode::kNotFound)) {
        return ref.status();
      }
    }
    OutColumn col;
    col.text = c.expression.text();
    col.name = c.name;
    col.spec = c.spec;
    INV_ASSIGN_OR_RETURN(col.expr, bind_node(*tree, *ctx_, col.text));
    columns_.push_back(std::move(col));
  }
  return core::Status::Ok();
}

core::Status Selection::name_columns() {
  int expressions = 0;
  for (OutColumn& c : columns_) {
    // Recorded before the name is filled in, because afterwards a given name and a derived one
    // look the same, and only derived field names may be renamed below.
    c.named = !c.name.empty();
    if (c.named) {
      c.name = core::upper(core::trim(c.name));
    } else if (c.field) {
      c.name = core::upper(sources_[c.field->first].table->fields()[c.field->second].name);
    } else {
      // The counter advances only for unnamed expressions, so a field, an expression, a field and
      // an expression give EXP_1 and EXP_2.
      c.name = "EXP_" + std::to_string(++expressions);
    }
  }
  // A field name that another field column also derives takes its source's letter.
  const auto derived_field = [](const OutColumn& o) { return !o.named && o.field.has_value(); };
  // New names are kept aside until every column has been counted. If NAME comes from sources 0 and
  // 1, both must see a count of 2 to become NAME_A and NAME_B; renaming the first in place would
  // leave the second counting only itself.
  std::vector<std::string> renamed(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    OutColumn& c = columns_[i];
    if (!derived_field(c)) {
      continue;
    }
    const size_t same = static_cast<size_t>(
        std::count_if(columns_.begin(), columns_.end(), [&](const OutColumn& o) {
          return derived_field(o) && o.name == c.name;
        }));
    if (same > 1) {
      const size_t s = c.field->first;
      // Cutting to 8 characters leaves room for the underscore and the letter within 10:
      // CUSTOMERID of source 0 becomes CUSTOMER_A.
      renamed[i] = c.name.substr(0, 8) + "_" +
                   (s < 26 ? std::string(1, static_cast<char>('A' + s)) : std::to_string(s));
    }
  }
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!renamed[i].empty()) {
      columns_[i].name = renamed[i];
    }
  }
  // Runs after the renaming to catch what it cannot solve: a given name equal to another column's
  // name, the same field selected twice from one source, or long names that become equal once cut.
  for (size_t i = 0; i < columns_.size(); ++i) {
    for (size_t k = i + 1; k < columns_.size(); ++k) {
      if (columns_[i].name == columns_[k].name) {
        return core::Status::InvalidArgument("the result field name " + columns_[i].name +
                                             " is given twice (" + columns_[i].text + ", " +
                                             columns_[k].text + ")");
      }
    }
  }
  return core::Status::Ok();
}

// Builds one spec per column, in column order. A spec given in the query wins, then the source
// field's own, and an expression is typed by evaluating it.
core::Status Selection::type_columns() {
  std::vector<table::FieldSpec> specs;
  for (OutColumn& c : columns_) {
    if (c.spec) {
      table::FieldSpec s = *c.spec;
      s.name = c.name;
      specs.push_back(std::move(s));
      continue;
    }
    if (c.field) {
      const table::Field& f = sources_[c.field->first].table->fields()[c.field->second];
      std::optional<table::FieldSpec> s = table::older_format_spec(f);
      if (!s) {
        return core::Status::InvalidArgument("field " + c.text + " cannot be selected");
      }
      s->name = c.name;
      specs.push_back(std::move(*s));
      continue;
    }
    std::optional<core::Value> typed;
    // Rows are tried in result order and the search stops at the first value that is not null, so
    // that value alone decides the type and width.
    for (uint32_t k : order_) {
      ctx_->set_row(rows_.row(k));
      auto v = c.expr->program.evaluate(*ctx_);
      if (!v.ok()) {
        return core::Status(v.status().code(), v.status().message() + " (in " + c.text + ")");
      }
      if (!v->is_null()) {
        typed = std::move(*v);
        break;
      }
    }
    // With no rows, or null on all of them, the expression is tried once against blank records. A
    // failure here is not returned; the column then ends in the "no type" error below.
    if (!typed) {
      ctx_->set_blank();
      auto v = c.expr->program.evaluate(*ctx_);
      if (v.ok() && !v->is_null()) {
        typed = std::move(*v);
      }
    }
    if (!typed) {
      return core::Status::InvalidArgument("the column " + c.text + " (" + c.name +
                                           ") has no type: it is null on every row; give its "
                                           "field type");
    }
    INV_ASSIGN_OR_RETURN(table::FieldSpec s, spec_for_value(c.name, *typed));
    specs.push_back(std::move(s));
  }
  auto normalized = table::normalize_specs(std::move(specs));
  if (!normalized.ok()) {
    return core::Status(normalized.status().code(),
                        "the result's structure: " + normalized.status().message());
  }
  specs_ = std::move(*normalized);
  return core::Status::Ok();
}

core::Result<std::shared_ptr<BitNullMask>> Selection::write(core::Env& env,
                                                            const std::string& path) {
  INV_ASSIGN_OR_RETURN(std::unique_ptr<ResultWriter> writer,
                       ResultWriter::create(env, path, specs_, mark_));
  const table::RecordLayout& out = writer->layout();
  auto nulls = std::make_shared<BitNullMask>(columns_.size());

  // Field columns whose bytes can be copied as they are.
  std::vector<bool> raw(columns_.size(), false);
  for (size_t i = 0; i < columns_.size(); ++i) {
    const OutColumn& c = columns_[i];
    if (!c.field) {
      continue;
    }
    const table::Field& sf = sources_[c.field->first].table->fields()[c.field->second];
    const table::Field& df = out.fields()[i];
    // Type, width and decimals must all agree, since the copy neither pads nor converts. A
    // character field of width 10 going into one of width 20 takes the slower path through value()
    // and store().
    raw[i] = copies_raw(sf.type) && sf.type == df.type && sf.width == df.width &&
             sf.decimals == df.decimals;
  }

  const std::string blank = out.blank_record();
  std::string rec;
  for (size_t k = 0; k < order_.size(); ++k) {
    const auto recno = static_cast<uint32_t>(k + 1);
    ctx_->set_row(rows_.row(order_[k]));
    // Each record starts blank again, so a column skipped as null keeps blank bytes and not those
    // of the record before it.
    rec = blank;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const OutColumn& c = columns_[i];
      core::Result<core::Value> v = core::Value::null();
      if (c.field) {
        const size_t s = c.field->first;
        const size_t f = c.field->second;
        table::Table& t = *sources_[s].table;
        // Presence is tested first because the missing side of a left join has no record whose
        // null flag could be read. The field stays blank and only the mask tells null from blank.
        if (!ctx_->present(s) || t.is_null(ctx_->record(s), f)) {
          nulls->set(recno, i);
          continue;
        }
        if (raw[i]) {
          const table::Field& sf = t.fields()[f];
          std::memcpy(&rec[out.fields()[i].offset], ctx_->record(s).data() + sf.offset, sf.width);
          continue;
        }
        v = t.value(ctx_->record(s), f, ctx_->recno(s));
      } else {
        v = c.expr->program.evaluate(*ctx_);
      }
      if (!v.ok()) {
        return core::Status(v.status().code(), v.status().message() + " (in " + c.text + ")");
      }
      if (v->is_null()) {
        nulls->set(recno, i);
        continue;
      }
      core::Status s = store(out, i, *v, rec, writer->memo());
      if (!s.ok()) {
        return core::Status(s.code(), path + ": result field " + c.name + " (" + c.text +
                                          "), record " + std::to_string(recno) + ": " +
                                          s.message());
      }
    }
    INV_RETURN_IF_ERROR(writer->add(rec));
  }
  INV_RETURN_IF_ERROR(writer->finish());
  return nulls;
}

}  // namespace data::query_internal
