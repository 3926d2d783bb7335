/*
 * Holds the ordered list of schema scripts and applies the pending ones to a database.
 * schema_version reads the number stored in the one-row schema_meta table, and migrate compares it
 * with the last step's version. Inside a single Transaction, migrate runs each script numbered
 * above the stored version and then writes the new number. Scripts run as plain multi-statement
 * text through Session::execute_script, so they take no parameters.
 */
#include "store/migrations.hpp"

#include <string>

namespace quorvel::store {

namespace {

// Versions must rise from one entry to the next, because migrate takes the last entry as the
// target and runs every entry above the stored number in list order. For example, a database at
// version 4 gets scripts 5, 6 and 7 in that order and ends at 7. Foreign keys in these tables are
// enforced, because open switches foreign_keys on for the connection. Columns added by ALTER TABLE
// in later steps need defaults or must allow NULL, since existing rows get the new column.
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
    {3, R"sql(
ALTER TABLE users ADD COLUMN is_bot INTEGER NOT NULL DEFAULT 0;
CREATE TABLE servers (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  owner_id TEXT NOT NULL REFERENCES users(id),
  icon_url TEXT,
  background_url TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE server_members (
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  nickname TEXT,
  is_muted INTEGER NOT NULL DEFAULT 0,
  is_text_muted INTEGER NOT NULL DEFAULT 0,
  timed_out_until TEXT,
  mentions_enabled INTEGER NOT NULL DEFAULT 1,
  joined_at TEXT NOT NULL,
  PRIMARY KEY (server_id, user_id)
);
CREATE INDEX server_members_user ON server_members(user_id);
CREATE TABLE roles (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  color_hex TEXT,
  permissions TEXT NOT NULL,
  position INTEGER NOT NULL,
  is_system_default INTEGER NOT NULL DEFAULT 0,
  display_separately INTEGER NOT NULL DEFAULT 0,
  mentionable INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX roles_server ON roles(server_id);
CREATE TABLE member_roles (
  server_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  role_id TEXT NOT NULL REFERENCES roles(id) ON DELETE CASCADE,
  PRIMARY KEY (server_id, user_id, role_id),
  FOREIGN KEY (server_id, user_id) REFERENCES server_members(server_id, user_id) ON DELETE CASCADE
);
CREATE TABLE channel_categories (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  position INTEGER NOT NULL
);
CREATE INDEX channel_categories_server ON channel_categories(server_id);
CREATE TABLE channels (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  category_id TEXT REFERENCES channel_categories(id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  topic TEXT,
  type TEXT NOT NULL CHECK (type IN ('text', 'voice')),
  position INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX channels_server ON channels(server_id);
-- Allow/deny rules of a category or channel; `seq` keeps the order they were saved in.
CREATE TABLE permission_overrides (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  scope_kind TEXT NOT NULL CHECK (scope_kind IN ('category', 'channel')),
  scope_id TEXT NOT NULL,
  target_type TEXT NOT NULL CHECK (target_type IN ('Everyone', 'Role', 'Member')),
  target_role_id TEXT,
  target_user_id TEXT,
  allow_permissions TEXT NOT NULL,
  deny_permissions TEXT NOT NULL,
  seq INTEGER NOT NULL
);
CREATE INDEX permission_overrides_server ON permission_overrides(server_id);
CREATE TABLE invites (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  code TEXT NOT NULL UNIQUE,
  creator_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  expires_at TEXT,
  expires_at_epoch INTEGER,
  max_uses INTEGER,
  use_count INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX invites_server ON invites(server_id);
CREATE TABLE server_bans (
  id TEXT PRIMARY KEY,
  server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  reason TEXT,
  actor_id TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  lifted_at TEXT
);
CREATE INDEX server_bans_server_user ON server_bans(server_id, user_id);
)sql"},
    {4, R"sql(
-- Channel messages. `seq` is the one order of a channel's history: it only grows, so paging
-- cursors never skip or repeat a message, whatever the clocks say. Deleted messages keep their
-- row (replies still point at them) with the content emptied.
CREATE TABLE messages (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  author_id TEXT NOT NULL REFERENCES users(id),
  content TEXT NOT NULL,
  reply_to_id TEXT,
  link_preview TEXT,
  created_at TEXT NOT NULL,
  edited_at TEXT,
  deleted_at TEXT,
  pinned_at TEXT
);
CREATE INDEX messages_channel_seq ON messages(channel_id, seq);
CREATE INDEX messages_reply_to ON messages(reply_to_id) WHERE reply_to_id IS NOT NULL;
-- How far each user has read each text channel.
CREATE TABLE channel_read_states (
  channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  last_read_seq INTEGER NOT NULL,
  last_read_message_id TEXT NOT NULL,
  last_read_at TEXT NOT NULL,
  PRIMARY KEY (channel_id, user_id)
);
CREATE TABLE notifications (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  actor_id TEXT REFERENCES users(id) ON DELETE SET NULL,
  friendship_id TEXT,
  server_id TEXT REFERENCES servers(id) ON DELETE CASCADE,
  channel_id TEXT REFERENCES channels(id) ON DELETE CASCADE,
  message_id TEXT,
  conversation_id TEXT,
  conversation_message_id TEXT,
  title TEXT,
  body TEXT,
  created_at TEXT NOT NULL,
  read_at TEXT
);
CREATE INDEX notifications_user_unread ON notifications(user_id, read_at);
)sql"},
    {5, R"sql(
-- One row per pair of users with a request between them or a friendship. `pair_key` (the two
-- ids in sorted order) keeps a pair to one row whoever asked; `requester_id` is who asked last.
-- `status` is 'pending', 'accepted' or 'rejected'; a withdrawn request or an ended friendship
-- deletes the row. `id` is the request's id and changes with every new request.
CREATE TABLE friendships (
  id TEXT NOT NULL UNIQUE,
  pair_key TEXT PRIMARY KEY,
  requester_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  addressee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  status TEXT NOT NULL,
  created_at TEXT NOT NULL,
  responded_at TEXT
);
CREATE INDEX friendships_requester ON friendships(requester_id, status);
CREATE INDEX friendships_addressee ON friendships(addressee_id, status);
CREATE TABLE user_blocks (
  blocker_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  blocked_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (blocker_id, blocked_id)
);
CREATE INDEX user_blocks_blocked ON user_blocks(blocked_id);
-- Private notes: readable only by their author, whoever the target is.
CREATE TABLE user_notes (
  author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  target_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (author_id, target_id)
);
)sql"},
    {6, R"sql(
-- Direct and group conversations. A direct conversation has exactly two members and its
-- `direct_key` (the two ids in sorted order) keeps one per pair; a group has an owner, an
-- optional name and no key. `updated_at` moves with every message, rename and new member.
CREATE TABLE conversations (
  id TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  name TEXT,
  owner_id TEXT REFERENCES users(id) ON DELETE SET NULL,
  direct_key TEXT UNIQUE,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
-- `position` keeps the order members were added in, which names an unnamed group.
CREATE TABLE conversation_members (
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  joined_at TEXT NOT NULL,
  PRIMARY KEY (conversation_id, user_id)
);
CREATE INDEX conversation_members_user ON conversation_members(user_id);
-- History is ordered by `seq`, never by time, so `before` cursors neither skip nor repeat.
CREATE TABLE conversation_messages (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  link_preview TEXT,
  created_at TEXT NOT NULL,
  edited_at TEXT,
  deleted_at TEXT
);
CREATE INDEX conversation_messages_history ON conversation_messages(conversation_id, seq);
)sql"},
    {7, R"sql(
-- A presigned upload handed out to one user for one purpose ('attachment': `scope_id` is the
-- channel). The object key is the service's own, never taken from a file name. `used_at` is set
-- when the object is claimed (by a message), so no upload serves twice.
CREATE TABLE upload_sessions (
  object_key TEXT PRIMARY KEY,
  purpose TEXT NOT NULL,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  scope_id TEXT NOT NULL,
  file_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used_at TEXT
);
CREATE INDEX upload_sessions_owner ON upload_sessions(owner_id, created_at);
-- Width and height are read from the stored picture by its decoder, null for other files.
CREATE TABLE message_attachments (
  id TEXT PRIMARY KEY,
  message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  object_key TEXT NOT NULL UNIQUE,
  file_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  is_image INTEGER NOT NULL,
  width INTEGER,
  height INTEGER,
  url TEXT NOT NULL
);
CREATE INDEX message_attachments_message ON message_attachments(message_id, position);
)sql"},
};

}  // namespace

// The array converts to a span over all its entries, oldest first.
std::span<const Migration> schema_migrations() { return kMigrations; }

// Reads the version without assuming the bookkeeping table exists, so it works on a brand-new file
// as well as on a migrated one.
int schema_version(Session& session) {
  // A fresh file has no schema_meta table, and that gives 0 here.
  auto exists = session.statement("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_meta'");
  if (!exists.step()) return 0;
  // A table with no row also gives 0. This happens inside migrate, which creates the table just
  // before calling this.
  auto read = session.statement("SELECT version FROM schema_meta");
  return read.step() ? static_cast<int>(read.integer(0)) : 0;
}

// The steps are taken as sorted by version: only the last one sets the target, and every step
// newer than the stored version runs, whatever its position. With an empty span the target is 0,
// so any database that has already been migrated is refused.
void migrate(Session& session, std::span<const Migration> steps) {
  // Opened before anything is read, so the version check and the scripts see one consistent state
  // and no other writer can slip in between. Any exception below leaves `tx` uncommitted, and its
  // destructor rolls back every script already run, because SQLite rolls back schema changes along
  // with data.
  Transaction tx(session);
  // Created inside the transaction, so a failed first migration leaves no empty schema_meta
  // behind.
  session.execute_script("CREATE TABLE IF NOT EXISTS schema_meta (version INTEGER NOT NULL)");
  int current = schema_version(session);
  int latest = steps.empty() ? 0 : steps.back().version;
  // A database written by a newer build may have tables or columns these steps do not know, so it
  // is refused before anything is touched. The code passed with this error is not a constraint
  // code, so constraint() is false for it.
  if (current > latest) {
    throw StoreError("the database was written by a newer service (schema " + std::to_string(current) +
                         ", this build knows up to " + std::to_string(latest) + ")",
                     1);
  }
  // With nothing pending, no script runs, but the version row is still rewritten below to the same
  // number.
  for (const auto& step : steps) {
    if (step.version > current) session.execute_script(step.script);
  }
  // Emptying the table and inserting one row keeps exactly one version row, whether the table held
  // none or one before.
  session.statement("DELETE FROM schema_meta").run();
  session.statement("INSERT INTO schema_meta (version) VALUES (?1)").bind(1, latest).run();
  // Only once this commit returns are both the new schema and the new version on disk together.
  tx.commit();
}

}  // namespace quorvel::store
