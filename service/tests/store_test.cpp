/*
 * Tests for the SQLite-backed store, each opening a fresh database file in its own temporary
 * directory. The migration tests start from every prefix of the migration list and upgrade to the
 * latest, refuse a database stamped with a newer version, and roll back a failing batch entirely.
 * The rest check that a Transaction rolls back unless committed, that bound text is stored exactly
 * as given with uniqueness clashes reported as constraint errors, and that the database opens with
 * write-ahead logging and FULL sync.
 */
#include <gtest/gtest.h>

#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::store {
namespace {

using quorvel::testing::TempDir;

void insert_user(Session& session, const std::string& id, const std::string& username) {
  session
      .statement(
          "INSERT INTO users (id, username, email, email_key, display_name, password_hash, created_at) "
          "VALUES (?1, ?2, ?3, ?3, ?2, 'hash', '2026-01-01T00:00:00.000Z')")
      .bind(1, id)
      .bind(2, username)
      .bind(3, username + "@example.com")
      .run();
}

TEST(Migrations, UpgradeEveryOlderSchemaToTheLatestKeepingItsRows) {
  auto all = schema_migrations();
  ASSERT_FALSE(all.empty());
  // The bound is inclusive, so N migrations give N+1 starting points: an empty database, each
  // partial schema, and one already at the latest.
  for (std::size_t applied = 0; applied <= all.size(); ++applied) {
    SCOPED_TRACE("starting from schema " + std::to_string(applied));
    TempDir dir;
    auto db = Database::open(dir.path() / "test.db");
    auto session = db->session();
    migrate(session, all.first(applied));
    EXPECT_EQ(schema_version(session), applied == 0 ? 0 : all[applied - 1].version);
    // A row is written only after at least one step has run, so the users table exists for it.
    if (applied >= 1) insert_user(session, "u1", "ada");

    migrate(session, all);
    EXPECT_EQ(schema_version(session), all.back().version);
    if (applied >= 1) {
      // Later migrations must give the old row status 'online' and leave platform_restricted_at
      // null.
      auto st = session.statement("SELECT username, status, platform_restricted_at FROM users WHERE id = 'u1'");
      ASSERT_TRUE(st.step());
      EXPECT_EQ(st.text(0), "ada");
      EXPECT_EQ(st.text(1), "online");
      EXPECT_TRUE(st.is_null(2));
    }
    migrate(session, all);  // running again changes nothing
    EXPECT_EQ(schema_version(session), all.back().version);
  }
}

TEST(Migrations, RefuseADatabaseFromANewerService) {
  TempDir dir;
  auto db = Database::open(dir.path() / "test.db");
  auto session = db->session();
  migrate(session);
  // Stamps a version beyond every known step; migrate must throw and leave the stamp untouched.
  session.statement("UPDATE schema_meta SET version = 999").run();
  EXPECT_THROW(migrate(session), StoreError);
  EXPECT_EQ(schema_version(session), 999);
}

TEST(Migrations, AFailingStepLeavesTheDatabaseAsItWas) {
  TempDir dir;
  auto db = Database::open(dir.path() / "test.db");
  auto session = db->session();
  // Step 2 has a valid CREATE followed by invalid SQL; the checks below expect step 1's table gone
  // too, so the whole batch is undone together.
  const std::vector<Migration> steps = {
      {1, "CREATE TABLE first_table (a INTEGER);"},
      {2, "CREATE TABLE second_table (a INTEGER); THIS IS NOT SQL;"},
  };
  EXPECT_THROW(migrate(session, steps), StoreError);
  EXPECT_EQ(schema_version(session), 0);
  EXPECT_FALSE(session.statement("SELECT 1 FROM sqlite_master WHERE name = 'first_table'").step());
}

TEST(Transaction, RollsBackUnlessCommitted) {
  TempDir dir;
  auto db = Database::open(dir.path() / "test.db");
  auto session = db->session();
  migrate(session);
  {
    // No commit, so leaving this scope must undo the insert of u1.
    Transaction tx(session);
    insert_user(session, "u1", "ada");
  }
  {
    Transaction tx(session);
    insert_user(session, "u2", "grace");
    tx.commit();
  }
  // group_concat joins every username with commas, so a lone "grace" proves u1 was rolled back.
  auto count = session.statement("SELECT group_concat(username) FROM users");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.text(0), "grace");
}

TEST(Statement, BoundTextIsStoredVerbatimAndConstraintClashesAreReported) {
  TempDir dir;
  auto db = Database::open(dir.path() / "test.db");
  auto session = db->session();
  migrate(session);
  // Spliced into SQL text this would close the literal and run a DROP; bound as a parameter it
  // must come back unchanged.
  const std::string hostile = "x'); DROP TABLE users; --";
  insert_user(session, "u1", hostile);
  auto read = session.statement("SELECT username FROM users WHERE id = ?1");
  ASSERT_TRUE(read.bind(1, "u1").step());
  EXPECT_EQ(read.text(0), hostile);
  try {
    // Same username, and so the same email, under a new id; the clash must surface as a StoreError
    // that reports a constraint.
    insert_user(session, "u2", hostile);
    FAIL() << "a second user with the same name was stored";
  } catch (const StoreError& error) {
    EXPECT_TRUE(error.constraint());
  }
}

TEST(Database, UsesWriteAheadLogging) {
  TempDir dir;
  auto db = Database::open(dir.path() / "test.db");
  auto session = db->session();
  auto mode = session.statement("PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text(0), "wal");
  auto sync = session.statement("PRAGMA synchronous");
  ASSERT_TRUE(sync.step());
  // SQLite reports synchronous as a number, and 2 is FULL.
  EXPECT_EQ(sync.integer(0), 2);  // FULL
}

}  // namespace
}  // namespace quorvel::store
