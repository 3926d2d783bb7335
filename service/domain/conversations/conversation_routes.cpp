/*
 * HTTP handlers for listing, opening, creating, renaming and growing conversations, and for paging
 * and sending their messages. Each handler that writes opens a session and a transaction, checks
 * membership and permission, writes rows, and collects hub events and stored notifications in an
 * Outbox. It then commits, and sends the Outbox only after the session's scope has closed. Reading
 * handlers use a session without a transaction. The registration function also installs the
 * membership test behind the conversation hub groups.
 */
#include <algorithm>
#include <limits>
#include <set>

#include "contract/hub_names.hpp"
#include "domain/common/crypto.hpp"
#include "domain/common/validation.hpp"
#include "domain/conversations/conversations.hpp"
#include "domain/friends/relationships.hpp"
#include "domain/friends/social_records.hpp"
#include "domain/messages/message_input.hpp"
#include "domain/notifications/notifications.hpp"
#include "domain/servers/server_domain.hpp"
#include "domain/servers/servers.hpp"
#include "http/json_input.hpp"

namespace quorvel::domain {

namespace conversation_routes_detail {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Passed to query_count as the default and the upper bound for a page's limit.
constexpr int kPageSize = 50;
constexpr int kMaxPage = 100;
// Notification bodies are previews, not copies of the message.
constexpr std::size_t kPreviewLength = 200;

// One code for a conversation that does not exist and for one the caller is not in, so a
// non-member cannot tell the two apart.
constexpr const char* kNotFound = "conversations.conversation_not_found";

// Always throws: a 400 with metadata explaining which member rule failed.
[[noreturn]] void members_invalid(const std::string& message, json metadata = json::object()) {
  throw ApiError(400, "conversations.members_invalid", message, std::move(metadata));
}

// Events gathered inside a transaction and sent once it is committed and the session released.
struct Outbox {
  // One hub event: the users it goes to, the event name and its payload.
  struct Event {
    std::vector<std::string> users;
    const char* name;
    json payload;
  };
  std::vector<Event> events;
  std::vector<NotificationDelivery> notifications;

