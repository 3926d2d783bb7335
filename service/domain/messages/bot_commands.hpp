#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "domain/common/language.hpp"
#include "store/database.hpp"

namespace quorvel::domain {

// The built-in bot account that answers slash commands.
inline constexpr std::string_view kBotUserId = "00000000-0000-4000-8000-00000000b07a";

// Creates the bot's account when it is missing. Its username and e-mail are outside the
// registration rules, so no account can clash with it, and its password hash is no valid hash,
// so nobody can sign in as it.
void ensure_bot_account(store::Session& session);

// The commands the built-in bot offers in every server, as ServerCommand records, described in
// `language`.
nlohmann::json builtin_bot_commands(Language language);

// The bot's answer to an invocation: the text it posts in the channel. `raw_input` is what the
// member typed ("/roll 20"); `invoker_name` is how the answer names them. Throws 400 with a
// `messages.command_*` code when the selection or the input does not fit the command. The answer
// is written in the invoker's `language` and stays so: it is a message like any other.
std::string answer_command(std::string_view command_id, std::string_view raw_input, const std::string& invoker_name,
                           Language language);

}  // namespace quorvel::domain
