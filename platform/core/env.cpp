/*
 * Path and whole-file helpers built on Env and File operations, so they work over any
 * implementation. Case resolution rebuilds a path one component at a time and reads a folder only
 * where the exact name is missing. The atomic writer draws names from the temporary-name generator
 * until an exclusive create succeeds, then writes, syncs, closes and renames in that order.
 */
#include "platform/core/env.h"

#include <algorithm>
#include <random>

#include "platform/core/value.h"

namespace core {

std::string temporary_name(const std::string& path) {
  // One generator per thread, seeded once on the thread's first call, so concurrent callers need
  // no lock.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  uint64_t bits = rng();
  std::string suffix(12, '0');
  for (char& c : suffix) {
    // Takes the lowest four bits per digit, so the 12 digits use 48 of the 64 bits drawn.
    c = kHex[bits & 0xF];
    bits >>= 4;
  }
  return path + "." + suffix + ".tmp";
}

Result<std::string> Env::resolve_case(const std::string& path) {
  if (path.empty()) {
    return Status::NotFound("empty path");
  }
  if (exists(path)) {
    return path;  // every component matches exactly
  }
  std::string out;
  size_t pos = 0;
  if (path[0] == '/') {
    out = "/";
    pos = 1;
  }
  while (pos < path.size()) {
    const size_t slash = path.find('/', pos);
    const bool last = slash == std::string::npos;
    const std::string comp = path.substr(pos, last ? std::string::npos : slash - pos);
    pos = last ? path.size() : slash + 1;
    if (comp.empty()) {
      continue;  // "a//b"
    }
    const std::string exact = out + comp;
    // "." and ".." are copied as they are: list() leaves them out, so a search could not find
    // them.
    if (comp == "." || comp == ".." || exists(exact)) {
      out = exact;
    } else {
      const std::string dir = out.empty() ? "." : out;
      auto entries = list(dir);
      if (!entries.ok()) {
        return Status::NotFound("cannot resolve " + path + ": folder " + dir +
                                " is not readable (" + entries.status().to_string() + ")");
      }
      // list() is sorted, so among several case variants the choice is stable.
      const auto match = std::find_if(entries->begin(), entries->end(), [&](const DirEntry& e) {
        return equals_ignore_case(e.name, comp);
      });
      if (match == entries->end()) {
        return Status::NotFound(path + ": no entry matching \"" + comp + "\" in " + dir);
      }
      out += match->name;
    }
    // The separator follows every component but the last, so "a//b" becomes "a/b" and a trailing
    // slash is kept.
    if (!last) {
      out += '/';
    }
  }
  return out;
}

Result<std::string> read_file(Env& env, const std::string& path) {
  INV_ASSIGN_OR_RETURN(auto file, env.open(path, OpenMode::kRead, CreateMode::kOpenExisting));
  INV_ASSIGN_OR_RETURN(const uint64_t size, file->size());
  std::string out;
  out.resize(static_cast<size_t>(size));
  size_t have = 0;
  // Only a read of 0 bytes ends the loop; size() is just a first guess. For a steady 10-byte file
  // the first read fills the buffer, it grows to 4106, the next read returns 0 and the result is
  // cut back to 10.
  for (;;) {
    if (have == out.size()) {
      out.resize(out.size() + 4096);  // the file may have grown since size()
    }
    INV_ASSIGN_OR_RETURN(const size_t got, file->read(have, out.data() + have, out.size() - have));
    if (got == 0) {
      break;
    }
    have += got;
  }
  out.resize(have);
  return out;
}

Status write_file_atomic(Env& env, const std::string& path, const std::string& content) {
  constexpr int kNameAttempts = 16;
  std::string temp;
  std::unique_ptr<File> file;
  for (int attempt = 0; attempt < kNameAttempts && !file; ++attempt) {
    temp = temporary_name(path);
    auto opened = env.open(temp, OpenMode::kReadWrite, CreateMode::kCreateNew);
    if (opened.ok()) {
      // Only a name collision is worth another draw; a missing folder, for example, would fail
      // every time.
      file = std::move(opened).value();
    } else if (!opened.status().is(StatusCode::kExists)) {
      return opened.status();
    }
  }
  if (!file) {
    return Status::IOError(path + ": no free temporary name after " +
                           std::to_string(kNameAttempts) + " attempts");
  }

  Status status;
  if (!content.empty()) {
    status = file->write(0, content.data(), content.size());
  }
  if (status.ok()) {
    // Synced before the rename, so the final name does not come to refer to content that is still
    // unwritten.
    status = file->sync();
  }
  file.reset();  // closed before the rename, which Windows requires
  if (status.ok()) {
    status = env.rename(temp, path);
  }
  if (!status.ok()) {
    // The original failure is what the caller needs; a leftover temporary name is
    // harmless because names are never reused (exclusive create).
    (void)env.remove(temp);
  }
  return status;
}

}  // namespace core