  // Only called after commit, outside the session's block, so nobody hears of rows that could
  // still roll back. Events go out before notifications.
  void send(Services& s) const {
    for (const auto& event : events) s.events.to_users(event.users, event.name, event.payload);
    publish_notifications(s, notifications);
  }
};

// A group name from the body: trimmed, blank means none, at most 64 code points.
std::optional<std::string> group_name(const RequestContext& ctx) {
  // An absent member gives no name. The text is trimmed before any check, so "  " ends up blank
  // and yields none. Encoding and length both fail with the name_too_long code; they differ only
  // in the metadata.
  auto given = ctx.optional_string("name");
  if (!given) return std::nullopt;
  auto name = trim(*given);
  if (!valid_utf8(name) || name.find('\0') != std::string::npos) {
    throw ApiError(400, "conversations.name_too_long", "The group name is invalid.", {{"reason", "encoding"}});
  }
  if (text_length(name) > kMaxConversationNameLength) {
    throw ApiError(400, "conversations.name_too_long", "The group name is too long.",
                   {{"maxLength", kMaxConversationNameLength}});
  }
  // Blank is tested after the length check, so a blank name is never reported as too long.
  if (name.empty()) return std::nullopt;
  return name;
}

// People the caller brings into a group: each an existing user who is the caller's friend,
// named once, never the caller; `existing` members may not be named again.
std::vector<std::string> new_members(store::Session& session, const std::string& caller, const json& given,
                                     const std::vector<std::string>& existing) {
  std::vector<std::string> ids;
  // Each entry is trimmed and lowercased before comparison, so " Abc " and "abc" name the same
  // user.
  for (const auto& entry : given) {
    if (!entry.is_string()) members_invalid("Members are named by user id.");
    auto id = ascii_lower(trim(entry.get<std::string>()));
    if (id.empty()) members_invalid("Members are named by user id.");
    // The self check comes before the other checks. In create_group, where `existing` is just the
    // caller, naming oneself reports "self", never "already_member".
    if (id == caller) members_invalid("You are already in the conversation.", {{"reason", "self"}});
    // Repeats within the request are skipped silently, not rejected.
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    if (std::find(existing.begin(), existing.end(), id) != existing.end()) {
      members_invalid("That person is already in the conversation.", {{"reason", "already_member"}, {"userId", id}});
    }
    auto user = find_user_row(session, id);
    if (!user || user->is_bot) {
      throw ApiError(404, "users.user_not_found", "The user could not be found.", {{"userId", http::cut_for_error(id)}});
    }
    if (!are_friends(session, caller, id)) {
      throw ApiError(403, "conversations.member_not_friend", "Group conversations are only for accepted friends.",
                     {{"userId", id}});
    }
    ids.push_back(id);
  }
  if (ids.empty()) members_invalid("Name at least one person.", {{"reason", "empty"}});
  // The limit counts existing members plus newcomers; in create_group the caller counts as one.
  if (existing.size() + ids.size() > kMaxGroupMembers) {
    throw ApiError(400, "conversations.member_limit_reached", "A group has too many members.",
                   {{"maxMembers", kMaxGroupMembers}});
  }
  return ids;
}

// Who may write to whom in a direct conversation: nobody across a block, and nobody but friends
// to someone who accepts direct messages from friends only.
void require_direct_allowed(store::Session& session, const std::string& sender, const std::string& recipient) {
  // The block check applies even between friends. Friendship then lifts the friends-only rule.
  require_not_blocked(session, sender, recipient, BlockedPath::direct_message);
  if (are_friends(session, sender, recipient)) return;
  auto st = session.statement("SELECT allow_dms_from_non_friends FROM users WHERE id = ?1");
  st.bind(1, recipient);
  // Only a stored 0 refuses. A missing user row does not throw here.
  if (st.step() && st.integer(0) == 0) {
    throw ApiError(403, "messages.direct_message_blocked", "This user is not accepting messages from you.",
                   {{"reason", "friends_only"}});
  }
}

// The first member in position order who is not `me`. It is empty when no such member exists.
std::string other_member(store::Session& session, const ConversationRow& row, const std::string& me) {
  for (const auto& id : conversation_member_ids(session, row.id)) {
    if (id != me) return id;
  }
  return {};
}

void add_member_rows(store::Session& session, const std::string& conversation_id, const std::vector<std::string>& ids,
                     const std::string& now) {
  // New rows continue after the highest stored position, or start at 0 when there are none. With
  // positions 0 and 1 taken, two newcomers get 2 and 3, which keeps the join order.
  std::int64_t position = 0;
  {
    auto st = session.statement("SELECT COALESCE(MAX(position) + 1, 0) FROM conversation_members WHERE conversation_id = ?1");
    st.bind(1, conversation_id);
    st.step();
    position = st.integer(0);
  }
  for (const auto& id : ids) {
    session
        .statement("INSERT INTO conversation_members (conversation_id, user_id, position, joined_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, conversation_id)
        .bind(2, id)
        .bind(3, position++)
        .bind(4, now)
        .run();
  }
}

ConversationRow insert_conversation(store::Session& session, const char* type, const std::optional<std::string>& name,
                                    const std::optional<std::string>& owner, const std::optional<std::string>& direct_key,
                                    const std::string& now) {
  // created_at and updated_at both bind ?6. direct_key is stored but not kept in the returned row.
  ConversationRow row{new_uuid(), type, name, owner, now, now};
  session
      .statement(
          "INSERT INTO conversations (id, type, name, owner_id, direct_key, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)")
      .bind(1, row.id)
      .bind(2, row.type)
      .bind(3, row.name)
      .bind(4, row.owner_id)
      .bind(5, direct_key)
      .bind(6, now)
      .run();
  return row;
}

// Tells every member to fetch the conversation again, and the newcomers that they were added.
void announce_members(store::Session& session, Outbox& out, const ConversationRow& row, const std::string& actor,
                      const std::vector<std::string>& added, const std::string& now) {
  // The member list is read after the new rows are inserted, so newcomers get the update too.
  out.events.push_back({conversation_member_ids(session, row.id), contract::hub_event::ConversationUpdated,
                        json{{"conversationId", row.id}}});
  for (const auto& user : added) {
    // The actor gets no notification about their own action.
    if (user == actor) continue;
    NotificationDraft draft;
    draft.user_id = user;
    draft.type = kConversationMemberAdded;
    draft.actor_id = actor;
    draft.conversation_id = row.id;
    out.notifications.push_back(store_notification(session, draft, now));
  }
}

json list_conversations(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  std::vector<ConversationRow> rows;
  {
    auto st = session.statement(
        "SELECT c.id FROM conversations c JOIN conversation_members cm ON cm.conversation_id = c.id "
        "WHERE cm.user_id = ?1 ORDER BY c.updated_at DESC, c.id");
    st.bind(1, ctx.user_id());
    std::vector<std::string> ids;
    while (st.step()) ids.push_back(st.text(0));
    for (const auto& id : ids) {
      if (auto row = find_conversation(session, id)) rows.push_back(std::move(*row));
    }
  }
  auto list = json::array();
  for (const auto& row : rows) list.push_back(conversation_summary_json(session, row, s.presence));
  return list;
}

json get_conversation(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  auto row = conversation_of_member(session, ctx.param("conversationId"), ctx.user_id(), kNotFound);
  return conversation_summary_json(session, row, s.presence);
}

Reply open_direct(Services& s, const RequestContext& ctx) {
  const auto& me = ctx.user_id();
  // Lowercased but not trimmed, unlike member ids in request bodies.
  auto target = ascii_lower(ctx.param("userId"));
  if (target == me) members_invalid("A direct conversation needs another person.", {{"reason", "self"}});
  auto now = now_text(s);
  json answer;
  Outbox out;
  bool created = false;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto user = find_user_row(session, target);
    if (!user || user->is_bot) throw ApiError(404, "users.user_not_found", "The user could not be found.");
    // Checked even when the conversation already exists, so a block stops reopening an old one.
    require_not_blocked(session, me, target, BlockedPath::direct_message);
    std::optional<ConversationRow> row;
    if (auto existing = direct_conversation_between(session, me, target)) row = find_conversation(session, *existing);
    if (!row) {
      // The friends-only rule is checked only when the conversation has to be created.
      require_direct_allowed(session, me, target);
      row = insert_conversation(session, "direct", std::nullopt, std::nullopt, pair_key(me, target), now);
      add_member_rows(session, row->id, {me, target}, now);
      // Only a new conversation is announced, and only to the pair; the answer is 201 then, 200
      // otherwise.
      out.events.push_back({{me, target}, contract::hub_event::ConversationUpdated, json{{"conversationId", row->id}}});
      created = true;
    }
    answer = conversation_summary_json(session, *row, s.presence);
    tx.commit();
  }
  out.send(s);
  return Reply(answer, created ? 201 : 200);
}

Reply create_group(Services& s, const RequestContext& ctx) {
  const auto& me = ctx.user_id();
  const auto& given = ctx.optional_array("memberUserIds");
  auto name = group_name(ctx);
  auto now = now_text(s);
  json answer;
  Outbox out;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    // Passing the caller as `existing` forbids naming oneself and counts the caller against the
    // member limit.
    auto ids = new_members(session, me, given, {me});
    auto row = insert_conversation(session, "group", name, me, std::nullopt, now);
    std::vector<std::string> everyone{me};
    everyone.insert(everyone.end(), ids.begin(), ids.end());
    // The caller takes position 0 and the named people follow in request order.
    add_member_rows(session, row.id, everyone, now);
    announce_members(session, out, row, me, ids, now);
    answer = conversation_summary_json(session, row, s.presence);
    tx.commit();
  }
  out.send(s);
  return Reply(answer, 201);
}

// A direct conversation stays the pair's own line: adding people to it starts a new group of
// the two and the newcomers, owned by whoever added them, and that group is the answer.
Reply add_members(Services& s, const RequestContext& ctx) {
  const auto& me = ctx.user_id();
  const auto& given = ctx.optional_array("userIds");
  auto name = group_name(ctx);
  auto now = now_text(s);
  json answer;
  Outbox out;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto row = conversation_of_member(session, ctx.param("conversationId"), me, kNotFound);
    auto existing = conversation_member_ids(session, row.id);
    // Only a group's owner may add people, and this is checked before the named members are
    // validated. Any member of a direct conversation may add people.
    if (!row.direct() && row.owner_id != me) forbid();
    // `existing` holds the whole membership, so naming the other person of a direct conversation
    // fails as already_member.
    auto ids = new_members(session, me, given, existing);
    if (row.direct()) {
      row = insert_conversation(session, "group", name, me, std::nullopt, now);
      // The caller first: the owner heads the member list.
      std::stable_partition(existing.begin(), existing.end(), [&me](const std::string& id) { return id == me; });
      add_member_rows(session, row.id, existing, now);
      add_member_rows(session, row.id, ids, now);
      std::vector<std::string> added = existing;
      added.insert(added.end(), ids.begin(), ids.end());
      // Both original members and the newcomers count as added here, so the other half of the pair
      // is notified too.
      announce_members(session, out, row, me, added, now);
    } else {
      add_member_rows(session, row.id, ids, now);
      // A name that is absent or blank leaves the group's current name in place; here it cannot
      // clear a name.
      if (name) row.name = name;
      row.updated_at = now;
      session.statement("UPDATE conversations SET name = ?2, updated_at = ?3 WHERE id = ?1")
          .bind(1, row.id)
          .bind(2, row.name)
          .bind(3, now)
          .run();
      announce_members(session, out, row, me, ids, now);
    }
    answer = conversation_summary_json(session, row, s.presence);
    tx.commit();
  }
  // The newcomers may now join the conversation's hub group; nobody lost access.
  out.send(s);
  return Reply(answer);
}

