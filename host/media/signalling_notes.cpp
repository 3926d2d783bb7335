#include "media/signalling_notes.hpp"

#include <cctype>
#include <map>

namespace quorvel::media {
namespace {

// The body of a debug-printed struct: the text between the braces after `name`, when `text`
// starts with it.
std::optional<std::string_view> struct_body(std::string_view text, std::string_view name) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.starts_with(name)) return std::nullopt;
  text.remove_prefix(name.size());
  if (!text.starts_with(" {") || !text.ends_with('}')) return std::nullopt;
  text.remove_prefix(2);
  text.remove_suffix(1);
  return text;
}

// Splits at ", " outside brackets, braces, parentheses and quoted strings.
std::vector<std::string_view> split_top_level(std::string_view text) {
  std::vector<std::string_view> parts;
  int depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '{' || c == '[' || c == '(') ++depth;
    else if (c == '}' || c == ']' || c == ')') --depth;
    else if (c == ',' && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  for (auto& part : parts) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  }
  std::erase_if(parts, [](std::string_view p) { return p.empty(); });
  return parts;
}

std::map<std::string_view, std::string_view> fields_of(std::string_view body) {
  std::map<std::string_view, std::string_view> fields;
  for (std::string_view part : split_top_level(body)) {
    const auto colon = part.find(": ");
    if (colon == std::string_view::npos) continue;
    fields.emplace(part.substr(0, colon), part.substr(colon + 2));
  }
  return fields;
}

std::optional<std::string> quoted_text(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    out.push_back(value[i]);
  }
  return out;
}

// "ScreenShareAudio" -> "screen_share_audio", the names the bridge uses for track sources.
std::string snake_case(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      if (!out.empty()) out.push_back('_');
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::optional<LeaveNote> read_leave_note(std::string_view line) {
  constexpr std::string_view prefix = "Leave: ";
  if (!line.starts_with(prefix)) return std::nullopt;
  const auto body = struct_body(line.substr(prefix.size()), "LeaveRequest");
  if (!body) return std::nullopt;
  const auto fields = fields_of(*body);
  LeaveNote note;
  if (auto found = fields.find("reason"); found != fields.end()) note.reason = std::string(found->second);
  // Newer servers say what to do in `action`; older ones only whether coming back is allowed.
  const auto action = fields.find("action");
  const auto can_reconnect = fields.find("can_reconnect");
  if (action != fields.end() && action->second != "Disconnect") {
    note.final = false;
  } else {
    note.final = can_reconnect == fields.end() || can_reconnect->second != "true";
  }
  return note;
}

std::optional<ParticipantNote> read_participant_note(std::string_view line) {
  const auto body = struct_body(line, "ParticipantInfo");
  if (!body) return std::nullopt;
  const auto fields = fields_of(*body);
  ParticipantNote note;
  const auto identity = fields.find("identity");
  if (identity == fields.end()) return std::nullopt;
  auto text = quoted_text(identity->second);
  if (!text || text->empty()) return std::nullopt;
  note.identity = std::move(*text);
  if (auto state = fields.find("state"); state != fields.end()) note.state = std::string(state->second);
  if (auto tracks = fields.find("tracks"); tracks != fields.end()) {
    std::string_view list = tracks->second;
    if (!list.starts_with('[') || !list.ends_with(']')) return std::nullopt;
    for (std::string_view item : split_top_level(list.substr(1, list.size() - 2))) {
      const auto track_body = struct_body(item, "TrackInfo");
      if (!track_body) return std::nullopt;
      const auto track_fields = fields_of(*track_body);
      TrackNote track;
      const auto source = track_fields.find("source");
      const auto muted = track_fields.find("muted");
      if (source == track_fields.end() || muted == track_fields.end()) return std::nullopt;
      track.source = snake_case(source->second);
      track.muted = muted->second == "true";
      note.tracks.push_back(std::move(track));
    }
  }
  return note;
}

}  // namespace quorvel::media
