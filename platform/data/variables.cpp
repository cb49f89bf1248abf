/*
 * Resolves a name by searching the open scopes from the innermost outward and then the public map,
 * and runs reads, assignments and releases on the entry found. Names first pass through
 * parse_name, which yields the upper-case map key and the spelling kept for display. A scope guard
 * holds the store's address and a scope id, and closing goes by that id. A released private stays
 * in its scope as a flagged marker, so code that walks the scopes has to test the flag. Restoring
 * writes public variables only, while saving takes whatever is visible at that moment.
 */
#include "platform/data/variables.h"

#include <algorithm>

#include "platform/core/value.h"
#include "platform/data/mem_file.h"

namespace data {

namespace {

constexpr size_t kMaxNameLength = 254;  // what a saved-variable file can hold

struct Name {
  std::string display;  // as given, without "m." / "m->"
  std::string key;      // upper case
};

// Removes one prefix at most: "m.x" and "M->x" give "x", while "m.m.x" gives "m.x", which still
// holds a dot. A plain "m" or "mx" comes back whole. The result is a view into the argument and
// lives no longer than the caller's string.
std::string_view strip_memvar_prefix(std::string_view name) {
  if (name.size() >= 2 && (name[0] == 'm' || name[0] == 'M')) {
    if (name[1] == '.') {
      return name.substr(2);
    }
    if (name.size() >= 3 && name[1] == '-' && name[2] == '>') {
      return name.substr(3);
    }
  }
  return name;
}

bool is_identifier(std::string_view name) { return core::is_identifier(name, kMaxNameLength); }

// Runs before the maps are touched, so a bad name leaves the store as it was. The error quotes the
// name with its prefix, while the display form drops it.
core::Result<Name> parse_name(std::string_view name) {
  const std::string_view bare = strip_memvar_prefix(name);
  if (!is_identifier(bare)) {
    return core::Status::InvalidArgument("invalid variable name '" + std::string(name) + "'");
  }
  return Name{std::string(bare), core::upper(bare)};
}

core::Status not_found(const Name& n) {
  return core::Status::NotFound("Variable '" + n.display + "' is not found");
}

// Whether writing `value` over `saved` would store the same value, so the record's
// bytes can stay as they are.
bool same_saved_value(const MemVar& saved, const core::Value& value) {
  // A kind that differs from the saved type counts as a different value, so the record gets
  // rewritten.
  switch (saved.type()) {
    case MemType::kText:
      return value.kind() == core::ValueKind::kText && value.as_text() == saved.value().as_text();
    case MemType::kNumber: {
      // Numbers are compared as the double held in the file, so a decimal 5 matches a stored 5.0
      // and the record is left alone. A failed decimal conversion counts as different. A NaN
      // equals nothing, so it goes on to file.set instead of being skipped here.
      if (value.kind() == core::ValueKind::kDouble) {
        return value.as_double() == saved.stored_double();
      }
      if (!value.is_numeric()) {
        return false;
      }
      const auto dec = value.to_decimal();
      return dec.ok() && dec->to_double() == saved.stored_double();
    }
    case MemType::kDate:
      return value.kind() == core::ValueKind::kDate && value.as_date() == saved.value().as_date();
    case MemType::kLogical:
      return value.kind() == core::ValueKind::kLogical &&
             value.as_logical() == saved.value().as_logical();
    case MemType::kArray:
      return false;
  }
  return false;
}

// The existing file whose name matches `path` ignoring case, else `path` itself.
std::string resolve(core::Env& env, const std::string& path) {
  // Any lookup failure falls back to the path as given, which lets a save create a file that does
  // not exist yet under that spelling.
  auto found = env.resolve_case(path);
  return found.ok() ? *found : path;
}

}  // namespace

// ---- PrivateScope -------------------------------------------------------------------

PrivateScope::PrivateScope(PrivateScope&& other) noexcept
    : vars_(std::exchange(other.vars_, nullptr)), id_(other.id_) {}

// The guard's own scope closes before it takes over the other one. Without the self test,
// assigning a guard to itself would close its scope. The exchange leaves the source with a null
// pointer, so its destructor does nothing.
PrivateScope& PrivateScope::operator=(PrivateScope&& other) noexcept {
  if (this != &other) {
    close();
    vars_ = std::exchange(other.vars_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

PrivateScope::~PrivateScope() { close(); }

void PrivateScope::close() {
  // Null marks a guard that was moved from or has already closed.
  if (vars_ != nullptr) {
    vars_->close_scope(id_);
    vars_ = nullptr;
  }
}

// ---- Variables ----------------------------------------------------------------------

PrivateScope Variables::private_scope() {
  // Ids count upward and do not follow the position in the vector, so a guard still finds its own
  // scope after others were erased around it.
  const uint64_t id = next_scope_id_++;
  scopes_.push_back(Scope{id, {}});
  return PrivateScope(this, id);
}

// Searches by id instead of dropping the last scope, because guards may be destroyed out of order.
// Erasing the scope destroys its entries, which also lets go of the objects they held. An unknown
// id is ignored.
void Variables::close_scope(uint64_t id) {
  const auto it =
      std::find_if(scopes_.begin(), scopes_.end(), [id](const Scope& s) { return s.id == id; });
  if (it != scopes_.end()) {
    scopes_.erase(it);
  }
}

const Variables::Entry* Variables::visible(const std::string& key) const {
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    const auto it = scope->vars.find(key);
    if (it != scope->vars.end()) {
      // A marker ends the search. With a public X of 1 and a released private X, the answer is
      // nullptr and not the public entry.
      return it->second.released ? nullptr : &it->second;
    }
  }
  const auto it = publics_.find(key);
  return it != publics_.end() ? &it->second : nullptr;
}

Variables::Entry* Variables::visible(const std::string& key) {
  // as_const selects the const overload; without it this function would call itself forever.
  // Casting const away is sound because the store is not const here.
  return const_cast<Entry*>(std::as_const(*this).visible(key));
}

// The pointer leads into the store's own maps, so use it before the next change to the store.
core::Result<const Variables::Entry*> Variables::find_visible(std::string_view name) const {
  INV_ASSIGN_OR_RETURN(const Name n, parse_name(name));
  const Entry* e = visible(n.key);
  if (e == nullptr) {
    return not_found(n);
  }
  return e;
}

core::Status Variables::declare_public(std::string_view name, core::Value initial) {
  INV_ASSIGN_OR_RETURN(Name n, parse_name(name));
  // Tested before the scopes, so an existing public variable gives success even while a private
  // one hides it; `initial` is then dropped.
  if (publics_.contains(n.key)) {
    return core::Status::Ok();
  }
  // Looks at each open scope, not just the innermost. A released marker also counts as a
  // declaration here, since contains() does not look at the flag.
  for (const Scope& scope : scopes_) {
    if (scope.vars.contains(n.key)) {
      return core::Status::Exists("Variable '" + n.display +
                                  "' is private in an open routine and cannot be made public");
    }
  }
  publics_.emplace(n.key, Entry{std::move(n.display), std::move(initial), false});
  return core::Status::Ok();
}

core::Status Variables::declare_private(std::string_view name, core::Value initial) {
  INV_ASSIGN_OR_RETURN(Name n, parse_name(name));
  if (scopes_.empty()) {
    return core::Status::InvalidArgument("no private scope is open to declare '" + n.display +
                                         "' in");
  }
  // Only the innermost scope is consulted, so a caller's private variable of the same name is
  // hidden, not reused. A live entry here keeps its value, and a marker is overwritten with a
  // fresh entry.
  auto& vars = scopes_.back().vars;
  const auto it = vars.find(n.key);
  if (it == vars.end()) {
    vars.emplace(n.key, Entry{std::move(n.display), std::move(initial), false});
  } else if (it->second.released) {
    it->second = Entry{std::move(n.display), std::move(initial), false};
  }
  return core::Status::Ok();
}

core::Status Variables::release(std::string_view name) {
  INV_ASSIGN_OR_RETURN(const Name n, parse_name(name));
  // The innermost scope that has the name decides. If it holds a marker, the name is already gone,
  // and a second release must not reach the outer variable.
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    const auto it = scope->vars.find(n.key);
    if (it == scope->vars.end()) {
      continue;
    }
    if (it->second.released) {
      return not_found(n);
    }
    // The entry stays as a marker that keeps the outer variable hidden; its content
    // goes now so a held object is freed.
    it->second.released = true;
    it->second.content = core::Value();
    return core::Status::Ok();
  }
  // Public entries are erased outright: nothing lies further out that a marker would have to hide.
  if (publics_.erase(n.key) == 0) {
    return not_found(n);
  }
  return core::Status::Ok();
}

bool Variables::exists(std::string_view name) const { return find_visible(name).ok(); }

core::Result<core::Value> Variables::get(std::string_view name) const {
  INV_ASSIGN_OR_RETURN(const Entry* e, find_visible(name));
  if (const auto* value = std::get_if<core::Value>(&e->content)) {
    return *value;
  }
  return core::Status::InvalidArgument("Variable '" + e->display + "' holds an object");
}

core::Result<ObjectRef> Variables::get_object(std::string_view name) const {
  INV_ASSIGN_OR_RETURN(const Entry* e, find_visible(name));
  if (const auto* object = std::get_if<ObjectRef>(&e->content)) {
    return *object;
  }
  return core::Status::InvalidArgument("Variable '" + e->display + "' is not an object");
}

bool Variables::holds_object(std::string_view name) const {
  const auto e = find_visible(name);
  return e.ok() && std::holds_alternative<ObjectRef>((*e)->content);
}

// Replaces the whole content, so a variable can change between value and object, while its display
// spelling stays as first given. The visible entry is tried first, so `create` matters only when
// the name is absent or released.
core::Status Variables::assign(std::string_view name, Content content, bool create) {
  INV_ASSIGN_OR_RETURN(Name n, parse_name(name));
  if (Entry* e = visible(n.key)) {
    e->content = std::move(content);
    return core::Status::Ok();
  }
  if (!create) {
    return not_found(n);
  }
  // insert_or_assign is needed because the innermost scope may hold a marker for this name, which
  // a plain emplace would leave in place. If the marker sits in an outer scope, the new variable
  // still goes into the innermost one.
  auto& vars = scopes_.empty() ? publics_ : scopes_.back().vars;
  // A released private of the innermost scope is declared again.
  vars.insert_or_assign(n.key, Entry{std::move(n.display), std::move(content), false});
  return core::Status::Ok();
}

core::Status Variables::set_existing(std::string_view name, core::Value value) {
  return assign(name, std::move(value), /*create=*/false);
}
core::Status Variables::set_existing(std::string_view name, ObjectRef object) {
  return assign(name, std::move(object), /*create=*/false);
}
core::Status Variables::set_or_create(std::string_view name, core::Value value) {
  return assign(name, std::move(value), /*create=*/true);
}
core::Status Variables::set_or_create(std::string_view name, ObjectRef object) {
  return assign(name, std::move(object), /*create=*/true);
}

std::vector<std::pair<std::string, const Variables::Entry*>> Variables::visible_entries(
    std::string_view prefix) const {
  const std::string up = core::upper(prefix);
  // Innermost declarations first, so each name maps to the entry that hides the rest.
  std::map<std::string, const Entry*> seen;
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    for (const auto& [key, entry] : scope->vars) {
      seen.try_emplace(key, &entry);
    }
  }
  for (const auto& [key, entry] : publics_) {
    seen.try_emplace(key, &entry);
  }
  std::vector<std::pair<std::string, const Entry*>> out;
  for (const auto& [key, entry] : seen) {
    // Markers are dropped only after the merge. Leaving them out earlier would let the outer
    // variable they hide into the list.
    if (!entry->released && key.starts_with(up)) {
      out.emplace_back(key, entry);
    }
  }
  return out;
}

std::vector<std::string> Variables::names(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const auto& [key, entry] : visible_entries(prefix)) {
    out.push_back(entry->display);
  }
  return out;
}

