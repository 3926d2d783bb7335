/*
 * Serves the voice endpoints of a server's channels: joining with room tokens, leaving, switching
 * the microphone, a per-server snapshot of who sits in which voice channel, and two moderation
 * actions (server mute and moving a member). Handlers first settle the caller's standing from the
 * database, then call the `Voice` object. The microphone, server-mute and move handlers close
 * their database session before they call `Voice` or send hub events. When `voice` is null, join
 * and microphone answer 503, leave still answers 204 and occupant lists come back empty.
 * `add_voice_routes` binds the handlers to the router and forwards membership-end events to
 * `Voice`.
 */
#include "domain/voice/voice_routes.hpp"

#include <set>

#include "contract/hub_names.hpp"
#include "domain/servers/member_access.hpp"
#include "domain/servers/server_domain.hpp"
#include "domain/servers/servers.hpp"

namespace quorvel::domain::voice {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Raised when no `Voice` exists, and also when the room service fails while the microphone is
// being switched.
[[noreturn]] void voice_unavailable() {
  throw ApiError(503, "voice.unavailable", "Voice is not available on this service right now.");
}

// Shared by every case in which the caller must not learn whether the channel exists.
[[noreturn]] void channel_not_found() { throw ApiError(404, "voice.channel_not_found", "Voice channel not found."); }

// Raised by `require_moderation` when the target belongs to no membership of the caller's server.
[[noreturn]] void member_not_found() {
  throw ApiError(404, "moderation.member_not_found", "The server member could not be found.");
}

// The caller inside one voice channel: what joining and the microphone are decided on.
struct ChannelStanding {
  ChannelRow channel;
  // The caller's effective mask in this one channel, after the server's overrides.
  PermissionMask permissions = 0;
  // Copied from `server_members.is_muted`, the flag that `server_mute` writes.
  bool server_muted = false;
  // Null when the member has no timeout; `join` compares it as text with `now_text`.
  std::optional<std::string> timed_out_until;
};

// An outsider, a member who may not see the channel and a missing channel look the same.
ChannelStanding standing_in_channel(store::Session& session, const std::string& user_id, const std::string& channel_id) {
  // The route carries only the channel id, so the owning server is found from the channel row.
  auto st = session.statement("SELECT server_id FROM channels WHERE id = ?1");
  st.bind(1, channel_id);
  if (!st.step()) channel_not_found();
  auto server_id = st.text(0);
  auto server = find_server(session, server_id);
  if (!server || !is_member(session, server_id, user_id)) channel_not_found();
  auto channel = find_channel(session, server_id, channel_id);
  if (!channel) channel_not_found();
  auto roles = load_roles(session, server_id);
  auto subject = subject_for(session, *server, roles, user_id);
  ChannelStanding standing;
  standing.channel = *channel;
  standing.permissions = channel_permissions_for(subject, load_overrides(session, server_id), *channel);
  // The visibility check comes before the type check, so a hidden text channel answers 404 rather
  // than revealing its type through the 400 below.
  if (!holds(standing.permissions, Permission::ViewChannel)) channel_not_found();
  if (channel->type != "voice") {
    throw ApiError(400, "voice.channel_type_invalid", "The selected channel is not a voice channel.");
  }
  auto member = session.statement("SELECT is_muted, timed_out_until FROM server_members WHERE server_id = ?1 AND user_id = ?2");
  member.bind(1, server_id).bind(2, user_id);
  member.step();
  standing.server_muted = member.integer(0) != 0;
  standing.timed_out_until = member.optional_text(1);
  return standing;
}

// Turns the caller's permissions into the track sources their grant may publish. For example,
// Speak alone gives ["microphone"], Stream alone gives the three screen and camera sources, and
// neither gives an empty list.
std::vector<std::string> publish_sources(PermissionMask permissions) {
  std::vector<std::string> sources;
  if (holds(permissions, Permission::Speak)) sources.push_back("microphone");
  // Desktop clients publish their screen's video as a camera track, so Stream covers it too.
  if (holds(permissions, Permission::Stream)) {
    for (const char* source : {"screen_share", "screen_share_audio", "camera"}) sources.push_back(source);
  }
  return sources;
}

// Users for whom `occupant_json` returns null are dropped from the list instead of appearing as
// null entries.
json occupants_json(store::Session& session, const Voice* voice, const std::string& channel_id) {
  auto list = json::array();
  if (!voice) return list;
  for (const auto& user : voice->occupancy().occupants(channel_id)) {
    auto occupant = occupant_json(session, user);
    if (!occupant.is_null()) list.push_back(std::move(occupant));
  }
  return list;
}

// The checks run in a fixed order: voice availability, channel standing (404 or 400), Connect
// (forbid), then an active timeout (403 with its end time), and finally the caller's own profile.
// Only after all of them are tokens issued.
Reply join(Services& s, Voice* voice, RequestContext& ctx) {
  if (!voice) voice_unavailable();
  const auto& channel_id = ctx.param("channelId");
  auto session = s.db.session();
  auto standing = standing_in_channel(session, ctx.user_id(), channel_id);
  if (!holds(standing.permissions, Permission::Connect)) forbid();
  if (standing.timed_out_until && *standing.timed_out_until > now_text(s)) {
    throw ApiError(403, "voice.join_blocked_by_timeout", "You cannot join voice because of a timeout restriction.",
                   {{"timedOutUntil", *standing.timed_out_until}});
  }
  auto me = occupant_json(session, ctx.user_id());
  if (me.is_null()) throw ApiError(404, "voice.user_unavailable", "The user information could not be loaded.");
  auto room = room_of_channel(channel_id);
  auto sources = publish_sources(standing.permissions);
  // The first flag follows whether any source is allowed, so a member with neither Speak nor
  // Stream still gets a publisher grant, with that flag off.
  RoomGrant publisher{room, ctx.user_id(), me["displayName"], !sources.empty(), true, false, sources};
  // The receiving connection joins under a separate identity from `receiver_identity`, with no
  // sources and the first flag off.
  RoomGrant receiver{room, receiver_identity(ctx.user_id()), me["displayName"], false, true, true, {}};
  // The desktop host publishes through its own participant, which never answers a receiving
  // connection; LiveKit keeps a participant allowed to subscribe "joining" until that
  // connection is up, so the host's publishing half gets a token that cannot subscribe.
  RoomGrant send_only = publisher;
  send_only.can_subscribe = false;
  // Three tokens go back: `token` from the full publisher grant, a receive-only one and a
  // send-only one. The two capability flags repeat the Speak and Stream checks for the client.
  return json{{"url", voice->config().url},
              {"token", voice->tokens().room_token(publisher)},
              {"participants", occupants_json(session, voice, channel_id)},
              {"canPublishMicrophone", holds(standing.permissions, Permission::Speak)},
              {"canShareScreen", holds(standing.permissions, Permission::Stream)},
              {"iceServers", voice->config().ice_servers},
              {"subscriberToken", voice->tokens().room_token(receiver)},
              {"publisherToken", voice->tokens().room_token(send_only)},
              {"identity", ctx.user_id()}};
}

// No database lookup and no check that the caller is in the channel; without voice it still
// answers 204.
Reply leave(Voice* voice, RequestContext& ctx) {
  if (voice) voice->disconnect(ctx.param("channelId"), ctx.user_id());
  return Reply::no_content();
}

// The body is validated before voice availability, so a missing or non-boolean `enabled` answers
// 400 even while voice is off.
Reply microphone(Services& s, Voice* voice, RequestContext& ctx) {
  auto enabled = ctx.optional_bool("enabled");
  if (!enabled) {
    throw ApiError(400, "request.field_invalid", "The member 'enabled' must be a boolean.",
                   {{"field", "enabled"}, {"expected", "a boolean"}});
  }
  if (!voice) voice_unavailable();
  const auto& channel_id = ctx.param("channelId");
  {
    auto session = s.db.session();
    auto standing = standing_in_channel(session, ctx.user_id(), channel_id);
    // Only turning the microphone on is checked; turning it off is always allowed. Example:
    // enabled=true, not server-muted, no Speak gives 403 with canSpeak=false.
    if (*enabled && (standing.server_muted || !holds(standing.permissions, Permission::Speak))) {
      throw ApiError(403, "voice.microphone_blocked", "The microphone cannot be turned on in this channel.",
                     {{"isServerMuted", standing.server_muted}, {"canSpeak", holds(standing.permissions, Permission::Speak)}});
    }
  }
  try {
    // The service takes a muted flag, the inverse of `enabled`.
    voice->set_microphone_muted(channel_id, ctx.user_id(), !*enabled);
  } catch (const RoomServiceError&) {
    voice_unavailable();
  }
  return Reply::no_content();
}

// Lists only voice channels the caller may view, each with its current occupants; without voice
// every list is empty.
json voice_state(Services& s, Voice* voice, const RequestContext& ctx) {
  auto session = s.db.session();
  auto view = caller_as_member(session, ctx);
  auto list = json::array();
  for (const auto& [channel, permissions] : visible_channels(session, view, load_overrides(session, view.server.id))) {
    if (channel.type != "voice") continue;
    list.push_back({{"channelId", channel.id}, {"participants", occupants_json(session, voice, channel.id)}});
  }
  return list;
}

// Moderation of another member: the owner acts on anyone but themself; anyone else needs the
// permission, and only over members whose most senior role sits strictly below their own.
void require_moderation(store::Session& session, const MemberView& view, const std::string& target, Permission permission) {
  // The membership check runs before any permission check, so a non-member target answers 404 even
  // to a caller without the permission.
  if (!is_member(session, view.server.id, target)) member_not_found();
  if (view.is_owner()) {
    if (target == view.subject.user_id) forbid();
    return;
  }
  view.require(permission);
  if (target == view.subject.user_id || target == view.server.owner_id) forbid();
  // Example: a caller whose highest position is 5 may act on a target whose highest is 4, but is
  // forbidden for a target at 5 or above.
  if (highest_position(view.roles, held_role_ids(session, view.server.id, target)) >= view.highest_position) forbid();
}

// Lets callers keep only occupancy entries that belong to this server's voice channels.
std::set<std::string> voice_channel_ids(store::Session& session, const std::string& server_id) {
  std::set<std::string> ids;
  for (const auto& channel : load_channels(session, server_id)) {
    if (channel.type == "voice") ids.insert(channel.id);
  }
  return ids;
}

Reply server_mute(Services& s, Voice* voice, RequestContext& ctx) {
  auto muted = ctx.optional_bool("isMuted");
  if (!muted) {
    throw ApiError(400, "request.field_invalid", "The member 'isMuted' must be a boolean.",
                   {{"field", "isMuted"}, {"expected", "a boolean"}});
  }
  const auto& target = ctx.param("userId");
  std::set<std::string> channels;
  {
    auto session = s.db.session();
    // The flag update and the channel list are read in one transaction; events and live muting
    // wait until it commits.
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx);
    require_moderation(session, view, target, Permission::MuteMembers);
    session.statement("UPDATE server_members SET is_muted = ?3 WHERE server_id = ?1 AND user_id = ?2")
        .bind(1, view.server.id)
        .bind(2, target)
        .bind(3, *muted)
        .run();
    channels = voice_channel_ids(session, view.server.id);
    tx.commit();
  }
  // The event carries the route's `serverId` and is sent whether or not the target is in voice.
  s.events.to_user(target, contract::hub_event::ServerMuteStateChanged, {{"serverId", ctx.param("serverId")}, {"isMuted", *muted}});
  // Unmuting is left to the member's own client: it turns the microphone back on when it wants.
  if (*muted && voice) {
    for (const auto& channel : voice->occupancy().channels_of(target)) {
      // The target may be in channels of other servers; those are left alone.
      if (!channels.contains(channel)) continue;
      try {
        voice->set_microphone_muted(channel, target, true);
      } catch (const RoomServiceError&) {
        // The stored mute still holds: the member's client follows the event and the join rules.
      }
    }
  }
  return Reply::no_content();
}

