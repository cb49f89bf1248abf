// Variables: the run-wide store of named variables, with public and private scopes,
// and its link to saved-variable files (mem_file.h).
//
// Names. A name is an ASCII identifier: a letter or '_', then letters, digits and
// '_', at most 254 bytes. Names are case-insensitive: they are compared upper-cased
// and kept as first given for display. A leading "m." or "m->" (any case) names the
// same variable ("m.cfCompany" is "CFCOMPANY"). Any call given a name that is not an
// identifier after that prefix is removed returns kInvalidArgument (exists() says
// false) and changes nothing.
//
// Scopes. Public variables live for the run (until released). A routine opens a
// private scope with an RAII guard:
//
//   auto scope = vars.private_scope();
//   INV_RETURN_IF_ERROR(vars.declare_private("cfilter"));
//
// A private declaration hides every outer variable of that name (a public one, or a
// caller's private one) from then on, for the routine and for everything it calls
// (every scope opened after it). When the guard is destroyed its private variables
// are released and what they hid is visible again, with the value it had.
//
// Values. A variable holds a core::Value or an object (ObjectRef: the application
// object, a bar-code object). get() reads values and get_object() reads objects; each
// refuses the other kind. Assigning either kind to a variable replaces what it held,
// whatever its kind.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/core/value.h"

namespace data {

// A shared handle on an object of any C++ type, with the type name the application
// gives it ("Application", "Barcode"). Copies share the object; the object lives as
// long as some copy (in a variable or elsewhere) holds it. A default ObjectRef is
// empty.
class ObjectRef {
 public:
  ObjectRef() = default;
  template <typename T>
  ObjectRef(std::string type_name, std::shared_ptr<T> object)
      : type_name_(std::move(type_name)), object_(std::move(object)) {}

  const std::string& type_name() const { return type_name_; }
  bool empty() const { return !object_.has_value(); }

  // The object when it was made from a std::shared_ptr<T> of exactly this T;
  // nullptr for any other T and for an empty ObjectRef.
  template <typename T>
  std::shared_ptr<T> as() const {
    const auto* p = std::any_cast<std::shared_ptr<T>>(&object_);
    return p != nullptr ? *p : nullptr;
  }

 private:
  std::string type_name_;
  std::any object_;  // a std::shared_ptr<T>
};

class Variables;

// An open private scope (see the file comment). Move-only. Destroying it (or
// assigning another guard to it) releases the scope's private variables. Guards are
// meant to nest; one destroyed out of order closes its own scope only, and the
// scopes opened after it stay open. The Variables object must outlive the guard.
class [[nodiscard]] PrivateScope {
 public:
  PrivateScope(PrivateScope&& other) noexcept;
  PrivateScope& operator=(PrivateScope&& other) noexcept;
  PrivateScope(const PrivateScope&) = delete;
  PrivateScope& operator=(const PrivateScope&) = delete;
  ~PrivateScope();

 private:
  friend class Variables;
  PrivateScope(Variables* vars, uint64_t id) : vars_(vars), id_(id) {}
  void close();

  Variables* vars_ = nullptr;
  uint64_t id_ = 0;
};

// The variables of one run. The runtime owns one and passes it to whatever needs it
// (there is no process-wide instance). Neither copyable nor movable: scope guards
// point to it. Not thread-safe.
class Variables {
 public:
  Variables() = default;
  Variables(const Variables&) = delete;
  Variables& operator=(const Variables&) = delete;

  // Opens a private scope nested in the innermost open one.
  PrivateScope private_scope();
  // The number of open private scopes (0: none, the run's top level).
  size_t scope_depth() const { return scopes_.size(); }

  // Creates a public variable holding `initial` (.F. unless given, as PUBLIC does).
  // A public variable of that name that exists already is kept with its value, even
  // when a private one hides it. kExists (nothing created) when there is no public
  // variable of that name but an open scope declares it private.
  core::Status declare_public(std::string_view name,
                              core::Value initial = core::Value::logical(false));
  // Declares the name private in the innermost open scope, holding `initial`. A name
  // already private in that scope keeps its variable and value (a released one is
  // created again). kInvalidArgument when no scope is open.
  core::Status declare_private(std::string_view name,
                               core::Value initial = core::Value::logical(false));
  // Releases the visible variable of that name. A released private variable keeps
  // hiding what it hid until its scope closes, so the name is then absent, not
  // the outer variable. kNotFound when no variable of that name is visible.
  core::Status release(std::string_view name);

