// The SQLite side of the benchmarks: opening a database, running statements, and a
// prepared statement that finalizes itself. A failure stops the run with SQLite's
// message.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench_util {

inline void sqlite_fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "sqlite: %s\n  in %s\n", db != nullptr ? sqlite3_errmsg(db) : "?",
               what.c_str());
  std::abort();
}

inline void exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite_fail(db, sql);
  }
}

// A new database at `path` (any old file removed first) with `pragmas` run.
inline sqlite3* open_sqlite(const std::string& path, const std::string& pragmas) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite_fail(db, "open " + path);
  }
  exec(db, pragmas);
  return db;
}

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) {
      sqlite_fail(db, sql);
    }
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return st_; }
  // One step: true on a row, false when done; anything else stops the run.
  bool step() {
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      sqlite_fail(db_, sqlite3_sql(st_));
    }
    return rc == SQLITE_ROW;
  }
  void reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace bench_util
