/*
 * Implements the built-in bot's slash commands. builtin_bot_commands lists three commands with
 * fixed ids, and answer_command checks an invocation against that list, parses the typed text and
 * produces the reply the bot posts. Dice and coin results come from libsodium's
 * randombytes_uniform, which returns an unbiased value below its bound. ensure_bot_account inserts
 * the bot's users row when it is absent and leaves an existing one untouched. Refusals are 400
 * ApiErrors whose codes tell whether the selection, the format or the arguments were wrong.
 */
#include "domain/messages/bot_commands.hpp"

#include <sodium.h>

#include <charconv>

#include "domain/common/validation.hpp"
#include "http/api_error.hpp"

namespace quorvel::domain {

namespace {

// Builds one ServerCommand record; every command carries the same bot display name and a null
// avatar.
nlohmann::json command(const char* id, const char* name, std::string_view description, nlohmann::json options) {
  return {
      {"id", id},
      {"name", name},
      {"description", description},
      {"botDisplayName", "Quorvel Bot"},
      {"botAvatarUrl", nullptr},
      {"options", std::move(options)},
  };
}

// These fixed ids tie a selected command to its answer in answer_command, and they are the ids
// builtin_bot_commands lists.
constexpr const char* kRollId = "00000000-0000-4000-8000-0000000c0001";
constexpr const char* kFlipId = "00000000-0000-4000-8000-0000000c0002";
constexpr const char* kEchoId = "00000000-0000-4000-8000-0000000c0003";
// Inclusive bounds for the sides option of /roll.
constexpr int kMinSides = 2;
constexpr int kMaxSides = 1000;
// Measured with text_length, like message content, not in bytes.
constexpr std::size_t kMaxEchoLength = 2000;

constexpr LocalText kRollDescription{"Zar atar; başka bir sayı vermezsen zar altı yüzlüdür.",
                                     "Rolls a die; six sides unless you name more."};
constexpr LocalText kFlipDescription{"Yazı tura atar.", "Flips a coin."};
constexpr LocalText kEchoDescription{"Yazdığını bot olarak tekrarlar.", "Repeats your text as the bot."};

[[noreturn]] void invalid(const char* code, const std::string& message, nlohmann::json metadata = nlohmann::json::object()) {
  throw http::ApiError(400, code, message, std::move(metadata));
}

[[noreturn]] void validation_failed(const std::string& message, nlohmann::json metadata = nlohmann::json::object()) {
  invalid("messages.command_validation_failed", message, std::move(metadata));
}

// An empty argument keeps six sides. Otherwise the whole argument must parse as a decimal int:
// "20" gives 20 sides, while "20x" (trailing text), "+20" (from_chars accepts no plus sign) and
// "1" (below the minimum) are refused.
std::string roll(const std::string& arguments, const std::string& invoker, Language language) {
  int sides = 6;
  if (!arguments.empty()) {
    auto [end, error] = std::from_chars(arguments.data(), arguments.data() + arguments.size(), sides);
    if (error != std::errc() || end != arguments.data() + arguments.size() || sides < kMinSides || sides > kMaxSides) {
      validation_failed("The number of sides must be a whole number from 2 to 1000.",
                        {{"option", "sides"}, {"min", kMinSides}, {"max", kMaxSides}});
    }
  }
  // randombytes_uniform(20) yields 0 to 19, so adding 1 gives a face from 1 to 20.
  auto value = std::to_string(1 + static_cast<int>(randombytes_uniform(static_cast<std::uint32_t>(sides))));
  if (language == Language::en) return invoker + " rolled " + value + " on a " + std::to_string(sides) + "-sided die.";
  return invoker + " " + std::to_string(sides) + " yüzlü zar attı: " + value + ".";
}

std::string flip(const std::string& arguments, const std::string& invoker, Language language) {
  if (!arguments.empty()) validation_failed("/flip takes no options.");
  bool heads = randombytes_uniform(2) == 0;
  if (language == Language::en) return invoker + " flipped a coin: " + (heads ? "heads." : "tails.");
  // Tura is the emblem side, yazı the side with the value written on it.
  return invoker + " yazı tura attı: " + (heads ? "tura geldi." : "yazı geldi.");
}

// Arguments arrive already trimmed by answer_command, so the bot posts exactly the text that
// followed the command name.
std::string echo(const std::string& arguments) {
  if (arguments.empty()) validation_failed("/echo needs the text to repeat.", {{"option", "text"}});
  if (text_length(arguments) > kMaxEchoLength) {
    validation_failed("The text to repeat must be 2000 characters or fewer.", {{"option", "text"}, {"maxLength", kMaxEchoLength}});
  }
  return arguments;
}

}  // namespace

// The id is looked up in a list built once, on the first call, with Turkish descriptions. Only ids
// and names are read from it, and neither depends on the language.
std::string answer_command(std::string_view command_id, std::string_view raw_input, const std::string& invoker_name,
                           Language language) {
  if (trim(command_id).empty()) invalid("messages.command_selection_required", "You need to choose a command.");
  const nlohmann::json* command = nullptr;
  static const auto commands = builtin_bot_commands(Language::tr);
  for (const auto& c : commands) {
    if (c["id"].get<std::string>() == command_id) command = &c;
  }
  if (!command) invalid("messages.command_selection_required", "The chosen command does not exist.", {{"commandId", command_id}});

  auto input = trim(raw_input);
  // The shortest accepted input is a slash and one character, such as "/x". A lone "/" or text
  // without a leading slash is a format error.
  if (input.size() < 2 || input.front() != '/' || !valid_utf8(input)) {
    invalid("messages.command_format_invalid", "A command starts with / and its name.");
  }
  // Splits at the first whitespace: "/Roll  20" gives the name "roll" after lower-casing and the
  // arguments "20" after trimming. "/flip" has no whitespace, so its arguments are empty.
  auto space = input.find_first_of(" \t\r\n\f\v");
  auto name = ascii_lower(input.substr(1, space == std::string::npos ? std::string::npos : space - 1));
  auto arguments = space == std::string::npos ? std::string() : trim(std::string_view(input).substr(space));
  // The typed name must match the selected command, so selecting /roll while typing /flip is
  // refused instead of run.
  if (name != (*command)["name"].get<std::string>()) {
    invalid("messages.command_name_mismatch", "The selected command does not match the submitted command name.",
            {{"expected", (*command)["name"]}, {"received", name}});
  }
  if (command_id == kRollId) return roll(arguments, invoker_name, language);
  if (command_id == kFlipId) return flip(arguments, invoker_name, language);
  if (command_id == kEchoId) return echo(arguments);
  // Reached only if a listed command has no dispatch line above.
  throw std::logic_error("a listed command has no answer");
}

// INSERT OR IGNORE keeps an existing bot row as it is, so this can run repeatedly with no error
// and no change.
void ensure_bot_account(store::Session& session) {
  session
      .statement(
          "INSERT OR IGNORE INTO users (id, username, email, email_key, display_name, password_hash, status, is_bot, created_at) "
          "VALUES (?1, 'Quorvel Bot', 'bot', 'bot', 'Quorvel Bot', '!', 'online', 1, '2024-01-01T00:00:00.000Z')")
      .bind(1, kBotUserId)
      .run();
}

nlohmann::json builtin_bot_commands(Language language) {
  return nlohmann::json::array({
      command(kRollId, "roll", kRollDescription.in(language), nlohmann::json::array({{{"name", "sides"}, {"required", false}}})),
      command(kFlipId, "flip", kFlipDescription.in(language), nlohmann::json::array()),
      command(kEchoId, "echo", kEchoDescription.in(language),
              nlohmann::json::array({{{"name", "text"}, {"required", true}}})),
  });
}

}  // namespace quorvel::domain
