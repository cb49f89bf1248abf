// Cursor: storing pending changes (the commit protocol).
//
// Order of a commit, one view at a time:
//   1. lock every pending record that exists on disk, in record order (appends take
//      the header lock inside Table::append); the first refusal fails the view;
//   2. unless forced, compare each with its bytes on disk now against those read when
//      its change began; the first difference asks the overwrite question, once;
//   3. store the records in record order, then the appends in provisional order;
//   4. release the locks this commit took (locks held before it stay).
#include <algorithm>

#include "platform/data/cursor_internal.h"
#include "platform/data/session.h"
#include "platform/data/tag_walk.h"

namespace data {

namespace {

// Writes pending records to the table and then drops them from the cursor. The three commit
// methods pass record numbers to store, which locks, compares and writes, and reports back in a
// StoreOutcome. On success forget_stored removes the entries and moves the pointer off provisional
// numbers. On failure commit and commit_record revert what they tried to store and tell the user,
// while commit_row keeps the changes pending and returns the status.
std::string reason_of(const core::Status& s) {
  if (s.is(core::StatusCode::kLocked)) {
    return std::string(kRecordInUse);
  }
  return std::string(kErrorPrefix) + s.message();
}

// Memos are left out here because store compares them by their text, against original_memos.
bool compared(const table::Field& f) {
  return f.type != table::FieldType::kGeneral && f.type != table::FieldType::kPicture &&
         f.type != table::FieldType::kMemo;
}

}  // namespace

Cursor::StoreOutcome Cursor::store(const std::vector<uint32_t>& which, bool compare,
                                   CommitUi* ui) {
  StoreOutcome out;
  std::vector<uint32_t> taken;
  // Unlocks only what this call locked, since taken never receives a record that was locked
  // before.
  const auto release = [&]() {
    for (const uint32_t r : taken) {
      (void)table_->unlock_record(r);
    }
    taken.clear();
  };
  const auto fail = [&](const core::Status& s) {
    release();
    out.status = s;
    out.reason = reason_of(s);
    return out;
  };

  std::vector<uint32_t> existing;
  for (const uint32_t r : which) {
    if (!pending_.at(r).appended) {
      existing.push_back(r);
    }
  }
  // Ascending order means that two commits with records in common ask for those locks in the same
  // sequence.
  std::sort(existing.begin(), existing.end());
  for (const uint32_t r : existing) {
    if (table_->record_locked(r) || table_->file_locked()) {
      continue;
    }
    const core::Status s = table_->lock_record(r);
    if (!s.ok()) {
      return fail(s);
    }
    taken.push_back(r);
  }

  if (compare) {
    for (const uint32_t r : existing) {
      const Pending& p = pending_.at(r);
      auto disk = table_->read_record(r);
      if (!disk.ok()) {
        return fail(disk.status());
      }
      // The deletion mark is compared first, so a record deleted or recalled by someone else since
      // the change began also counts as different.
      bool differs = (*disk)[0] != p.original[0];
      for (size_t i = 0; i < table_->fields().size() && !differs; ++i) {
        const table::Field& f = table_->fields()[i];
        if (compared(f)) {
          differs = table_->layout().field_bytes(*disk, i) !=
                    table_->layout().field_bytes(p.original, i);
        }
      }
      for (const auto& [field, text] : p.original_memos) {
        if (differs) {
          break;
        }
        auto now = table_->value(*disk, field, r);
        if (!now.ok()) {
          return fail(now.status());
        }
        differs = (now->is_null() ? std::string() : now->as_text()) != text;
      }
      if (!differs) {
        continue;
      }
      // With no ui there is nobody to ask, so the difference is returned as a conflict. This is
      // the path commit_row takes.
      if (ui == nullptr) {
        return fail(core::Status::Conflict(std::string(kOverwriteQuestion)));
      }
      if (!ui->ask_overwrite(alias_)) {
        release();
        out.declined = true;
        out.status = core::Status::Conflict("the overwrite was declined");
        return out;
      }
      // One Yes covers the whole commit, so the remaining records are not compared.
      break;
    }
  }

  std::vector<uint32_t> order(which.begin(), which.end());
  // One sort gives both orders, because provisional numbers start above the record count found at
  // the first append: 45, 122, 7, 121 becomes 7, 45, 121, 122.
  std::sort(order.begin(), order.end());
  for (const uint32_t r : order) {
    const Pending& p = pending_.at(r);
    std::vector<table::FieldValue> values;
    for (size_t i = 0; i < p.changed.size(); ++i) {
      // Only changed fields are passed on, so a value someone else stored in another field is not
      // overwritten with the older one held here.
      if (!p.changed[i]) {
        continue;
      }
      const auto m = p.memos.find(i);
      if (m != p.memos.end()) {
        values.push_back({i, m->second, false});
        continue;
      }
      auto v = table_->value(p.current, i, r);
      if (!v.ok()) {
        return fail(v.status());
      }
      values.push_back({i, std::move(*v), false});
    }
    const bool deleted = table::Table::is_deleted(p.current);
    if (p.appended) {
      if (deleted) {
        continue;  // appended and deleted again: nothing to keep
      }
      auto recno = table_->append(values);
      if (!recno.ok()) {
        return fail(recno.status());
      }
      // The final number can differ from the provisional one. If others added four records after
      // the base of 120 was taken, provisional 121 is stored as 125.
      out.renumbered[r] = *recno;
      continue;
    }
    // A record that was only deleted or recalled has no changed fields and skips the replace.
    if (!values.empty()) {
      const core::Status s = table_->replace(r, values);
      if (!s.ok()) {
        return fail(s);
      }
    }
    // Compared with the original mark, so a record deleted and recalled again before the commit
    // causes neither call.
    if (deleted != table::Table::is_deleted(p.original)) {
      const core::Status s = deleted ? table_->delete_record(r) : table_->recall_record(r);
      if (!s.ok()) {
        return fail(s);
      }
    }
  }
  release();
  out.stored = true;
  return out;
}

// After `which` were stored: forgets them and moves the pointer from a provisional
// number to the final one.
void Cursor::forget_stored(const std::vector<uint32_t>& which, const StoreOutcome& outcome) {
  uint32_t moved_to = 0;
  bool lost = false;
  // Must run before the entries are erased, because only the pending entry tells that the pointer
  // is on an append. An append missing from renumbered was deleted before the commit, so its
  // record is lost.
  if (on_record()) {
    const auto it = pending_.find(recno_);
    if (it != pending_.end() && it->second.appended &&
        std::find(which.begin(), which.end(), recno_) != which.end()) {
      const auto r = outcome.renumbered.find(recno_);
      if (r != outcome.renumbered.end()) {
        moved_to = r->second;
      } else {
        lost = true;
      }
    }
  }
  for (const uint32_t r : which) {
    pending_.erase(r);
  }
  // After commit_record other appends may still be pending, so the high mark is taken from those
  // left. The base is reset only when there are none.
  uint32_t high = 0;
  for (const auto& [r, p] : pending_) {
    if (p.appended) {
      high = std::max(high, r);
    }
  }
  append_high_ = high;
  if (high == 0) {
    append_base_ = 0;
  }
  overlay_changed();
  record_loaded_ = false;
  drop_rows();
  // Zero can mean "not moved" because record numbers start at 1.
  if (moved_to != 0) {
    place(moved_to);
  } else if (lost) {
    // top calls leave_row, which would commit again in row mode if anything were still pending.
    // The entries are therefore erased first.
    if (!top().ok()) {
      place_none(Position::kBeforeFirst);
    }
  }
}

// Stores every pending record as one set. With force the comparison is skipped, so the overwrite
// question is never asked.
bool Cursor::commit(CommitUi& ui, bool force) {
  if (pending_.empty()) {
    return true;
  }
  const std::vector<uint32_t> which = pending_records();
  const StoreOutcome outcome = store(which, !force, &ui);
  if (outcome.stored) {
    forget_stored(which, outcome);
    return true;
  }
  revert();
  // After a No the user already knows why nothing was stored, so the changes are reverted without
  // a message.
  if (!outcome.declined) {
    ui.show_failure(std::string(kFailedToUpdate) + outcome.reason);
  }
  return false;
}

bool Cursor::commit_record(uint32_t recno, CommitUi& ui) {
  if (pending_.count(recno) == 0) {
    return true;
  }
  const std::vector<uint32_t> which = {recno};
  // Runs without the comparison, so a declined outcome cannot occur and each failure is shown.
  const StoreOutcome outcome = store(which, false, &ui);
  if (outcome.stored) {
    forget_stored(which, outcome);
    return true;
  }
  revert_record(recno);
  ui.show_failure(std::string(kFailedToUpdate) + outcome.reason);
  return false;
}

core::Status Cursor::commit_row() {
  const std::vector<uint32_t> which = pending_records();
  // Runs when the pointer leaves a row. On failure the changes stay pending, and the status
  // returned through leave_row stops the move, so the pointer stays on the row.
  const StoreOutcome outcome = store(which, true, nullptr);
  if (!outcome.stored) {
    return outcome.status;
  }
  forget_stored(which, outcome);
  return core::Status::Ok();
}

}  // namespace data
