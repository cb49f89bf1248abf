/*
 * Packs a folder tree into a zip archive, unpacks an archive into a folder that does not exist
 * yet, and swaps one folder for another, with every disk access going through core::Env. libzip
 * reaches the disk through EnvSource, whose callback turns libzip's commands into Env calls and
 * keeps the first Env failure, which is reported in place of libzip's vaguer message. Both
 * directions build under a path not in use: packing renames a finished temporary file into place,
 * and unpacking removes its new folder on failure. Sources must outlive the archive handle that
 * reads them.
 */
#include "platform/framework/archive.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <vector>

namespace framework {

namespace {

constexpr zip_uint32_t kBestLevel = 9;
// Size of the buffer through which an entry is copied to disk, so memory use does not grow with
// the entry.
constexpr size_t kChunk = 64 * 1024;

// Drops every trailing slash but keeps a lone "/": "a//" gives "a", and "/" stays the root instead
// of becoming empty.
std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Lowers ASCII letters only; other bytes pass unchanged, so accented letters still compare by
// case.
std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A libzip source over one file of an Env: reads `read_path` (none: the source says
// the file does not exist, as a new archive needs), and, when writable, writes a new
// file `write_path` created exclusively. The first Env failure is kept in status().
// libzip holds a pointer to the object; the caller keeps it alive until the archive
// is closed or discarded (FREE does nothing).
class EnvSource {
 public:
  EnvSource(core::Env& env, std::string read_path, std::string write_path = "")
      : env_(env), read_path_(std::move(read_path)), write_path_(std::move(write_path)) {
    zip_error_init(&error_);
  }
  ~EnvSource() { zip_error_fini(&error_); }
  EnvSource(const EnvSource&) = delete;
  EnvSource& operator=(const EnvSource&) = delete;

  // A new libzip source on this object; nullptr (with `error` set) when libzip refuses.
  zip_source_t* make(zip_error_t* error) {
    return zip_source_function_create(&callback, this, error);
  }
  const core::Status& status() const { return status_; }

 private:
  // libzip calls a plain function, so the object travels as the user pointer given in make() and
  // is cast back here.
  static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<EnvSource*>(self)->call(data, len, cmd);
  }

  // Keeps only the first Env failure, since later ones are usually its consequences, but always
  // updates libzip's own error. The -1 is what libzip expects from a failed command, so callers
  // can return this result directly.
  zip_int64_t fail(const core::Status& status, int zip_code, int system_code = 0) {
    if (status_.ok()) status_ = status;
    zip_error_set(&error_, zip_code, system_code);
    return -1;
  }

  // Opens the input once and is harmless to repeat: libzip may ask for the size before it opens
  // the source, so both commands come through here. in_ is set only after the size is known, so a
  // failure leaves the source closed.
  bool open_input() {
    if (in_ != nullptr) return true;
    if (read_path_.empty()) {
      zip_error_set(&error_, ZIP_ER_READ, ENOENT);  // how libzip learns the archive is new
      return false;
    }
    auto file = env_.open(read_path_, core::OpenMode::kRead, core::CreateMode::kOpenExisting);
    if (!file.ok()) {
      fail(file.status(), ZIP_ER_OPEN);
      return false;
    }
    auto size = (*file)->size();
    if (!size.ok()) {
      fail(size.status(), ZIP_ER_READ);
      return false;
    }
    in_ = std::move(*file);
    in_size_ = *size;
    in_pos_ = 0;
    return true;
  }

  // Answers one libzip command. Reading and writing have separate files, positions and sizes,
  // because libzip treats them as independent streams of the same source.
  zip_int64_t call(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        // Tells libzip which commands it may send: a source without a write path can be read and
        // sought, one with a write path can also be written.
        return write_path_.empty() ? ZIP_SOURCE_SUPPORTS_SEEKABLE : ZIP_SOURCE_SUPPORTS_WRITABLE;
      case ZIP_SOURCE_STAT: {
        if (!open_input()) return -1;
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error_);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->size = in_size_;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
      }
      case ZIP_SOURCE_OPEN:
        if (!open_input()) return -1;
        // The file may still be open from a size request or an earlier pass, so reading is put
        // back to the start.
        in_pos_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        if (in_ == nullptr) return fail(core::Status::IOError("read before open"), ZIP_ER_INTERNAL);
        auto n = in_->read(in_pos_, data, static_cast<size_t>(len));
        if (!n.ok()) return fail(n.status(), ZIP_ER_READ);
        in_pos_ += *n;
        return static_cast<zip_int64_t>(*n);
      }
      case ZIP_SOURCE_SEEK: {
        // libzip works out the target from the start, current position or end, and refuses one
        // outside the file; the position changes only when the result is valid.
        const zip_int64_t at =
            zip_source_seek_compute_offset(in_pos_, in_size_, data, len, &error_);
        if (at < 0) return -1;
        in_pos_ = static_cast<uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(in_pos_);
      case ZIP_SOURCE_CLOSE:
        in_.reset();
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE: {
        auto file =
            env_.open(write_path_, core::OpenMode::kReadWrite, core::CreateMode::kCreateNew);
        if (!file.ok()) return fail(file.status(), ZIP_ER_OPEN);
        out_ = std::move(*file);
        out_pos_ = 0;
        out_size_ = 0;
        return 0;
      }
      case ZIP_SOURCE_WRITE: {
        if (out_ == nullptr)
          return fail(core::Status::IOError("write before begin"), ZIP_ER_INTERNAL);
        const core::Status st = out_->write(out_pos_, data, static_cast<size_t>(len));
        if (!st.ok()) return fail(st, ZIP_ER_WRITE);
        out_pos_ += len;
        // libzip may seek back to rewrite an earlier header, so the size is the furthest point
        // reached: at size 100, writing 4 bytes at 10 leaves the position at 14 and the size at
        // 100.
        out_size_ = std::max(out_size_, out_pos_);
        return static_cast<zip_int64_t>(len);
      }
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(out_pos_, out_size_, data, len, &error_);
        if (at < 0) return -1;
        out_pos_ = static_cast<uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(out_pos_);
      case ZIP_SOURCE_COMMIT_WRITE: {
        // The data is synced before the file is closed, so zip_folder() does not rename an archive
        // whose bytes have not been flushed.
        const core::Status st = out_ == nullptr ? core::Status::Ok() : out_->sync();
        out_.reset();
        if (!st.ok()) return fail(st, ZIP_ER_WRITE);
        return 0;
      }
      case ZIP_SOURCE_ROLLBACK_WRITE:
        // The file is closed before it is removed, as some systems refuse to delete an open file.
        out_.reset();
        (void)env_.remove(write_path_);
        return 0;
      case ZIP_SOURCE_REMOVE:
        (void)env_.remove(write_path_);
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, len);
      case ZIP_SOURCE_FREE:
        return 0;
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  core::Env& env_;
  std::string read_path_;
  std::string write_path_;
  std::unique_ptr<core::File> in_;
  uint64_t in_size_ = 0;
  uint64_t in_pos_ = 0;
  std::unique_ptr<core::File> out_;
  uint64_t out_pos_ = 0;
  uint64_t out_size_ = 0;
  zip_error_t error_;
  core::Status status_;
};

// Discards rather than closes, so an early return drops the archive without writing it; only an
// explicit zip_close() produces a file.
struct ZipCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

std::string zip_message(zip_error_t* error) { return zip_error_strerror(error); }

// The first Env failure any source met, else `fallback`.
core::Status first_failure(const std::vector<std::unique_ptr<EnvSource>>& sources,
                           core::Status fallback) {
  // First means first in the vector, not in time: zip_folder() puts the output source at the
  // front, so a failed write is reported before a failed read.
  for (const auto& s : sources) {
    if (!s->status().ok()) return s->status();
  }
  return fallback;
}

// The tree to archive, gathered before the archive is opened. Folders with contents need no entry,
// since their files' names imply them; empty ones would be lost without one.
struct Collected {
  std::vector<std::pair<std::string, std::string>> files;  // entry name, host path
  std::vector<std::string> empty_folders;                  // entry names ending in '/'
};

// Walks the tree depth first. `dir` is the host path and `prefix` the same place inside the
// archive: under "d", the file "d/a/x.txt" becomes the entry "a/x.txt" with prefix "a/". The top
// folder has an empty prefix and is not recorded even when empty.
core::Status collect(core::Env& env, const std::string& dir, const std::string& prefix,
                     Collected& out) {
  INV_ASSIGN_OR_RETURN(const std::vector<core::DirEntry> entries, env.list(dir));
  if (entries.empty() && !prefix.empty()) out.empty_folders.push_back(prefix);
  for (const core::DirEntry& e : entries) {
    const std::string path = dir + "/" + e.name;
    if (e.is_dir) {
      INV_RETURN_IF_ERROR(collect(env, path, prefix + e.name + "/", out));
    } else {
      out.files.emplace_back(prefix + e.name, path);
    }
  }
  return core::Status::Ok();
}

// "a/b" gives "a", a bare "b" gives "." and "/b" gives "/": the max keeps the root slash that a
// cut at position 0 would lose.
std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, std::max<size_t>(slash, 1));
}

