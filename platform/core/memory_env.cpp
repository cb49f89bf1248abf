/*
 * Models a file tree in memory as one sorted map from normalized path to node, where a node holds
 * the content, the folder flag and the byte-range locks. Env calls reduce a path to its key and
 * look it up under the state's single mutex, which open files also take to reach content, size or
 * locks. Open files share ownership of both node and state, so they keep working after their path
 * is removed or the Env is destroyed. Sorted keys put a folder's descendants side by side, which
 * listing, emptiness checks and folder renames rely on.
 */
#include "platform/core/memory_env.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

namespace core {

namespace {

// The largest signed 64-bit offset. Ranges ending beyond it are refused, so later sums of offset
// and length cannot wrap.
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// A held byte range [start, end) of one File (its owner id).
struct LockRange {
  uint64_t owner = 0;
  uint64_t start = 0;
  // Exclusive, so ranges that merely touch, such as [0, 4) and [4, 8), do not overlap.
  uint64_t end = 0;
  LockKind kind = LockKind::kShared;
};

// A file or folder: the in-memory inode. Files opened on it keep it alive after it is
// removed or replaced, and its locks go with it.
struct Node {
  bool is_dir = false;
  std::string data;
  std::vector<LockRange> locks;
};

// A path reduced to its key ("/a/b"), remembering whether it was written with a
// trailing separator, which makes it name a folder only.
struct Key {
  std::string key;
  bool trailing = false;
};

// Keeps a stack of parts: "." and empty parts are skipped and ".." pops one, or does nothing at
// the root. "/a/./b//../c/" gives the key "/a/c" with trailing set. There is no current folder, so
// "a" and "/a" give the same key, and an empty path gives "/".
Key normalize(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) {
      slash = path.size();
    }
    const std::string part = path.substr(pos, slash - pos);
    // When no slash is left, this moves pos to size + 1, which ends the loop.
    pos = slash + 1;
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
      continue;
    }
    parts.push_back(part);
  }
  Key out;
  for (const auto& part : parts) {
    out.key += "/" + part;
  }
  if (out.key.empty()) {
    out.key = "/";
  }
  // The root never counts as trailing, because its own key is the separator.
  out.trailing = path.size() > 1 && path.back() == '/' && out.key != "/";
  return out;
}

// "/a/b" gives "/a", and "/a" gives "/". The root is its own parent, so a walk upwards has to stop
// at an existing node and not wait for an empty key.
std::string parent_of(const std::string& key) {
  const size_t slash = key.rfind('/');
  return slash == 0 ? "/" : key.substr(0, slash);
}

// The closing slash keeps siblings apart: with "/a/" as prefix, "/ab" is not taken for a child of
// "/a".
std::string child_prefix(const std::string& key) { return key == "/" ? "/" : key + "/"; }

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

Status sys_error(StatusCode code, const std::string& op, const std::string& path,
                 const char* reason) {
  return {code, op + " " + path + ": " + reason};
}

Status check_range(const std::string& op, const std::string& path, uint64_t offset, uint64_t len) {
  // Compares by subtraction because offset + len could wrap around; the first test keeps the
  // subtraction from going below zero. At offset 2^63 - 1 a length of 0 passes and a length of 1
  // is refused.
  if (offset > kMaxOffset || len > kMaxOffset - offset) {
    return Status::InvalidArgument(op + " " + path + ": range at " + std::to_string(offset) +
                                   " of " + std::to_string(len) + " bytes ends past 2^63");
  }
  return Status::Ok();
}

// Cuts [start, end) out of one owner's ranges and keeps every other range as it is. Cutting [12,
// 15) from a held [10, 20) leaves [10, 12) and [15, 20), both of the old kind. The caller must
// hold the state's mutex.
void drop_own_locks(Node& node, uint64_t owner, uint64_t start, uint64_t end) {
  std::vector<LockRange> kept;
  // One owner's ranges never overlap, since try_lock() cuts before it adds. So at most one range
  // is split in two, and the list grows by at most one.
  kept.reserve(node.locks.size() + 1);
  for (const auto& r : node.locks) {
    if (r.owner != owner || r.end <= start || end <= r.start) {
      kept.push_back(r);
      continue;
    }
    if (r.start < start) {
      kept.push_back({r.owner, r.start, start, r.kind});
    }
    if (end < r.end) {
      kept.push_back({r.owner, end, r.end, r.kind});
    }
  }
  node.locks = std::move(kept);
}

}  // namespace

