/*
 * HTTP routes for calls in conversations: join, leave, list participants and ring. Each first
 * resolves the conversation through the caller's membership; join and ring also refuse a direct
 * conversation with a block either way. Voice may be absent: join then answers 503, leave does
 * nothing and participants gives an empty list. Ring never touches voice, since it only stores
 * notifications and sends hub events.
 */
#include "contract/hub_names.hpp"
#include "domain/conversations/conversations.hpp"
#include "domain/friends/relationships.hpp"
#include "domain/notifications/notifications.hpp"
#include "domain/servers/server_domain.hpp"
#include "domain/voice/voice_routes.hpp"

namespace quorvel::domain::voice {

namespace conversation_voice_detail {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

constexpr const char* kCallNotFound = "voice.conversation_not_found";

// The caller's conversation for a call. In a direct conversation a block either way closes the
// call like the messages.
ConversationRow call_of_member(store::Session& session, const RequestContext& ctx) {
  // kCallNotFound is the error code the membership lookup uses; the block check below runs only
  // once the caller is a member.
  auto row = conversation_of_member(session, ctx.param("conversationId"), ctx.user_id(), kCallNotFound);
  if (row.direct()) {
    // In a direct conversation the other member is every id that is not the caller.
    for (const auto& other : conversation_member_ids(session, row.id)) {
      if (other != ctx.user_id()) require_not_blocked(session, ctx.user_id(), other, BlockedPath::conversation_call);
    }
  }
  return row;
}

json call_occupants(store::Session& session, const Voice* voice, const std::string& conversation_id) {
  auto list = json::array();
  if (!voice) return list;
  // Occupants whose user information cannot be loaded (a null occupant_json) are left out instead
  // of failing the whole list.
  for (const auto& user : voice->conversation_occupancy().occupants(conversation_id)) {
    auto occupant = occupant_json(session, user);
    if (!occupant.is_null()) list.push_back(std::move(occupant));
  }
  return list;
}

// Calls carry voice only: every member may speak, nobody shares a screen.
Reply join_call(Services& s, Voice* voice, const RequestContext& ctx) {
  auto session = s.db.session();
  // Membership and blocks are checked before voice availability, so a non-member gets the
  // not-found answer even while voice is off.
  auto row = call_of_member(session, ctx);
  if (!voice) throw ApiError(503, "voice.unavailable", "Voice is not available on this service right now.");
  auto me = occupant_json(session, ctx.user_id());
  if (me.is_null()) throw ApiError(404, "voice.user_unavailable", "The user information could not be loaded.");
  auto room = room_of_conversation(row.id);
  // The caller publishes under its own identity, with the microphone as its only publish source.
  RoomGrant publisher{room, ctx.user_id(), me["displayName"], true, true, false, {"microphone"}};
  // Receiving gets its own grant under receiver_identity, a participant identity separate from the
  // publisher's.
  RoomGrant receiver{room, receiver_identity(ctx.user_id()), me["displayName"], false, true, true, {}};
  // A copy of the publisher grant with subscribing turned off: a token that only sends.
  RoomGrant send_only = publisher;
  send_only.can_subscribe = false;
  // Three tokens go back: `token` both sends and receives, while subscriberToken and
  // publisherToken split the two roles; calls never allow screen sharing.
  return json{{"url", voice->config().url},
              {"token", voice->tokens().room_token(publisher)},
              {"participants", call_occupants(session, voice, row.id)},
              {"canPublishMicrophone", true},
              {"canShareScreen", false},
              {"iceServers", voice->config().ice_servers},
              {"subscriberToken", voice->tokens().room_token(receiver)},
              {"publisherToken", voice->tokens().room_token(send_only)},
              {"identity", ctx.user_id()}};
}

Reply leave_call(Services& s, Voice* voice, const RequestContext& ctx) {
  std::string conversation_id;
  {
    // The session only serves the membership lookup and is released before the voice service is
    // called; no block check here, so a member can always leave.
    auto session = s.db.session();
    conversation_id = conversation_of_member(session, ctx.param("conversationId"), ctx.user_id(), kCallNotFound).id;
  }
  if (voice) voice->disconnect_from_conversation(conversation_id, ctx.user_id());
  return Reply::no_content();
}

json participants(Services& s, Voice* voice, const RequestContext& ctx) {
  auto session = s.db.session();
  // Only membership is checked here, not blocks.
  auto row = conversation_of_member(session, ctx.param("conversationId"), ctx.user_id(), kCallNotFound);
  return call_occupants(session, voice, row.id);
}

// A ring: every other member who has no block with the caller gets the invitation and a
// notification of it, once per request.
Reply ping(Services& s, const RequestContext& ctx) {
  const auto& me = ctx.user_id();
  auto now = now_text(s);
  std::vector<std::string> audience;
  std::vector<NotificationDelivery> notifications;
  json payload;
  {
    auto session = s.db.session();
    // Notifications are stored in one transaction; hub events and notification publishing happen
    // only after commit and after the session is closed, so a failure inside the block sends
    // nothing.
    store::Transaction tx(session);
    auto row = call_of_member(session, ctx);
    auto actor = occupant_json(session, me);
    if (actor.is_null()) throw ApiError(404, "voice.user_unavailable", "The user information could not be loaded.");
    auto label = conversation_label(row);
    // conversationName is null when conversation_label gives nothing.
    payload = {{"conversationId", row.id},
               {"conversationName", label ? json(*label) : json(nullptr)},
               {"actorUserId", me},
               {"actorDisplayName", actor["displayName"]}};
    for (const auto& member : conversation_member_ids(session, row.id)) {
      // The caller and any member blocked either way get neither the event nor a notification.
      if (member == me || blocked_either_way(session, me, member)) continue;
      audience.push_back(member);
      NotificationDraft draft;
      draft.user_id = member;
      draft.type = kConversationVoicePing;
      draft.actor_id = me;
      draft.conversation_id = row.id;
      notifications.push_back(store_notification(session, draft, now));
    }
    tx.commit();
  }
  // The event goes to the same members who got notifications, and is skipped when nobody is left.
  if (!audience.empty()) s.events.to_users(audience, contract::hub_event::ConversationVoicePingReceived, payload);
  publish_notifications(s, notifications);
  return Reply::no_content();
}

}  // namespace conversation_voice_detail

void add_conversation_voice_routes(http::Router& router, Services& s, Voice* voice) {
  namespace d = conversation_voice_detail;
  router.add("POST", "/conversations/{conversationId}/voice/join",
             [&s, voice](http::RequestContext& ctx) { return d::join_call(s, voice, ctx); });
  router.add("POST", "/conversations/{conversationId}/voice/leave",
             [&s, voice](http::RequestContext& ctx) { return d::leave_call(s, voice, ctx); });
  router.add("GET", "/conversations/{conversationId}/voice/participants",
             [&s, voice](http::RequestContext& ctx) { return http::Reply(d::participants(s, voice, ctx)); });
  router.add("POST", "/conversations/{conversationId}/voice/ping", [&s](http::RequestContext& ctx) { return d::ping(s, ctx); });
}

}  // namespace quorvel::domain::voice
