/*
 * Keeps log-in accounts as rows of a table and checks passwords by hashing them again. On the way
 * in, the public calls trim and check the name and password, then append() draws a salt, derives
 * the key and stores both in hex beside their cost. On the way back, verify() finds the row by its
 * folded name, parses cost, salt and hash strictly, and derives the key under the row's own cost.
 * Each call opens the table through the catalog and looks its fields up by name, so no record or
 * column position is carried over between calls.
 */
#include "platform/framework/user_store.h"

#include <sodium.h>

#include <cctype>
#include <charconv>
#include <optional>
#include <utility>

#include "platform/core/path.h"
#include "platform/table/table_ops.h"

namespace framework {

namespace {

constexpr size_t kSaltBytes = crypto_pwhash_argon2id_SALTBYTES;
// 32 bytes become 64 hex digits, which fills PWHASH exactly.
constexpr size_t kHashBytes = 32;
// The trailing blank belongs to the prefix: memory_of() takes the digits right behind it. The
// longest text, "ARGON2ID13 4096M", has 16 characters and just fits the ALGORITHM field.
constexpr std::string_view kArgon2id = "ARGON2ID13 ";  // then "<MiB>M"
constexpr std::string_view kLegacyAlgorithm = "PBKDF2-SHA256";
static_assert(crypto_pwhash_argon2id_SALTBYTES == 16, "SALT C 32 holds 16 bytes in hex");

std::string algorithm_text(const PasswordCost& cost) {
  return std::string(kArgon2id) + std::to_string(cost.memory_mib) + "M";
}

// The memory of an ALGORITHM text, or nothing when it is not "ARGON2ID13 <m>M" with m
// in range.
std::optional<uint32_t> memory_of(std::string_view algorithm) {
  // The prefix ends in a blank and the text must end in 'M', so the text is at least one character
  // longer than the prefix and the length computed below cannot go under zero. "ARGON2ID13 M" gets
  // this far with empty digits.
  if (!algorithm.starts_with(kArgon2id) || !algorithm.ends_with('M')) return std::nullopt;
  const std::string_view digits =
      algorithm.substr(kArgon2id.size(), algorithm.size() - kArgon2id.size() - 1);
  uint32_t mib = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), mib);
  // from_chars stops at the first character that is no digit, so the test on `end` refuses "64xM".
  // A number too large for 32 bits sets ec, and 0 fails the range test.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || mib < 1 ||
      mib > UserStore::kMaxMemoryMib) {
    return std::nullopt;
  }
  return mib;
}

// argon2id() calls this before every hash, so a cost given to the constructor and one read from a
// record meet the same limits.
core::Status check_cost(const PasswordCost& cost) {
  if (cost.passes < 1 || cost.passes > UserStore::kMaxPasses || cost.memory_mib < 1 ||
      cost.memory_mib > UserStore::kMaxMemoryMib) {
    return core::Status::InvalidArgument("a password hash of " + std::to_string(cost.passes) +
                                         " passes over " + std::to_string(cost.memory_mib) +
                                         " MiB is outside 1 .. 100 passes, 1 .. 4096 MiB");
  }
  return core::Status::Ok();
}

core::Status sodium_ready() {
  // sodium_init() is safe to call again and from several threads; 1 means "already".
  if (sodium_init() < 0) return core::Status::IOError("libsodium could not be initialised");
  return core::Status::Ok();
}

// The 32-byte Argon2id hash of `password` under `salt` (16 bytes) at `cost`.
core::Result<std::string> argon2id(std::string_view password, std::string_view salt,
                                   const PasswordCost& cost) {
  INV_RETURN_IF_ERROR(check_cost(cost));
  INV_RETURN_IF_ERROR(sodium_ready());
  std::string key(kHashBytes, '\0');
  // The widening to size_t comes before the shift: 4096 << 20 is 2^32, which would wrap to 0 in 32
  // bits.
  if (crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), key.size(), password.data(),
                    password.size(), reinterpret_cast<const unsigned char*>(salt.data()),
                    cost.passes, static_cast<size_t>(cost.memory_mib) << 20,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return core::Status::IOError("the password hash could not get " +
                                 std::to_string(cost.memory_mib) + " MiB of memory");
  }
  return key;
}

