/*
 * Creates tables under random eight-character names, opens them exclusively, and removes them
 * again by name or by sweeping a folder. Both creating functions wrap their writing step in a
 * callback and hand it to one loop, which draws names until a write succeeds and then opens the
 * result. Whether a name is free is decided by the write reporting kExists, not by a check
 * beforehand. Deleting by name refuses a table this catalog has open; the sweep passes over such
 * tables and also tries a lock to detect other users.
 */
#include "platform/data/work_table.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <random>

#include "platform/core/path.h"
#include "platform/data/query_internal.h"
#include "platform/data/result_writer.h"
#include "platform/table/dbf_format.h"
#include "platform/table/table_ops.h"

namespace data {

namespace {

constexpr uint64_t kDigitsSpace = 100'000'000;          // 10^8
constexpr uint64_t kUnderscoreSpace = 78'364'164'096;  // 36^7
constexpr std::string_view kBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Upper case, because delete_work_table compares upper-cased names. Each is four characters long,
// which its length test relies on.
constexpr std::array<std::string_view, 4> kExtensions = {".DBF", ".FPT", ".CDX", ".IDX"};

// The added constant is odd, so the state runs through all 2^64 values before it repeats, and the
// mixing steps are one-to-one. The same starting state gives the same sequence of names.
uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

using WriteFn = std::function<core::Result<std::shared_ptr<const NullMask>>(core::Env& env,
                                                                             const std::string& path)>;

// Tries candidate names until `write` creates the table under one, then opens it
// exclusively.
core::Result<QueryResult> make_work_table(table::Catalog& catalog, const std::string& folder,
                                          const WorkTableOptions& options, const WriteFn& write,
                                          uint32_t rows) {
  core::Env& env = catalog.env();
  if (!env.is_dir(folder)) {
    return core::Status::NotFound(folder + ": no such folder for a work table");
  }
  WorkTableNamer own;
  // A caller's namer carries its state from one table to the next; without one, each call seeds a
  // fresh namer.
  WorkTableNamer* namer = options.namer != nullptr ? options.namer : &own;
  // With max_attempts at zero or below, nothing is written and the call ends with kExists.
  for (int attempt = 0; attempt < options.max_attempts; ++attempt) {
    const std::string name = namer->next(options.form);
    INV_ASSIGN_OR_RETURN(const std::string path, core::path_in_folder(folder, name + ".DBF"));
    // The write itself is the test for a free name, because another process could take the name
    // between a check and the creation. Only kExists leads to another draw; any other failure ends
    // the call.
    auto nulls = write(env, path);
    if (!nulls.ok()) {
      if (nulls.status().is(core::StatusCode::kExists)) {
        continue;
      }
      return nulls.status();
    }
    table::OpenOptions open;
    open.mode = table::ShareMode::kExclusive;
    auto opened = catalog.open(path, open);
    if (!opened.ok()) {
      // Removes the table and its memo file, so a failed open does not leave them in the folder.
      // Removal results are ignored, which keeps the open error as the one reported.
      for (const std::string& p : {path, table::memo_path_for(path)}) {
        if (env.exists(p)) {
          (void)env.remove(p);
        }
      }
      return core::Status(opened.status().code(), path +
                                                      ": the new work table could not be opened "
                                                      "exclusively, it was removed: " +
                                                      opened.status().message());
    }
    QueryResult r;
    r.table = std::move(*opened);
    r.nulls = std::move(*nulls);
    r.name = name;
    r.path = path;
    r.rows = rows;
    return r;
  }
  return core::Status::Exists(folder + ": no free work table name after " +
                              std::to_string(options.max_attempts) + " attempts");
}

}  // namespace

WorkTableNamer::WorkTableNamer() {
  std::random_device device;
  const auto now = static_cast<uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count());
  // One draw fills the upper 32 bits and the other the lower. The clock is mixed in because the
  // standard allows random_device to be deterministic, and two runs would then draw the same
  // names.
  state_ = (static_cast<uint64_t>(device()) << 32) ^ device() ^ now;
}

WorkTableNamer::WorkTableNamer(uint64_t seed) : state_(seed) {}

