/*
 * Runs a line-entry form from a declaration: the constructor builds the pages and controls,
 * open_tables opens and relates the tables, and the bar's buttons work on the current record of
 * the declared line table. Edits to the line stay buffered while their effects on other tables
 * gather in postings_; commit_posted then stores both, and tries to undo the first part when the
 * second fails. The item, location and quantity kept by savetot are the baseline from which
 * post_difference works out a change. Look-ups move other cursors, so methods end by selecting the
 * line table again.
 */
#include "app/libs/trans_frame.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/libs/messages.h"
#include "platform/core/date.h"
#include "platform/data/commit_ui.h"
#include "platform/data/direct_write.h"
#include "platform/data/session.h"
#include "platform/table/field.h"
#include "platform/ui/control.h"
#include "platform/ui/keys.h"

namespace libs {

namespace {

// Characters in the text form of a vendor number, which is the key sought in "name".
constexpr size_t kVendorWidth = 7;
// A scanned code counts as blank when its first ten characters are blank, even if text follows
// them.
constexpr size_t kBarcodeLead = 10;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// Any value that is not text reads as "", so callers can trim and compare without checking the
// kind first.
std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : std::string();
}

}  // namespace

// The item is padded so that the location starts at a fixed place in the key. Unpadded, item "AB"
// at "C1" and item "ABC" at "1" would both give "ABC1".
core::Value rtag_key(std::string_view item, std::string_view loc) {
  return text(core::pad_right(item, kItemWidth) + std::string(loc));
}

// --- the frame ------------------------------------------------------------------

trans_frame::trans_frame(Program& program, std::string name, const TransFrameDecl& decl)
    : qmform(program, std::move(name)), decl_(decl), ui_(program.runtime()),
      postings_(session()) {
  set_caption(decl_.caption);
  Label1->set_caption(decl_.title);
  set_rect({0, 0, decl_.width, decl_.height});
  if (!decl_.pages.empty()) {
    constexpr int kFrameTop = 40;
    constexpr int kBarRoom = 80;
    // The frame leaves 8 pixels at each side, 40 above and 80 below: a form 600 high gets a frame
    // 480 high, from 40 to 520.
    pages_ = &ui::Form::add<ui::PageFrame>(
        "pageframe1",
        ui::Rect{8, kFrameTop, decl_.width - 16, decl_.height - kFrameTop - kBarRoom});
    for (const FramePage& p : decl_.pages) {
      ui::Page& page = pages_->add_page(p.name, p.caption);
      // Only page 1 opens the item menu; a right click on another page runs an empty handler.
      if (page.number() == 1) {
        page.on_right_click = [this](const ui::MouseEvent& ev) { right_click(ev); };
      } else {
        page.on_right_click = [](const ui::MouseEvent&) {};
      }
    }
  }
  // Needs the page frame built above, and must come before the searches by control name below and
  // in attach_rules. pages_ is passed on even when the declaration has no pages.
  place_controls(*this, decl_.controls, decl_.layout, pages_);
  // The displays bound to nothing, sized as the master fields they show.
  const std::pair<const char*, ui::FieldInfo> shown[] = {
      {"qtyhand1", {core::ValueKind::kNumber, 11, 3}},
      {"tagdesc", {core::ValueKind::kText, 100, 0}},
      {"vehmake", {core::ValueKind::kText, 25, 0}},
      {"vehmodel", {core::ValueKind::kText, 25, 0}},
  };
  // A form that does not declare one of these displays is simply passed over.
  for (const auto& [control, info] : shown) {
    if (auto* box = find_as<ui::TextBox>(control)) box->set_field_info(info);
  }
  // Seeds the date that positioncursor gives to undated lines; without a date in cfsysdate,
  // origdate keeps its initial value.
  const core::Result<core::Value> today = program.vars().get("cfsysdate");
  if (today.ok() && today->kind() == core::ValueKind::kDate) origdate = today->as_date();
  cmdadd->on_click = [this] { add(); };
  cmdedit->on_click = [this] { edit(); };
  cmddelete->on_click = [this] { remove(); };
  cmdbrowse->on_click = [this] { browse(); };
  cmdexit->on_click = [this] { exit(); };
  attach_rules();
}