std::string to_hex(std::string_view bytes) {
  // sodium_bin2hex also writes a closing NUL, so the buffer has one byte more than the digits. 16
  // bytes need 33 here, and pop_back() leaves 32.
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                 bytes.size());
  out.pop_back();
  return out;
}

// `bytes` bytes from exactly 2 * `bytes` hex digits, or nothing.
std::optional<std::string> from_hex(std::string_view text, size_t bytes) {
  if (text.size() != 2 * bytes) return std::nullopt;
  std::string out(bytes, '\0');
  size_t got = 0;
  // With no ignore set and no end pointer, sodium_hex2bin fails on the first character that is not
  // a hex digit. Digits of either case are accepted.
  if (sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                     text.size(), nullptr, &got, nullptr) != 0 ||
      got != bytes) {
    return std::nullopt;
  }
  return out;
}

// Strips blanks only, not tabs or other white space. Text made of blanks alone gives an empty
// string, since both loops stop where b meets e.
std::string trimmed(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string folded(std::string_view s) {
  std::string out = trimmed(s);
  // tolower() is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Expects a name that is already trimmed. The limit of 20 is the width of USERNAME, and the
// printable range keeps one byte equal to one character. Blanks inside the name are allowed.
core::Status check_name(const std::string& name) {
  if (name.empty()) return core::Status::InvalidArgument("the user name is empty");
  if (name.size() > UserStore::kMaxNameLength) {
    return core::Status::InvalidArgument("the user name is longer than 20 characters");
  }
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7e) {
      return core::Status::InvalidArgument("the user name holds a character that is not printable");
    }
  }
  return core::Status::Ok();
}

// Counts bytes, not letters: four letters of two bytes each reach the minimum of 8. The password
// is not trimmed, so blanks at its ends count and are hashed.
core::Status check_password(std::string_view password) {
  if (password.size() < UserStore::kMinPasswordLength) {
    return core::Status::InvalidArgument("the password must have at least 8 characters");
  }
  if (password.size() > UserStore::kMaxPasswordLength) {
    return core::Status::InvalidArgument("the password is longer than 128 characters");
  }
  return core::Status::Ok();
}

struct Columns {
  size_t name, algorithm, iterations, salt, hash, admin;
};

// Finds the six fields by name, so their order in the file does not matter here. Each entry of
// `wanted` points at its slot in `c`, and the first missing field ends the search with an error
// naming it.
core::Result<Columns> columns(const table::Table& t) {
  Columns c{};
  const std::pair<const char*, size_t*> wanted[] = {
      {"USERNAME", &c.name}, {"ALGORITHM", &c.algorithm}, {"ITERATIONS", &c.iterations},
      {"SALT", &c.salt},     {"PWHASH", &c.hash},         {"ADMIN", &c.admin}};
  for (const auto& [field, slot] : wanted) {
    const std::optional<size_t> i = t.field_index(field);
    if (!i) return core::Status::Corruption(t.path() + ": no field " + field);
    *slot = *i;
  }
  return c;
}

// A value that is not text becomes "". As a name it matches nobody; as ALGORITHM, SALT or PWHASH
// it fails the parsing in verify() and is reported as corrupt.
std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? trimmed(v.as_text()) : std::string();
}

}  // namespace

// The catalog is held by reference and must outlive the store. The cost is not checked here; one
// outside its limits shows up as an error at the first hash.
UserStore::UserStore(table::Catalog& catalog, std::string path, PasswordCost cost)
    : catalog_(catalog), path_(std::move(path)), cost_(cost) {}

bool UserStore::exists() const { return core::find_table(catalog_.env(), path_).ok(); }

std::string UserStore::table_path() const {
  const core::Result<std::string> found = core::find_table(catalog_.env(), path_);
  return found.ok() ? *found : path_ + ".dbf";
}