// Nothing is moved here: after the checks, the target's client is asked by event to switch
// channels itself.
Reply move_member(Services& s, Voice* voice, RequestContext& ctx) {
  auto destination = ctx.optional_string("channelId");
  // A missing, null or empty `channelId` is rejected with the same 400.
  if (!destination || destination->empty()) {
    throw ApiError(400, "request.field_invalid", "The member 'channelId' must be a channel id.",
                   {{"field", "channelId"}, {"expected", "a string"}});
  }
  const auto& target = ctx.param("userId");
  std::string from;
  {
    auto session = s.db.session();
    auto view = caller_as_member(session, ctx);
    // Moving yourself needs only MoveMembers, without the rank rules of `require_moderation`.
    if (target == ctx.user_id()) {
      view.require(Permission::MoveMembers);
    } else {
      require_moderation(session, view, target, Permission::MoveMembers);
    }
    auto channel = find_channel(session, view.server.id, *destination);
    if (!channel) {
      throw ApiError(404, "moderation.move_target_channel_not_found", "The destination voice channel could not be found.");
    }
    auto roles = load_roles(session, view.server.id);
    // The destination is judged by the target's permissions, not the caller's.
    auto permissions = channel_permissions_for(subject_for(session, view.server, roles, target),
                                               load_overrides(session, view.server.id), *channel);
    if (channel->type != "voice" || !holds(permissions, Permission::ViewChannel) || !holds(permissions, Permission::Connect)) {
      throw ApiError(400, "moderation.move_target_channel_invalid", "The destination channel is not valid for moving.");
    }
    auto channels = voice_channel_ids(session, view.server.id);
    if (voice) {
      for (const auto& occupied : voice->occupancy().channels_of(target)) {
        // If the target shows up in several voice channels of this server, the last one listed is
        // taken as the origin.
        if (channels.contains(occupied)) from = occupied;
      }
    }
    // Without voice, `from` stays empty, so this 400 is the answer.
    if (from.empty()) {
      throw ApiError(400, "moderation.move_target_member_not_in_voice", "The selected member is not currently in voice.");
    }
  }
  s.events.to_user(target, contract::hub_event::VoiceChannelMoveRequested, {{"fromChannelId", from}, {"toChannelId", *destination}});
  return Reply::no_content();
}

}  // namespace

