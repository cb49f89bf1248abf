// Zip archives of a folder, made and read in-process (libzip) through a core::Env:
// every byte of the archive and of the archived files passes through the Env, so the
// same calls run on the real file system, in memory and under fault injection.
//
// An archive holds the files of a folder and of its subfolders, named by their path
// relative to the folder with '/' between components ("RAW.DBF", "sub/NOTES.TXT"),
// deflated at the best level. File times are not kept (the Env has none): entries carry
// the time the archive was made. Nothing here knows what the files are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/env.h"
#include "platform/core/status.h"

namespace framework {

struct ArchiveCount {
  size_t files = 0;    // file entries (folders not counted)
  uint64_t bytes = 0;  // their uncompressed size
};

// Zips every file of `folder` (a host path, with or without a trailing '/') into
// `archive`. The archive is written as "<archive>.<hex>.tmp" beside it and renamed over
// `archive` once complete, so a reader sees the old archive or the new one, never half.
// kNotFound when `folder` is missing; kInvalidArgument when `archive` lies inside
// `folder` (it would archive itself) or the folder holds no file; kNotFound when the
// archive's folder is missing; kIOError (the Env's reason) for a failed read or write.
// On failure the old archive (or its absence) is unchanged and the temporary removed.
core::Result<ArchiveCount> zip_folder(core::Env& env, const std::string& folder,
                                      const std::string& archive);

// Whether an entry name may be extracted: a relative path of non-empty components
// separated by '/'. kInvalidArgument naming the entry for an absolute name ('/' or '\'
// first, or a drive "C:"), a "." or ".." component, an empty component, a '\' or a NUL.
// A trailing '/' marks a folder entry and is allowed.
core::Status check_entry_name(std::string_view name);

// Extracts `archive` into the folder `target`, which must not exist (kExists) and is
// created. Every entry name is checked (check_entry_name) before anything is written,
// so an archive with one bad name extracts nothing. kNotFound for a missing archive;
// kCorruption for an archive that is not a zip file, a damaged entry (its check sum or
// size disagrees) or a name given twice; kIOError for a failed write. On failure
// `target` is removed with whatever was written into it.
core::Result<ArchiveCount> unzip_to_new_folder(core::Env& env, const std::string& archive,
                                               const std::string& target);

// Whether `path` names something inside `folder`, judged on the texts alone: "." and
// ".." components resolved, ASCII case ignored (the shared folders' names are), an
// absolute path never inside a relative folder or the other way round.
bool lexically_inside(const std::string& folder, const std::string& path);

// Removes `path` and, for a folder, everything in it. kNotFound when missing.
core::Status remove_tree(core::Env& env, const std::string& path);

// Puts folder `replacement` in the place of folder `folder`: `folder` is renamed aside
// ("<folder>.<hex>.tmp"), `replacement` renamed to `folder`, then the old one removed.
// When the second rename fails the old folder is renamed back and the status returned
// (nothing changed). When only the removal of the old folder fails, the replacement is
// in place and kIOError names the folder left behind.
core::Status replace_folder(core::Env& env, const std::string& folder,
                            const std::string& replacement);

}  // namespace framework