data::Cursor* trans_frame::line() const { return session().find(decl_.line); }
data::Cursor* trans_frame::raw() const { return session().find("raw"); }

// Table buffering keeps changes pending until a commit or revert, which the undo paths of
// commit_posted rely on. Relations come after the loop because their parent cursors must already
// be open. The first error ends the work and is returned.
core::Status trans_frame::open_tables() {
  for (const FrameTable& t : decl_.tables) {
    data::UseOptions options;
    options.order = t.order;
    options.buffering = data::Buffering::kOptimisticTable;
    INV_RETURN_IF_ERROR(use_table(t.name, options).status());
  }
  for (const FrameRelation& r : decl_.relations) {
    INV_ASSIGN_OR_RETURN(data::Cursor * parent, session().cursor(r.parent));
    INV_RETURN_IF_ERROR(parent->set_relation(r.child, r.key));
  }
  return session().select(decl_.line);
}

void trans_frame::activate() {
  qmform::activate();
  select_line();
}

void trans_frame::select_line() { (void)session().select(decl_.line); }

void trans_frame::focus_item() {
  if (ui::Control* item = find("tagnum1")) set_focus(*item);
}

// A field that cannot be read gives empty text rather than an error, so rules can run on forms
// whose line table lacks the field.
core::Value trans_frame::line_value(std::string_view field) const {
  const core::Result<core::Value> v = session().get(decl_.line + "." + std::string(field));
  return v.ok() ? *v : text("");
}

std::string trans_frame::line_text(std::string_view field) const {
  return text_of(line_value(field));
}

core::Decimal trans_frame::line_number(std::string_view field) const {
  return value_number(line_value(field));
}

// An equal value is not written again, so a look-up that finds what the line already holds adds no
// pending change. The kind must agree too: a value of another kind is written even if values_same
// accepts it.
void trans_frame::put_line(std::string_view field, const core::Value& value) {
  if (values_same(line_value(field), value) && line_value(field).kind() == value.kind()) return;
  const core::Status st = session().replace(decl_.line + "." + std::string(field), value);
  if (!st.ok()) stop_box(runtime(), st.message());
}

void trans_frame::show(std::string_view control, const core::Value& value) {
  if (ui::Control* c = find(control)) (void)c->set_value(value);
}

// Marks the present item, location and quantity as already accounted for. Taking this snapshot
// between a change and its posting would make the difference come out as nothing.
void trans_frame::savetot() {
  origtag = line_text("tagnum");
  origloc = line_text("loc");
  origqty = line_number("rcvqty");
}

// Defaults go in before savetot, so the snapshot includes the default location; otherwise
// post_difference would take that default for a move from another location. The location is
// defaulted only while the item is blank, and the date only when it is missing or empty.
void trans_frame::positioncursor() {
  if (line_value("rcvdate").kind() != core::ValueKind::kDate ||
      line_value("rcvdate").as_date().empty()) {
    put_line("rcvdate", core::Value::date(origdate));
  }
  if (core::trim(line_text("tagnum")).empty()) {
    std::string loc = program().text_var("cfinvloc");
    put_line("loc", text(core::pad_right(loc, kLocationWidth)));
  }
  savetot();
  refresh();
  focus_item();
}

// --- the bar ----------------------------------------------------------------------

void trans_frame::add() {
  // The same button adds a line or, during an edit, saves it.
  if (EditMode) {
    save();
    return;
  }
  select_line();
  add_click();
}

void trans_frame::save() {
  select_line();
  // Emptied before updraw1 so that postings left from earlier work are not applied with this line.
  postings_.clear();
  updraw1();
  commit_posted(false);
  // Edit mode ends whatever commit_posted returned.
  EditMode = false;
  AddMode = false;
  TopFile = false;
  ButtonRefresh();
  NavRefresh();
}

void trans_frame::edit() {
  // During an edit only edit_click runs. The snapshot stays as it was when the edit began, since
  // the difference must be measured from there.
  if (EditMode) {
    edit_click();
    return;
  }
  select_line();
  edit_click();
  savetot();
}

