// Cursor: one view ("work area") of a table in a Session: an alias, a record pointer,
// an order, a filter, relations to child views, a buffering mode and the view's own
// pending changes.
//
// Several cursors may show one table (in one session or in several): each keeps its
// own pointer, order, filter and buffer. Reads of records without a pending change in
// this view go to the table, so what another view or process stored is seen at the
// next read (in this process at once; another process's change to the record the
// pointer stands on is seen when the pointer moves or refresh() runs). A cursor never
// sees another cursor's pending changes.
//
// Record pointer. Before the first record, on a record, or past the last. Moves
// (top, bottom, skip, go_to, seek, locate) follow the order and skip records the view
// hides: records marked deleted while the session hides them (the environment's
// default), and records the filter rejects. go_to() reaches any existing record. Past
// the end and before the first, fields read as the blank values of their types.
// record_count() counts every record, deleted or filtered, pending appends included.
//
// Buffering. kNone writes every change to the table at once (the table takes the
// record lock for the write). kOptimisticTable keeps every change pending until
// commit() or revert(); kOptimisticRow keeps the changes of one record pending and
// commits them when the pointer leaves that record. Nothing is locked while changes
// are pending. A pending append gets a provisional record number: the disk count the
// view saw when its first pending append began, plus its place among the pending
// appends; while appends are pending, records that others append after that count are
// not seen by this view (their numbers are the provisional ones) until commit or
// revert. Moves, seeks, filters, counts and orders of this view see its pending
// changes: a pending append is found by a seek through any tag of the table.
//
// Commit (commit()): the pending records are locked in record order, each is compared
// with its bytes on disk as first read (general and picture fields are not compared;
// memo fields compare by text), the overwrite question is asked at most once, and the
// records are stored; failures are reported through CommitUi (commit_ui.h) and discard
// the view's pending changes. Locks the commit took are released when it ends.
//
// Owned by its Session; pointers to a cursor stay valid until the alias is closed.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/data/commit_ui.h"
#include "platform/data/null_mask.h"
#include "platform/data/raw_filter.h"
#include "platform/data/session_context.h"
#include "platform/data/tag_range.h"
#include "platform/data/tag_walk.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"

namespace data {

class Cursor;
class Session;

enum class Buffering { kNone, kOptimisticRow, kOptimisticTable };

enum class RelationKind {
  kOneToOne,   // the child stands on the first record of the parent's key
  kOneToMany,  // the same, and next_related() walks the child's records of that key
};

enum class SeekKind {
  kExact,    // the whole key; text compared whole, trailing blanks ignored
  kNearest,  // the first key at or after the value; text is a prefix for this call
};

// A field assignment by name, for appends and direct writes.
struct Assignment {
  std::string field;
  core::Value value;
};

// A test of the record a cursor is testing: the predicate reads it through the
// cursor's get() calls, which during the test read that record. It must not move the
// cursor or write through it.
using RecordPredicate = std::function<core::Result<bool>(Cursor&)>;

// The order and filter of a view as text, saved and restored by browse screens:
// `order` the tag name ("" for record order), `filter` the expression ("" for none).
struct ViewState {
  std::string order;
  std::string filter;
  friend bool operator==(const ViewState&, const ViewState&) = default;
};

// A relation from this cursor to a child alias.
struct RelationInfo {
  std::string child;           // the child's alias, upper case
  std::string key_expression;  // evaluated in this cursor's record
  RelationKind kind = RelationKind::kOneToOne;
};

class Cursor {
 public:
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // --- identity ------------------------------------------------------------------
  // The alias, upper case.
  const std::string& alias() const { return alias_; }
  // The table's file name without folder and extension, as on disk ("Raw").
  std::string table_name() const;
  table::Table& table() const { return *table_; }
  Session& session() const { return session_; }
  // The index of field `name` (any case); nullopt when the table has none.
  std::optional<size_t> field_index(std::string_view name) const;

  // --- order ---------------------------------------------------------------------
  // Orders the view by tag `tag` (any case), or by record number for "". The pointer
  // stays on its record. kNotFound "Tag 'X' is not found" (order unchanged) when the
  // table has no such tag.
  core::Status set_order(std::string_view tag);
  // The tag's name, upper case; "" in record order.
  const std::string& order() const { return order_; }

