// UserStore: the user accounts of the framework's log-in, kept in a table (by default
// "AppUser.dbf" in the current folder) that several workstations share.
//
// The table holds no password. Each account stores an Argon2id hash (libsodium's
// crypto_pwhash, version 1.3, one lane) of its password with its own random 16-byte
// salt and the cost used, so two accounts with the same password have different
// hashes and the cost can be raised later without breaking older accounts. Checks
// compare hashes in constant time. Nothing here logs, shows or keeps a password.
//
// Fields (in this order):
//   USERNAME   C 20  the name as typed, trimmed; names match ignoring ASCII case
//   ALGORITHM  C 16  "ARGON2ID13 <m>M": Argon2id 1.3 over <m> MiB of memory, 1 .. 4096
//   ITERATIONS N 8   Argon2id passes over that memory (its t), 1 .. 100
//   SALT       C 32  the 16-byte salt, lower-case hex
//   PWHASH     C 64  the 32-byte Argon2id output, lower-case hex
//   ADMIN      L     the account may set up others
// These are the parts of the PHC string crypto_pwhash_str would give
// ("$argon2id$v=19$m=65536,t=2,p=1$salt$hash", about 97 characters, too long for
// PWHASH), so the table keeps the structure it always had.
//
// Accounts written by earlier versions (ALGORITHM "PBKDF2-SHA256") are not checked
// any more: verify() refuses them with kUnsupported. Checking them would need
// PBKDF2-HMAC-SHA256, which libsodium does not have. The administrator resets them by
// removing the user table; the next log-in then sets up the first administrator.
//
// The table is not made on its own: create_with_administrator() makes it, with the
// first administrator account, only when a user explicitly sets one up. There is no
// built-in account and no default password.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/table/table.h"

namespace framework {

// The cost of one password hash: Argon2id passes (1 .. 100) over memory_mib MiB
// (1 .. 4096). The default is libsodium's cost for interactive log-ins.
struct PasswordCost {
  uint32_t passes = 2;
  uint32_t memory_mib = 64;
};

struct UserInfo {
  std::string name;
  bool administrator = false;
};

class UserStore {
 public:
  static constexpr size_t kMaxNameLength = 20;
  static constexpr size_t kMinPasswordLength = 8;
  static constexpr size_t kMaxPasswordLength = 128;
  static constexpr uint32_t kMaxPasses = 100;
  static constexpr uint32_t kMaxMemoryMib = 4096;

  // `path`: the table's host path without extension ("/run/AppUser"); an existing
  // table is found in any case of its name. `cost`: what new hashes use.
  UserStore(table::Catalog& catalog, std::string path, PasswordCost cost = {});

  // Whether the user table exists.
  bool exists() const;
  // The table's host path (the existing file, else `path` + ".dbf").
  std::string table_path() const;

  // Creates the table holding one administrator account `name` / `password`.
  // kExists when the table exists (nothing changes); kInvalidArgument for a name that
  // is empty or longer than 20 after trimming, or holds characters other than
  // printable ASCII, or a password shorter than 8 or longer than 128 bytes, or a cost
  // outside its limits; kIOError when the hash cannot get its memory; the table
  // layer's status otherwise (no table is left behind).
  core::Status create_with_administrator(std::string_view name, std::string_view password);
  // Adds an account. kNotFound when the table does not exist; kExists when the name is
  // taken (ignoring case); kInvalidArgument as above.
  core::Status add_user(std::string_view name, std::string_view password, bool administrator);
  // Whether `password` is the password of account `name`. false for an unknown name
  // (after the same work as a real check at the store's cost, so the answer's timing
  // does not tell which names exist). kNotFound when the table does not exist;
  // kUnsupported naming the table and the record when the account's hash was written
  // by an earlier version ("PBKDF2-SHA256"), whatever the password; kCorruption naming
  // the table, the record and the field when the account's stored hash cannot be
  // read; kIOError when the hash cannot get its memory.
  core::Result<bool> verify(std::string_view name, std::string_view password);
  // The accounts, in table order (deleted records left out). kNotFound without table.
  core::Result<std::vector<UserInfo>> users();

 private:
  core::Result<std::shared_ptr<table::Table>> open();
  core::Status append(table::Table& table, std::string_view name, std::string_view password,
                      bool administrator);

  table::Catalog& catalog_;
  std::string path_;
  PasswordCost cost_;
};

}  // namespace framework
