// UserStore: the user accounts of the framework's log-in, kept in a table (by default
// "AppUser.dbf" in the current folder) that several workstations share.
//
// The table holds no password. Each account stores a PBKDF2-HMAC-SHA256 hash of its
// password with its own random 16-byte salt and the iteration count used, so two
// accounts with the same password have different hashes and the count can be raised
// later without breaking older accounts. Checks compare hashes in constant time.
// Nothing here logs, shows or keeps a password.
//
// Fields (in this order):
//   USERNAME   C 20  the name as typed, trimmed; names match ignoring ASCII case
//   ALGORITHM  C 16  "PBKDF2-SHA256"
//   ITERATIONS N 8   PBKDF2 rounds, 1 .. 10 000 000
//   SALT       C 32  the salt, lower-case hex
//   PWHASH     C 64  the 32-byte derived key, lower-case hex
//   ADMIN      L     the account may set up others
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

struct UserInfo {
  std::string name;
  bool administrator = false;
};

class UserStore {
 public:
  static constexpr uint32_t kDefaultIterations = 310000;
  static constexpr size_t kMaxNameLength = 20;
  static constexpr size_t kMinPasswordLength = 8;
  static constexpr size_t kMaxPasswordLength = 128;
  static constexpr const char* kAlgorithm = "PBKDF2-SHA256";

  // `path`: the table's host path without extension ("/run/AppUser"); an existing
  // table is found in any case of its name. `iterations`: the rounds new hashes use.
  UserStore(table::Catalog& catalog, std::string path,
            uint32_t iterations = kDefaultIterations);

  // Whether the user table exists.
  bool exists() const;
  // The table's host path (the existing file, else `path` + ".dbf").
  std::string table_path() const;

  // Creates the table holding one administrator account `name` / `password`.
  // kExists when the table exists (nothing changes); kInvalidArgument for a name that
  // is empty or longer than 20 after trimming, or holds characters other than
  // printable ASCII, or a password shorter than 8 or longer than 128 bytes; the random
  // source's or the table layer's status otherwise (no table is left behind).
  core::Status create_with_administrator(std::string_view name, std::string_view password);
  // Adds an account. kNotFound when the table does not exist; kExists when the name is
  // taken (ignoring case); kInvalidArgument as above.
  core::Status add_user(std::string_view name, std::string_view password, bool administrator);
  // Whether `password` is the password of account `name`. false for an unknown name
  // (after the same work as a real check, so the answer's timing does not tell which
  // names exist). kNotFound when the table does not exist; kCorruption naming the
  // table, the record and the field when the account's stored hash cannot be read.
  core::Result<bool> verify(std::string_view name, std::string_view password);
  // The accounts, in table order (deleted records left out). kNotFound without table.
  core::Result<std::vector<UserInfo>> users();

 private:
  core::Result<std::shared_ptr<table::Table>> open();
  core::Status append(table::Table& table, std::string_view name, std::string_view password,
                      bool administrator);

  table::Catalog& catalog_;
  std::string path_;
  uint32_t iterations_;
};

}  // namespace framework