core::Result<std::shared_ptr<table::Table>> UserStore::open() {
  const core::Result<std::string> found = core::find_table(catalog_.env(), path_);
  if (!found.ok()) return core::Status::NotFound("the user table " + path_ + ".dbf does not exist");
  return catalog_.open(*found);
}

// Resolves the fields before hashing, so a table that lacks one fails before the costly step.
// libsodium must be initialised before the salt is drawn, which is why sodium_ready() runs here as
// well as inside argon2id().
core::Status UserStore::append(table::Table& t, std::string_view name, std::string_view password,
                               bool administrator) {
  INV_ASSIGN_OR_RETURN(const Columns c, columns(t));
  INV_RETURN_IF_ERROR(sodium_ready());
  std::string salt(kSaltBytes, '\0');
  randombytes_buf(salt.data(), salt.size());
  INV_ASSIGN_OR_RETURN(const std::string key, argon2id(password, salt, cost_));
  const std::vector<table::FieldValue> values = {
      {c.name, core::Value::text(std::string(name)), false},
      {c.algorithm, core::Value::text(algorithm_text(cost_)), false},
      {c.iterations, core::Value::integer(cost_.passes), false},
      {c.salt, core::Value::text(to_hex(salt)), false},
      {c.hash, core::Value::text(to_hex(key)), false},
      {c.admin, core::Value::logical(administrator), false}};
  return t.append(values).status();
}

// Refuses bad input and an existing table before touching the disk. From then on a failure, for
// example a cost outside its limits, removes the new file again, so a table without an
// administrator does not stay behind.
core::Status UserStore::create_with_administrator(std::string_view name,
                                                  std::string_view password) {
  const std::string user = trimmed(name);
  INV_RETURN_IF_ERROR(check_name(user));
  INV_RETURN_IF_ERROR(check_password(password));
  if (exists()) return core::Status::Exists("the user table " + table_path() + " exists");
  const std::string file = path_ + ".dbf";
  INV_RETURN_IF_ERROR(table::create_table(catalog_, file,
                                          {{"USERNAME", table::FieldType::kCharacter, 20, 0},
                                           {"ALGORITHM", table::FieldType::kCharacter, 16, 0},
                                           {"ITERATIONS", table::FieldType::kNumeric, 8, 0},
                                           {"SALT", table::FieldType::kCharacter, 32, 0},
                                           {"PWHASH", table::FieldType::kCharacter, 64, 0},
                                           {"ADMIN", table::FieldType::kLogical, 1, 0}}));
  core::Status s;
  {
    // The inner block drops this handle on the table before the file may be removed below.
    core::Result<std::shared_ptr<table::Table>> t = catalog_.open(file);
    s = t.ok() ? append(**t, user, password, true) : t.status();
  }
  // The result of the removal is ignored so that the caller sees the first failure.
  if (!s.ok()) (void)catalog_.env().remove(file);
  return s;
}

core::Status UserStore::add_user(std::string_view name, std::string_view password,
                                 bool administrator) {
  const std::string user = trimmed(name);
  INV_RETURN_IF_ERROR(check_name(user));
  INV_RETURN_IF_ERROR(check_password(password));
  // users() leaves deleted records out, so the name of a deleted account can be taken again.
  INV_ASSIGN_OR_RETURN(std::vector<UserInfo> existing, users());
  for (const UserInfo& u : existing) {
    // Both sides are folded: "Anna" and "ANNA" count as the same account.
    if (folded(u.name) == folded(user)) {
      return core::Status::Exists("the user " + user + " exists");
    }
  }
  INV_ASSIGN_OR_RETURN(std::shared_ptr<table::Table> t, open());
  return append(*t, user, password, administrator);
}

