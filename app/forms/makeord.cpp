/*
 * Runs the automated ordering screen: it selects items from `raw` into a work table, works out how
 * many of each to order, and hands the table to forms/makeord2. The From/To choices live in public
 * variables that the controls are bound to and build_workfile reads. A run goes through
 * build_workfile, recalct if asked for, keep_and_suggest and confirm_and_drop; a failure skips the
 * stages after it, except the dropping of the work table. The quantities are computed on that
 * copy, so `raw` itself is not changed here.
 */
#include "app/forms/makeord.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "platform/core/path.h"
#include "platform/data/query.h"
#include "platform/data/work_table.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

enum class Kind { kText, kNumber };

// One From/To row of the selection: its variables, the master field they bound and
// their defaults (texts blank / `to_z` x "Z"; numbers 0 / `to_number`).
struct Criterion {
  const char* caption;
  const char* from;
  const char* to;
  const char* field;
  Kind kind;
  int length;            // text: characters typed at most
  int to_z;              // text: the Z's of the To default
  const char* mask;      // number: the entry mask
  const char* to_number;  // number: the To default
};

// This table drives the variables, the controls and the selection alike, so a new row here adds a
// criterion to all three. `field` has to be a field of `raw`, and `from` and `to` have to be names
// that no other row uses.
constexpr Criterion kCriteria[] = {
    {"Inv. Item", "btagnum", "etagnum", "tagnum", Kind::kText, 18, 18, "", ""},
    {"Location", "begloc", "endloc", "loc", Kind::kText, 10, 10, "", ""},
    {"Shelf/Bin", "begloc2", "endloc2", "loc2", Kind::kText, 10, 10, "", ""},
    {"Job No.", "bjobnum", "ejobnum", "jobnum", Kind::kText, 12, 10, "", ""},
    {"Inv. Source", "begsrce", "endsrce", "invsrce", Kind::kText, 1, 1, "", ""},
    {"Item Type", "btype", "etype", "type", Kind::kText, 10, 10, "", ""},
    {"Category", "bcatgy", "ecatgy", "catagory", Kind::kText, 3, 3, "", ""},
    {"Item Desc.", "bdesc", "edesc", "desc", Kind::kText, 30, 30, "", ""},
    {"Vendor #", "bsupnum", "esupnum", "supnum", Kind::kNumber, 0, 0, "9999999", "9999999"},
    {"Vendor Name", "bsupname", "esupname", "supname", Kind::kText, 40, 40, "", ""},
    {"Qty On Order", "bqtyord", "eqtyord", "qtyord", Kind::kNumber, 0, 0, "99999.999",
     "99999.999"},
};

constexpr const char* kMinAmount = "minamount";
constexpr const char* kLowOnly = "mlow";
constexpr const char* kRecalc = "recalc";
constexpr const char* kFromDate = "btdate";
constexpr const char* kToDate = "etdate";
constexpr int kYes = 2;  // "Yes" of the two No/Yes lists
// Nine positions with three decimals: the largest value is 99999.999 and, as the sign takes a
// place, the lowest is -9999.999. fits_now holds the same limits and must change with these two.
constexpr int kNowWidth = 9;
constexpr int kNowDecimals = 3;

core::Value number(std::string_view text) {
  return core::Value::number(*core::Decimal::parse(text));
}

core::Value from_default(const Criterion& c) {
  return c.kind == Kind::kText ? core::Value::text(std::string(static_cast<size_t>(c.length), ' '))
                               : core::Value::number(core::Decimal());
}

core::Value to_default(const Criterion& c) {
  return c.kind == Kind::kText ? core::Value::text(std::string(static_cast<size_t>(c.to_z), 'Z'))
                               : number(c.to_number);
}

// Text order of two values padded with blanks to the longer one.
int compare_padded(std::string_view a, std::string_view b) {
  // A missing character counts as a blank: "AB" equals "AB  ", and "ABC" comes after "AB" because
  // C is greater than a blank. Bytes are compared unsigned, so those above the ASCII range come
  // after Z.
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : "";
}

core::Decimal decimal_of(const core::Value& v) {
  const core::Result<core::Decimal> d = v.to_decimal();
  return d.ok() ? *d : core::Decimal();
}

core::Date date_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kDate ? v.as_date() : core::Date();
}

// A criterion's bounds as the variables hold them.
struct Bounds {
  const Criterion* criterion;
  core::Value from;
  core::Value to;
};