Reply rename(Services& s, const RequestContext& ctx) {
  // The member must be present, because an absent name would otherwise clear the name silently. A
  // blank name does clear it, as group_name returns none.
  if (!ctx.has("name")) {
    throw ApiError(400, "request.field_invalid", "The member 'name' must be a string.", {{"field", "name"}, {"expected", "a string"}});
  }
  auto name = group_name(ctx);
  auto now = now_text(s);
  json answer;
  Outbox out;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto row = conversation_of_member(session, ctx.param("conversationId"), ctx.user_id(), kNotFound);
    if (row.direct()) {
      throw ApiError(400, "conversations.request_invalid", "Only group conversations have a name.");
    }
    if (row.owner_id != ctx.user_id()) forbid();
    row.name = name;
    row.updated_at = now;
    session.statement("UPDATE conversations SET name = ?2, updated_at = ?3 WHERE id = ?1")
        .bind(1, row.id)
        .bind(2, row.name)
        .bind(3, now)
        .run();
    // Renaming sends an event to every member but stores no notifications.
    out.events.push_back({conversation_member_ids(session, row.id), contract::hub_event::ConversationUpdated,
                          json{{"conversationId", row.id}}});
    answer = conversation_summary_json(session, row, s.presence);
    tx.commit();
  }
  out.send(s);
  return Reply(answer);
}

