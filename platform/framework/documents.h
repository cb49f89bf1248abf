// The documents the quick-start and favourites picker offers, the favourites list
// kept per workstation, and the framework's own options, with the small files they
// live in (both in the current folder, named after the workstation so that
// workstations sharing one folder keep their own):
//
//   appfav_<workstation>.txt   one favourite per line, "target<TAB>caption", lines
//                              ended by CR LF; only the target is read back (the
//                              caption shown is the document table's)
//   appopt_<workstation>.mem   saved-variable file with three logicals: OPTTOOLBAR
//                              (show the standard toolbar), OPTQUICK (show the quick
//                              start form at start-up), OPTASKEXIT (ask before Exit)
//
// Both are written through a temporary file renamed into place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/ui/menu.h"

namespace framework {

// One runnable document: a form opened by name or a report routine run by name.
struct Document {
  enum class Kind { kForm, kReport };
  std::string caption;  // what the picker and the Favorites pad show
  Kind kind = Kind::kForm;
  std::string target;  // the form or routine name
  friend bool operator==(const Document&, const Document&) = default;
};

// "Form: Vendor Master File", "Report: Vendor Reports".
std::string document_label(const Document& doc);

// The framework's document table: the documents in the order the picker lists them.
// add() keeps the first document of a target and drops later ones.
class DocumentTable {
 public:
  void add(Document doc);
  void clear() { docs_.clear(); }
  const std::vector<Document>& documents() const { return docs_; }
  // The document of `target` (names ignore case), or nullptr.
  const Document* find(std::string_view target) const;

 private:
  std::vector<Document> docs_;
};

// The favourites: documents of the table, in the order they were added.
class FavoriteList {
 public:
  const std::vector<Document>& items() const { return items_; }
  bool contains(std::string_view target) const;
  // Appends `doc` unless its target is listed already; false then.
  bool add(const Document& doc);
  void clear() { items_.clear(); }

  // Reads the list from `path`, keeping the targets the table knows (others are
  // dropped: a form that left the program). A missing file is an empty list; the
  // Env's status for a file that cannot be read (the list is then empty).
  core::Status load(core::Env& env, const std::string& path, const DocumentTable& table);
  // Writes the list to `path` (an empty list writes an empty file). The Env's status
  // on failure; the file is then as it was.
  core::Status save(core::Env& env, const std::string& path) const;

 private:
  std::vector<Document> items_;
};

// The options of the framework's Options dialog.
struct UserOptions {
  bool show_toolbar = true;
  bool show_quick_start = true;
  bool ask_before_exit = false;
  friend bool operator==(const UserOptions&, const UserOptions&) = default;
};

// Reads the options from the saved-variable file at `path`. A missing file or a
// missing variable gives the default; kCorruption from the file's parser, the
// defaults then stand.
core::Result<UserOptions> load_options(core::Env& env, const std::string& path);
core::Status save_options(core::Env& env, const std::string& path, const UserOptions& options);

}  // namespace framework