core::Result<std::vector<Bounds>> read_bounds(const data::Variables& vars) {
  std::vector<Bounds> out;
  for (const Criterion& c : kCriteria) {
    INV_ASSIGN_OR_RETURN(core::Value from, vars.get(c.from));
    INV_ASSIGN_OR_RETURN(core::Value to, vars.get(c.to));
    out.push_back({&c, std::move(from), std::move(to)});
  }
  return out;
}

// Both ends are inclusive. Only the field is put in upper case; the bounds are expected to be so
// already, which the "!" format of their entry boxes sees to. A number that cannot be converted is
// an error and not a mismatch.
core::Result<bool> within(const Bounds& b, const core::Value& value) {
  if (b.criterion->kind == Kind::kText) {
    const std::string field = core::upper(text_of(value));
    return compare_padded(field, text_of(b.from)) >= 0 && compare_padded(field, text_of(b.to)) <= 0;
  }
  INV_ASSIGN_OR_RETURN(const core::Decimal v, value.to_decimal());
  INV_ASSIGN_OR_RETURN(const core::Decimal lo, b.from.to_decimal());
  INV_ASSIGN_OR_RETURN(const core::Decimal hi, b.to.to_decimal());
  return v >= lo && v <= hi;
}

// The field indexes of one table, found once.
struct Fields {
  explicit Fields(const data::Cursor& c) : cursor(&c) {}
  core::Result<size_t> operator()(std::string_view name) const {
    const std::optional<size_t> i = cursor->field_index(name);
    if (!i) {
      return core::Status::NotFound("Field '" + std::string(name) + "' is not found in alias '" +
                                    cursor->alias() + "'");
    }
    return *i;
  }
  const data::Cursor* cursor;
};

// What one walk over the lines of an item adds up at the row's location.
struct Walked {
  core::Decimal in_range;  // dated on or before the end date
  core::Decimal after;     // dated after it
  core::Decimal last;      // the last line in range
};

// One line table of the recalculation, its fields found once.
class LineWalk {
 public:
  // The way to get a LineWalk that can be used, since a default one has no cursor. The cursor
  // belongs to the session and `walk` moves it, so a caller cannot count on its position
  // afterwards.
  static core::Result<LineWalk> open(data::Session& session, std::string_view alias) {
    INV_ASSIGN_OR_RETURN(data::Cursor * c, session.cursor(alias));
    const Fields f(*c);
    LineWalk w;
    w.cursor_ = c;
    INV_ASSIGN_OR_RETURN(w.tagnum_, f("tagnum"));
    INV_ASSIGN_OR_RETURN(w.loc_, f("loc"));
    INV_ASSIGN_OR_RETURN(w.date_, f("rcvdate"));
    INV_ASSIGN_OR_RETURN(w.qty_, f("rcvqty"));
    return w;
  }

  // From the nearest key at or after `item` + DTOS(`start`) (trailing blanks removed),
  // every line of `item` at `loc`, split at `end`.
  core::Result<Walked> walk(const std::string& item, const std::string& loc,
                            const core::Date& start, const core::Date& end) {
    // Lines dated before `start` are passed over by the seek and enter no sum. When the start date
    // adds only blanks, the trimmed key is the bare item number and the walk begins at the item's
    // first line. This needs a table order of item and then date.
    std::string key = item + start.dtos();
    key.resize(core::trim_right(key).size());
    Walked w;
    INV_RETURN_IF_ERROR(cursor_->seek(core::Value::text(key), data::SeekKind::kNearest).status());
    while (cursor_->on_record()) {
      INV_ASSIGN_OR_RETURN(const core::Value tagnum, cursor_->get(tagnum_));
      // The order groups lines by item, so the first line of another item ends the walk; an item
      // without lines ends it at once with zero sums.
      if (!core::text_equal(text_of(tagnum), item)) break;
      INV_ASSIGN_OR_RETURN(const core::Value line_loc, cursor_->get(loc_));
      if (core::text_equal(text_of(line_loc), loc)) {
        INV_ASSIGN_OR_RETURN(const core::Value date, cursor_->get(date_));
        INV_ASSIGN_OR_RETURN(const core::Value qty, cursor_->get(qty_));
        const core::Decimal q = decimal_of(qty);
        // Lines of 5 and 7 up to the end date and one of 4 after it give `in_range` 12, `last` 7
        // and `after` 4.
        if (date_of(date) <= end) {
          w.in_range = w.in_range + q;
          w.last = q;
        } else {
          w.after = w.after + q;
        }
      }
      INV_RETURN_IF_ERROR(cursor_->skip(1));
    }
    return w;
  }

