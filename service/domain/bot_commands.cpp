/*
 * Creates the bot's user row when it is missing and builds the JSON list of built-in bot commands.
 * Each list entry is made by the local command helper. The roll and echo commands each declare one
 * option, and flip declares none.
 */
#include "domain/bot_commands.hpp"

namespace quorvel::domain {

namespace {

// Every entry gets the same bot display name and a null avatar, so entries differ only in id,
// name, description and options.
nlohmann::json command(const char* id, const char* name, const char* description, nlohmann::json options) {
  return {
      {"id", id},
      {"name", name},
      {"description", description},
      {"botDisplayName", "Quorvel Bot"},
      {"botAvatarUrl", nullptr},
      {"options", std::move(options)},
  };
}

}  // namespace

void ensure_bot_account(store::Session& session) {
  // INSERT OR IGNORE lets this run on every start: an existing row with the bot id is left
  // unchanged, not overwritten.
  session
      .statement(
          "INSERT OR IGNORE INTO users (id, username, email, email_key, display_name, password_hash, status, is_bot, created_at) "
          "VALUES (?1, 'Quorvel Bot', 'bot', 'bot', 'Quorvel Bot', '!', 'online', 1, '2024-01-01T00:00:00.000Z')")
      .bind(1, kBotUserId)
      .run();
}

nlohmann::json builtin_bot_commands() {
  return nlohmann::json::array({
      command("00000000-0000-4000-8000-0000000c0001", "roll", "Rolls a die; six sides unless you name more.",
              nlohmann::json::array({{{"name", "sides"}, {"required", false}}})),
      command("00000000-0000-4000-8000-0000000c0002", "flip", "Flips a coin.", nlohmann::json::array()),
      command("00000000-0000-4000-8000-0000000c0003", "echo", "Repeats your text as the bot.",
              nlohmann::json::array({{{"name", "text"}, {"required", true}}})),
  });
}

}  // namespace quorvel::domain