core::Status Variables::restore(core::Env& env, const std::string& path, std::string_view prefix) {
  // The whole file is read before the first change, so a read error leaves the store untouched.
  INV_ASSIGN_OR_RETURN(const MemFile file, MemFile::read(env, resolve(env, path)));
  const std::string up = core::upper(prefix);
  for (const MemVar& var : file.vars()) {
    if (var.type() == MemType::kArray) {
      continue;
    }
    const auto n = parse_name(var.name());
    if (!n.ok() || !n->key.starts_with(up)) {
      continue;
    }
    // A new name takes its display form from the file. For an existing one only the content is
    // replaced, which is also how a later record with the same name overrides an earlier one.
    const auto [it, inserted] = publics_.try_emplace(n->key, Entry{n->display, var.value(), false});
    if (!inserted) {
      it->second.content = var.value();
    }
  }
  return core::Status::Ok();
}

core::Status Variables::save(core::Env& env, const std::string& path,
                             std::string_view prefix) const {
  const std::string target = resolve(env, path);
  MemFile file = MemFile::empty();
  auto existing = MemFile::read(env, target);
  if (existing.ok()) {
    file = std::move(*existing);
  } else if (!existing.status().is(core::StatusCode::kNotFound)) {
    return existing.status();
  }
  for (const auto& [key, entry] : visible_entries(prefix)) {
    // An object is passed over, and a record already saved under that name stays in the file.
    const auto* value = std::get_if<core::Value>(&entry->content);
    if (value == nullptr) {
      continue;
    }
    const MemVar* saved = file.find(key);
    if (saved != nullptr && same_saved_value(*saved, *value)) {
      continue;
    }
    // Changes only the copy in memory. A refused value returns before the write below, so the file
    // on disk keeps its old content even when earlier variables were already set.
    INV_RETURN_IF_ERROR(file.set(key, *value));
  }
  return file.write(env, target);
}

}  // namespace data