 private:
  data::Cursor* cursor_ = nullptr;
  size_t tagnum_ = 0;
  size_t loc_ = 0;
  size_t date_ = 0;
  size_t qty_ = 0;
};

std::string progress_text(uint32_t row, uint32_t rows) {
  return "Processing " + core::pad_left(std::to_string(row), 5) + "\\" +
         core::pad_left(std::to_string(rows), 5);
}

// Runs `body` on each visible row of `rows`, from the top; a failure stops the walk.
core::Status each_row(data::Cursor& rows, const std::function<core::Status()>& body) {
  INV_RETURN_IF_ERROR(rows.top());
  while (rows.on_record()) {
    INV_RETURN_IF_ERROR(body());
    // `body` has to leave the cursor on its row, because the step to the next one starts there.
    INV_RETURN_IF_ERROR(rows.skip(1));
  }
  return core::Status::Ok();
}

// NOW's range: -9999.999 .. 99999.999.
bool fits_now(const core::Decimal& v) {
  static const core::Decimal lo = *core::Decimal::parse("-9999.999");
  static const core::Decimal hi = *core::Decimal::parse("99999.999");
  return v >= lo && v <= hi;
}

}  // namespace

// The form's controls are bound to these names, so load calls this before anything else. The
// variables get their defaults again on each load, so earlier choices do not carry over to a newly
// opened form.
void declare_criteria(data::Variables& vars) {
  const auto put = [&vars](const char* name, core::Value value) {
    (void)vars.declare_public(name);
    (void)vars.set_existing(name, std::move(value));
  };
  for (const Criterion& c : kCriteria) {
    put(c.from, from_default(c));
    put(c.to, to_default(c));
  }
  put(kMinAmount, number("-999999.99"));
  put(kLowOnly, core::Value::number(core::Decimal::from_int(kYes)));
  put(kRecalc, core::Value::number(core::Decimal::from_int(1)));
  put(kFromDate, core::Value::date(core::Date()));
  // With this default nothing is dated after the end, so recalct leaves the on-hand and on-order
  // quantities as they were.
  put(kToDate, core::Value::date(*core::Date::from_ymd(9999, 12, 31)));
}

void release_criteria(data::Variables& vars) {
  for (const Criterion& c : kCriteria) {
    (void)vars.release(c.from);
    (void)vars.release(c.to);
  }
  (void)vars.release(kMinAmount);
}

// Fills the work alias with the chosen records of `raw` in item and location order, plus two extra
// columns, `NOW` for the quantity to order and `vnum`. The query reads the table through the
// catalog rather than through the form's own cursor.
core::Status build_workfile(libs::Program& program, data::Session& session, bool blank) {
  INV_ASSIGN_OR_RETURN(data::Cursor * raw, session.cursor("raw"));
  INV_ASSIGN_OR_RETURN(std::shared_ptr<table::Table> master,
                       session.catalog().open(raw->table().path(), {}));
  data::Query query;
  query.from = data::QuerySource{master, "raw"};
  query.select_all_of("raw");
  data::QueryColumn now;
  now.expression = "0";
  now.name = "NOW";
  now.spec = table::FieldSpec{"NOW", table::FieldType::kNumeric, kNowWidth, kNowDecimals};
  query.columns.push_back(now);
  data::QueryColumn vnum;
  vnum.expression = "SPACE(10)";
  vnum.name = "vnum";
  vnum.spec = table::FieldSpec{"VNUM", table::FieldType::kCharacter, 10, 0};
  query.columns.push_back(vnum);
  if (blank) {
    // Asks for item numbers above eighteen Z's, which ordinary ones are not, so the table comes
    // out with the right fields and normally no rows. confirm_and_drop then adds the blank one.
    query.predicate = [](const data::QueryRow& row) -> core::Result<bool> {
      INV_ASSIGN_OR_RETURN(const core::Value item, row.value("raw", "tagnum"));
      return compare_padded(core::upper(text_of(item)), std::string(18, 'Z')) > 0;
    };
  } else {
    INV_ASSIGN_OR_RETURN(std::vector<Bounds> bounds, read_bounds(program.vars()));
    // The bounds are moved into the predicate, so it does not depend on this block's local
    // variable. A row must meet each criterion, and the first miss settles it.
    query.predicate = [bounds = std::move(bounds)](const data::QueryRow& row) -> core::Result<bool> {
      for (const Bounds& b : bounds) {
        INV_ASSIGN_OR_RETURN(const core::Value v, row.value("raw", b.criterion->field));
        INV_ASSIGN_OR_RETURN(const bool in, within(b, v));
        if (!in) return false;
      }
      return true;
    };
  }
  query.order("tagnum").order("loc");
  INV_ASSIGN_OR_RETURN(const std::string folder, program.data_path());
  data::QueryEnvironment environment;
  environment.variables = &program.vars();
  INV_ASSIGN_OR_RETURN(data::QueryResult work,
                       data::select_into_work_table(query, session.catalog(), folder, {},
                                                    environment));
  const std::string name = work.name;
  data::UseOptions use;
  core::Result<data::Cursor*> opened =
      session.use_table(std::move(work.table), std::string(kWorkAlias), work.nulls, use);
  // The work table already exists in the data folder here, so a failed open has to remove it;
  // drop_workfile finds the table only through its alias and would miss it.
  if (!opened.ok()) {
    (void)data::delete_work_table(session.catalog(), folder, name);
    return opened.status();
  }
  return core::Status::Ok();
}

