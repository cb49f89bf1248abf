// Collecting a query's rows: the FROM table read in record order, each join answered
// from a sorted index of its table's keys, WHERE tested as early as its references
// allow.
#include <algorithm>

#include "platform/data/query_internal.h"
#include "platform/expr/printer.h"

namespace data::query_internal {

namespace {

// One equality of a join condition, split into the side that reads the joined table and the side
// that is looked up in its index.
struct KeyPart {
  BoundExpr probe;  // over the sources before the join
  BoundExpr build;  // over the joined source alone
  bool exact = false;
  KeyClass cls = KeyClass::kNone;  // the class of the joined table's keys
};

// How one join is answered. Equalities become `parts` and form the lookup key; the other conjuncts
// are `residual` and are tested on each pair the key finds. Pairs sort by key and then by store
// position, which fixes the order of matches with equal keys.
struct JoinPlan {
  size_t source = 0;
  JoinKind kind = JoinKind::kInner;
  std::string on_text;
  std::vector<KeyPart> parts;
  std::vector<BoundExpr> residual;
  std::vector<std::pair<std::string, uint32_t>> entries;  // (key, store position), sorted
};

void append_u32(std::string& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) {
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
}

// Appends the encoding of `v` as one part of a key; two values encode alike exactly
// when `=` (or `==` when `exact`) finds them equal. Precondition: `v` is not null.
core::Status append_key(const core::Value& v, bool exact, std::string& out) {
  std::string bytes;
  switch (key_class(v)) {
    case KeyClass::kText:
      // `=` ignores trailing blanks, so "AB" and "AB  " give the same bytes; under `==` the blanks
      // stay and the two differ.
      bytes = exact ? v.as_text() : std::string(core::trim_right(v.as_text()));
      break;
    case KeyClass::kNumber: {
      INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
      bytes = d.to_string();
      break;
    }
    case KeyClass::kTemporal: {
      const bool is_date = v.kind() == core::ValueKind::kDate;
      const core::Date d = is_date ? v.as_date() : v.as_datetime().date();
      const int64_t ms = is_date ? 0 : v.as_datetime().millis();
      // A date counts as a datetime at 0 milliseconds, so it matches a datetime at midnight of the
      // same day. The empty date gets a form of its own.
      bytes = d.empty() ? std::string("E") : std::to_string(d.jdn()) + ":" + std::to_string(ms);
      break;
    }
    case KeyClass::kLogical:
      bytes = v.as_logical() ? "T" : "F";
      break;
    case KeyClass::kNone:
      break;
  }
  // The length keeps neighbouring parts apart: without it "AB" + "C" and "A" + "BC" would both
  // read "ABC" and match.
  append_u32(out, static_cast<uint32_t>(bytes.size()));
  out += bytes;
  return core::Status::Ok();
}

// The key of the current records, built from the build side (`build`) or the probe
// side of every part. False when a part is null (such a key matches nothing).
core::Result<bool> compute_key(JoinPlan& plan, bool build, RowContext& ctx, std::string& key) {
  key.clear();
  for (KeyPart& part : plan.parts) {
    const BoundExpr& e = build ? part.build : part.probe;
    auto v = e.program.evaluate(ctx);
    if (!v.ok()) {
      return core::Status(v.status().code(),
                          v.status().message() + " (in join condition " + plan.on_text + ")");
    }
    const KeyClass cls = key_class(*v);
    if (cls == KeyClass::kNone) {
      // The key may hold earlier parts at this point, so callers must use it only when the result
      // is true.
      return false;
    }
    // Only the build side sets the class, at its first value that is not null, and later values on
    // both sides must agree with it. If the class is still unset when probing starts, the index
    // has no entries, because an entry needs a value in every part.
    if (part.cls == KeyClass::kNone && build) {
      part.cls = cls;
    } else if (part.cls != KeyClass::kNone && part.cls != cls) {
      return core::Status::InvalidArgument(
          std::string("Operator/operand type mismatch: join condition ") + plan.on_text +
          " compares a " + key_class_name(cls) + " with a " + key_class_name(part.cls));
    }
    INV_RETURN_IF_ERROR(append_key(*v, part.exact, key));
  }
  return true;
}

std::string alias_list(uint64_t refs, const RowContext& ctx, const std::vector<SourceState>& s) {
  std::string out;
  for (size_t i = 0; i < ctx.source_count(); ++i) {
    if ((refs >> i & 1) != 0) {
      out += (out.empty() ? "" : ", ") + s[i].alias;
    }
  }
  return out;
}

core::Result<JoinPlan> plan_join(const QueryJoin& join, size_t j, std::vector<SourceState>& sources,
                                 RowContext& ctx) {
  JoinPlan plan;
  plan.source = j;
  plan.kind = join.kind;
  plan.on_text = join.on.text();
  INV_ASSIGN_OR_RETURN(const std::shared_ptr<const expr::Node> tree, parse_expr(join.on));
  const uint64_t self = uint64_t{1} << j;
  // One bit per source, with all bits below `self` meaning the sources before it: for j = 2, self
  // is 4 and earlier is 3.
  const uint64_t earlier = self - 1;
  for (const expr::Node* c : conjuncts(*tree)) {
    if (c->kind == expr::NodeKind::kBinary &&
        (c->binary_op == expr::BinaryOp::kEq || c->binary_op == expr::BinaryOp::kExactEq)) {
      const expr::Node& l = *c->operands[0];
      const expr::Node& r = *c->operands[1];
      INV_ASSIGN_OR_RETURN(const uint64_t lr, references(l, ctx));
      INV_ASSIGN_OR_RETURN(const uint64_t rr, references(r, ctx));
      const expr::Node* probe = nullptr;
      const expr::Node* build = nullptr;
      // The build side must read the joined source and nothing else, so its key can be computed
      // while that table is read alone. The probe side may read earlier sources or none. Either
      // may be written first.
      if (rr == self && (lr & ~earlier) == 0) {
        probe = &l;
        build = &r;
      } else if (lr == self && (rr & ~earlier) == 0) {
        probe = &r;
        build = &l;
      }
      if (probe != nullptr) {
        INV_ASSIGN_OR_RETURN(BoundExpr p, bind_node(*probe, ctx, expr::print(*probe)));
        INV_ASSIGN_OR_RETURN(BoundExpr b, bind_node(*build, ctx, expr::print(*build)));
        plan.parts.push_back(KeyPart{std::move(p), std::move(b),
                                     c->binary_op == expr::BinaryOp::kExactEq, KeyClass::kNone});
        continue;
      }
    }
    INV_ASSIGN_OR_RETURN(BoundExpr residual, bind_node(*c, ctx, expr::print(*c)));
    // Sources after this one hold no record yet when the residual is tested. For j = 1, a
    // reference to source 2 leaves 4 & ~3 = 4 and is refused.
    const uint64_t later = residual.refs & ~(self | earlier);
    if (later != 0) {
      return core::Status::InvalidArgument("join condition " + plan.on_text + " of " +
                                           sources[j].alias + " reads " +
                                           alias_list(later, ctx, sources) +
                                           ", which is joined after it");
    }
    plan.residual.push_back(std::move(residual));
  }
  // Rows are joined only through the key index, so a condition such as a.x > b.y alone cannot be
  // answered.
  if (plan.parts.empty()) {
    return core::Status::InvalidArgument(
        "join condition " + plan.on_text + " holds no equality between an expression of " +
        sources[j].alias + " alone and one of the sources before it");
  }
  return plan;
}

// Reads the joined table once and stores the records that have a full key. Deleted records, unless
// shown, and records with a null key part are left out; to a left join they are simply no match.
core::Status build_index(JoinPlan& plan, std::vector<SourceState>& sources, RowContext& ctx,
                         bool show_deleted) {
  SourceState& src = sources[plan.source];
  table::Table& t = *src.table;
  table::RecordScanner scanner(t);
  std::string key;
  const uint32_t n = t.record_count();
  src.store.reserve(n);
  for (uint32_t r = 1; r <= n; ++r) {
    INV_ASSIGN_OR_RETURN(const std::string_view rec, scanner.record(r));
    if (!show_deleted && table::Table::is_deleted(rec)) {
      continue;
    }
    ctx.set(plan.source, rec, r);
    INV_ASSIGN_OR_RETURN(const bool has_key, compute_key(plan, true, ctx, key));
    if (has_key) {
      plan.entries.emplace_back(key, src.store.add(rec, r));
    }
  }
  // The lookup in collect_rows() is a binary search, so the entries must be sorted before the
  // first probe.
  std::sort(plan.entries.begin(), plan.entries.end());
  return core::Status::Ok();
}

}  // namespace

core::Result<RowSet> collect_rows(const Query& query, std::vector<SourceState>& sources,
                                  RowContext& ctx, const QueryEnvironment& environment) {
  const size_t width = sources.size();
  for (SourceState& s : sources) {
    INV_RETURN_IF_ERROR(s.table->refresh());
  }

  std::vector<JoinPlan> joins;
  for (size_t j = 0; j < query.joins.size(); ++j) {
    // Source 0 is the FROM table, so join j fills source j + 1.
    INV_ASSIGN_OR_RETURN(JoinPlan plan, plan_join(query.joins[j], j + 1, sources, ctx));
    joins.push_back(std::move(plan));
  }
  for (JoinPlan& plan : joins) {
    INV_RETURN_IF_ERROR(build_index(plan, sources, ctx, environment.show_deleted));
  }

  // WHERE parts that read only the FROM table are tested before the joins.
  std::vector<BoundExpr> early;
  std::vector<BoundExpr> late;
  if (!query.where.empty()) {
    INV_ASSIGN_OR_RETURN(const std::shared_ptr<const expr::Node> tree, parse_expr(query.where));
    for (const expr::Node* c : conjuncts(*tree)) {
      // A part that reads no source at all has no bits set and also counts as early.
      INV_ASSIGN_OR_RETURN(BoundExpr e, bind_node(*c, ctx, expr::print(*c)));
      ((e.refs & ~uint64_t{1}) == 0 ? early : late).push_back(std::move(e));
    }
  }

  RowSet rows;
  rows.width = width;
  SourceState& from = sources[0];
  table::RecordScanner scanner(*from.table);
  // `cur` and `next` hold the partial rows of one FROM record end to end, `width` store positions
  // for each row. Each join reads `cur` and writes `next`.
  std::vector<uint32_t> cur;
  std::vector<uint32_t> next;
  std::string key;
  const uint32_t n = from.table->record_count();
  for (uint32_t r = 1; r <= n; ++r) {
    INV_ASSIGN_OR_RETURN(const std::string_view rec, scanner.record(r));
    if (!environment.show_deleted && table::Table::is_deleted(rec)) {
      continue;
    }
    ctx.set(0, rec, r);
    bool keep = true;
    for (const BoundExpr& e : early) {
      INV_ASSIGN_OR_RETURN(keep, test(e, ctx, "WHERE"));
      if (!keep) {
        break;
      }
    }
    if (!keep) {
      continue;
    }
    // One row to begin with, all slots missing. Slot 0 is filled only when a row is accepted at
    // the end.
    cur.assign(width, kMissing);
    for (JoinPlan& plan : joins) {
      next.clear();
      const size_t j = plan.source;
      for (size_t p = 0; p < cur.size(); p += width) {
        // The partial rows may hold different records of the sources joined so far, and the probe
        // expressions read those, so they are made current for each row.
        ctx.set_joined(cur.data() + p, j);
        bool matched = false;
        INV_ASSIGN_OR_RETURN(const bool has_key, compute_key(plan, false, ctx, key));
        if (has_key) {
          auto it = std::lower_bound(
              plan.entries.begin(), plan.entries.end(), key,
              [](const std::pair<std::string, uint32_t>& e, const std::string& k) {
                return e.first < k;
              });
          // Equal keys lie next to each other, so this walks every record with the key, and
          // duplicates give one row each.
          for (; it != plan.entries.end() && it->first == key; ++it) {
            ctx.set(j, sources[j].store.record(it->second), sources[j].store.recno(it->second));
            bool pass = true;
            for (const BoundExpr& e : plan.residual) {
              INV_ASSIGN_OR_RETURN(pass, test(e, ctx, "join condition"));
              if (!pass) {
                break;
              }
            }
            if (pass) {
              next.insert(next.end(), cur.begin() + static_cast<std::ptrdiff_t>(p),
                          cur.begin() + static_cast<std::ptrdiff_t>(p + width));
              // Slot j of the row just appended: with width 3 and 6 positions in `next`, join
              // source 1 writes index 6 - 3 + 1 = 4.
              next[next.size() - width + j] = it->second;
              matched = true;
            }
          }
        }
        // A null key, a key not found and matches that all failed the residual are treated alike:
        // the row is kept with slot j still missing.
        if (!matched && plan.kind == JoinKind::kLeft) {
          next.insert(next.end(), cur.begin() + static_cast<std::ptrdiff_t>(p),
                      cur.begin() + static_cast<std::ptrdiff_t>(p + width));
        }
      }
      cur.swap(next);
      // Later joins only extend existing rows, so none of them could bring this record back.
      if (cur.empty()) {
        break;
      }
    }

    // The FROM record is stored once, when its first row is accepted, and all its rows share that
    // position. Records that yield no row are never stored.
    uint32_t from_pos = kMissing;
    for (size_t p = 0; p < cur.size(); p += width) {
      ctx.set_joined(cur.data() + p, width);
      bool pass = true;
      for (const BoundExpr& e : late) {
        INV_ASSIGN_OR_RETURN(pass, test(e, ctx, "WHERE"));
        if (!pass) {
          break;
        }
      }
      // The caller's predicate sees only rows that have passed all of WHERE.
      if (pass && query.predicate) {
        INV_ASSIGN_OR_RETURN(pass, query.predicate(ctx));
      }
      if (!pass) {
        continue;
      }
      if (from_pos == kMissing) {
        from_pos = from.store.add(rec, r);
      }
      cur[p] = from_pos;
      rows.positions.insert(rows.positions.end(), cur.begin() + static_cast<std::ptrdiff_t>(p),
                            cur.begin() + static_cast<std::ptrdiff_t>(p + width));
    }
  }
  return rows;
}

}  // namespace data::query_internal
