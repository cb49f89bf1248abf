/*
 * Routes a form's bindings by their spelling: those with a separator go to the session's fields,
 * the rest to its variables. Row sources are made on first use and kept under the upper-case
 * alias, with links looked up before plain views. Each request compares the kept source's views
 * with those now open and makes a new source if they differ, so a pointer from an earlier rows()
 * call may then dangle. Commit questions and failures become message boxes.
 */
#include "platform/bind/session_binding.h"

#include <utility>

#include "platform/core/value.h"

namespace bind {

bool names_field(std::string_view binding) {
  return binding.find('.') != std::string_view::npos ||
         binding.find("->") != std::string_view::npos;
}

SessionBinding::SessionBinding(data::Session& session) : session_(session) {}
SessionBinding::~SessionBinding() = default;

core::Result<core::Value> SessionBinding::get(std::string_view binding) {
  if (names_field(binding)) {
    return session_.get(binding);
  }
  // A session may have no variables at all; that reads the same as an unknown name.
  if (session_.variables() == nullptr) {
    return core::Status::NotFound("Variable '" + std::string(binding) + "' is not found");
  }
  return session_.variables()->get(binding);
}

core::Status SessionBinding::set(std::string_view binding, const core::Value& value) {
  if (names_field(binding)) {
    return session_.replace(binding, value);
  }
  if (session_.variables() == nullptr) {
    return core::Status::NotFound("Variable '" + std::string(binding) + "' is not found");
  }
  return session_.variables()->set_existing(binding, value);
}

core::Result<ui::FieldInfo> SessionBinding::info(std::string_view binding) {
  if (!names_field(binding)) {
    INV_ASSIGN_OR_RETURN(const core::Value v, get(binding));
    ui::FieldInfo info;
    // A null has no type to show, so its variable is described as text.
    info.kind = v.kind() == core::ValueKind::kNull ? core::ValueKind::kText : v.kind();
    // A text variable is as wide as the text it holds.
    if (v.kind() == core::ValueKind::kText && !v.as_text().empty()) {
      info.width = static_cast<int>(v.as_text().size());
    }
    return info;
  }
  // Splits at the separator: "raw.loc" has it at 3 and skips 1, "raw->loc" has it at 3 and skips
  // 2; both leave "raw" and "loc".
  const size_t dot = binding.find('.') != std::string_view::npos ? binding.find('.')
                                                                  : binding.find("->");
  const size_t skip = binding[dot] == '.' ? 1 : 2;
  INV_ASSIGN_OR_RETURN(data::Cursor * c, session_.cursor(binding.substr(0, dot)));
  return field_info(*c, binding.substr(dot + skip));
}

ui::RowSource* SessionBinding::rows(std::string_view alias) {
  core::Result<data::Cursor*> c = session_.cursor(alias);
  if (!c.ok() || *c == nullptr) {
    return nullptr;
  }
  if (auto link = links_.find(core::upper(alias)); link != links_.end()) {
    return linked(link->second, **c);
  }
  std::unique_ptr<CursorRows>& slot = rows_[core::upper(alias)];
  // Compares addresses, not alias names, because an alias can be closed and opened again on
  // another view.
  if (slot == nullptr || &slot->cursor() != *c) {
    slot = std::make_unique<CursorRows>(**c);
  }
  return slot.get();
}

ui::RowSource* SessionBinding::linked(Link& link, data::Cursor& child) {
  data::Cursor* parent = session_.find(link.parent);
  // A linked child has no rows to offer while its parent is closed, even if the child itself is
  // open.
  if (parent == nullptr) return nullptr;
  if (link.rows == nullptr || &link.rows->cursor() != &child || &link.rows->parent() != parent) {
    // Making the object sets no filter yet; its first row call does that through sync().
    link.rows = std::make_unique<LinkedRows>(child, link.child_field, *parent, link.parent_field);
  }
  return link.rows.get();
}

void SessionBinding::link_rows(std::string child, std::string child_field, std::string parent,
                               std::string parent_field) {
  // Takes the old link's filter off now. The new link starts without rows, so neither view need be
  // open yet.
  unlink_rows(child);
  links_[core::upper(child)] = Link{std::move(child_field), std::move(parent),
                                    std::move(parent_field), nullptr};
}

void SessionBinding::unlink_rows(std::string_view child) {
  auto link = links_.find(core::upper(child));
  if (link == links_.end()) return;
  // The filter is the link's only while the view it was set on is still open.
  if (link->second.rows != nullptr && session_.find(child) == &link->second.rows->cursor()) {
    link->second.rows->unlink();
  }
  links_.erase(link);
}

bool HostCommitUi::ask_overwrite(std::string_view alias) {
  (void)alias;
  ui::MessageBox box;
  box.text = std::string(data::kOverwriteQuestion);
  box.icon = ui::Icon::kExclamation;
  box.buttons = ui::Buttons::kYesNo;
  // Any answer other than Yes keeps the other data from being overwritten.
  return runtime_.message_box(box) == ui::Answer::kYes;
}

void HostCommitUi::show_failure(std::string_view message) {
  ui::MessageBox box;
  box.text = std::string(message);
  box.icon = ui::Icon::kStop;
  box.buttons = ui::Buttons::kOk;
  runtime_.message_box(box);
}

}  // namespace bind