// Turns the work rows back to how stock stood at the end date. Receipts, usage and adjustments are
// totalled from `from` to `to`, and what came after `to` is taken back out of the current
// quantities. Needs build_workfile first, and the four line tables open in the orders that load
// sets.
core::Status recalct(data::Session& session, const core::Date& from, const core::Date& to,
                     ui::Runtime* progress) {
  INV_ASSIGN_OR_RETURN(data::Cursor * rows, session.cursor(kWorkAlias));
  INV_ASSIGN_OR_RETURN(LineWalk receipts, LineWalk::open(session, "rrcp"));
  INV_ASSIGN_OR_RETURN(LineWalk orders, LineWalk::open(session, "rord"));
  INV_ASSIGN_OR_RETURN(LineWalk usage, LineWalk::open(session, "rsal"));
  INV_ASSIGN_OR_RETURN(LineWalk adjustments, LineWalk::open(session, "radj"));
  const Fields f(*rows);
  INV_ASSIGN_OR_RETURN(const size_t tagnum, f("tagnum"));
  INV_ASSIGN_OR_RETURN(const size_t loc, f("loc"));
  INV_ASSIGN_OR_RETURN(const size_t qtyord, f("qtyord"));
  INV_ASSIGN_OR_RETURN(const size_t qtyhand, f("qtyhand"));

  const uint32_t count = rows->record_count();
  uint32_t n = 0;
  const core::Status outcome = each_row(*rows, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(const core::Value item_v, rows->get(tagnum));
    INV_ASSIGN_OR_RETURN(const core::Value loc_v, rows->get(loc));
    INV_ASSIGN_OR_RETURN(const core::Value ord_v, rows->get(qtyord));
    INV_ASSIGN_OR_RETURN(const core::Value hand_v, rows->get(qtyhand));
    const std::string item = text_of(item_v);
    const std::string where = text_of(loc_v);
    INV_ASSIGN_OR_RETURN(const Walked rcv, receipts.walk(item, where, from, to));
    // Started at the end date itself, because only the order lines after it are used;
    // `ord.in_range` is ignored.
    INV_ASSIGN_OR_RETURN(const Walked ord, orders.walk(item, where, to, to));
    INV_ASSIGN_OR_RETURN(const Walked sal, usage.walk(item, where, from, to));
    INV_ASSIGN_OR_RETURN(const Walked adj, adjustments.walk(item, where, from, to));
    // What was ordered later comes off and what was received later goes back on: 20 on order now,
    // with 8 ordered and 10 received after the end date, gives 20 - 8 + 10 = 22.
    const core::Decimal on_order = decimal_of(ord_v) - ord.after + rcv.after;
    // The reverse of each later movement: 50 on hand now, with 10 received, -2 adjusted and 5 used
    // since, gives 50 - 10 + 2 + 5 = 47.
    const core::Decimal on_hand = decimal_of(hand_v) - rcv.after - adj.after + sal.after;
    const data::Assignment values[] = {
        {"rcvqty", core::Value::number(rcv.in_range)},
        {"sellqty", core::Value::number(sal.in_range)},
        {"adjqty", core::Value::number(adj.in_range)},
        {"qtyord", core::Value::number(on_order)},
        {"qtyhand", core::Value::number(on_hand)},
        {"lastqty", core::Value::number(sal.last)},
    };
    INV_RETURN_IF_ERROR(session.write_now(kWorkAlias, rows->recno(), values));
    if (progress != nullptr) progress->nowait_message(progress_text(++n, count));
    return core::Status::Ok();
  });
  // Cleared before the outcome is returned, so a failed row does not leave the progress message
  // standing.
  if (progress != nullptr) progress->clear_wait_window();
  return outcome;
}