  // --- filter --------------------------------------------------------------------
  // Sets the filter to the expression `text`, evaluated with this alias current (bare
  // names are its fields, then variables); "" removes the filter. The pointer does not
  // move. kSyntax / kUnsupported for text that does not parse, kNotFound for an alias
  // that is not open; the filter is unchanged on failure. A record for which the
  // expression is not logical is hidden; its evaluation error is returned by the move
  // that tested it.
  core::Status set_filter(std::string_view text);
  // A filter without text form (filter_text() is ""); null removes it.
  void set_filter(RecordPredicate predicate);
  bool has_filter() const;
  const std::string& filter_text() const;

  ViewState view_state() const { return {order_, filter_text()}; }
  // Sets order and filter from `state`. On failure (unknown tag, bad expression)
  // neither changes.
  core::Status restore_view_state(const ViewState& state);

  // --- record pointer ------------------------------------------------------------
  // Each move returns kOk also when it ends before the first or past the last record;
  // failures are read errors (the pointer is then unchanged), and, after the pointer
  // moved, failures of positioning related children or of the row commit that
  // leaving a record with kOptimisticRow runs (that one leaves the pointer unmoved).
  core::Status top();
  core::Status bottom();
  // Moves `n` visible records on (negative: back). Stepping past the last record puts
  // the pointer past the end; stepping back from the first, before the first. From
  // past the end, skip(-1) reaches the last record; from before the first, skip(1)
  // the first.
  core::Status skip(int64_t n = 1);
  // Goes to record `recno` whether or not the filter or deletion hides it.
  // kNotFound "Record is out of range" (pointer unchanged) when it does not exist.
  core::Status go_to(uint32_t recno);
  bool bof() const { return position_ == Position::kBeforeFirst; }
  bool eof() const { return position_ == Position::kPastEnd; }
  bool on_record() const { return position_ == Position::kOnRecord; }
  // The current record's number; 0 when no record is current.
  uint32_t recno() const { return on_record() ? recno_ : 0; }
  // Every record of the view, counting deleted and filtered ones and pending appends.
  uint32_t record_count() const;
  // Re-reads the current record and the table's record count from the file.
  core::Status refresh();

  // Seeks `value` in the current order's tag and returns whether a record matches.
  // kExact: the pointer goes to the first visible record whose key equals the value,
  // or past the end. kNearest: to the first visible record at or after the value (or
  // past the end); true when its key begins with the value (texts) or equals it.
  // kInvalidArgument in record order or for a value the tag's key type does not take
  // (pointer unchanged).
  core::Result<bool> seek(const core::Value& value, SeekKind kind = SeekKind::kExact);

  // Goes to the first visible record (from the top, in order) for which `condition`
  // holds and returns true, or past the end and false. The text form is compiled with
  // this alias current; its failures as set_filter().
  core::Result<bool> locate(std::string_view condition);
  core::Result<bool> locate(RecordPredicate condition);
  // The next record after the current one that satisfies the last locate's condition.
  // kInvalidArgument when no locate ran.
  core::Result<bool> continue_locate();
  // Runs `body` on each visible record for which `condition` holds (null: every
  // one), from the top in order; the pointer ends past the end. A failure of the
  // condition or the body stops the scan and is returned.
  core::Status scan(const RecordPredicate& condition,
                    const std::function<core::Status(Cursor&)>& body);
  core::Status scan(std::string_view condition, const std::function<core::Status(Cursor&)>& body);