// Copies one entry to a new file in chunks, then checks its length and syncs it. On failure a
// partial file stays behind; unzip_to_new_folder() removes it with the whole target.
core::Status extract_entry(core::Env& env, zip_t* za, zip_uint64_t index, const std::string& name,
                           uint64_t size, const std::string& path) {
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (zf == nullptr) {
    return core::Status::Corruption("entry " + name + ": " + zip_message(zip_get_error(za)));
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(zf, zip_fclose);
  auto file = env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kCreateNew);
  if (!file.ok()) {
    // The target folder was created for this run, so a file already at this path is taken to come
    // from an earlier entry of the same name.
    if (file.status().code() == core::StatusCode::kExists) {
      return core::Status::Corruption("the archive holds " + name + " twice");
    }
    return file.status();
  }
  std::vector<char> buf(kChunk);
  uint64_t at = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
    if (n < 0) {
      return core::Status::Corruption("entry " + name + ": " + zip_message(zip_file_get_error(zf)));
    }
    if (n == 0) break;
    INV_RETURN_IF_ERROR((*file)->write(at, buf.data(), static_cast<size_t>(n)));
    at += static_cast<uint64_t>(n);
  }
  // Catches an entry that ends early or runs past the size listed in the archive, which the caller
  // also adds to its byte count.
  if (at != size) {
    return core::Status::Corruption("entry " + name + ": " + std::to_string(at) +
                                    " bytes where the archive says " + std::to_string(size));
  }
  // The guard lets go first so the entry is not closed twice, and the close is made by hand
  // because its result matters.
  if (zip_fclose(guard.release()) != 0) {
    return core::Status::Corruption("entry " + name + ": its check sum disagrees");
  }
  return (*file)->sync();
}

}  // namespace

