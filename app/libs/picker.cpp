/*
 * Runs a modal list from which the user picks a row, with its contents and behaviour taken from a
 * PickerDecl. load opens the list, a table or the result of a query, under a free alias and builds
 * the grid; choose writes values of the current row to the target named by the popup call and
 * releases the form; unload closes the views and then restores the caller's. Helpers at the end
 * prepare button and column lists, and DeclarePicker registers a picker under a form name.
 */
#include "app/libs/picker.h"

#include <algorithm>
#include <utility>

#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "platform/bind/session_binding.h"
#include "platform/core/value.h"
#include "platform/data/query.h"
#include "platform/expr/printer.h"

namespace libs {

namespace {

constexpr int kCharWidth = 9;
constexpr int kButtonTop = 372;
constexpr int kHintHeight = 24;

}  // namespace

picker::picker(Program& program, std::string name, const PickerDecl& decl)
    : form(program, std::move(name), DataContext::kCaller), decl_(decl) {
  // The target is taken while the form is made; choose later works from this stored name.
  if (const PopupCall* call = program.popup()) target_ = call->target;
  set_modal(true);
  set_escape_closes(true);
  set_caption(decl_.caption);
  // A hint makes the form 30 pixels taller, 450 instead of 420, for the label placed under the
  // button row.
  const int hint = decl_.hint.empty() ? 0 : kHintHeight + 6;
  set_rect({0, 0, decl_.width, 420 + hint});
  Label1 = &add<ui::Label>("Label1", {8, 4, decl_.width - 20, 24});
  Label1->set_caption(decl_.title);
  const int buttons = static_cast<int>(decl_.buttons.size());
  // With buttons the grid ends at 32 + 330 = 362, just above their row at 372; without them it
  // reaches down to 408.
  list_ = &add<ui::Grid>("list", {8, 32, decl_.width - 20, buttons > 0 ? 330 : 376});
  list_->set_read_only(true);
  list_->on_double_click = [this] { choose(); };
  if (decl_.right_click) list_->on_right_click = [this](const ui::MouseEvent&) { decl_.right_click(*this); };
  int left = 8;
  if (!decl_.buttons_label.empty()) {
    add<ui::Label>("lblbuttons", {left, kButtonTop + 6, 70, 24}).set_caption(decl_.buttons_label);
    left += 76;
  }
  for (const PickerButton& b : decl_.buttons) {
    auto& button = add<ui::CommandButton>(b.name, {left, kButtonTop, b.width, 30});
    button.set_caption_with_key(b.caption);
    // The handler keeps a reference to the element of decl_.buttons, so that vector must not
    // change while the form lives.
    button.on_click = [this, &b] { button_click(b); };
    left += b.width + 8;
  }
  if (!decl_.hint.empty()) {
    add<ui::Label>("lblhint", {8, kButtonTop + 36, decl_.width - 20, kHintHeight})
        .set_caption(decl_.hint);
  }
}

picker::~picker() = default;

// The view is looked up by alias on each call, so one that has been closed gives null instead of a
// stale pointer.
data::Cursor* picker::view() const { return alias_.empty() ? nullptr : session().find(alias_); }

// The list may itself have taken the declared alias when that was free, so a match that is the
// list's own view does not count as the caller's.
data::Cursor* picker::caller_view() const {
  data::Cursor* c = session().find(decl_.alias);
  return c != nullptr && c != view() ? c : nullptr;
}

// Tries the wanted name, then numbered ones: with inv and inv_2 in use the result is inv_3.
std::string picker::free_alias(const std::string& wanted) const {
  std::string alias = wanted;
  for (int n = 2; session().find(alias) != nullptr; ++n) alias = wanted + "_" + std::to_string(n);
  return alias;
}

core::Result<data::Cursor*> picker::open_list() {
  if (decl_.selection.tables.empty()) {
    data::UseOptions options;
    options.alias = free_alias(decl_.alias);
    options.order = decl_.order;
    options.select = false;
    INV_ASSIGN_OR_RETURN(data::Cursor* c, use_table(decl_.table, options));
    // alias_ must be set before apply_filter, which finds the list through view().
    alias_ = c->alias();
    const bool mine = !core::trim(program().text_var("cfinvloc")).empty();
    INV_RETURN_IF_ERROR(apply_filter(!decl_.location_field.empty() && mine));
    // When the caller's view is followed, its filter and order take the place of those just set;
    // without such a view the declared ones stand.
    if (data::Cursor* caller = decl_.follow_caller ? caller_view() : nullptr) {
      INV_RETURN_IF_ERROR(c->set_filter(caller->filter_text()));
      INV_RETURN_IF_ERROR(c->set_order(caller->order()));
    }
    return c;
  }
  return build_list();
}

// Opens each declared table, joins them in a query and opens the result as the list. The first
// table is the query's base and each later one is inner joined on its own condition, so the order
// of the declaration matters.
core::Result<data::Cursor*> picker::build_list() {
  data::Query query;
  for (const SelectionTable& t : decl_.selection.tables) {
    data::UseOptions options;
    options.alias = free_alias(t.alias);
    options.select = false;
    INV_ASSIGN_OR_RETURN(data::Cursor* c, use_table(t.table, options));
    // Noted at once, so that close_views can close this table even if a later one fails to open.
    sources_.push_back(c->alias());
    std::shared_ptr<table::Table> handle = program().catalog().find_open(c->table().path());
    if (handle == nullptr) return core::Status::NotFound("The table " + c->table().path() + " is not open");
    // The query names the tables by their declared aliases, whatever the views are called.
    if (query.from.table == nullptr) {
      query.from = {std::move(handle), t.alias};
    } else {
      query.join(data::JoinKind::kInner, std::move(handle), t.alias, t.on);
    }
  }
  for (const auto& [expression, name] : decl_.selection.columns) query.select(expression, name);
  for (const std::string& key : decl_.selection.order) query.order(key);
  data::QueryEnvironment environment;
  environment.variables = &program().vars();
  // The query follows the session's setting for deleted records.
  environment.show_deleted = !session().environment().hide_deleted;
  // Chosen after the sources are open, so the result's alias cannot clash with theirs.
  const std::string alias = free_alias(decl_.alias);
  INV_ASSIGN_OR_RETURN(data::QueryResult rows, data::select_into_cursor(query, alias, environment));
  data::UseOptions options;
  options.select = false;
  INV_ASSIGN_OR_RETURN(data::Cursor* c, session().use_table(rows.table, alias, rows.nulls, options));
  alias_ = c->alias();
  return c;
}

bool picker::load() {
  set_window_state(decl_.maximized ? ui::WindowState::kMaximized : ui::WindowState::kNormal);
  // Must come before open_list, so that what is kept is the caller's state and not the list's.
  caller_view_ = std::make_unique<PrivateView>(session());
  core::Result<data::Cursor*> opened = open_list();
  core::Status st = opened.ok() ? (*opened)->top() : opened.status();
  if (!st.ok()) {
    stop_box(runtime(), st.message(), decl_.caption);
    // The same order as in unload: the picker's views are closed first, then the caller's state is
    // given back.
    close_views();
    caller_view_.reset();
    return false;
  }
  data::Cursor& c = **opened;
  list_->set_record_source(alias_);
  for (const PickerColumn& col : decl_.columns) {
    ui::Column& column = list_->add_column(col.field, col.field);
    column.set_header(col.heading);
    int width = col.width;
    // A width of 0 is worked out from the wider of field and heading: 10 characters under a
    // heading of 4 give 10 * 9 + 12 = 102 pixels. A field the list lacks counts as 10 characters.
    if (width == 0) {
      const std::optional<size_t> index = c.field_index(col.field);
      const int chars = index ? static_cast<int>(c.table().fields()[*index].width) : 10;
      width = std::max<int>(chars, static_cast<int>(col.heading.size())) * kCharWidth + 12;
    }
    list_->set_width(column, width);
  }
  return true;
}

core::Status picker::apply_filter(bool mine) {
  data::Cursor* c = view();
  if (c == nullptr) return core::Status::NotFound("The picker's list is not open");
  std::string filter = decl_.filter;
  if (mine && !decl_.location_field.empty()) {
    // The location is a literal of the filter, so the list keeps the location it was
    // narrowed to whatever later happens to cfinvloc.
    const std::string at = decl_.location_field + " = " +
                           expr::quote_text(program().text_var("cfinvloc"));
    // The brackets keep an .OR. in the declared filter from escaping the location test, as .AND.
    // binds tighter.
    filter = filter.empty() ? at : "(" + filter + ") .AND. " + at;
  }
  return c->set_filter(filter);
}

void picker::failed(const core::Status& st) { stop_box(runtime(), st.message(), decl_.caption); }

void picker::show_location(bool mine) {
  data::Cursor* c = view();
  if (c == nullptr) return;
  core::Status st = apply_filter(mine);
  // The row that was current may not pass the new filter, so the list goes back to its top.
  if (st.ok()) st = c->top();
  if (!st.ok()) failed(st);
  refresh();
}

void picker::edit_row(std::string_view editor) {
  data::Cursor* c = view();
  // Without a current row there is nothing to edit, and the editor is not opened.
  if (c == nullptr || !c->on_record()) return;
  (void)runtime().open_form(editor);
  refresh();
}

void picker::add_row(const std::vector<data::Assignment>& values, std::string_view editor) {
  data::Cursor* c = view();
  if (c == nullptr) return;
  // An editor opened earlier from the list leaves nothing pending, so its buffering
  // can go: the new record is stored at once, whatever the editor then does.
  core::Status st = c->set_buffering(data::Buffering::kNone);
  if (st.ok()) st = c->append(values);
  if (!st.ok()) {
    failed(st);
    return;
  }
  // Remembered because the cursor may stand elsewhere when the editor returns.
  const uint32_t added = c->recno();
  const core::Result<core::Value> result = runtime().open_form(editor);
  // Only a logical true keeps the new record; a failed open or another kind of result counts as a
  // cancel. While the program is quitting the record is left as it is.
  const bool kept = result.ok() && result->kind() == core::ValueKind::kLogical &&
                    result->as_logical();
  if (!kept && !runtime().quitting()) {
    // Withdrawn at once: the editor left nothing pending (it stored or discarded).
    c->revert();
    st = c->set_buffering(data::Buffering::kNone);
    if (st.ok()) st = c->go_to(added);
    if (st.ok()) st = c->delete_record();
    if (!st.ok()) failed(st);
  }
  // The picker closes whether the record was kept or withdrawn; only a failure before the editor
  // opens leaves it on screen.
  release();
}

void picker::close_views() {
  for (const std::string& alias : sources_) {
    // An alias may already have been closed elsewhere, so each is looked up first. The names are
    // cleared afterwards, which makes a second call do nothing.
    if (session().find(alias) != nullptr) (void)session().close(alias);
  }
  sources_.clear();
  if (!alias_.empty() && session().find(alias_) != nullptr) (void)session().close(alias_);
  alias_.clear();
}

void picker::unload() {
  close_views();
  caller_view_.reset();  // the caller's alias, order and position come back
  form::unload();
}

// The declared tests come first, so they can claim a target that looks like a field; otherwise a
// target is a variable when bind::names_field rejects it.
bool picker::names_variable(std::string_view target) const {
  for (const TargetTest& t : decl_.key.variables) {
    if (t.matches(target)) return true;
  }
  return !bind::names_field(target);
}

core::Result<core::Value> picker::chosen(std::string_view field) const {
  data::Cursor* c = view();
  if (c == nullptr) return core::Status::NotFound("The picker's list is not open");
  return c->get(field);
}

core::Status picker::write_target(std::string_view target, const core::Value& value) {
  if (names_variable(target)) {
    return program().vars().set_or_create(target, value);
  }
  return session().replace(target, value);
}

// Writes the key, or what replaces it, then the extra fields, and releases the form last. A
// failure shows its message and returns false before the release, so the list stays open; values
// written up to then are not taken back here.
bool picker::choose() {
  data::Cursor* c = view();
  if (c == nullptr || !c->on_record()) return false;
  const auto fail = [this](const core::Status& st) {
    failed(st);
    return false;
  };
  const KeyInstead* instead = nullptr;
  // The first matching entry wins and its assignments replace the normal key write altogether.
  for (const KeyInstead& k : decl_.key.instead) {
    if (k.test.matches(target_)) {
      instead = &k;
      break;
    }
  }
  if (instead != nullptr) {
    for (const auto& [variable, from] : instead->assigns) {
      core::Result<core::Value> v = chosen(from);
      if (!v.ok()) return fail(v.status());
      // An empty variable name stands for the target itself.
      const std::string& name = variable.empty() ? target_ : variable;
      if (core::Status st = program().vars().set_or_create(name, *v); !st.ok()) return fail(st);
    }
  } else {
    core::Result<core::Value> key = chosen(decl_.key.field);
    if (!key.ok()) return fail(key.status());
    if (core::Status st = write_target(target_, *key); !st.ok()) return fail(st);
  }
  for (const FillRule& fill : decl_.fills) {
    // A rule without a test applies when the target equals its own target name. Only the first
    // rule that matches is used, so narrower rules must be declared before wider ones.
    if (!(fill.test ? *fill.test : exact(fill.target)).matches(target_)) continue;
    // For the target req.supnum the alias is req, and a copy to supname is written to req.supname.
    const std::string alias = target_.substr(0, target_.find('.'));
    for (const auto& [to, from] : fill.copies) {
      core::Result<core::Value> v = chosen(from);
      if (!v.ok()) return fail(v.status());
      if (core::Status st = session().replace(alias + "." + to, *v); !st.ok()) return fail(st);
    }
    // These run after the plain copies and leave a field alone unless EMPTY() gives true for it.
    for (const auto& [to, from] : fill.copies_if_empty) {
      core::Result<core::Value> empty = session().evaluate("EMPTY(" + alias + "." + to + ")");
      if (!empty.ok()) return fail(empty.status());
      if (empty->kind() != core::ValueKind::kLogical || !empty->as_logical()) continue;
      core::Result<core::Value> v = chosen(from);
      if (!v.ok()) return fail(v.status());
      if (core::Status st = session().replace(alias + "." + to, *v); !st.ok()) return fail(st);
    }
    // Runs after the copies, so the step can build on the fields they filled.
    if (fill.step) {
      if (core::Status st = fill.step(*this); !st.ok()) return fail(st);
    }
    break;
  }
  release();
  return true;
}

void picker::button_click(const PickerButton& b) {
  switch (b.kind) {
    case PickerButton::Kind::kReorder: {
      data::Cursor* c = view();
      if (c == nullptr) return;
      // A button without a tag returns to the declared order.
      const std::string& tag = b.tag.empty() ? decl_.order : b.tag;
      core::Status st = c->set_order(tag);
      if (st.ok()) st = c->top();
      data::Cursor* caller = decl_.follow_caller ? caller_view() : nullptr;
      // The caller's view is reordered only once the list itself has taken the order and moved to
      // its top.
      if (st.ok() && caller != nullptr) st = caller->set_order(tag);
      if (!st.ok()) failed(st);
      refresh();
      return;
    }
    case PickerButton::Kind::kHandOver:
      release();
      (void)runtime().open_form(b.twin);
      return;
    case PickerButton::Kind::kAction:
      if (b.action) b.action(*this);
      return;
  }
}

// The twin at index own sorts in place and the others hand over to their forms: three twins with
// own = 1 give hand over, reorder, hand over. An own past the end makes them all hand over.
std::vector<PickerButton> sort_buttons(const std::vector<SortTwin>& twins, size_t own) {
  std::vector<PickerButton> buttons;
  for (size_t i = 0; i < twins.size(); ++i) {
    const SortTwin& t = twins[i];
    if (i == own) {
      buttons.push_back({.kind = PickerButton::Kind::kReorder,
                         .name = t.name,
                         .caption = t.caption,
                         .tag = t.resort});
    } else {
      buttons.push_back({.kind = PickerButton::Kind::kHandOver,
                         .name = t.name,
                         .caption = t.caption,
                         .twin = t.form});
    }
  }
  return buttons;
}

std::vector<PickerColumn> lead_with(std::vector<PickerColumn> columns, std::string_view field) {
  const auto lead = std::find_if(columns.begin(), columns.end(),
                                 [field](const PickerColumn& c) { return c.field == field; });
  // Only the lead moves and the rest keep their order: a, b, c, d led by c becomes c, a, b, d. An
  // unknown field changes nothing.
  if (lead != columns.end()) std::rotate(columns.begin(), lead, lead + 1);
  return columns;
}

// The name is copied into the registration but decl is held by reference, so the declaration must
// outlive every form made from it. Each call of the factory builds a new picker.
DeclarePicker::DeclarePicker(std::string name, const PickerDecl& decl) {
  declare([name = std::move(name), &decl](Program& program) {
    program.runtime().register_form(name, [&program, name, &decl](ui::Runtime&) {
      return std::make_unique<picker>(program, name, decl);
    });
  });
}

}  // namespace libs