std::string WorkTableNamer::next(WorkTableNameForm form) {
  uint64_t v = splitmix64(state_);
  if (form == WorkTableNameForm::kDigits) {
    // The remainder is below 10^8 and fits eight digits. They are filled from the right over a
    // string of zeros, so 1234 becomes "00001234".
    v %= kDigitsSpace;
    std::string out(8, '0');
    for (int i = 7; i >= 0 && v > 0; --i) {
      out[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    return out;
  }
  // The remainder is below 36^7, so seven base-36 digits suffice and index 0 keeps its underscore.
  // For 37, the last digit is 37 % 36 = 1 and the one before it is 1, giving "_0000011".
  v %= kUnderscoreSpace;
  std::string out = "_0000000";
  for (int i = 7; i >= 1 && v > 0; --i) {
    out[static_cast<size_t>(i)] = kBase36[v % 36];
    v /= 36;
  }
  return out;
}

// Accepts exactly the shapes that next() yields, in upper case only: "_00000AB" passes and
// "_00000ab" does not.
bool is_work_table_name(std::string_view name, WorkTableNameForm form) {
  if (name.size() != 8) {
    return false;
  }
  if (form == WorkTableNameForm::kDigits) {
    for (char c : name) {
      if (c < '0' || c > '9') {
        return false;
      }
    }
    return true;
  }
  if (name[0] != '_') {
    return false;
  }
  for (char c : name.substr(1)) {
    if (kBase36.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

core::Result<QueryResult> select_into_work_table(const Query& query, table::Catalog& catalog,
                                                 const std::string& folder,
                                                 const WorkTableOptions& options,
                                                 const QueryEnvironment& environment) {
  // Prepared once, outside the callback, so a name collision repeats only the writing and not the
  // preparation.
  INV_ASSIGN_OR_RETURN(auto selection, query_internal::Selection::prepare(query, environment));
  const WriteFn write =
      [&](core::Env& env, const std::string& path) -> core::Result<std::shared_ptr<const NullMask>> {
    INV_ASSIGN_OR_RETURN(std::shared_ptr<query_internal::BitNullMask> nulls,
                         selection->write(env, path));
    return std::shared_ptr<const NullMask>(std::move(nulls));
  };
  // rows() is evaluated before make_work_table runs the callback, so the count has to be settled
  // by prepare(). The callback captures locals by reference, which holds because it is used only
  // during this call.
  return make_work_table(catalog, folder, options, write, selection->rows());
}

core::Result<QueryResult> create_work_table(table::Catalog& catalog, const std::string& folder,
                                            std::vector<table::FieldSpec> fields,
                                            const WorkTableOptions& options) {
  // Field specs are normalized before a name is drawn, so a list that is refused creates no file.
  INV_ASSIGN_OR_RETURN(const std::vector<table::FieldSpec> specs,
                       table::normalize_specs(std::move(fields)));
  const WriteFn write =
      [&](core::Env& env, const std::string& path) -> core::Result<std::shared_ptr<const NullMask>> {
    // Each attempt gets its own writer over the same specs. A kExists from create() leaves through
    // the macro and makes the loop draw another name.
    INV_ASSIGN_OR_RETURN(std::unique_ptr<ResultWriter> writer,
                         ResultWriter::create(env, path, specs, 0));
    INV_RETURN_IF_ERROR(writer->finish());
    return std::shared_ptr<const NullMask>(
        std::make_shared<query_internal::BitNullMask>(specs.size()));
  };
  return make_work_table(catalog, folder, options, write, 0);
}

// Works in two passes: the first collects the matching files, the second removes them. An open
// table is therefore noticed before anything has been deleted.
core::Status delete_work_table(table::Catalog& catalog, const std::string& folder,
                               std::string_view name) {
  core::Env& env = catalog.env();
  INV_ASSIGN_OR_RETURN(const std::string table_path,
                       core::path_in_folder(folder, std::string(name) + ".DBF"));
  // Listing the folder finds the files in whatever case they were written. A missing folder counts
  // as success, as there is nothing to delete.
  auto listed = env.list(folder);
  if (!listed.ok()) {
    return listed.status().is(core::StatusCode::kNotFound) ? core::Status::Ok() : listed.status();
  }
  const std::string stem = core::upper(name);
  std::vector<std::string> doomed;
  for (const core::DirEntry& e : *listed) {
    // The 4 is the extension with its dot: for an eight-character name only entries of 12
    // characters are looked at, so a longer name with the same beginning is left alone.
    if (e.is_dir || e.name.size() != stem.size() + 4) {
      continue;
    }
    const std::string upper = core::upper(e.name);
    if (upper.compare(0, stem.size(), stem) != 0) {
      continue;
    }
    const std::string_view ext = std::string_view(upper).substr(stem.size());
    if (std::find(kExtensions.begin(), kExtensions.end(), ext) == kExtensions.end()) {
      continue;
    }
    INV_ASSIGN_OR_RETURN(std::string path, core::path_in_folder(folder, e.name));
    if (ext == ".DBF" && catalog.find_open(path) != nullptr) {
      return core::Status::InUse(path + ": the work table is still open; close it first");
    }
    doomed.push_back(std::move(path));
  }
  core::Status first;
  std::string left;
  for (const std::string& path : doomed) {
    core::Status s = env.remove(path);
    // A file that has vanished meanwhile counts as deleted. The loop goes on after a failure, so
    // the final message carries the first error but lists each path left behind.
    if (!s.ok() && !s.is(core::StatusCode::kNotFound)) {
      if (first.ok()) {
        first = s;
      }
      left += (left.empty() ? "" : ", ") + path;
    }
  }
  if (!first.ok()) {
    return core::Status(first.code(), table_path + ": deleting the work table left " + left +
                                          ": " + first.message());
  }
  return core::Status::Ok();
}

namespace {

// Broader than is_work_table_name: any length passes if the first character is '_' or a digit, so
// "1abc.DBF" matches too. The length test rules out a bare ".dbf" and ensures that name[0] belongs
// to the stem.
bool is_swept_table_name(std::string_view name) {
  if (name.size() <= 4 || !core::equals_ignore_case(name.substr(name.size() - 4), ".dbf")) {
    return false;
  }
  return name[0] == '_' || (name[0] >= '0' && name[0] <= '9');
}

// A failed removal is not reported; the result lists only what was really deleted.
void remove_listed(core::Env& env, const std::string& path, SweepResult& result) {
  if (env.remove(path).ok()) {
    result.deleted.push_back(path);
  }
}

void sweep_table(table::Catalog& catalog, const std::string& path, SweepResult& result) {
  core::Env& env = catalog.env();
  // Asked before the file is opened, so a table open in this catalog is reported without touching
  // it.
  if (catalog.find_open(path) != nullptr) {
    result.in_use.push_back(path);
    return;
  }
  auto file = env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kOpenExisting);
  if (!file.ok()) {
    return;
  }
  // Tries a one-byte exclusive lock without waiting. kLocked means another holder, and the table
  // is reported as in use; any other lock failure leaves it in place and unreported.
  const core::Status lock =
      (*file)->try_lock(table::dbf::kModeRegionOffset, 1, core::LockKind::kExclusive);
  if (!lock.ok()) {
    if (lock.is(core::StatusCode::kLocked)) {
      result.in_use.push_back(path);
    }
    return;
  }
  // Companion paths are gathered while the table still exists, and extensions without a file are
  // skipped. The lock is held until the table and its companions have been handled.
  std::vector<std::string> companions;
  for (const std::string_view ext : {".fpt", ".dbt", ".cdx", ".idx"}) {
    auto c = core::find_companion(env, path, ext);
    if (c.ok()) {
      companions.push_back(*c);
    }
  }
  remove_listed(env, path, result);
  for (const std::string& c : companions) {
    remove_listed(env, c, result);
  }
  (void)(*file)->unlock(table::dbf::kModeRegionOffset, 1);
}

}  // namespace

// Works from a listing taken once at the start. A folder that cannot be listed gives an empty
// result, and trouble with one table does not stop the sweep of the others.
SweepResult sweep_work_tables(table::Catalog& catalog, const std::string& folder) {
  SweepResult result;
  auto entries = catalog.env().list(folder);
  if (!entries.ok()) {
    return result;
  }
  for (const core::DirEntry& e : *entries) {
    if (e.is_dir || !is_swept_table_name(e.name)) {
      continue;
    }
    auto path = core::path_in_folder(folder, e.name);
    if (path.ok()) {
      sweep_table(catalog, *path, result);
    }
  }
  return result;
}

}  // namespace data