// Returns the number of files and their uncompressed bytes; empty folders are stored but not
// counted. A failure before the final rename leaves whatever stood at `archive` untouched.
core::Result<ArchiveCount> zip_folder(core::Env& env, const std::string& folder_in,
                                      const std::string& archive) {
  const std::string folder = without_trailing_slash(folder_in);
  if (!env.is_dir(folder)) return core::Status::NotFound("folder " + folder + " does not exist");
  // Otherwise an existing archive, or the temporary one, could be picked up as part of its own
  // contents.
  if (lexically_inside(folder, archive)) {
    return core::Status::InvalidArgument("the archive " + archive + " lies inside the folder " +
                                         folder + " it archives");
  }
  const std::string archive_dir = parent_of(archive);
  if (!env.is_dir(archive_dir)) {
    return core::Status::NotFound("folder " + archive_dir + " does not exist");
  }
  Collected collected;
  INV_RETURN_IF_ERROR(collect(env, folder, "", collected));
  // A tree made up only of empty folders is refused too.
  if (collected.files.empty()) {
    return core::Status::InvalidArgument("the folder " + folder + " holds no file");
  }

  std::string temp = core::temporary_name(archive);
  while (env.exists(temp)) temp = core::temporary_name(archive);
  // Declared before the handle so that it is destroyed after it, because discarding an archive
  // still calls its sources. Each source is held by pointer, so its address stays valid for libzip
  // while the vector grows.
  std::vector<std::unique_ptr<EnvSource>> sources;
  sources.push_back(std::make_unique<EnvSource>(env, "", temp));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = sources.front()->make(&error);
  if (out == nullptr) {
    const std::string why = zip_message(&error);
    zip_error_fini(&error);
    return core::Status::IOError(archive + ": " + why);
  }
  ZipHandle za(zip_open_from_source(out, ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (za == nullptr) {
    // libzip takes over a source only when the call succeeds, so after a failure it is freed here;
    // the same holds for zip_file_add() below.
    zip_source_free(out);
    const std::string why = zip_message(&error);
    zip_error_fini(&error);
    return first_failure(sources, core::Status::IOError(archive + ": " + why));
  }
  zip_error_fini(&error);

  ArchiveCount count;
  auto add_failed = [&](const std::string& name) {
    return core::Status::IOError(archive + ": cannot add " + name + ": " +
                                 zip_message(zip_get_error(za.get())));
  };
  for (const std::string& name : collected.empty_folders) {
    if (zip_dir_add(za.get(), name.c_str(), ZIP_FL_ENC_GUESS) < 0) return add_failed(name);
  }
  for (const auto& [name, path] : collected.files) {
    // Taken for the count only. The contents are not read until zip_close(), so a file that
    // changes in between may be stored with another size.
    INV_ASSIGN_OR_RETURN(const uint64_t size, env.file_size(path));
    sources.push_back(std::make_unique<EnvSource>(env, path));
    zip_source_t* src = sources.back()->make(zip_get_error(za.get()));
    if (src == nullptr) return add_failed(name);
    const zip_int64_t index = zip_file_add(za.get(), name.c_str(), src, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      zip_source_free(src);
      return add_failed(name);
    }
    if (zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 kBestLevel) != 0) {
      return add_failed(name);
    }
    ++count.files;
    count.bytes += size;
  }
  // All reading, compressing and writing happens here. On failure the handle is still ours: the
  // message is taken from it first, then it is discarded, then any temporary file left is removed.
  if (zip_close(za.get()) != 0) {
    const core::Status failed = first_failure(
        sources, core::Status::IOError(archive + ": " + zip_message(zip_get_error(za.get()))));
    za.reset();
    if (env.exists(temp)) (void)env.remove(temp);
    return failed;
  }
  (void)za.release();  // zip_close freed it
  const core::Status renamed = env.rename(temp, archive);
  if (!renamed.ok()) {
    (void)env.remove(temp);
    return renamed;
  }
  return count;
}

// Accepts only relative names with forward slashes that stay below the folder they are joined to.
// "a/b.txt" and "docs/" pass; "/a", "C:x", "a\b", "a//b", "./a" and "a/../b" are refused, the last
// even though it would resolve inside the folder.
core::Status check_entry_name(std::string_view name) {
  auto refuse = [&](const char* why) {
    return core::Status::InvalidArgument("the archive entry \"" + std::string(name) + "\" " + why);
  };
  if (name.empty()) return refuse("has no name");
  if (name.front() == '/' || name.front() == '\\') return refuse("is an absolute path");
  if (name.size() >= 2 && name[1] == ':') return refuse("names a drive");
  if (name.find('\\') != std::string_view::npos) return refuse("holds a backslash");
  if (name.find('\0') != std::string_view::npos) return refuse("holds a NUL byte");
  std::string_view rest = name;
  // One trailing slash marks a folder entry and is not a component. Only one is removed, so
  // "docs//" still shows an empty part and is refused.
  if (rest.back() == '/') rest.remove_suffix(1);
  size_t pos = 0;
  while (pos <= rest.size()) {
    // Without a further slash the part runs to the end, and pos then becomes size + 1, which ends
    // the loop.
    const size_t slash = std::min(rest.find('/', pos), rest.size());
    const std::string_view part = rest.substr(pos, slash - pos);
    if (part.empty()) return refuse("has an empty path component");
    if (part == "..") return refuse("leaves the folder (\"..\")");
    if (part == ".") return refuse("has a \".\" component");
    pos = slash + 1;
  }
  return core::Status::Ok();
}

core::Result<ArchiveCount> unzip_to_new_folder(core::Env& env, const std::string& archive,
                                               const std::string& target_in) {
  const std::string target = without_trailing_slash(target_in);
  if (!env.exists(archive)) return core::Status::NotFound("archive " + archive + " does not exist");
  // The target must be new because a failed extraction deletes it whole, which would take earlier
  // contents with it.
  if (env.exists(target)) return core::Status::Exists(target + " exists already");

  // Declared before the handle, which keeps using it until it is discarded at the end of the
  // function.
  EnvSource reader(env, archive);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = reader.make(&error);
  zip_t* opened =
      src == nullptr ? nullptr : zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (opened == nullptr) {
    if (src != nullptr) zip_source_free(src);
    // The code and text are read before the error is released. An Env failure wins; otherwise a
    // file that is no zip or is inconsistent counts as corruption, and anything else as an I/O
    // error.
    const int code = zip_error_code_zip(&error);
    const std::string why = zip_message(&error);
    zip_error_fini(&error);
    if (!reader.status().ok()) return reader.status();
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) {
      return core::Status::Corruption(archive + " is not a readable zip archive: " + why);
    }
    return core::Status::IOError(archive + ": " + why);
  }
  zip_error_fini(&error);
  ZipHandle za(opened);

  const zip_int64_t n = zip_get_num_entries(za.get(), 0);
  struct Entry {
    std::string name;
    uint64_t size = 0;
  };
  std::vector<Entry> entries;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    // libzip marks which fields it filled in, so success alone does not prove that the name and
    // size are present.
    if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
        (st.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) {
      return core::Status::Corruption(archive + ": entry " + std::to_string(i + 1) +
                                      " cannot be read");
    }
    // Every name is checked before the target is created, so one bad entry refuses the whole
    // archive with nothing written.
    INV_RETURN_IF_ERROR(check_entry_name(st.name));
    entries.push_back({st.name, st.size});
  }

  INV_RETURN_IF_ERROR(env.create_dir(target));
  ArchiveCount count;
  auto extract_all = [&]() -> core::Status {
    // Entries were stored in archive order without gaps, so i is also the entry's index in libzip.
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const std::string path = target + "/" + e.name;
      if (e.name.back() == '/') {
        INV_RETURN_IF_ERROR(env.create_dir(without_trailing_slash(path)));
        continue;
      }
      // An archive need not list its folders, so each file's parent is created from its own path;
      // this also requires create_dir() to accept a folder that already exists.
      INV_RETURN_IF_ERROR(env.create_dir(parent_of(path)));
      INV_RETURN_IF_ERROR(extract_entry(env, za.get(), i, e.name, e.size, path));
      ++count.files;
      count.bytes += e.size;
    }
    return core::Status::Ok();
  };
  const core::Status extracted = extract_all();
  // The extraction error is returned even if the removal fails as well.
  if (!extracted.ok()) {
    (void)remove_tree(env, target);
    return extracted;
  }
  return count;
}

