#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvel::store {

// Raised for every SQLite failure; `constraint` tells a uniqueness or key clash from the rest so
// callers can map it to a conflict answer.
class StoreError : public std::runtime_error {
 public:
  StoreError(const std::string& what, int sqlite_code);
  int sqlite_code() const { return code_; }
  bool constraint() const;

 private:
  int code_;
};

// A cached prepared statement lent out for one use: parameters are bound by index and the
// statement is reset with its bindings cleared when the loan ends, so the next borrower starts
// clean.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  ~Statement();

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, std::nullopt_t);
  Statement& bind(int index, const std::optional<std::string>& text);

  // Advances to the next row; false when the statement is done.
  bool step();
  // Runs a statement that returns no rows; gives the number of rows changed.
  int run();

  bool is_null(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;

 private:
  void check_bind(int rc, int index);
  sqlite3_stmt* stmt_;
};

class Database;

// Exclusive use of the connection. Every statement runs under one of these, so a request sees
// its reads and writes without interleaving from other handler threads.
class Session {
 public:
  Session(Database& db, std::unique_lock<std::mutex> lock) : db_(&db), lock_(std::move(lock)) {}

  Statement statement(std::string_view sql);
  // For fixed schema scripts only (several statements, no parameters).
  void execute_script(const char* sql);
  std::int64_t changes() const;

 private:
  Database* db_;
  std::unique_lock<std::mutex> lock_;
};

// BEGIN IMMEDIATE on construction; rolls back on destruction unless commit() ran. Taking the
// write lock up front means a read-then-write sequence never fails half-way with SQLITE_BUSY.
class Transaction {
 public:
  explicit Transaction(Session& session);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Session& session_;
  bool done_ = false;
};

// One SQLite connection in WAL mode with synchronous=FULL: a commit that returned has reached
// the disk, so an answered write survives the process being killed.
class Database {
 public:
  static std::unique_ptr<Database> open(const std::filesystem::path& file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Session session() { return Session(*this, std::unique_lock(mutex_)); }

 private:
  friend class Session;
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3_stmt* cached(std::string_view sql);

  sqlite3* db_;
  std::mutex mutex_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace quorvel::store