struct MemoryEnvState {
  // Guards the map, the owner counter and the content and locks of each node. find() and
  // has_children() do not take it themselves; their callers must hold it.
  std::mutex mu;
  std::map<std::string, std::shared_ptr<Node>> nodes;
  // Increases with each open and is not handed out twice, so a lock cannot be mistaken for one of
  // an earlier File.
  uint64_t next_owner = 1;

  std::shared_ptr<Node> find(const Key& k) {
    const auto it = nodes.find(k.key);
    // A trailing slash on a plain file counts as missing, so callers of find() report kNotFound
    // for "/a.dbf/".
    if (it == nodes.end() || (k.trailing && !it->second->is_dir)) {
      return nullptr;
    }
    return it->second;
  }

  bool has_children(const std::string& key) {
    const std::string prefix = child_prefix(key);
    // Descendants of "/a" sort from "/a/" onwards, so looking at the first key not below the
    // prefix is enough.
    const auto it = nodes.lower_bound(prefix);
    return it != nodes.end() && starts_with(it->first, prefix) && it->first != key;
  }
};

namespace {

class MemoryFile final : public File {
 public:
  MemoryFile(std::string path, std::shared_ptr<MemoryEnvState> state, std::shared_ptr<Node> node,
             uint64_t owner, bool writable)
      : File(std::move(path)),
        state_(std::move(state)),
        node_(std::move(node)),
        owner_(owner),
        writable_(writable) {}