void trans_frame::remove() {
  if (EditMode) return;
  data::Cursor* l = line();
  if (session().selected() == nullptr || l == nullptr || !l->on_record()) return;
  select_line();
  if (!yes_no(runtime(), std::string(kDeleteQuestion))) return;
  // reversal reads the line's values, so it runs while the line is still undeleted. Nothing it
  // queues reaches another table until commit_posted below.
  postings_.clear();
  reversal();
  select_line();
  // With the line still in place its reversal must not be applied, so the queued postings are
  // dropped.
  if (const core::Status st = l->delete_record(); !st.ok()) {
    postings_.clear();
    runtime().host().report_error(st.to_string());
    return;
  }
  // Move on to the following line. After the last one the skip runs off the end, and bottom brings
  // the pointer back to a record. The flags are set from the cursor before the bar is refreshed.
  if (commit_posted(true)) {
    core::Status st = l->skip(1);
    if (st.ok() && l->eof()) st = l->bottom();
    if (!st.ok()) runtime().host().report_error(st.to_string());
    TopFile = l->bof();
    EndFile = l->eof();
  }
  ButtonRefresh();
  NavRefresh();
  focus_item();
}

void trans_frame::browse() {
  data::Cursor* l = line();
  if (l == nullptr || EditMode) return;
  // Kept so that leaving the browse form with Esc can return to this line.
  const uint32_t before = l->recno();
  // The browse form runs its own events, during which the program may quit or this form may close;
  // both are checked before the form is touched again.
  if (!runtime().open_form(decl_.browse_form).ok() || runtime().quitting() || !is_open()) return;
  select_line();
  if (runtime().last_key() == ui::Key(ui::KeyCode::kEsc)) {
    if (before >= 1 && before <= l->record_count()) (void)l->go_to(before);
    NavRefresh();
    return;
  }
  // No line was chosen, so go on to a new one.
  if (!l->on_record()) {
    (void)l->set_filter("");
    add();
    return;
  }
  // edit takes a fresh snapshot of the chosen line before save runs updraw1 on it.
  edit();
  save();
}

// With commit_on_exit an open edit is saved without a question and closing is never refused;
// otherwise the base form decides.
bool trans_frame::query_unload() {
  if (!decl_.commit_on_exit) return qmform::query_unload();
  if (EditMode) save();
  UpdateRows();
  return true;
}

void trans_frame::exit() {
  if (query_unload()) release();
}

void trans_frame::NavRefresh() {
  qmform::NavRefresh();
  if (decl_.lookup) getraw();
}

// --- postings ---------------------------------------------------------------------

MasterPosting* trans_frame::post_to(std::string_view alias, std::string_view tag,
                                    const core::Value& key) {
  return postings_.to(alias, tag, key);
}

MasterPosting* trans_frame::post_to_item(std::string_view item, std::string_view loc) {
  return post_to("raw", "rtag", rtag_key(item, loc));
}

MasterPosting* trans_frame::post_to_record(std::string_view alias, uint32_t recno) {
  return postings_.to_record(alias, recno);
}

// Passes the new and the old quantity to post. Raising a line from 10 to 12 calls post with 12 and
// 10. Changing its item or location as well calls back on the old master with 10, then post on the
// new one with 12 and 0. A master that cannot be reached is skipped. The closing savetot makes 12
// the new baseline, so a repeated call would pass 12 and 12.
void trans_frame::post_difference(const TakeBack& back, const PostLine& post) {
  const core::Decimal r = line_number("rcvqty");
  core::Decimal o = origqty;
  const std::string item = line_text("tagnum");
  const std::string loc = line_text("loc");
  if (!core::text_equal(item, origtag) || !core::text_equal(loc, origloc)) {
    if (MasterPosting* p = post_to_item(origtag, origloc)) back(*p, o);
    o = core::Decimal();
  }
  if (MasterPosting* p = post_to_item(item, loc)) post(*p, r, o);
  select_line();
  savetot();
}

void trans_frame::fill_from_line(MasterPosting& posting) const {
  posting.fill("supnum", line_value("supnum"))
      .fill("acost", line_value("cost"))
      .fill("cost", line_value("cost"))
      .fill("units", line_value("units"));
}

void trans_frame::show_posting_failure(const core::Status& st) {
  ui_.show_failure(posting_failure_text(st));
}