// Compares names without looking at the disk, so links are not followed. Case is ignored: "Data"
// contains "data/x.zip". A folder is not inside itself, and an absolute path never matches a
// relative one.
bool lexically_inside(const std::string& folder, const std::string& path) {
  auto components = [](const std::string& p) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= p.size()) {
      const size_t slash = std::min(p.find('/', pos), p.size());
      const std::string part = p.substr(pos, slash - pos);
      // ".." cancels the component before it, so "a/b/../c" becomes a, c. With nothing left to
      // cancel it is kept, so "../a" and "a" stay different.
      if (part == "..") {
        if (!out.empty() && out.back() != "..") {
          out.pop_back();
        } else {
          out.push_back(part);
        }
      } else if (!part.empty() && part != ".") {
        out.push_back(folded(part));
      }
      pos = slash + 1;
    }
    return out;
  };
  const std::vector<std::string> f = components(folder);
  const std::vector<std::string> p = components(path);
  if ((folder.starts_with('/')) != (path.starts_with('/'))) return false;
  return p.size() > f.size() && std::equal(f.begin(), f.end(), p.begin());
}

// Deletes children before their folder and stops at the first failure, which leaves the rest of
// the tree in place. A plain file is simply removed.
core::Status remove_tree(core::Env& env, const std::string& path) {
  if (env.is_dir(path)) {
    INV_ASSIGN_OR_RETURN(const std::vector<core::DirEntry> entries, env.list(path));
    for (const core::DirEntry& e : entries) {
      INV_RETURN_IF_ERROR(remove_tree(env, path + "/" + e.name));
    }
  }
  return env.remove(path);
}

