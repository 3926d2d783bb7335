// The only file that speaks HTTP to LiveKit (through libcurl).
#include "domain/voice/room_service.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace quorvel::domain::voice {

namespace {

// The largest answer body accepted (4 MiB); collect refuses anything beyond it.
constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeadersFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// This is libcurl's write callback. Returning 0 instead of the byte count makes libcurl abort the
// transfer with a write error. An oversized answer therefore ends as a RoomServiceError with
// status 0, like an unreachable server.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  auto* answer = static_cast<std::string*>(target);
  if (answer->size() + size * count > kMaxAnswerBytes) return 0;
  answer->append(data, size * count);
  return size * count;
}

// curl_global_init must run before any easy handle is used. call_once makes it run a single time,
// however many RoomService objects are built and from whichever threads.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

RoomService::RoomService(std::string http_url, const LiveKitTokens& tokens, std::chrono::milliseconds timeout)
    : http_url_(std::move(http_url)), tokens_(tokens), timeout_(timeout) {
  init_curl_once();
}

// Each call creates its own easy handle, so calls share no curl state. A fresh admin token is
// minted per request, scoped to `room`; the room is empty for ListRooms.
nlohmann::json RoomService::call(const std::string& method, const nlohmann::json& request, const std::string& room) const {
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) throw RoomServiceError("curl_easy_init failed");
  // Twirp exposes each RPC as a POST to <base>/twirp/<package.Service>/<Method>.
  auto url = http_url_ + "/twirp/livekit.RoomService/" + method;
  auto body = request.dump();
  auto authorization = "Authorization: Bearer " + tokens_.admin_token(room);
  curl_slist* raw_headers = curl_slist_append(nullptr, "Content-Type: application/json");
  raw_headers = curl_slist_append(raw_headers, authorization.c_str());
  // libcurl does not copy the header list, so it must outlive curl_easy_perform. The unique_ptr
  // frees it on every exit, including throws.
  std::unique_ptr<curl_slist, HeadersFree> headers(raw_headers);
  std::string answer;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  // libcurl does not copy POSTFIELDS either, so `body` must stay alive through the perform. Its
  // size is given explicitly.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
  // The same budget bounds the whole request and, separately, the connect phase. A slow connect
  // can therefore use all of it.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_.count()));
  // NOSIGNAL keeps libcurl from using signals for its time-outs, which would interfere with other
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // With only http/https allowed and no redirects followed, the bearer token is only ever sent to
  // http_url_.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  auto result = curl_easy_perform(curl.get());
  if (result != CURLE_OK) throw RoomServiceError("LiveKit " + method + ": " + curl_easy_strerror(result));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Parsing is done without exceptions; a body that is not JSON becomes a discarded value, which
  // is not an object.
  auto parsed = nlohmann::json::parse(answer, nullptr, false);
  if (status != 200) {
    // A Twirp error body carries "msg" and "code". The message prefers msg, then code, then
    // nothing. For example, a 404 with {"code":"not_found"} becomes "LiveKit GetParticipant
    // answered 404: not_found".
    std::string reason = parsed.is_object() ? parsed.value("msg", parsed.value("code", "")) : "";
    throw RoomServiceError("LiveKit " + method + " answered " + std::to_string(status) + (reason.empty() ? "" : ": " + reason),
                           static_cast<int>(status));
  }
  // A 200 with a non-object body still throws, but with status 200. Callers that test status() ==
  // 0 treat it as "reached" rather than "unreachable".
  if (!parsed.is_object()) throw RoomServiceError("LiveKit " + method + " answered something that is not JSON", 200);
  return parsed;
}

// Lenient by design: a missing state, a missing track list or non-object tracks leave defaults. A
// non-object input gives an empty ParticipantInfo.
ParticipantInfo participant_from_json(const nlohmann::json& info) {
  ParticipantInfo participant;
  if (!info.is_object()) return participant;
  participant.identity = info.value("identity", "");
  participant.name = info.value("name", "");
  if (info.contains("state") && info["state"].is_string()) participant.state = info["state"];
  if (info.contains("tracks") && info["tracks"].is_array()) {
    for (const auto& track : info["tracks"]) {
      if (!track.is_object()) continue;
      participant.tracks.push_back({track.value("sid", ""), track.value("source", ""), track.value("muted", false)});
    }
  }
  return participant;
}

std::vector<std::string> RoomService::list_rooms() const {
  // An empty room gives an admin token that is not scoped to any room. Entries without a string
  // name are skipped.
  auto answer = call("ListRooms", nlohmann::json::object(), "");
  std::vector<std::string> rooms;
  if (answer.contains("rooms") && answer["rooms"].is_array()) {
    for (const auto& room : answer["rooms"]) {
      if (room.is_object() && room.contains("name") && room["name"].is_string()) rooms.push_back(room["name"]);
    }
  }
  return rooms;
}

std::vector<ParticipantInfo> RoomService::list_participants(const std::string& room) const {
  auto answer = call("ListParticipants", {{"room", room}}, room);
  std::vector<ParticipantInfo> participants;
  if (answer.contains("participants") && answer["participants"].is_array()) {
    for (const auto& info : answer["participants"]) participants.push_back(participant_from_json(info));
  }
  return participants;
}

ParticipantInfo RoomService::get_participant(const std::string& room, const std::string& identity) const {
  // An absent participant comes back as a non-200 answer, so call throws rather than returning an
  // empty record.
  return participant_from_json(call("GetParticipant", {{"room", room}, {"identity", identity}}, room));
}

void RoomService::mute_published_track(const std::string& room, const std::string& identity, const std::string& track_sid,
                                       bool muted) const {
  call("MutePublishedTrack", {{"room", room}, {"identity", identity}, {"track_sid", track_sid}, {"muted", muted}}, room);
}

void RoomService::remove_participant(const std::string& room, const std::string& identity) const {
  call("RemoveParticipant", {{"room", room}, {"identity", identity}}, room);
}

}  // namespace quorvel::domain::voice