core::Result<std::vector<UserInfo>> UserStore::users() {
  INV_ASSIGN_OR_RETURN(std::shared_ptr<table::Table> t, open());
  INV_ASSIGN_OR_RETURN(const Columns c, columns(*t));
  std::vector<UserInfo> out;
  // Record numbers start at 1, so the last one equals record_count().
  for (uint32_t r = 1; r <= t->record_count(); ++r) {
    INV_ASSIGN_OR_RETURN(const bool deleted, t->deleted(r));
    if (deleted) continue;
    INV_ASSIGN_OR_RETURN(const core::Value name, t->value(r, c.name));
    INV_ASSIGN_OR_RETURN(const core::Value admin, t->value(r, c.admin));
    // An ADMIN value that is not logical counts as no administrator.
    out.push_back(UserInfo{text_of(name),
                           admin.kind() == core::ValueKind::kLogical && admin.as_logical()});
  }
  return out;
}

core::Result<bool> UserStore::verify(std::string_view name, std::string_view password) {
  INV_ASSIGN_OR_RETURN(std::shared_ptr<table::Table> t, open());
  INV_ASSIGN_OR_RETURN(const Columns c, columns(*t));
  const std::string wanted = folded(name);
  for (uint32_t r = 1; r <= t->record_count(); ++r) {
    INV_ASSIGN_OR_RETURN(const bool deleted, t->deleted(r));
    if (deleted) continue;
    INV_ASSIGN_OR_RETURN(const core::Value stored_name, t->value(r, c.name));
    // An empty name matches no record, not even one whose USERNAME is blank. The first live match
    // decides the answer, as each path below it returns.
    if (wanted.empty() || folded(text_of(stored_name)) != wanted) continue;

    const std::string record = t->path() + ": record " + std::to_string(r);
    const std::string where = record + ", field ";
    INV_ASSIGN_OR_RETURN(const core::Value algorithm_value, t->value(r, c.algorithm));
    const std::string algorithm = text_of(algorithm_value);
    // Tested ahead of memory_of(), which would turn this text into a corruption error.
    if (algorithm == kLegacyAlgorithm) {
      return core::Status::Unsupported(record + ": the password was stored as " + algorithm +
                                       " by an earlier version and cannot be checked; the "
                                       "administrator must reset it");
    }
    PasswordCost cost;
    if (const std::optional<uint32_t> mib = memory_of(algorithm)) {
      cost.memory_mib = *mib;
    } else {
      return core::Status::Corruption(where + "ALGORITHM: not ARGON2ID13 1M .. 4096M");
    }
    INV_ASSIGN_OR_RETURN(const core::Value passes_value, t->value(r, c.iterations));
    // Stays 0 for text, a null or a number that does not convert, and 0 then fails the range test.
    int64_t passes = 0;
    if (passes_value.kind() == core::ValueKind::kNumber) {
      const core::Result<int64_t> n = passes_value.as_number().to_int64();
      if (n.ok()) passes = *n;
    } else if (passes_value.kind() == core::ValueKind::kInteger) {
      passes = passes_value.as_integer();
    }
    // Must come before the cast to 32 bits: 4294967297 would be cut down to 1 and pass.
    if (passes < 1 || passes > kMaxPasses) {
      return core::Status::Corruption(where + "ITERATIONS: not 1 .. 100");
    }
    cost.passes = static_cast<uint32_t>(passes);
    INV_ASSIGN_OR_RETURN(const core::Value salt_value, t->value(r, c.salt));
    const std::optional<std::string> salt = from_hex(text_of(salt_value), kSaltBytes);
    if (!salt) return core::Status::Corruption(where + "SALT: not 32 hex digits");
    INV_ASSIGN_OR_RETURN(const core::Value hash_value, t->value(r, c.hash));
    const std::optional<std::string> hash = from_hex(text_of(hash_value), kHashBytes);
    if (!hash) return core::Status::Corruption(where + "PWHASH: not 64 hex digits");
    // Uses the cost read from the record, not cost_, so accounts written under another cost still
    // match.
    INV_ASSIGN_OR_RETURN(const std::string key, argon2id(password, *salt, cost));
    return sodium_memcmp(key.data(), hash->data(), kHashBytes) == 0;
  }
  // No such account: spend the same work, then refuse.
  INV_ASSIGN_OR_RETURN(const std::string unused,
                       argon2id(password, std::string(kSaltBytes, '\0'), cost_));
  (void)unused;
  return false;
}

}  // namespace framework