// Works in two passes: the first removes the rows that the minimum amount or the low-quantity
// choice rules out, the second fills `NOW` for the rest. It has to follow recalct, since both
// passes read quantities that recalct rewrites.
core::Result<SuggestOutcome> keep_and_suggest(data::Session& session,
                                              const core::Decimal& minamount, bool low_only) {
  INV_ASSIGN_OR_RETURN(data::Cursor * rows, session.cursor(kWorkAlias));
  const Fields f(*rows);
  INV_ASSIGN_OR_RETURN(const size_t tagnum, f("tagnum"));
  INV_ASSIGN_OR_RETURN(const size_t loc, f("loc"));
  INV_ASSIGN_OR_RETURN(const size_t qtyhand, f("qtyhand"));
  INV_ASSIGN_OR_RETURN(const size_t qtyord, f("qtyord"));
  INV_ASSIGN_OR_RETURN(const size_t acost, f("acost"));
  INV_ASSIGN_OR_RETURN(const size_t reoqty, f("reoqty"));
  INV_ASSIGN_OR_RETURN(const size_t rqtyord, f("rqtyord"));
  INV_ASSIGN_OR_RETURN(const size_t now, f("NOW"));
  const auto dec = [&](size_t field) -> core::Result<core::Decimal> {
    INV_ASSIGN_OR_RETURN(const core::Value v, rows->get(field));
    return v.to_decimal();
  };

  bool removed = false;
  INV_RETURN_IF_ERROR(each_row(*rows, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(const core::Decimal hand, dec(qtyhand));
    INV_ASSIGN_OR_RETURN(const core::Decimal ord, dec(qtyord));
    INV_ASSIGN_OR_RETURN(const core::Decimal cost, dec(acost));
    INV_ASSIGN_OR_RETURN(const core::Decimal reorder, dec(reoqty));
    INV_ASSIGN_OR_RETURN(const core::Decimal value, core::Decimal::checked_mul(hand, cost));
    // A stock value equal to the minimum stays: 4 on hand at 2.50 is kept for 10.00 and removed
    // for 10.01. With `low_only`, a row whose on-hand plus on-order equals the reorder quantity
    // also stays, and the pass below can still suggest an order for it.
    if (value < minamount || (low_only && hand + ord > reorder)) {
      removed = true;
      return rows->delete_record();
    }
    return core::Status::Ok();
  }));
  // Packed once after the walk and not inside it, because packing renumbers the records the walk
  // is stepping through.
  if (removed) {
    INV_RETURN_IF_ERROR(rows->table().pack());
  }

  SuggestOutcome outcome;
  INV_RETURN_IF_ERROR(each_row(*rows, [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(const core::Decimal hand, dec(qtyhand));
    INV_ASSIGN_OR_RETURN(const core::Decimal ord, dec(qtyord));
    INV_ASSIGN_OR_RETURN(const core::Decimal reorder, dec(reoqty));
    INV_ASSIGN_OR_RETURN(const core::Decimal up_to, dec(rqtyord));
    if (reorder < hand + ord) return core::Status::Ok();
    // With 3 on hand, 2 on order, `reoqty` 10 and `rqtyord` 25, the suggestion is 25 - 3 - 2 = 20;
    // with `rqtyord` 0 it is 10 - 3 - 2 = 5.
    const core::Decimal target = up_to > core::Decimal() ? up_to : reorder;
    const core::Decimal suggested = target - hand - ord;
    if (fits_now(suggested)) return rows->replace(now, core::Value::number(suggested));
    // The row stays in the table with `NOW` at 0 and its item and location are reported, so one
    // oversized quantity does not end the run.
    INV_ASSIGN_OR_RETURN(const core::Value item, rows->get(tagnum));
    INV_ASSIGN_OR_RETURN(const core::Value where, rows->get(loc));
    outcome.too_large.push_back(std::string(core::trim_right(text_of(item))) + " " +
                                std::string(core::trim_right(text_of(where))));
    return core::Status::Ok();
  }));
  return outcome;
}

