/*
 * Keeps documents in vectors searched from the front, and moves favourites and options between
 * memory and small files. Targets are compared after folding, so the table and the favourites
 * agree on what counts as the same document. Loading favourites goes through the table, which has
 * to be filled first or nothing is kept.
 */
#include "platform/framework/documents.h"

#include <utility>

#include "platform/data/mem_file.h"
#include "platform/ui/memory_data.h"

namespace framework {

std::string document_label(const Document& doc) {
  return std::string(doc.kind == Document::Kind::kForm ? "Form: " : "Report: ") + doc.caption;
}

void DocumentTable::add(Document doc) {
  if (find(doc.target) != nullptr) return;
  docs_.push_back(std::move(doc));
}

// The pointer refers into docs_, so a later add() or clear() can leave it dangling; copy the
// document to keep it.
const Document* DocumentTable::find(std::string_view target) const {
  const std::string key = ui::fold_name(target);
  for (const Document& d : docs_) {
    if (ui::fold_name(d.target) == key) return &d;
  }
  return nullptr;
}

bool FavoriteList::contains(std::string_view target) const {
  const std::string key = ui::fold_name(target);
  for (const Document& d : items_) {
    if (ui::fold_name(d.target) == key) return true;
  }
  return false;
}

bool FavoriteList::add(const Document& doc) {
  if (contains(doc.target)) return false;
  items_.push_back(doc);
  return true;
}

core::Status FavoriteList::load(core::Env& env, const std::string& path,
                                const DocumentTable& table) {
  // Cleared before anything can fail, so neither a missing file nor a failed read leaves earlier
  // favourites behind.
  items_.clear();
  if (!env.exists(path)) return core::Status::Ok();
  INV_ASSIGN_OR_RETURN(const std::string text, core::read_file(env, path));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of VENDOR, a tab and a caption yields VENDOR. Without a tab, find() gives npos and
    // the whole line is the target. The add() below ignores a target already read.
    const std::string target = line.substr(0, line.find('\t'));
    if (const Document* doc = table.find(target)) add(*doc);
  }
  return core::Status::Ok();
}

core::Status FavoriteList::save(core::Env& env, const std::string& path) const {
  std::string text;
  for (const Document& d : items_) text += d.target + "\t" + d.caption + "\r\n";
  return core::write_file_atomic(env, path, text);
}

namespace {

constexpr const char* kToolbarVar = "OPTTOOLBAR";
constexpr const char* kQuickVar = "OPTQUICK";
constexpr const char* kAskExitVar = "OPTASKEXIT";

// Leaves out untouched when the variable is missing or not a logical, which is how the defaults in
// UserOptions survive an incomplete file.
void read_flag(const data::MemFile& file, const char* name, bool& out) {
  const data::MemVar* v = file.find(name);
  if (v != nullptr && v->value().kind() == core::ValueKind::kLogical) {
    out = v->value().as_logical();
  }
}

}  // namespace

core::Result<UserOptions> load_options(core::Env& env, const std::string& path) {
  UserOptions options;
  if (!env.exists(path)) return options;
  INV_ASSIGN_OR_RETURN(const data::MemFile file, data::MemFile::read(env, path));
  read_flag(file, kToolbarVar, options.show_toolbar);
  read_flag(file, kQuickVar, options.show_quick_start);
  read_flag(file, kAskExitVar, options.ask_before_exit);
  return options;
}

core::Status save_options(core::Env& env, const std::string& path, const UserOptions& options) {
  // Starts from an empty file, so variables other than these three are not carried over from an
  // existing one.
  data::MemFile file = data::MemFile::empty();
  INV_RETURN_IF_ERROR(file.set(kToolbarVar, core::Value::logical(options.show_toolbar)));
  INV_RETURN_IF_ERROR(file.set(kQuickVar, core::Value::logical(options.show_quick_start)));
  INV_RETURN_IF_ERROR(file.set(kAskExitVar, core::Value::logical(options.ask_before_exit)));
  return file.write(env, path);
}

}  // namespace framework
