/*
 * Turns stored Windows-style paths into host paths and finds the files they name. A stored path
 * goes through PathMapper::to_host, which needs map_drive to have filled the slot of its drive
 * letter first. The host path keeps its case, so the find_ functions pass it on to
 * env.resolve_case; the other functions only work on text and reach no file.
 */
#include "platform/core/path.h"

#include <algorithm>

namespace core {

namespace {

// Gives 0 for 'A' or 'a' up to 25 for 'Z' or 'z', the slot in drives_, and -1 for any other byte,
// so test the sign before indexing.
int drive_index(char letter) {
  if (letter >= 'A' && letter <= 'Z') {
    return letter - 'A';
  }
  if (letter >= 'a' && letter <= 'z') {
    return letter - 'a';
  }
  return -1;
}

bool has_drive_prefix(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' && drive_index(s[0]) >= 0;
}

std::string to_slashes(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

Status PathMapper::map_drive(char letter, std::string host_folder) {
  const int index = drive_index(letter);
  if (index < 0) {
    return Status::InvalidArgument(std::string("drive letter '") + letter + "' is not A-Z");
  }
  // The size test keeps a lone "/" whole, so the root can be mapped; "/srv/f//" is cut to
  // "/srv/f".
  while (host_folder.size() > 1 && host_folder.back() == '/') {
    host_folder.pop_back();
  }
  if (host_folder.empty()) {
    return Status::InvalidArgument(std::string("drive ") + letter + ": mapped to an empty folder");
  }
  drives_[static_cast<size_t>(index)] = std::move(host_folder);
  return Status::Ok();
}

bool PathMapper::is_mapped(char letter) const {
  const int index = drive_index(letter);
  return index >= 0 && !drives_[static_cast<size_t>(index)].empty();
}

Result<std::string> PathMapper::to_host(std::string_view stored) const {
  // Blanks go before the tests below, so "F:  " still counts as a bare drive and a field of blanks
  // becomes "".
  while (!stored.empty() && stored.back() == ' ') {
    stored.remove_suffix(1);
  }
  // Must come before the drive test: without it "//server/x" would fall through and come out as an
  // absolute host path.
  if (stored.size() >= 2 && (stored[0] == '\\' || stored[0] == '/') &&
      (stored[1] == '\\' || stored[1] == '/')) {
    return Status::NotFound("network path " + std::string(stored) +
                            " cannot be mapped; map its share to a drive letter");
  }
  if (!has_drive_prefix(stored)) {
    return to_slashes(stored);
  }
  const char letter = stored[0];
  const std::string& folder = drives_[static_cast<size_t>(drive_index(letter))];
  if (folder.empty()) {
    return Status::NotFound(std::string("drive ") + letter +
                            ": is not mapped to a host folder (path " + std::string(stored) + ")");
  }
  const std::string rest = to_slashes(stored.substr(2));
  if (rest.empty()) {
    return folder;
  }
  // The root becomes "" here, so "/" and "/DATA" join to "/DATA" and not "//DATA"; map_drive has
  // cut the trailing '/' of other folders.
  const std::string base = folder == "/" ? std::string() : folder;
  return rest.front() == '/' ? base + rest : base + "/" + rest;
}

std::string file_stem(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    name.resize(dot);
  }
  return name;
}

std::string join_stored(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') {
    out += '\\';
  }
  out += name;
  return out;
}

Result<std::string> path_in_folder(std::string_view folder, std::string_view name) {
  // The explicit length 4 puts the NUL into the search set; the plain literal would end before it.
  const bool bad = name.empty() || name == "." || name == ".." ||
                   name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos;
  if (bad) {
    std::string shown(name);
    std::replace(shown.begin(), shown.end(), '\0', '?');
    return Status::InvalidArgument("\"" + shown + "\" is not a plain file name for folder " +
                                   std::string(folder));
  }
  if (folder.empty()) {
    return std::string(name);
  }
  std::string out(folder);
  if (out.back() != '/') {
    out += '/';
  }
  out += name;
  return out;
}

Result<std::string> find_file(Env& env, const std::string& host_path) {
  return env.resolve_case(host_path);
}

Result<std::string> find_table(Env& env, const std::string& path_without_extension) {
  auto found = env.resolve_case(path_without_extension + ".DBF");
  if (!found.ok()) {
    return Status::NotFound("table " + path_without_extension + " not found (no " +
                            path_without_extension + ".DBF in any case)");
  }
  return found;
}

Result<std::string> find_companion(Env& env, const std::string& table_path, std::string_view ext) {
  const size_t slash = table_path.rfind('/');
  const size_t dot = table_path.rfind('.');
  // A dot counts only after the last '/': "/d/calls.dbf" is cut to "/d/calls", but "/d.x/calls" is
  // kept whole.
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_ext ? table_path.substr(0, dot) : table_path;
  return find_file(env, stem + std::string(ext));
}

}  // namespace core