// Returns true when there is nothing to store, so callers need not check for pending changes
// first.
bool trans_frame::commit_line() {
  data::Cursor* l = line();
  if (l == nullptr || !l->has_pending()) return true;
  // Other workstations append lines too: their appends hold the header for a moment,
  // which the commit waits for here, as the postings wait for their records.
  table::Table& t = l->table();
  // A header lock already held by the caller is used as it is and left in place at the end.
  const bool held = t.header_locked();
  if (!held) {
    const core::Status st = data::lock_retrying([&t] { return t.lock_header(); });
    if (!st.ok()) {
      show_posting_failure(st);
      l->revert();
      return false;
    }
  }
  const bool stored = [&] {
    const core::Result<bool> deleted = l->deleted();
    if (l->on_record() && deleted.ok() && *deleted) {
      // A deletion is stored over whatever another user wrote, as the bar's commit does.
      if (!l->commit_record(l->recno(), ui_)) return false;
      // The deletion may have been the only change; the commit below is for other pending records.
      if (!l->has_pending()) return true;
    }
    return l->commit(ui_);
  }();
  // The lambda gathers the several ways out of the commit, so that a lock taken here is released
  // on each of them.
  if (!held) (void)t.unlock_header();
  return stored;
}

// A deletion stores the line first: if it fails, the postings are dropped, and if the postings
// fail, the line is recalled and stored again. Other saves apply the postings first: if they fail,
// the line is reverted, and if the line fails, the postings are taken back.
bool trans_frame::commit_posted(bool line_first) {
  data::Cursor* l = line();
  bool ok = true;
  if (line_first) {
    // Noted before the commit so that the recall below can return to this record wherever the
    // pointer stands by then.
    const uint32_t deleted = l != nullptr ? l->recno() : 0;
    if (!commit_line()) {
      postings_.clear();
      ok = false;
    } else if (const core::Status st = postings_.apply(); !st.ok()) {
      show_posting_failure(st);
      if (deleted != 0 && l->go_to(deleted).ok() && l->recall().ok()) {
        (void)l->commit_record(deleted, ui_);
      }
      ok = false;
    }
  } else {
    if (const core::Status st = postings_.apply(); !st.ok()) {
      show_posting_failure(st);
      if (l != nullptr) l->revert();
      ok = false;
    } else if (!commit_line()) {
      if (const core::Status back = postings_.take_back(); !back.ok()) show_posting_failure(back);
      ok = false;
    }
  }
  // UpdateRows stands on the left so that it runs even after a failure; the other way round, &&
  // would skip it.
  ok = UpdateRows() && ok;
  select_line();
  return ok;
}

// --- look-up, fills and the fields' rules ------------------------------------------

data::Cursor* trans_frame::match_master() {
  data::Cursor* r = raw();
  if (r == nullptr) return nullptr;
  const std::string item = line_text("tagnum");
  const std::string loc = line_text("loc");
  if (!core::text_equal(r->order(), "RTAG") && !r->set_order("rtag").ok()) return nullptr;
  const core::Result<bool> found = r->seek(rtag_key(item, loc), data::SeekKind::kNearest);
  if (!found.ok() || !r->on_record()) return nullptr;
  const core::Result<core::Value> tag = r->get("tagnum");
  const core::Result<core::Value> at = r->get("loc");
  if (!tag.ok() || !at.ok() || !core::text_equal(text_of(*tag), item)) return nullptr;
  if (!core::trim(loc).empty() && !core::text_equal(text_of(*at), loc)) return nullptr;
  return r;
}

void trans_frame::getraw() {
  // Cleared first so that a skipped or failed look-up does not leave the previous item's figures
  // showing.
  show("qtyhand1", core::Value::number(core::Decimal()));
  show("tagdesc", text(""));
  const bool skipped = core::trim(line_text("tagnum")).empty() ||
                       (decl_.skip_no_stock && core::text_equal(line_text("type"), kNoStock));
  data::Cursor* m = skipped ? nullptr : match_master();
  if (m != nullptr) {
    const auto master = [m](std::string_view f) {
      const core::Result<core::Value> v = m->get(f);
      return v.ok() ? *v : text("");
    };
    // Fills in the location when the line had none and match_master accepted the record by item
    // alone.
    put_line("loc", master("loc"));
    show("qtyhand1", master("qtyhand"));
    show("tagdesc", master("desc"));
    for (const LookupFill& f : decl_.fills) {
      // Only blank fields are filled, so what the user has typed is kept.
      if (value_blank(line_value(f.line_field))) put_line(f.line_field, master(f.master_field));
    }
  }
  // after_lookup learns whether a master was found, but is not called for a skipped line;
  // lookup_done runs in both cases.
  if (!skipped) after_lookup(m != nullptr);
  lookup_done();
  vehicle_display();
  select_line();
  refresh();
}