json message_page(Services& s, const RequestContext& ctx) {
  int limit = query_count(ctx, "limit", kPageSize, 1, kMaxPage);
  auto before = ctx.query("before");
  auto session = s.db.session();
  auto row = conversation_of_member(session, ctx.param("conversationId"), ctx.user_id(), kNotFound);
  // With no cursor every message qualifies, since every seq is below the largest int64.
  std::int64_t before_seq = std::numeric_limits<std::int64_t>::max();
  if (!before.empty()) {
    // The cursor must be a message of this conversation. The lookup does not skip deleted
    // messages, so a deleted message's id still works as a cursor.
    auto cursor = conversation_message_seq(session, row.id, before);
    if (!cursor) throw ApiError(404, "messages.message_not_found", "Message not found.");
    before_seq = *cursor;
  }
  auto list = conversation_messages_before(session, row.id, before_seq, limit);
  // One row more than the limit is fetched, oldest first. With limit 50 and 51 rows, hasMore is
  // true and the oldest row is dropped. oldestId is then the cursor for the next, older page.
  bool more = static_cast<int>(list.size()) > limit;
  if (more) list.erase(list.begin());
  return {{"messages", list}, {"hasMore", more}, {"oldestId", list.empty() ? json(nullptr) : list.front()["id"]}};
}