// Does nothing when the alias is not open, so it can be called after a failed build too. The name
// is read first because closing takes the cursor away, and the table is closed before it is
// deleted.
core::Status drop_workfile(libs::Program& program, data::Session& session) {
  data::Cursor* work = session.find(kWorkAlias);
  if (work == nullptr) return core::Status::Ok();
  const std::string name = work->table_name();
  INV_RETURN_IF_ERROR(session.close(kWorkAlias));
  INV_ASSIGN_OR_RETURN(const std::string folder, program.data_path());
  return data::delete_work_table(session.catalog(), folder, name);
}

// --- the form ----------------------------------------------------------------------

namespace {

constexpr int kCharWidth = 9;

std::vector<libs::ControlDecl> selection_controls() {
  std::vector<libs::ControlDecl> out;
  out.push_back({.kind = Ctl::kLabel, .name = "lblfrom", .caption = "From", .column = 1});
  out.push_back({.kind = Ctl::kLabel, .name = "lblto", .caption = "To", .column = 2,
                 .place = Place::kSameRow});
  for (const Criterion& c : kCriteria) {
    const bool text = c.kind == Kind::kText;
    const int chars = text ? c.length : static_cast<int>(std::string_view(c.mask).size()) + 1;
    // A text of 18 characters gets 18 * 9 + 12 = 174; one of 40 would need 372 and is cut to 300.
    // Numbers count one character more than their mask.
    const int width = std::min(300, chars * kCharWidth + 12);
    const std::string format = text ? "!" : "";
    out.push_back({.name = c.from, .caption = c.caption, .binding = c.from, .width = width,
                   .length = text ? c.length : 0, .mask = c.mask, .format = format});
    out.push_back({.name = c.to, .binding = c.to, .width = width, .length = text ? c.length : 0,
                   .mask = c.mask, .format = format, .column = 2, .place = Place::kSameRow});
  }
  out.push_back({.name = kMinAmount, .caption = "Include Inventory Amounts Greater than:",
                 .binding = kMinAmount, .width = 120, .mask = "9999999.99", .column = 3,
                 .gap = 10});
  out.push_back({.kind = Ctl::kDropDownList, .name = kLowOnly,
                 .caption = "Include ONLY LOW QUANTITY Inventory Items?", .binding = kLowOnly,
                 .width = 80, .column = 3, .items = {"No", "Yes"}});
  out.push_back({.kind = Ctl::kDropDownList, .name = kRecalc, .caption = "Recalculate Totals?",
                 .binding = kRecalc, .width = 80, .column = 3, .items = {"No", "Yes"}});
  out.push_back({.name = kFromDate, .caption = "From", .binding = kFromDate, .width = 100,
                 .column = 4, .place = Place::kSameRow});
  out.push_back({.name = kToDate, .caption = "To", .binding = kToDate, .width = 100, .column = 5,
                 .place = Place::kSameRow});
  out.push_back({.kind = Ctl::kButton, .name = "cmdcontinue", .caption = "Continue",
                 .access = 'C', .place = Place::kBar});
  out.push_back({.kind = Ctl::kButton, .name = "cmdexit", .caption = "Exit", .access = 'E',
                 .place = Place::kBar});
  out.push_back({.kind = Ctl::kButton, .name = "cmdblank", .caption = "Display BLANK Order Form",
                 .width = 220, .access = 'D', .place = Place::kBar});
  return out;
}

const libs::LayoutSpec kLayout = {
    .top = 44,
    .columns = {{16, 110, 130}, {130, 100, 130}, {480, 100, 480}, {16, 330, 350},
                {470, 40, 510}, {620, 30, 650}},
    .button_width = 150,
    .button_gap = 24,
};

}  // namespace

