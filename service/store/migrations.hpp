#pragma once

#include <span>

#include "store/database.hpp"

namespace quorvel::store {

struct Migration {
  int version;
  const char* script;
};

// Every schema step the service has shipped, oldest first. A step is never edited once shipped:
// later changes are new steps.
std::span<const Migration> schema_migrations();

// The version recorded in the database; 0 for a fresh file.
int schema_version(Session& session);

// Brings the database to the last of `steps` in one transaction: either every pending step is
// applied or none is. A database newer than the steps known here is refused rather than guessed at.
void migrate(Session& session, std::span<const Migration> steps = schema_migrations());

}  // namespace quorvel::store