  // --- rows: the visible records materialised --------------------------------------
  // The view's visible record numbers in order. They are found in order, as far as
  // they are asked for: in a tag order the tag is walked (from the start of the key
  // range that answers the filter, when one does) and each record tested as it is
  // met, so row n costs the records up to it; the whole count walks the rest once,
  // reading the records in record-number order. Rows found are kept until this
  // process changes the table, the view's order, filter or pending changes change,
  // or drop_rows() runs. Changes by other processes are not seen in the rows found;
  // rows found later read the files as they are then. When another tag's range
  // answers the filter and the order's tag has none, every row is found at once
  // from that range.
  //
  // Every row: counts the rows not yet found.
  core::Result<size_t> row_count();
  // The rows found so far after finding at least `at_least` when the view has that
  // many: `rows` how many are known, `all` whether they are every row (rows then is
  // row_count()).
  struct KnownRows {
    size_t rows = 0;
    bool all = false;
  };
  core::Result<KnownRows> known_rows(size_t at_least);
  // The record number of row `row` (1-based), finding rows up to it.
  // kInvalidArgument outside the rows.
  core::Result<uint32_t> row_recno(size_t row);
  // Goes to row `row`'s record. kInvalidArgument outside the rows.
  core::Status go_to_row(size_t row);
  // The current record's row; 0 when no record is current or it is not a row. A
  // visible record not yet reached finds the rows up to it.
  core::Result<size_t> current_row();
  void drop_rows();

  // --- fields --------------------------------------------------------------------
  // The field's value in the current record (a pending change of this view when there
  // is one); texts at full width; memo fields their text; the field's blank value when
  // no record is current; null where the table's NullMask says so. kNotFound "Field
  // 'X' is not found in alias 'A'" for an unknown name; read errors of the table.
  core::Result<core::Value> get(std::string_view field);
  core::Result<core::Value> get(size_t field);
  // Stores `value` into the field of the current record: pending under buffering,
  // else written at once. Texts are cut to the field's width; numbers rounded to its
  // decimals. Other kinds are converted as appending between tables converts them
  // (table::convert_value: text into numbers by its leading number, into dates as
  // YYYYMMDD or MM/DD/YYYY, numbers into text right-aligned...), except a date into a
  // numeric field and a number into a date field, which are kInvalidArgument "Data
  // type mismatch". kNotFound for an unknown field; kInvalidArgument when no record
  // is current or for null into a field that takes none; kOverflow for a number too
  // wide; kLocked (unbuffered) when another user holds the record. Nothing changes on
  // failure.
  core::Status replace(std::string_view field, const core::Value& value);
  core::Status replace(size_t field, const core::Value& value);
  // Appends a record holding `values` (other fields blank) and makes it current:
  // pending under buffering (with a provisional number), else written at once.
  // Failures as replace(); kLocked (unbuffered) when another user holds the header.
  core::Status append(std::span<const Assignment> values = {});
  // Marks the current record deleted, or recalls it; the pointer stays on it.
  // kInvalidArgument when no record is current.
  core::Status delete_record();
  core::Status recall();
  // DELETED() of the current record (false when none is current).
  core::Result<bool> deleted();

  // --- buffering -----------------------------------------------------------------
  Buffering buffering() const { return buffering_; }
  // Switches the mode. kInvalidArgument (mode unchanged) when switching to kNone
  // with pending changes, or to kOptimisticRow with more than one pending record.
  core::Status set_buffering(Buffering mode);
  bool has_pending() const { return !pending_.empty(); }
  // The record numbers with pending changes, ascending (provisional ones included).
  std::vector<uint32_t> pending_records() const;
  // Discards every pending change of the view. When the pointer stood on a pending
  // append, the first record in order becomes current.
  void revert();
  // Discards the pending change of record `recno` (nothing when it has none), with
  // the same rule for the pointer.
  void revert_record(uint32_t recno);

  // Stores the view's pending changes as the class comment says: true when there was
  // nothing to store or everything was stored. `force` skips the comparison with the
  // disk (no question). On failure every pending change of the view is discarded
  // and, unless the answer No caused it, ui.show_failure() gets "Failed to update
  // table: " + the reason. Afterwards the pointer stands on the record it stood on
  // (a pending append under its final number).
  bool commit(CommitUi& ui, bool force = false);
  // Stores record `recno`'s pending change alone, without comparison, as commit()
  // with `force` would; other pending changes stay pending. false (reported as
  // commit() reports) when it cannot be stored; its change is then discarded.
  bool commit_record(uint32_t recno, CommitUi& ui);