void add_voice_routes(http::Router& router, Services& s, ServerEvents& events, Voice* voice) {
  // The callback holds the `Voice` pointer, so `Voice` must outlive `events`; every route lambda
  // holds `s` by reference, so `Services` must outlive the router.
  if (voice) {
    events.on_membership_ended([voice](const std::string& server_id, const std::vector<std::string>& users) {
      voice->membership_ended(server_id, users);
    });
  }
  router.add("POST", "/channels/{channelId}/voice/join", [&s, voice](RequestContext& ctx) { return join(s, voice, ctx); });
  router.add("POST", "/channels/{channelId}/voice/leave", [voice](RequestContext& ctx) { return leave(voice, ctx); });
  router.add("PUT", "/channels/{channelId}/voice/microphone", [&s, voice](RequestContext& ctx) { return microphone(s, voice, ctx); });
  router.add("GET", "/servers/{serverId}/voice-state", [&s, voice](RequestContext& ctx) { return Reply(voice_state(s, voice, ctx)); });
  router.add("PUT", "/servers/{serverId}/members/{userId}/mute", [&s, voice](RequestContext& ctx) { return server_mute(s, voice, ctx); });
  router.add("PUT", "/servers/{serverId}/members/{userId}/voice-channel",
             [&s, voice](RequestContext& ctx) { return move_member(s, voice, ctx); });
}

}  // namespace quorvel::domain::voice