Reply send_message(Services& s, const RequestContext& ctx) {
  const auto& me = ctx.user_id();
  // Any non-empty attachments array is refused before anything else is read.
  if (!ctx.optional_array("attachments").empty()) {
    throw ApiError(400, "messages.attachment_upload_invalid", "Conversation messages carry no attachments.");
  }
  auto content = message_content(ctx);
  auto preview = link_preview(ctx);
  auto now = now_text(s);
  json message;
  Outbox out;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto row = conversation_of_member(session, ctx.param("conversationId"), me, kNotFound);
    if (row.direct()) {
      auto other = other_member(session, row, me);
      // The direct rules are checked on every send, so a new block or a change to friends-only
      // stops later messages. With no other member, nothing is checked.
      if (!other.empty()) require_direct_allowed(session, me, other);
    }
    auto id = new_uuid();
    session
        .statement(
            "INSERT INTO conversation_messages (id, conversation_id, author_id, content, link_preview, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, id)
        .bind(2, row.id)
        .bind(3, me)
        .bind(4, content)
        .bind(5, preview)
        .bind(6, now)
        .run();
    // Bumping updated_at moves the conversation to the top of list_conversations for every member.
    session.statement("UPDATE conversations SET updated_at = ?2 WHERE id = ?1").bind(1, row.id).bind(2, now).run();
    message = conversation_message_json(session, id);
    auto members = conversation_member_ids(session, row.id);
    // Cut to at most 200 code points without splitting a character; the stored message keeps the
    // full content.
    auto body = cut_text(content, kPreviewLength);
    for (const auto& member : members) {
      if (member == me) continue;
      NotificationDraft draft;
      draft.user_id = member;
      draft.type = kConversationMessageReceived;
      draft.actor_id = me;
      draft.conversation_id = row.id;
      draft.conversation_message_id = id;
      draft.body = body;
      out.notifications.push_back(store_notification(session, draft, now));
    }
    // Both events go to every member, the sender included, so the sender's other sessions see the
    // message too.
    out.events.push_back({members, contract::hub_event::ConversationMessageCreated, message});
    // The summaries' last message and order changed for everyone in it.
    out.events.push_back({members, contract::hub_event::ConversationUpdated, json{{"conversationId", row.id}}});
    tx.commit();
  }
  out.send(s);
  return Reply(message, 201);
}

}  // namespace conversation_routes_detail

void add_conversation_routes(http::Router& router, Services& s) {
  namespace d = conversation_routes_detail;
  // Runs a membership query on a fresh session for each check. The lambda captures `s` by
  // reference, as the routes do, so the services must outlive the router.
  s.groups.conversation = [&s](const std::string& user_id, const std::string& conversation_id) {
    auto session = s.db.session();
    return is_conversation_member(session, conversation_id, user_id);
  };
  router.add("GET", "/conversations", [&s](http::RequestContext& ctx) { return http::Reply(d::list_conversations(s, ctx)); });
  router.add("POST", "/conversations/direct/{userId}", [&s](http::RequestContext& ctx) { return d::open_direct(s, ctx); });
  router.add("POST", "/conversations/group", [&s](http::RequestContext& ctx) { return d::create_group(s, ctx); });
  router.add("GET", "/conversations/{conversationId}",
             [&s](http::RequestContext& ctx) { return http::Reply(d::get_conversation(s, ctx)); });
  router.add("PATCH", "/conversations/{conversationId}", [&s](http::RequestContext& ctx) { return d::rename(s, ctx); });
  router.add("POST", "/conversations/{conversationId}/members", [&s](http::RequestContext& ctx) { return d::add_members(s, ctx); });
  router.add("GET", "/conversations/{conversationId}/messages",
             [&s](http::RequestContext& ctx) { return http::Reply(d::message_page(s, ctx)); });
  router.add("POST", "/conversations/{conversationId}/messages", [&s](http::RequestContext& ctx) { return d::send_message(s, ctx); });
}

}  // namespace quorvel::domain