  // --- relations -----------------------------------------------------------------
  // Relates `child` (an open alias of the session) to this view: whenever this view's
  // pointer moves, `key_expression` is evaluated in the new record and the child is
  // positioned by an exact seek of that value in its current order (or, in record
  // order, by going to that record number), past its end when nothing matches or no
  // record is current here. A relation to that child is replaced. kNotFound for an
  // alias that is not open; kInvalidArgument for this alias itself or a relation
  // that would make a cycle; expression failures as set_filter(). The child is
  // positioned at once.
  core::Status set_relation(std::string_view child, std::string_view key_expression,
                            RelationKind kind = RelationKind::kOneToOne);
  // kNotFound when there is no relation to `child`.
  core::Status remove_relation(std::string_view child);
  void clear_relations();
  std::vector<RelationInfo> relations() const;
  // Positions `child` again on the first record of the current key. kNotFound when
  // no relation to it exists.
  core::Status first_related(std::string_view child);
  // Moves `child` to its next record when that one still has the current key and
  // returns true; otherwise the child goes past its end and false is returned.
  // kNotFound when no relation to it exists.
  core::Result<bool> next_related(std::string_view child);

 private:
  friend class Session;
  friend class SessionContext;

  enum class Position { kBeforeFirst, kOnRecord, kPastEnd };

  // A record with a pending change in this view.
  struct Pending {
    uint32_t recno = 0;
    bool appended = false;
    std::string original;  // the bytes on disk when the change began ("" for appends)
    std::vector<std::pair<size_t, std::string>> original_memos;  // M fields' texts then
    std::string current;                     // the bytes with the changes
    std::map<size_t, core::Value> memos;     // memo fields given new text
    std::vector<bool> changed;               // per field
  };
  // The record an expression or a get() reads: the one being tested, else the current.
  struct RecordRef {
    std::string_view bytes;  // empty when no record is current
    uint32_t recno = 0;
    const Pending* pending = nullptr;
  };
  struct Relation;
  struct RowFeed;
  struct Rows;

  Cursor(Session& session, std::shared_ptr<table::Table> table, std::string alias,
         std::shared_ptr<const NullMask> nulls);

  // cursor_read.cpp
  core::Result<RecordRef> record_ref();
  core::Result<core::Value> field_value(size_t field);
  core::Result<bool> record_deleted();
  int64_t expression_recno();
  core::Result<bool> visible(uint32_t recno, std::string_view bytes, const Pending* pending);
  core::Result<bool> visible(uint32_t recno);
  core::Result<bool> test_record(uint32_t recno, std::string_view bytes, const Pending* pending,
                                 const RecordPredicate* condition);
  bool exists(uint32_t recno) const;
  uint32_t disk_limit() const;
  core::Result<std::string> disk_record(uint32_t recno);
  core::Result<bool> evaluate_filter();
  // Makes `filter` (null: none) the view's filter expression, with its raw form.
  void adopt_filter(std::unique_ptr<BoundExpression> filter);
  core::Result<table::FieldValue> conform(size_t field, const core::Value& value) const;
  core::Result<size_t> find_field(std::string_view name) const;

  // cursor_move.cpp
  core::Status leave_row();
  core::Status after_move();
  void place(uint32_t recno);
  void place_none(Position where);
  core::Status ensure_walk_anchor();
  core::Result<std::optional<std::string>> tag_key(std::string_view tag, std::string_view bytes,
                                                   uint32_t recno);
  void overlay_changed();
  core::Status update_overlay();
  core::Result<bool> find_from(bool from_edge, const RecordPredicate* condition, bool forward);

  // cursor_buffer.cpp
  core::Result<Pending*> ensure_pending(uint32_t recno);
  core::Status apply(Pending& p, size_t field, const table::FieldValue& fv);
  void pointer_after_revert(bool was_provisional);
  void clear_pending();

  // cursor_commit.cpp
  struct StoreOutcome;
  StoreOutcome store(const std::vector<uint32_t>& which, bool compare, CommitUi* ui);
  core::Status commit_row();
  void forget_stored(const std::vector<uint32_t>& which, const StoreOutcome& outcome);

  // cursor_relation.cpp
  core::Status position_children();
  core::Status position_child(Relation& r);
  core::Status seek_related(const std::optional<core::Value>& key, Relation& r);
  bool reaches(const Cursor* target) const;
  void forget_child(const Cursor* child);