void trans_frame::vendor_from_number() {
  const core::Decimal number = line_number("supnum");
  data::Cursor* vendors = session().find("name");
  // Zero means that no vendor has been entered. The line's vendor fields then stay as they are, as
  // they also do when the number is not found or does not fit the key width.
  if (number.is_zero() || vendors == nullptr) return;
  const core::Result<std::string> key = number.format_field(kVendorWidth, 0);
  if (!key.ok()) return;
  const core::Result<bool> found = vendors->seek(text(*key));
  if (found.ok() && *found) {
    const auto from = [vendors](std::string_view f) {
      const core::Result<core::Value> v = vendors->get(f);
      return v.ok() ? *v : text("");
    };
    put_line("supname", from("supnam"));
    if (decl_.vendor_phone) put_line("phone", from("hphone"));
    refresh();
  }
  select_line();
}

// Make and model start empty, so a blank or unknown vehicle number clears both displays. Forms
// with neither display avoid the seek.
void trans_frame::vehicle_display() {
  if (find("vehmake") == nullptr && find("vehmodel") == nullptr) return;
  std::string make;
  std::string model;
  data::Cursor* vehicles = session().find("vehicle");
  const std::string vnum = line_text("vnum");
  if (vehicles != nullptr && !core::trim(vnum).empty()) {
    const core::Result<bool> found = vehicles->seek(text(vnum));
    if (found.ok() && *found) {
      const core::Result<core::Value> mk = vehicles->get("make");
      const core::Result<core::Value> md = vehicles->get("model");
      make = mk.ok() ? text_of(*mk) : "";
      model = md.ok() ? text_of(*md) : "";
    }
  }
  show("vehmake", text(make));
  show("vehmodel", text(model));
}

// Tries the code, in upper case, as a key of rawparts, then its leading part as an item number at
// the line's location. The line's item changes only if one of these succeeds.
void trans_frame::barcode_lookup() {
  const std::string code = line_text("tagnum2");
  if (core::trim(code.substr(0, std::min(code.size(), kBarcodeLead))).empty()) return;
  std::string item;
  if (data::Cursor* parts = session().find("rawparts")) {
    const core::Result<bool> found = parts->seek(text(core::upper(code)));
    if (found.ok() && *found) {
      const core::Result<core::Value> v = parts->get("tagnum");
      if (v.ok()) item = text_of(*v);
    }
  }
  if (item.empty()) {
    if (data::Cursor* r = raw()) {
      // Cut to the item's width, since a longer code would push the location out of its place in
      // the key.
      const std::string lead = code.substr(0, std::min(code.size(), kItemWidth));
      if ((core::text_equal(r->order(), "RTAG") || r->set_order("rtag").ok())) {
        const core::Result<bool> found = r->seek(rtag_key(lead, line_text("loc")));
        if (found.ok() && *found) {
          const core::Result<core::Value> v = r->get("tagnum");
          if (v.ok()) item = text_of(*v);
        }
      }
    }
  }
  select_line();
  if (item.empty()) return;
  put_line("tagnum", text(item));
  // put_line changes the field only; the box has to be told to show it.
  if (ui::Control* c = find("tagnum1")) c->refresh();
}

void trans_frame::rightj1(ui::Control& control) {
  if (program().data_marker("rightj")) rightb(control);
}

// Moves the text to the right within its present length: "12" followed by three blanks becomes
// three blanks followed by "12". Blank input is left alone, and text already in place causes no
// write or refresh.
void trans_frame::rightb(ui::Control& control) {
  const std::string typed = text_of(control.value());
  if (core::trim(typed).empty()) return;
  const std::string justified = core::pad_left(core::trim_right(typed), typed.size());
  if (justified != typed) {
    (void)control.set_value(text(justified));
    refresh();
  }
}

