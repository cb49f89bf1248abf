/*
 * Keeps fields, variables and per-alias record state in memory and answers an expression's reads
 * from them. Names are upper-cased both when stored and when looked up, which makes matching
 * case-insensitive. An alias counts as open once some field is stored under it; setting its
 * deleted flag or record number alone does not open it.
 */
#include "platform/expr/map_context.h"

namespace expr {

using core::Result;
using core::Status;
using core::Value;

void MapContext::set_field(std::string_view alias, std::string_view name, Value value) {
  const std::string a = core::upper(alias);
  const std::string n = core::upper(name);
  // Overwriting in place keeps the field's index, and new fields go at the end, so slots handed
  // out earlier still refer to the same field.
  for (auto& f : fields_) {
    if (f.alias == a && f.name == n) {
      f.value = std::move(value);
      return;
    }
  }
  fields_.push_back(Field{a, n, std::move(value)});
}

void MapContext::set_variable(std::string_view name, Value value) {
  variables_[core::upper(name)] = std::move(value);
}

void MapContext::remove_variable(std::string_view name) { variables_.erase(core::upper(name)); }

void MapContext::set_current_alias(std::string_view alias) { current_ = core::upper(alias); }

void MapContext::set_deleted(std::string_view alias, bool deleted) {
  deleted_[core::upper(alias)] = deleted;
}

void MapContext::set_recno(std::string_view alias, int64_t recno) {
  recno_[core::upper(alias)] = recno;
}

// Turns an empty alias into the current one and returns the upper-cased key used by the other
// lookups, or kNotFound if no field carries it.
Result<std::string> MapContext::known_alias(std::string_view alias) const {
  const std::string a = alias.empty() ? current_ : core::upper(alias);
  for (const auto& f : fields_) {
    if (f.alias == a) {
      return a;
    }
  }
  return Status::NotFound("Alias '" + core::upper(alias) + "' is not found");
}

Result<int> MapContext::field_slot(std::string_view alias, std::string_view name) {
  INV_ASSIGN_OR_RETURN(const std::string a, known_alias(alias));
  const std::string n = core::upper(name);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].alias == a && fields_[i].name == n) {
      // The slot is the index in fields_; set_field() keeps alias and name pairs unique, so the
      // first match is the only one.
      return static_cast<int>(i);
    }
  }
  return Status::NotFound("Variable '" + n + "' is not found");
}

Result<Value> MapContext::field_value(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= fields_.size()) {
    return Status::InvalidArgument("no field slot " + std::to_string(slot));
  }
  return fields_[static_cast<size_t>(slot)].value;
}

Result<Value> MapContext::variable(std::string_view name) {
  const auto it = variables_.find(core::upper(name));
  if (it == variables_.end()) {
    return Status::NotFound("Variable '" + core::upper(name) + "' is not found");
  }
  return it->second;
}

Result<bool> MapContext::deleted(std::string_view alias) {
  // Checking the alias first makes an unknown one an error instead of the default false.
  INV_ASSIGN_OR_RETURN(const std::string a, known_alias(alias));
  const auto it = deleted_.find(a);
  return it != deleted_.end() && it->second;
}

Result<int64_t> MapContext::recno(std::string_view alias) {
  INV_ASSIGN_OR_RETURN(const std::string a, known_alias(alias));
  const auto it = recno_.find(a);
  // An open alias with no record number set reports record 1.
  return it == recno_.end() ? int64_t{1} : it->second;
}

}  // namespace expr
