/*
 * Wraps one SQLite connection for the store. Database::open configures it, Database::session locks
 * its mutex and hands out a Session, and Session::statement lends a prepared statement from the
 * connection's cache as a Statement that is reset when it goes out of scope. Transaction runs
 * BEGIN IMMEDIATE, COMMIT and ROLLBACK through the same cache and the same Session. Every SQLite
 * failure becomes a StoreError carrying the result code; extended codes are switched on at open,
 * which is why constraint() masks the code.
 */
#include "store/database.hpp"

#include <sqlite3.h>

namespace quorvel::store {

namespace {

// Prefers the connection's own message, which names the failing detail; with no handle it falls
// back to the generic text for the code.
[[noreturn]] void fail(sqlite3* db, int rc, std::string_view context) {
  std::string message(context);
  message += ": ";
  message += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw StoreError(message, rc);
}

}  // namespace

StoreError::StoreError(const std::string& what, int sqlite_code) : std::runtime_error(what), code_(sqlite_code) {}

// Extended result codes keep the primary code in the low eight bits, so a unique-index clash,
// reported under an extended code, still counts as a constraint error.
bool StoreError::constraint() const { return (code_ & 0xff) == SQLITE_CONSTRAINT; }

// A moved-from Statement has a null handle and leaves the shared cached statement alone.
Statement::~Statement() {
  if (stmt_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

void Statement::check_bind(int rc, int index) {
  if (rc != SQLITE_OK) fail(sqlite3_db_handle(stmt_), rc, "bind parameter " + std::to_string(index));
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may point at a temporary that is
  // gone before step() runs.
  check_bind(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT), index);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  check_bind(sqlite3_bind_int64(stmt_, index, value), index);
  return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
  check_bind(sqlite3_bind_null(stmt_, index), index);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind(index, std::nullopt);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(sqlite3_db_handle(stmt_), rc, "step");
}

int Statement::run() {
  while (step()) {
  }
  // Reads the connection's count of rows changed by its last INSERT, UPDATE or DELETE, which is
  // valid here because the Session's lock keeps other threads off the connection.
  return sqlite3_changes(sqlite3_db_handle(stmt_));
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Statement::text(int column) const {
  auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // A NULL column comes back as an empty string; optional_text tells NULL apart from empty.
  return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

Statement Session::statement(std::string_view sql) { return Statement(db_->cached(sql)); }

void Session::execute_script(const char* sql) {
  char* error = nullptr;
  int rc = sqlite3_exec(db_->db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw StoreError(message, rc);
  }
}

std::int64_t Session::changes() const { return sqlite3_changes64(db_->db_); }

// IMMEDIATE takes the write lock at once; if another process holds it, the busy timeout set in
// open bounds the wait to five seconds.
Transaction::Transaction(Session& session) : session_(session) { session_.statement("BEGIN IMMEDIATE").run(); }

// done_ is still false when commit() was never called or when COMMIT itself threw.
Transaction::~Transaction() {
  if (!done_) {
    try {
      session_.statement("ROLLBACK").run();
    } catch (const StoreError&) {
      // SQLite already rolled back on its own (e.g. after a disk error); nothing is left open.
    }
  }
}

void Transaction::commit() {
  session_.statement("COMMIT").run();
  done_ = true;
}

std::unique_ptr<Database> Database::open(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Owned before the result is checked, so a handle SQLite returns on failure is still closed when
  // fail throws.
  std::unique_ptr<Database> db(new Database(raw));
  if (rc != SQLITE_OK) fail(raw, rc, "open " + file.string());
  sqlite3_extended_result_codes(raw, 1);
  // Another process (the admin subcommand) may hold the write lock for a moment.
  sqlite3_busy_timeout(raw, 5000);
  auto session = db->session();
  {
    auto mode = session.statement("PRAGMA journal_mode=WAL");
    if (!mode.step() || mode.text(0) != "wal") throw StoreError("the database could not switch to WAL mode", SQLITE_ERROR);
  }
  session.statement("PRAGMA synchronous=FULL").run();
  session.statement("PRAGMA foreign_keys=ON").run();
  return db;
}

Database::~Database() {
  // Cached statements are finalized first so the connection has nothing left open when it is
  // closed.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

// Keyed by the exact SQL text: each text is prepared once and the same handle is lent to every
// Statement made from it, so one text can have only one live Statement at a time. The length
// passed includes the terminator.
sqlite3_stmt* Database::cached(std::string_view sql) {
  std::string key(sql);
  if (auto it = statements_.find(key); it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size() + 1), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc, "prepare");
  statements_.emplace(std::move(key), stmt);
  return stmt;
}

}  // namespace quorvel::store
