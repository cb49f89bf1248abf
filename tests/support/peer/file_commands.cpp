// Peer commands on plain files and byte-range locks, through the real file system:
//   open PATH                                   -> ok
//   lock PATH OFFSET LEN shared|exclusive       -> ok | locked
//   unlock PATH OFFSET LEN                      -> ok
//   close PATH                                  -> ok   (the file and its locks, or the
//                                                        instance lock on PATH)
//   instance PATH                               -> ok | locked
#include <map>
#include <memory>

#include "platform/core/env.h"
#include "platform/core/instance_lock.h"
#include "tests/support/peer/peer_commands.h"

namespace {

std::map<std::string, std::unique_ptr<core::File>>& open_files() {
  static std::map<std::string, std::unique_ptr<core::File>> files;
  return files;
}

std::map<std::string, core::SingleInstanceLock>& instance_locks() {
  static std::map<std::string, core::SingleInstanceLock> locks;
  return locks;
}

core::File* find_open(const std::string& path) {
  const auto it = open_files().find(path);
  return it == open_files().end() ? nullptr : it->second.get();
}

// Reads "PATH OFFSET LEN" from args[0..2]: the open file and the byte range, or nullptr
// with `reply` set to the usage or not-open error.
core::File* file_and_range(const peer::Args& args, const char* usage_text, uint64_t* offset,
                           uint64_t* len, std::string* reply) {
  const auto o = peer::parse_u64(args[1]);
  const auto n = peer::parse_u64(args[2]);
  if (!o || !n) {
    *reply = peer::usage(usage_text);
    return nullptr;
  }
  *offset = *o;
  *len = *n;
  core::File* file = find_open(args[0]);
  if (file == nullptr) {
    *reply = peer::not_open(args[0]);
  }
  return file;
}

INV_PEER_COMMAND("open", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("open PATH");
  }
  if (find_open(args[0]) != nullptr) {
    return peer::error(args[0] + " is already open");
  }
  auto file =
      core::posix_env()->open(args[0], core::OpenMode::kReadWrite, core::CreateMode::kOpenExisting);
  if (!file.ok()) {
    return peer::reply(file.status());
  }
  open_files()[args[0]] = std::move(file).value();
  return "ok";
});

INV_PEER_COMMAND("lock", [](const peer::Args& args) -> std::string {
  const char* kUsage = "lock PATH OFFSET LEN shared|exclusive";
  if (args.size() != 4 || (args[3] != "shared" && args[3] != "exclusive")) {
    return peer::usage(kUsage);
  }
  uint64_t offset = 0;
  uint64_t len = 0;
  std::string reply;
  core::File* file = file_and_range(args, kUsage, &offset, &len, &reply);
  if (file == nullptr) {
    return reply;
  }
  const auto kind = args[3] == "shared" ? core::LockKind::kShared : core::LockKind::kExclusive;
  return peer::reply(file->try_lock(offset, len, kind));
});

INV_PEER_COMMAND("unlock", [](const peer::Args& args) -> std::string {
  const char* kUsage = "unlock PATH OFFSET LEN";
  if (args.size() != 3) {
    return peer::usage(kUsage);
  }
  uint64_t offset = 0;
  uint64_t len = 0;
  std::string reply;
  core::File* file = file_and_range(args, kUsage, &offset, &len, &reply);
  if (file == nullptr) {
    return reply;
  }
  return peer::reply(file->unlock(offset, len));
});

INV_PEER_COMMAND("close", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("close PATH");
  }
  const bool closed = open_files().erase(args[0]) + instance_locks().erase(args[0]) > 0;
  return closed ? "ok" : peer::not_open(args[0]);
});

INV_PEER_COMMAND("instance", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("instance PATH");
  }
  if (instance_locks().count(args[0]) != 0) {
    return peer::error("the instance lock on " + args[0] + " is already held here");
  }
  auto lock = core::SingleInstanceLock::acquire(*core::posix_env(), args[0]);
  if (!lock.ok()) {
    return peer::reply(lock.status());
  }
  instance_locks().emplace(args[0], std::move(lock).value());
  return "ok";
});

}  // namespace
