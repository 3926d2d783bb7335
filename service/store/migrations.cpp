#include "store/migrations.hpp"

#include <string>

namespace quorvel::store {

namespace {

constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  avatar_url TEXT,
  status TEXT NOT NULL DEFAULT 'online',
  is_platform_admin INTEGER NOT NULL DEFAULT 0,
  allow_dms_from_non_friends INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  family_id TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  rotated_at TEXT,
  revoked_at TEXT
);
CREATE INDEX refresh_tokens_family ON refresh_tokens(family_id);
)sql"},
    {2, R"sql(
ALTER TABLE users ADD COLUMN platform_restricted_at TEXT;
ALTER TABLE users ADD COLUMN platform_restriction_reason TEXT;
CREATE TABLE handoff_codes (
  code_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL,
  used_at TEXT
);
CREATE TABLE legal_documents (
  slug TEXT NOT NULL,
  version TEXT NOT NULL,
  position INTEGER NOT NULL,
  required_for_registration INTEGER NOT NULL,
  is_current INTEGER NOT NULL,
  document TEXT NOT NULL,
  PRIMARY KEY (slug, version)
);
CREATE TABLE legal_acceptances (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  slug TEXT NOT NULL,
  version TEXT NOT NULL,
  accepted_at TEXT NOT NULL,
  PRIMARY KEY (user_id, slug, version)
);
)sql"},
};

}  // namespace

std::span<const Migration> schema_migrations() { return kMigrations; }

int schema_version(Session& session) {
  auto exists = session.statement("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_meta'");
  if (!exists.step()) return 0;
  auto read = session.statement("SELECT version FROM schema_meta");
  return read.step() ? static_cast<int>(read.integer(0)) : 0;
}

void migrate(Session& session, std::span<const Migration> steps) {
  Transaction tx(session);
  session.execute_script("CREATE TABLE IF NOT EXISTS schema_meta (version INTEGER NOT NULL)");
  int current = schema_version(session);
  int latest = steps.empty() ? 0 : steps.back().version;
  if (current > latest) {
    throw StoreError("the database was written by a newer service (schema " + std::to_string(current) +
                         ", this build knows up to " + std::to_string(latest) + ")",
                     1);
  }
  for (const auto& step : steps) {
    if (step.version > current) session.execute_script(step.script);
  }
  session.statement("DELETE FROM schema_meta").run();
  session.statement("INSERT INTO schema_meta (version) VALUES (?1)").bind(1, latest).run();
  tx.commit();
}

}  // namespace quorvel::store