  // The end bound lies above any range try_lock() accepts, so all locks of this File go while
  // those of other Files on the node stay. The guard is released before the members are destroyed,
  // so the mutex is not freed while locked.
  ~MemoryFile() override {
    const std::lock_guard<std::mutex> guard(state_->mu);
    drop_own_locks(*node_, owner_, 0, std::numeric_limits<uint64_t>::max());
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  Result<size_t> read(uint64_t offset, void* buf, size_t n) override {
    INV_RETURN_IF_ERROR(check_range("read", path(), offset, n));
    const std::lock_guard<std::mutex> guard(state_->mu);
    const std::string& data = node_->data;
    // Must precede the subtraction below, which would wrap for an offset past the end.
    if (offset >= data.size()) {
      return size_t{0};
    }
    const size_t got = std::min(n, static_cast<size_t>(data.size() - offset));
    std::memcpy(buf, data.data() + offset, got);
    return got;
  }

  Status write(uint64_t offset, const void* buf, size_t n) override {
    INV_RETURN_IF_ERROR(check_writable("write"));
    INV_RETURN_IF_ERROR(check_range("write", path(), offset, n));
    // The range check above ensures this sum cannot wrap. The limit is tested before anything
    // changes, so a refused write leaves the content untouched.
    if (offset + n > MemoryEnv::kMaxFileSize) {
      return sys_error(StatusCode::kIOError, "write", path(),
                       "No space left on device (memory file limit)");
    }
    const std::lock_guard<std::mutex> guard(state_->mu);
    std::string& data = node_->data;
    if (offset + n > data.size()) {
      // A gap is filled with zeros: writing 2 bytes at offset 5 of a 3-byte file makes it 7 bytes
      // long, with bytes 3 and 4 zero.
      data.resize(static_cast<size_t>(offset + n), '\0');
    }
    // An empty write may come with a null buffer, which memcpy does not accept even for 0 bytes.
    if (n > 0) {
      std::memcpy(data.data() + offset, buf, n);
    }
    return Status::Ok();
  }

  Result<uint64_t> size() override {
    const std::lock_guard<std::mutex> guard(state_->mu);
    return static_cast<uint64_t>(node_->data.size());
  }

  Status truncate(uint64_t size) override {
    INV_RETURN_IF_ERROR(check_writable("truncate"));
    if (size > MemoryEnv::kMaxFileSize) {
      return sys_error(StatusCode::kIOError, "truncate", path(),
                       "No space left on device (memory file limit)");
    }
    const std::lock_guard<std::mutex> guard(state_->mu);
    // Shrinking drops the tail and growing appends zero bytes. Locks are kept apart from the
    // content and do not change.
    node_->data.resize(static_cast<size_t>(size), '\0');
    return Status::Ok();
  }

  // Writes are visible to every File on the node as soon as they return, so nothing is left to
  // flush.
  Status sync() override { return Status::Ok(); }

  Status try_lock(uint64_t offset, uint64_t len, LockKind kind) override {
    INV_RETURN_IF_ERROR(check_lock_args("lock", offset, len));
    if (kind == LockKind::kExclusive && !writable_) {
      return Status::InvalidArgument("lock " + path() +
                                     ": an exclusive lock needs the file opened for writing");
    }
    const uint64_t end = offset + len;
    const std::lock_guard<std::mutex> guard(state_->mu);
    // All conflicts are looked for before anything is changed, so a refused request leaves this
    // File's locks as they were.
    for (const auto& r : node_->locks) {
      const bool overlaps = r.start < end && offset < r.end;
      // Ranges of the same owner are ignored, so a File never blocks its own conversion. Two
      // shared ranges may overlap; it takes one exclusive side to conflict.
      if (r.owner != owner_ && overlaps &&
          (r.kind == LockKind::kExclusive || kind == LockKind::kExclusive)) {
        return Status::Locked(path() + ": bytes " + std::to_string(offset) + "+" +
                              std::to_string(len) + " are locked by another holder");
      }
    }
    // Cutting the range out first turns a repeated lock into a conversion. Holding [0, 10) shared
    // and taking [4, 6) exclusive leaves [0, 4) and [6, 10) shared and [4, 6) exclusive.
    drop_own_locks(*node_, owner_, offset, end);
    node_->locks.push_back({owner_, offset, end, kind});
    return Status::Ok();
  }

  Status unlock(uint64_t offset, uint64_t len) override {
    INV_RETURN_IF_ERROR(check_lock_args("unlock", offset, len));
    const std::lock_guard<std::mutex> guard(state_->mu);
    drop_own_locks(*node_, owner_, offset, offset + len);
    return Status::Ok();
  }

 private:
  Status check_writable(const char* op) const {
    if (!writable_) {
      return sys_error(StatusCode::kIOError, op, path(),
                       "Bad file descriptor (opened for reading)");
    }
    return Status::Ok();
  }

  Status check_lock_args(const char* op, uint64_t offset, uint64_t len) const {
    if (len == 0) {
      return Status::InvalidArgument(std::string(op) + " " + path() + ": empty range");
    }
    return check_range(op, path(), offset, len);
  }

  std::shared_ptr<MemoryEnvState> state_;
  // Reached directly and not through the path, so removing, replacing or renaming the file does
  // not redirect this File.
  std::shared_ptr<Node> node_;
  uint64_t owner_;
  bool writable_;
};

}  // namespace

MemoryEnv::MemoryEnv() : state_(std::make_shared<MemoryEnvState>()) {
  auto root = std::make_shared<Node>();
  root->is_dir = true;
  // The root has to exist from the start: top-level files need it as their parent, and the upward
  // walk in create_dir() ends there at the latest. Both remove() and rename() refuse to take it
  // away.
  state_->nodes["/"] = std::move(root);
}

MemoryEnv::~MemoryEnv() = default;

Result<std::unique_ptr<File>> MemoryEnv::open(const std::string& path, OpenMode mode,
                                              CreateMode create) {
  if (create == CreateMode::kCreateOrTruncate && mode == OpenMode::kRead) {
    return Status::InvalidArgument("open " + path + ": truncating needs write access");
  }
  const Key k = normalize(path);
  // Held from the lookup to the insertion, so of two threads creating the same name exclusively
  // only one succeeds.
  const std::lock_guard<std::mutex> guard(state_->mu);
  std::shared_ptr<Node> node;
  // Searches the map directly because find() would report a file written with a trailing slash as
  // missing, while open() answers that case with its own error.
  const auto it = state_->nodes.find(k.key);
  if (it != state_->nodes.end()) {
    node = it->second;
    if (node->is_dir) {
      return sys_error(StatusCode::kIOError, "open", path, "Is a directory");
    }
    if (k.trailing) {
      return sys_error(StatusCode::kIOError, "open", path, "Not a directory");
    }
    if (create == CreateMode::kCreateNew) {
      return sys_error(StatusCode::kExists, "open", path, "File exists");
    }
    if (create == CreateMode::kCreateOrTruncate) {
      // Empties the node in place, so Files already open on it see the empty content and locks
      // held on it remain.
      node->data.clear();
    }
  } else {
    if (create == CreateMode::kOpenExisting) {
      return sys_error(StatusCode::kNotFound, "open", path, "No such file or directory");
    }
    // Parents are not created on the way: opening "/a/b" for creation without "/a" is kNotFound.
    const auto parent = state_->nodes.find(parent_of(k.key));
    if (parent == state_->nodes.end()) {
      return sys_error(StatusCode::kNotFound, "open", path, "No such file or directory");
    }
    if (!parent->second->is_dir) {
      return sys_error(StatusCode::kIOError, "open", path, "Not a directory");
    }
    if (k.trailing) {
      return sys_error(StatusCode::kIOError, "open", path, "Is a directory");
    }
    node = std::make_shared<Node>();
    state_->nodes[k.key] = node;
  }
  // Each open gets its own owner id, which is what makes two Files on the same path conflict.
  const uint64_t owner = state_->next_owner++;
  // The File gets the path as the caller wrote it, not the normalized key, so its messages use the
  // caller's spelling.
  return std::unique_ptr<File>(std::make_unique<MemoryFile>(path, state_, std::move(node), owner,
                                                            mode == OpenMode::kReadWrite));
}

bool MemoryEnv::exists(const std::string& path) {
  const std::lock_guard<std::mutex> guard(state_->mu);
  return state_->find(normalize(path)) != nullptr;
}

bool MemoryEnv::is_dir(const std::string& path) {
  const std::lock_guard<std::mutex> guard(state_->mu);
  const auto node = state_->find(normalize(path));
  return node != nullptr && node->is_dir;
}

Status MemoryEnv::remove(const std::string& path) {
  const Key k = normalize(path);
  const std::lock_guard<std::mutex> guard(state_->mu);
  const auto node = state_->find(k);
  if (node == nullptr) {
    return sys_error(StatusCode::kNotFound, "remove", path, "No such file or directory");
  }
  if (node->is_dir && (k.key == "/" || state_->has_children(k.key))) {
    return sys_error(StatusCode::kIOError, "remove", path, "Directory not empty");
  }
  // Drops only the map's reference. Files still open keep the node alive, and a new file created
  // under this name gets a fresh node.
  state_->nodes.erase(k.key);
  return Status::Ok();
}

Status MemoryEnv::rename(const std::string& from, const std::string& to) {
  const Key kf = normalize(from);
  const Key kt = normalize(to);
  const std::string what = from + " to " + to;
  const std::lock_guard<std::mutex> guard(state_->mu);
  auto& nodes = state_->nodes;
  // A shared pointer of its own, so the node survives when its old key is erased further down.
  const auto src = state_->find(kf);
  if (src == nullptr) {
    return sys_error(StatusCode::kNotFound, "rename", what, "No such file or directory");
  }
  const auto parent = nodes.find(parent_of(kt.key));
  if (parent == nodes.end()) {
    return sys_error(StatusCode::kNotFound, "rename", what, "No such file or directory");
  }
  if (!parent->second->is_dir) {
    return sys_error(StatusCode::kIOError, "rename", what, "Not a directory");
  }
  // Without this early return, renaming a folder with children to itself would be refused as a
  // target that is not empty.
  if (kf.key == kt.key) {
    return Status::Ok();
  }
  if (kf.key == "/" || kt.key == "/") {
    return sys_error(StatusCode::kIOError, "rename", what, "Device or resource busy");
  }
  const auto dst = nodes.find(kt.key);
  if (src->is_dir) {
    // Moving "/a" to "/a/b/c" would place the folder below itself and detach it from the root.
    // Moving it to "/ab" passes, because the prefix ends in a slash.
    if (starts_with(kt.key, child_prefix(kf.key))) {
      return sys_error(StatusCode::kInvalidArgument, "rename", what, "Invalid argument");
    }
    if (dst != nodes.end()) {
      if (!dst->second->is_dir) {
        return sys_error(StatusCode::kIOError, "rename", what, "Not a directory");
      }
      // An existing target folder may be replaced only while it is empty; otherwise its children
      // would mix with the ones moved in.
      if (state_->has_children(kt.key)) {
        return sys_error(StatusCode::kIOError, "rename", what, "Directory not empty");
      }
    }
    const std::string old_prefix = child_prefix(kf.key);
    std::vector<std::pair<std::string, std::shared_ptr<Node>>> moved;
    // Each key holds a full path, so everything below the folder must be rekeyed: moving "/a" to
    // "/b" turns "/a/x/y" into "/b/x/y". The nodes themselves are kept, so open Files and their
    // locks are unaffected.
    for (auto it = nodes.lower_bound(old_prefix);
         it != nodes.end() && starts_with(it->first, old_prefix);) {
      moved.emplace_back(child_prefix(kt.key) + it->first.substr(old_prefix.size()), it->second);
      // erase() returns the following entry, which keeps the walk valid while entries disappear.
      it = nodes.erase(it);
    }
    for (auto& [key, node] : moved) {
      nodes[key] = std::move(node);
    }
  } else if (kt.trailing || (dst != nodes.end() && dst->second->is_dir)) {
    return sys_error(StatusCode::kIOError, "rename", what, "Is a directory");
  }
  nodes.erase(kf.key);
  // Overwrites the target's entry if there is one. Files open on the replaced node keep its old
  // content.
  nodes[kt.key] = src;
  return Status::Ok();
}

Status MemoryEnv::create_dir(const std::string& path) {
  // Needs its own test because normalize() would turn an empty path into the root, and the call
  // would then succeed.
  if (path.empty()) {
    return Status::InvalidArgument("create folder: empty path");
  }
  const Key k = normalize(path);
  const std::lock_guard<std::mutex> guard(state_->mu);
  auto& nodes = state_->nodes;
  std::vector<std::string> missing;
  // Climbs from the target to the nearest existing ancestor, collecting missing folders. Nothing
  // is created until the climb ends, so a file in the way leaves no partial chain behind.
  for (std::string key = k.key;; key = parent_of(key)) {
    const auto it = nodes.find(key);
    if (it != nodes.end()) {
      if (!it->second->is_dir) {
        return Status::Exists("create folder " + path + ": " +
                              (key == k.key ? "a file has this name" : "a parent is a file"));
      }
      break;
    }
    missing.push_back(key);
  }
  // Collected deepest first, so the reverse order creates parents before children. For "/a/b/c"
  // with only "/a" present, "/a/b" is added and then "/a/b/c".
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    auto node = std::make_shared<Node>();
    node->is_dir = true;
    nodes[*it] = std::move(node);
  }
  return Status::Ok();
}