  // cursor_rows.cpp
  // How build_rows() found the rows.
  enum class RowsPlan {
    kOrderRange,  // the order's tag answers the filter: rows found along its range
    kAnswered,    // another tag's range answered it: every row found at once
    kWalk,        // no range answers it: rows found along the whole order
  };
  // Builds the rows afresh (installed as the view's) for the filter's `ranges`,
  // finding none yet unless the plan is kAnswered.
  core::Result<RowsPlan> build_rows(const std::vector<KeyRange>& ranges);
  // Builds the rows unless they are current.
  core::Status ensure_rows();
  void install_rows(std::unique_ptr<Rows> rows);
  // The ranges that the view's tags set on its filter (tag_range.h); none for a
  // filter without text, a view with nulls or an index that cannot be used.
  std::vector<KeyRange> answering_ranges();
  // Every row from the tag's key range when a range answers the filter: the records
  // of the narrowest range that the view shows, in the view's order. false (rows
  // untouched) when every range holds more than half the records (walking the order
  // then costs less).
  core::Result<bool> build_answered_rows(const std::vector<KeyRange>& ranges);
  // Finds rows until `want` are known or none is left.
  core::Status feed_rows(size_t want);
  // Finds every row not yet found.
  core::Status finish_rows();
  void add_row(uint32_t recno);
  // Tests `candidates` (record numbers, any order, repeats allowed) in record-number
  // order, reading the disk one record at a time while they are sparse and by blocks
  // when they are dense; `pass` gets each record the view shows, with its bytes.
  core::Status test_in_record_order(
      std::vector<uint32_t> candidates,
      const std::function<core::Status(uint32_t recno, std::string_view bytes)>& pass);
  // top() and bottom() through the rows when a range answers the filter: true when the
  // pointer was placed.
  core::Result<bool> edge_from_rows(bool first);
  // A walk of `tag` with this view's pending keys.
  core::Result<std::unique_ptr<TagWalk>> pending_walk(std::string_view tag);
  // The entries of `range` with this view's pending keys; nullopt when there are more
  // than `room`.
  core::Result<std::optional<std::vector<TagEntry>>> range_entries(const KeyRange& range,
                                                                   size_t room);
  bool rows_current() const;
  core::Result<std::vector<TagEntry>> overlay_entries(std::string_view tag);
  std::vector<uint32_t> shadowed_records() const;
  core::Result<bool> exists_other(std::string_view tag, const core::Value& key,
                                  uint32_t excluding);
  bool pending_deletion(uint32_t recno) const;

  Session& session_;
  std::shared_ptr<table::Table> table_;
  std::shared_ptr<table::StructuralIndex> index_;
  std::string alias_;
  std::shared_ptr<const NullMask> nulls_;
  SessionContext context_;  // this alias current
  std::string blank_record_;

  Position position_ = Position::kBeforeFirst;
  uint32_t recno_ = 0;
  std::string record_;           // the current record's bytes as read
  uint64_t record_generation_ = 0;  // the table's generation when read
  bool record_loaded_ = false;
  std::optional<RecordRef> probe_;  // the record being tested

  std::string order_;
  std::unique_ptr<TagWalk> walk_;
  bool walk_anchored_ = false;  // the walk stands on the current record
  uint64_t overlay_version_ = 0;  // pending_version_ the walk's overlay reflects

  std::unique_ptr<BoundExpression> filter_expr_;
  std::optional<RawFilter> raw_filter_;  // filter_expr_ on record bytes, when it can be
  RecordPredicate filter_;
  RecordPredicate locate_;
  uint64_t view_version_ = 0;  // bumps with every order or filter change

  Buffering buffering_ = Buffering::kNone;
  std::map<uint32_t, Pending> pending_;
  uint32_t append_base_ = 0;  // disk count frozen while appends are pending
  uint32_t append_high_ = 0;  // highest provisional number in use
  uint64_t pending_version_ = 0;

  std::vector<std::unique_ptr<Relation>> relations_;
  std::unique_ptr<Rows> rows_;
};

}  // namespace data
