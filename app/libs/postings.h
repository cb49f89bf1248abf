// libs/postings: the postings of running figures (quantity on hand, used, on order,
// an order line's received quantity) as changes applied under each record's short
// lock with a re-read of its current values (data::update_locked), never through a
// view's buffer, so that two workstations posting to one record both count and the
// overwrite question of the commit never concerns them.
//
//   libs::PostingBatch batch(session);
//   if (libs::MasterPosting* p = batch.to("raw", "rtag", key)) {
//     p->add("qtyhand", -r).add_floored("sellqty", r, zero).set("selldate", date);
//   }
//   if (const core::Status st = batch.apply(); !st.ok()) { ... nothing stays applied }
//   if (!line_stored) batch.take_back();  // the other half of the commit failed
//
// The transaction entry frame (trans_frame.h) runs one batch per Save and Delete; a
// routine that posts outside the frame (automated ordering and receiving) may use one
// of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/decimal.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/data/session.h"

namespace libs {

// The changes a posting makes to one record, applied under the record's lock.
class MasterPosting {
 public:
  // kCredit and kDebit draw on a quantity shared by several postings (a receipt spread
  // over order lines), worked out under each record's lock from the values re-read.
  enum class Op { kAdd, kSet, kFill, kCredit, kDebit };
  struct Change {
    Op op = Op::kAdd;
    std::string field = {};
    core::Value value = {};                    // the step of kAdd, the value of kSet and kFill
    std::optional<core::Decimal> floor = {};   // kAdd: a result below it becomes it
    std::string limit = {};                    // kCredit: the field the result may not pass
    std::shared_ptr<core::Decimal> pool = {};  // kCredit, kDebit: what is left to spread
    // kSet of set_when(): the field whose value as read decides, and the test.
    std::string guard = {};
    std::function<bool(const core::Value&)> when = {};
  };

  MasterPosting(std::string alias, uint32_t recno) : alias_(std::move(alias)), recno_(recno) {}

  // field += step (a running figure).
  MasterPosting& add(std::string field, const core::Decimal& step);
  // field += step; a result below `floor` becomes `floor`.
  MasterPosting& add_floored(std::string field, const core::Decimal& step,
                             const core::Decimal& floor);
  // field = value.
  MasterPosting& set(std::string field, core::Value value);
  // field = value while the field is empty (0, blanks, the empty date).
  MasterPosting& fill(std::string field, core::Value value);
  // field += the smaller of *pool and (limit - field), nothing when either is not above
  // 0; *pool goes down by what was added. The amounts are those re-read under the
  // record's lock, so that two postings drawing on one record never pass its limit.
  MasterPosting& credit(std::string field, std::string limit, std::shared_ptr<core::Decimal> pool);
  // field -= the smaller of *pool and field, nothing when either is not above 0; *pool
  // goes down by what was taken.
  MasterPosting& debit(std::string field, std::shared_ptr<core::Decimal> pool);
  // field = value when `when` holds for `guard`'s value in the record as re-read under
  // the lock (before any change of this posting), so that several fields can follow
  // one test of the record as it is on disk.
  MasterPosting& set_when(std::string field, core::Value value, std::string guard,
                          std::function<bool(const core::Value&)> when);

  const std::string& alias() const { return alias_; }
  uint32_t recno() const { return recno_; }
  const std::vector<Change>& changes() const { return changes_; }

 private:
  std::string alias_;
  uint32_t recno_;
  std::vector<Change> changes_;
};

// One field change as a posting applied it: enough to take it back later.
struct AppliedChange {
  std::string alias;
  uint32_t recno = 0;
  size_t field = 0;
  MasterPosting::Op op = MasterPosting::Op::kAdd;  // kCredit and kDebit are kept as kAdd
  core::Decimal delta;                 // kAdd: what the field really moved by
  std::optional<core::Decimal> floor;  // kAdd
  core::Value before;                  // kSet, kFill
  core::Value after;
};

// Applies `posting` to its record in `session` under that record's short lock, the
// record re-read first (data::update_locked), and adds the changes made to `applied`.
// kNotFound for an alias or field that is not open, kOverflow for a sum that does not
// fit, update_locked()'s failures; nothing of the posting is applied on failure.
core::Status apply_posting(data::Session& session, const MasterPosting& posting,
                           std::vector<AppliedChange>& applied);
// Takes back `applied`, newest first, each under its record's lock: a running figure
// by what it moved (within its floor), a set or filled field only while it still holds
// what the posting wrote. `applied` is emptied; the failures are returned in order.
std::vector<core::Status> take_back_postings(data::Session& session,
                                             std::vector<AppliedChange>& applied);

// Postings queued over the views of one session and applied together.
class PostingBatch {
 public:
  explicit PostingBatch(data::Session& session) : session_(session) {}

  // Queues a posting to the record of `alias` found exactly by `key` in `tag` (the
  // view's order becomes `tag` and its pointer moves to the record); nullptr, nothing
  // queued, when the alias is not open or no record holds the key. The posting stays
  // valid until apply() or clear().
  MasterPosting* to(std::string_view alias, std::string_view tag, const core::Value& key);
  // The same for record `recno` of `alias`.
  MasterPosting* to_record(std::string_view alias, uint32_t recno);
  bool empty() const { return queued_.empty(); }
  void clear();

  // Applies the queued postings in order, each record under its own lock (waited for
  // as data::LockRetry says) with a re-read, a later change of a field seeing the
  // earlier ones; a result that does not fit its field is kOverflow. On the first
  // failure the postings applied so far are taken back and the failure is returned
  // (kLocked while another user holds a record past the retries). The queue is emptied
  // either way.
  core::Status apply();
  // Takes back what the last apply() applied, newest first, each record re-read under
  // its lock: an added step is subtracted (within its floor), a set or filled value
  // goes back to the one before where the field still holds what the posting wrote.
  // Returns the first failure; the other changes are still taken back.
  core::Status take_back();

 private:

  data::Session& session_;
  std::deque<MasterPosting> queued_;
  std::vector<AppliedChange> applied_;
};

// A field's value as a number (0 for other kinds); whether it is empty (null, blanks,
// the empty date, 0); whether two are equal as fields store them (texts without
// trailing blanks, numbers by value).
core::Decimal value_number(const core::Value& v);
bool value_blank(const core::Value& v);
bool values_same(const core::Value& a, const core::Value& b);

// "Failed to update table: " and the reason of a posting or lock failure, as the
// commit words it ("Record in use by another user" for kLocked).
std::string posting_failure_text(const core::Status& status);

}  // namespace libs