// Moves the old folder aside, moves the replacement in, then deletes the old one, so the old
// contents exist until the new ones are in place. Between the two renames nothing stands at
// `folder`.
core::Status replace_folder(core::Env& env, const std::string& folder_in,
                            const std::string& replacement) {
  const std::string folder = without_trailing_slash(folder_in);
  std::string aside = core::temporary_name(folder);
  while (env.exists(aside)) aside = core::temporary_name(folder);
  INV_RETURN_IF_ERROR(env.rename(folder, aside));
  const core::Status moved = env.rename(without_trailing_slash(replacement), folder);
  if (!moved.ok()) {
    // Puts the old folder back. If that fails too, the message names where it now lies, as the
    // user must restore it by hand.
    const core::Status back = env.rename(aside, folder);
    if (!back.ok()) {
      return core::Status::IOError(moved.message() +
                                   "; the old folder could not be put back and stays at " + aside +
                                   ": " + back.message());
    }
    return moved;
  }
  // An error from here on does not mean the swap failed: the new folder is in place and only the
  // old copy remains, so a caller should not simply retry.
  const core::Status removed = remove_tree(env, aside);
  if (!removed.ok()) {
    return core::Status::IOError("the folder " + folder + " was replaced, but its old copy " +
                                 aside + " could not be removed: " + removed.message());
  }
  return core::Status::Ok();
}

}  // namespace framework