  // Whether a variable of that name is visible (holding a value or an object).
  bool exists(std::string_view name) const;
  // The value of the visible variable. kNotFound "Variable 'NAME' is not found" when
  // none is visible; kInvalidArgument when it holds an object.
  core::Result<core::Value> get(std::string_view name) const;
  // The object of the visible variable. kNotFound as get(); kInvalidArgument when it
  // holds a value.
  core::Result<ObjectRef> get_object(std::string_view name) const;
  // Whether the visible variable of that name holds an object (false when absent).
  bool holds_object(std::string_view name) const;

  // Assigns to the visible variable ("set it if it exists"). kNotFound (nothing
  // created) when none is visible.
  core::Status set_existing(std::string_view name, core::Value value);
  core::Status set_existing(std::string_view name, ObjectRef object);
  // Assigns to the visible variable, or creates it as an xBase assignment does:
  // private in the innermost open scope, or public when no scope is open.
  core::Status set_or_create(std::string_view name, core::Value value);
  core::Status set_or_create(std::string_view name, ObjectRef object);

  // The display names of the visible variables whose names begin with `prefix`
  // (ASCII case ignored; "" lists all), ordered by upper-cased name; each name once.
  std::vector<std::string> names(std::string_view prefix = "") const;

  // Reads the saved-variable file at `path` (in any case of its name: an existing
  // "Control.MEM" serves "/d/CONTROL.MEM") and makes each of its variables whose name
  // begins with `prefix` ("" for all) a public variable holding the saved value,
  // replacing the value (not the display name) of a public variable of that name.
  // A private variable of that name is left alone and keeps hiding the public one.
  // Arrays in the file are skipped (the store holds none), and so are names that are
  // not identifiers; a later save leaves such records as they are unless the store
  // holds a variable of that name. When a name occurs twice the later record wins.
  // Errors of MemFile::read (kNotFound, kIOError, kCorruption); on any error the
  // store is unchanged.
  core::Status restore(core::Env& env, const std::string& path, std::string_view prefix = "");

  // Writes the visible variables whose names begin with `prefix` ("" for all) to the
  // saved-variable file at `path` (an existing file in another case of the name is
  // the one rewritten). The file's other variables, and those whose saved value
  // equals the store's, keep their exact bytes; changed ones are re-encoded in
  // place; new ones are appended in names() order. Objects are not saved. The file
  // is replaced through a temporary file renamed into place.
  // Errors: kCorruption / kIOError reading an existing file (a damaged file is not
  // overwritten, so the values of sibling modules are not lost); kInvalidArgument
  // naming the variable for a value a saved-variable file cannot hold (null,
  // datetime, non-finite double, text over 65 534 bytes); the file layer's Status
  // writing. On any error the file is as it was.
  core::Status save(core::Env& env, const std::string& path, std::string_view prefix) const;

 private:
  friend class PrivateScope;
  using Content = std::variant<core::Value, ObjectRef>;

  struct Entry {
    std::string display;  // the name as first given, without "m."
    Content content;
    bool released = false;  // a private variable released before its scope closed
  };
  struct Scope {
    uint64_t id = 0;
    std::map<std::string, Entry> vars;  // by upper-cased name
  };

  // The visible entry of the upper-cased name: the declaration of the innermost
  // scope that declares the name, else the public one; nullptr when none is visible (also when the
  // innermost declaration was released).
  const Entry* visible(const std::string& key) const;
  Entry* visible(const std::string& key);
  core::Status assign(std::string_view name, Content content, bool create);
  core::Result<const Entry*> find_visible(std::string_view name) const;
  // (upper-cased name, entry) of each visible variable whose name begins with
  // `prefix`, ordered by name.
  std::vector<std::pair<std::string, const Entry*>> visible_entries(std::string_view prefix) const;
  void close_scope(uint64_t id);

  std::map<std::string, Entry> publics_;  // by upper-cased name
  std::vector<Scope> scopes_;             // innermost last
  uint64_t next_scope_id_ = 1;
};

}  // namespace data