// Each rule is attached only where the form has the control, so one set serves every declaration.
// The item's check returns true in all cases: it adjusts the text and never refuses it.
void trans_frame::attach_rules() {
  if (ui::Control* item = find("tagnum1")) {
    if (decl_.rightj) {
      item->on_valid = [this, item] {
        rightj1(*item);
        return true;
      };
    }
    if (decl_.lookup) item->on_lost_focus = [this] { getraw(); };
  }
  if (ui::Control* loc = find("loc1"); loc != nullptr && decl_.lookup && decl_.lookup_on_location) {
    loc->on_lost_focus = [this] { getraw(); };
  }
  if (ui::Control* date = find("rcvdate1")) {
    // The date just entered becomes the default for later undated lines; a value that is not a
    // date resets it to an empty one.
    date->on_lost_focus = [this] {
      const core::Value v = line_value("rcvdate");
      origdate = v.kind() == core::ValueKind::kDate ? v.as_date() : core::Date();
    };
  }
  if (ui::Control* vendor = find("supnum1")) {
    vendor->on_lost_focus = [this] { vendor_from_number(); };
  }
  if (ui::Control* vehicle = find("vnum1")) {
    vehicle->on_lost_focus = [this] {
      vehicle_display();
      refresh();
    };
  }
  if (ui::Control* code = find("tagnum21")) {
    code->on_lost_focus = [this] { barcode_lookup(); };
  }
}

// --- pop-ups, the right-click menu and the item editor -----------------------------

void trans_frame::popup(int request) {
  if (request == 1) request_popup("temp/hvljpop");
  if (request == 2 && decl_.second_popup) request_popup("temp/hvljpop2");
}

// Without the item editor the list is empty, and right_click then opens no menu.
std::vector<std::string> trans_frame::menu_entries() const {
  if (!decl_.item_editor) return {};
  return {std::string(kEditMaster)};
}

void trans_frame::right_click(const ui::MouseEvent& ev) {
  const std::vector<std::string> entries = menu_entries();
  if (entries.empty()) return;
  const std::optional<std::string> chosen = shortcut(runtime(), entries, ev.at);
  if (!chosen) return;
  const auto at = std::find(entries.begin(), entries.end(), *chosen);
  // Menu entries count from 1, so the first, at index 0, calls gridpop2(1).
  gridpop2(static_cast<int>(at - entries.begin()) + 1);
}

void trans_frame::gridpop2(int entry) {
  if (entry != 1 || !decl_.item_editor) return;
  // Saved first, because discarding the editor's work reverts the line's buffer and would take an
  // unfinished edit with it.
  if (EditMode) save();
  data::Cursor* l = line();
  if (l == nullptr) return;
  OldAlias = l->alias();
  OldRec = l->recno();
  data::Variables& vars = program().vars();
  // Reset to false before each opening, so a true left by an earlier visit cannot count as this
  // one's answer.
  if (vars.exists("keepedit")) {
    (void)vars.set_existing("keepedit", core::Value::logical(false));
  } else {
    (void)vars.declare_public("keepedit", core::Value::logical(false));
  }
  if (data::Cursor* m = match_master()) {
    const core::Result<core::Value> loc = m->get("loc");
    // This change stays pending while the editor is open; the answer in keepedit decides whether
    // it is stored or reverted.
    if (loc.ok()) put_line("loc", *loc);
    (void)session().select("raw");
    (void)runtime().open_form("forms/rawa");
    if (!is_open()) return;
    const core::Result<core::Value> keep = vars.get("keepedit");
    // A missing variable, or one that is no longer logical, counts as false.
    const bool kept = keep.ok() && keep->kind() == core::ValueKind::kLogical && keep->as_logical();
    if (kept) {
      UpdateRows();
    } else {
      l->revert();
    }
  } else {
    runtime().nowait_message(std::string(kNotInInventory));
  }
  // Returns to the line the menu was opened on, or to the top when its number is no longer within
  // the table.
  if (session().select(OldAlias).ok()) {
    const core::Status st =
        OldRec >= 1 && OldRec <= l->record_count() ? l->go_to(OldRec) : l->top();
    if (!st.ok()) runtime().host().report_error(st.to_string());
  }
  refresh();
}

}  // namespace libs
