#include "platform/framework/user_store.h"

#include <cctype>
#include <utility>

#include "platform/core/path.h"
#include "platform/core/sha256.h"
#include "platform/table/table_ops.h"

namespace framework {

namespace {

constexpr size_t kSaltBytes = 16;
constexpr uint32_t kMaxIterations = 10'000'000;

std::string trimmed(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string folded(std::string_view s) {
  std::string out = trimmed(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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

std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? trimmed(v.as_text()) : std::string();
}

}  // namespace

UserStore::UserStore(table::Catalog& catalog, std::string path, uint32_t iterations)
    : catalog_(catalog), path_(std::move(path)), iterations_(iterations) {}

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

core::Status UserStore::append(table::Table& t, std::string_view name, std::string_view password,
                               bool administrator) {
  INV_ASSIGN_OR_RETURN(const Columns c, columns(t));
  INV_ASSIGN_OR_RETURN(const std::string salt, core::random_bytes(kSaltBytes));
  INV_ASSIGN_OR_RETURN(const std::string key,
                       core::pbkdf2_sha256(password, salt, iterations_, core::kSha256Bytes));
  const std::vector<table::FieldValue> values = {
      {c.name, core::Value::text(std::string(name)), false},
      {c.algorithm, core::Value::text(kAlgorithm), false},
      {c.iterations, core::Value::integer(iterations_), false},
      {c.salt, core::Value::text(core::hex(salt)), false},
      {c.hash, core::Value::text(core::hex(key)), false},
      {c.admin, core::Value::logical(administrator), false}};
  return t.append(values).status();
}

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
    core::Result<std::shared_ptr<table::Table>> t = catalog_.open(file);
    s = t.ok() ? append(**t, user, password, true) : t.status();
  }
  if (!s.ok()) (void)catalog_.env().remove(file);
  return s;
}

core::Status UserStore::add_user(std::string_view name, std::string_view password,
                                 bool administrator) {
  const std::string user = trimmed(name);
  INV_RETURN_IF_ERROR(check_name(user));
  INV_RETURN_IF_ERROR(check_password(password));
  INV_ASSIGN_OR_RETURN(std::vector<UserInfo> existing, users());
  for (const UserInfo& u : existing) {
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
  for (uint32_t r = 1; r <= t->record_count(); ++r) {
    INV_ASSIGN_OR_RETURN(const bool deleted, t->deleted(r));
    if (deleted) continue;
    INV_ASSIGN_OR_RETURN(const core::Value name, t->value(r, c.name));
    INV_ASSIGN_OR_RETURN(const core::Value admin, t->value(r, c.admin));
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
    if (wanted.empty() || folded(text_of(stored_name)) != wanted) continue;

    const std::string where = t->path() + ": record " + std::to_string(r) + ", field ";
    INV_ASSIGN_OR_RETURN(const core::Value algorithm, t->value(r, c.algorithm));
    if (text_of(algorithm) != kAlgorithm) {
      return core::Status::Corruption(where + "ALGORITHM: not " + kAlgorithm);
    }
    INV_ASSIGN_OR_RETURN(const core::Value rounds_value, t->value(r, c.iterations));
    int64_t rounds = 0;
    if (rounds_value.kind() == core::ValueKind::kNumber) {
      const core::Result<int64_t> n = rounds_value.as_number().to_int64();
      if (n.ok()) rounds = *n;
    } else if (rounds_value.kind() == core::ValueKind::kInteger) {
      rounds = rounds_value.as_integer();
    }
    if (rounds < 1 || rounds > kMaxIterations) {
      return core::Status::Corruption(where + "ITERATIONS: not 1 .. 10000000");
    }
    INV_ASSIGN_OR_RETURN(const core::Value salt_value, t->value(r, c.salt));
    const core::Result<std::string> salt = core::from_hex(text_of(salt_value));
    if (!salt.ok() || salt->size() != kSaltBytes) {
      return core::Status::Corruption(where + "SALT: not 32 hex digits");
    }
    INV_ASSIGN_OR_RETURN(const core::Value hash_value, t->value(r, c.hash));
    const core::Result<std::string> hash = core::from_hex(text_of(hash_value));
    if (!hash.ok() || hash->size() != core::kSha256Bytes) {
      return core::Status::Corruption(where + "PWHASH: not 64 hex digits");
    }
    INV_ASSIGN_OR_RETURN(const std::string key,
                         core::pbkdf2_sha256(password, *salt, static_cast<uint32_t>(rounds),
                                             core::kSha256Bytes));
    return core::constant_time_equal(key, *hash);
  }
  // No such account: spend the same work, then refuse.
  INV_ASSIGN_OR_RETURN(const std::string unused,
                       core::pbkdf2_sha256(password, std::string(kSaltBytes, '\0'), iterations_,
                                           core::kSha256Bytes));
  (void)unused;
  return false;
}

}  // namespace framework
