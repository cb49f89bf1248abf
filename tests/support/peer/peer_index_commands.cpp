// Peer commands on compound index files, through the real file system (shared mode:
// every call takes the index lock and checks the change counter):
//   cdx_open PATH [ATTEMPTS]                 -> ok           (lock tries, default 40)
//   cdx_type PATH TAG character|integer      -> ok
//   cdx_insert PATH TAG KEY RECNO            -> ok | locked | error ...
//   cdx_remove PATH TAG KEY RECNO            -> ok | locked | error ...
//   cdx_seek PATH TAG KEY                    -> RECNO | none | locked
//   cdx_keys PATH TAG                        -> "KEY:RECNO,KEY:RECNO,..." (keys without
//                                               trailing blanks) | locked
//   cdx_count PATH TAG                       -> N | locked
//   cdx_close PATH                           -> ok
// KEY is the key text; for integer tags it is a decimal number encoded as an integer
// key.
#include <map>
#include <memory>
#include <string>

#include "platform/core/env.h"
#include "platform/table/cdx_file.h"
#include "platform/table/index_key.h"
#include "tests/support/peer/peer_commands.h"

namespace {

// Owns the open indexes, keyed by the path exactly as the command gave it, so later commands must
// spell it the same way.
std::map<std::string, std::unique_ptr<table::CdxFile>>& open_indexes() {
  static std::map<std::string, std::unique_ptr<table::CdxFile>> files;
  return files;
}

// Key types set by cdx_type, under "PATH|TAG". A tag with no entry is handled as character.
// cdx_close leaves these entries in place, as it erases only the open index.
std::map<std::string, table::KeyType>& tag_types() {
  static std::map<std::string, table::KeyType> types;
  return types;
}

// The pointer is borrowed from the map: it is good until cdx_close erases the entry or another
// cdx_open of the same path replaces it.
table::CdxFile* find_index(const std::string& path) {
  const auto it = open_indexes().find(path);
  return it == open_indexes().end() ? nullptr : it->second.get();
}

// Turns the key text of a command into the form the index stores. On an integer tag "42" becomes
// the encoded key of the number 42; on any other tag the text passes through unchanged, with no
// padding added here.
std::string encode(const std::string& path, const std::string& tag, const std::string& key) {
  const auto it = tag_types().find(path + "|" + tag);
  if (it != tag_types().end() && it->second == table::KeyType::kInteger) {
    return table::integer_key(static_cast<int32_t>(std::stol(key)));
  }
  return key;
}

// The reverse of encode, for replies. Integer keys come back as decimal text; other keys lose
// their trailing blanks, so "AB   " is shown as "AB" and an all-blank key as nothing.
std::string decode(const std::string& path, const std::string& tag, const std::string& key) {
  const auto it = tag_types().find(path + "|" + tag);
  if (it != tag_types().end() && it->second == table::KeyType::kInteger) {
    return std::to_string(table::decode_integer_key(key).value());
  }
  std::string k = key;
  while (!k.empty() && k.back() == ' ') {
    k.pop_back();
  }
  return k;
}

using peer::not_open;

INV_PEER_COMMAND("cdx_open", [](const peer::Args& args) -> std::string {
  if (args.empty() || args.size() > 2) {
    return peer::usage("cdx_open PATH [ATTEMPTS]");
  }
  table::CdxOptions options;
  // Without ATTEMPTS the default of CdxOptions stands.
  if (args.size() == 2) {
    const auto attempts = peer::parse_u64(args[1]);
    if (!attempts) {
      return peer::usage("cdx_open PATH [ATTEMPTS]");
    }
    options.lock_attempts = static_cast<int>(*attempts);
  }
  auto cdx = table::CdxFile::open(*core::posix_env(), args[0], options);
  if (!cdx.ok()) {
    return peer::reply(cdx.status());
  }
  // Assignment replaces an index already open under this path, which destroys the earlier CdxFile.
  open_indexes()[args[0]] = std::move(cdx).value();
  return "ok";
});

INV_PEER_COMMAND("cdx_type", [](const peer::Args& args) -> std::string {
  if (args.size() != 3 || (args[2] != "character" && args[2] != "integer")) {
    return peer::usage("cdx_type PATH TAG character|integer");
  }
  table::CdxFile* cdx = find_index(args[0]);
  if (cdx == nullptr) {
    return not_open(args[0]);
  }
  const auto type = args[2] == "integer" ? table::KeyType::kInteger : table::KeyType::kCharacter;
  // The type is kept in two places that must agree: this map steers encode and decode, while
  // set_key_type tells the index itself.
  tag_types()[args[0] + "|" + args[1]] = type;
  return peer::reply(cdx->set_key_type(args[1], type));
});

INV_PEER_COMMAND("cdx_insert", [](const peer::Args& args) -> std::string {
  // The word count is tested before args[3] is read, so a wrong count and a malformed number both
  // end in the usage reply.
  const auto recno = args.size() == 4 ? peer::parse_u64(args[3]) : std::nullopt;
  if (!recno) {
    return peer::usage("cdx_insert PATH TAG KEY RECNO");
  }
  table::CdxFile* cdx = find_index(args[0]);
  if (cdx == nullptr) {
    return not_open(args[0]);
  }
  // The status carries the outcome: peer::reply turns kLocked into "locked", which a test can tell
  // from a real error.
  return peer::reply(cdx->insert(args[1], encode(args[0], args[1], args[2]),
                                 static_cast<uint32_t>(*recno)));
});

INV_PEER_COMMAND("cdx_remove", [](const peer::Args& args) -> std::string {
  const auto recno = args.size() == 4 ? peer::parse_u64(args[3]) : std::nullopt;
  if (!recno) {
    return peer::usage("cdx_remove PATH TAG KEY RECNO");
  }
  table::CdxFile* cdx = find_index(args[0]);
  if (cdx == nullptr) {
    return not_open(args[0]);
  }
  // The entry is named by key and record number together, encoded just as cdx_insert does, so that
  // the same words remove what was inserted.
  return peer::reply(cdx->remove(args[1], encode(args[0], args[1], args[2]),
                                 static_cast<uint32_t>(*recno)));
});

INV_PEER_COMMAND("cdx_seek", [](const peer::Args& args) -> std::string {
  if (args.size() != 3) {
    return peer::usage("cdx_seek PATH TAG KEY");
  }
  table::CdxFile* cdx = find_index(args[0]);
  if (cdx == nullptr) {
    return not_open(args[0]);
  }
  // There are two layers to the result: a failed status means the search could not be done, while
  // an ok result without a value means no such key and gives "none".
  auto r = cdx->seek(args[1], encode(args[0], args[1], args[2]));
  if (!r.ok()) {
    return peer::reply(r.status());
  }
  return r->has_value() ? std::to_string(**r) : "none";
});

INV_PEER_COMMAND("cdx_keys", [](const peer::Args& args) -> std::string {
  if (args.size() != 2) {
    return peer::usage("cdx_keys PATH TAG");
  }
  table::CdxFile* cdx = find_index(args[0]);
  if (cdx == nullptr) {
    return not_open(args[0]);
  }
  auto entries = cdx->entries(args[1]);
  if (!entries.ok()) {
    return peer::reply(entries.status());
  }
  std::string out;
  for (const auto& e : *entries) {
    // The comma depends on out being non-empty. That holds after the first entry even for a blank
    // key, since the colon and record number are always added: a blank key at record 7 followed by
    // A at 9 gives ":7,A:9". A tag without entries gives an empty reply.
    out += (out.empty() ? "" : ",") + decode(args[0], args[1], e.key) + ":" +
           std::to_string(e.recno);
  }
  return out;
});

INV_PEER_COMMAND("cdx_count", [](const peer::Args& args) -> std::string {
  if (args.size() != 2) {
    return peer::usage("cdx_count PATH TAG");
  }
  table::CdxFile* cdx = find_index(args[0]);
  if (cdx == nullptr) {
    return not_open(args[0]);
  }
  // The count is a bare number on success; a failure goes through peer::reply, so a lock conflict
  // reads "locked".
  auto n = cdx->key_count(args[1]);
  return n.ok() ? std::to_string(*n) : peer::reply(n.status());
});

INV_PEER_COMMAND("cdx_close", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("cdx_close PATH");
  }
  // erase returns how many entries went, 0 or 1, so one call both destroys the CdxFile and tells
  // whether it was open.
  return open_indexes().erase(args[0]) > 0 ? "ok" : not_open(args[0]);
});

}  // namespace