Result<std::vector<DirEntry>> MemoryEnv::list(const std::string& dir) {
  const Key k = normalize(dir);
  const std::lock_guard<std::mutex> guard(state_->mu);
  const auto node = state_->find(k);
  if (node == nullptr) {
    return sys_error(StatusCode::kNotFound, "list", dir, "No such file or directory");
  }
  if (!node->is_dir) {
    return sys_error(StatusCode::kIOError, "list", dir, "Not a directory");
  }
  // Keys sharing the prefix are contiguous and ordered by the child's name.
  const std::string prefix = child_prefix(k.key);
  std::vector<DirEntry> out;
  for (auto it = state_->nodes.lower_bound(prefix);
       it != state_->nodes.end() && starts_with(it->first, prefix); ++it) {
    const std::string rest = it->first.substr(prefix.size());
    // The empty rest is the root's own key, met when listing "/". A rest containing a slash lies
    // deeper: listing "/a" reports "x" for "/a/x" and skips "/a/x/y".
    if (rest.empty() || rest.find('/') != std::string::npos) {
      continue;
    }
    out.push_back({rest, it->second->is_dir});
  }
  return out;
}

Result<uint64_t> MemoryEnv::file_size(const std::string& path) {
  const std::lock_guard<std::mutex> guard(state_->mu);
  const auto node = state_->find(normalize(path));
  // Also taken for a plain file written with a trailing slash, because find() treats it as
  // missing.
  if (node == nullptr) {
    return sys_error(StatusCode::kNotFound, "size of", path, "No such file or directory");
  }
  if (node->is_dir) {
    return sys_error(StatusCode::kIOError, "size of", path, "Is a directory");
  }
  return static_cast<uint64_t>(node->data.size());
}

}  // namespace core