makeord::makeord(libs::Program& program, std::string name) : rptform(program, std::move(name)) {
  set_caption("Automated Ordering ");
  Label1->set_caption("Item Selection:");
  set_rect({0, 0, 840, 560});
  set_escape_closes(true);
  libs::place_controls(*this, selection_controls(), kLayout);
  for (const char* date : {kFromDate, kToDate}) {
    // The dates can be entered only while "Recalculate Totals?" is Yes, which is also the only
    // case where selection_run reads them.
    find(date)->on_when = [this] {
      // Written with `this->` because the constructor's parameter hides the member function
      // `program`.
      const core::Result<core::Value> v = this->program().vars().get(kRecalc);
      return v.ok() && decimal_of(*v) == core::Decimal::from_int(kYes);
    };
  }
  find("cmdcontinue")->on_click = [this] { selection_run(); };
  find("cmdblank")->on_click = [this] { blank_run(); };
  find("cmdexit")->on_click = [this] { release(); };
}

// The variables come first, then the base class, then the tables, each with the tag its readers
// need: LineWalk seeks `rrcp`, `rsal`, `radj` and `rord` by item and date in these orders. A table
// that cannot be opened is reported and stops the form from loading.
bool makeord::load() {
  declare_criteria(program().vars());
  if (!rptform::load()) return false;
  const struct {
    const char* table;
    const char* order;
  } tables[] = {{"rrcp", "rmnum2"}, {"rsal", "rmnum4"}, {"radj", "rmnum1"}, {"rord", "rmnum3"},
                {"rquo", "rquo1"},  {"rawparts", "rawparts2"}, {"raw", "rtag"}};
  for (const auto& t : tables) {
    data::UseOptions use;
    use.order = t.order;
    if (const core::Result<data::Cursor*> c = use_table(t.table, use); !c.ok()) {
      runtime().report_failure(name(), c.status());
      return false;
    }
  }
  return true;
}

void makeord::unload() {
  release_criteria(program().vars());
  rptform::unload();
}

// Answers only request 1, and not while a button has the focus, as there is no field to fill then.
void makeord::popup(int request) {
  if (request != 1) return;
  if (focused() != nullptr && dynamic_cast<ui::CommandButton*>(focused()) != nullptr) return;
  request_popup("temp/popqmrr");
}

void makeord::selection_run() {
  refresh();  // the values shown are the ones the run reads
  data::Variables& vars = program().vars();
  const auto get = [&vars](const char* name) {
    const core::Result<core::Value> v = vars.get(name);
    return v.ok() ? *v : core::Value();
  };
  core::Status built = build_workfile(program(), session(), false);
  if (built.ok() && decimal_of(get(kRecalc)) == core::Decimal::from_int(kYes)) {
    built = recalct(session(), date_of(get(kFromDate)), date_of(get(kToDate)), &runtime());
  }
  if (built.ok()) {
    const core::Result<SuggestOutcome> kept =
        keep_and_suggest(session(), decimal_of(get(kMinAmount)),
                         decimal_of(get(kLowOnly)) == core::Decimal::from_int(kYes));
    built = kept.status();
    if (kept.ok() && !kept->too_large.empty()) {
      std::string list;
      for (const std::string& row : kept->too_large) list += "\n" + row;
      libs::stop_box(runtime(), "Order NOW cannot hold the suggested quantity of:" + list);
    }
  }
  confirm_and_drop(built);
}

void makeord::blank_run() { confirm_and_drop(build_workfile(program(), session(), true)); }

void makeord::confirm_and_drop(core::Status built) {
  if (built.ok()) {
    built = [this]() -> core::Status {
      INV_ASSIGN_OR_RETURN(data::Cursor * work, session().cursor(kWorkAlias));
      INV_RETURN_IF_ERROR(work->top());
      // An empty table, from a blank run or a selection that kept nothing, gets one blank row to
      // start with.
      if (work->eof()) INV_RETURN_IF_ERROR(work->append());
      INV_RETURN_IF_ERROR(session().select(kWorkAlias));
      // The work table is dropped as soon as this call returns, so forms/makeord2 must be done
      // with it by then.
      return runtime().open_form("forms/makeord2").status();
    }();
  }
  if (!built.ok()) runtime().report_failure(name(), built);
  // Reached after a failure as well, so a run that broke off also has its work table dropped.
  if (const core::Status dropped = drop_workfile(program(), session()); !dropped.ok()) {
    runtime().report_failure(name(), dropped);
  }
  // The step above may have selected the work table, which is now closed, so `raw` is selected
  // again if it is still open.
  if (session().find("raw") != nullptr) (void)session().select("raw");
  refresh();
}

namespace {
const libs::DeclareForm<makeord> kDeclared("forms/makeord");
}  // namespace

}  // namespace forms
