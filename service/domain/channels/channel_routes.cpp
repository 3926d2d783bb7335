/*
 * Serves the HTTP routes that list, create, rename, delete and reorder a server's channels and
 * channel categories, and that read and replace the permission rules of one channel or category.
 * Each writing handler checks the request text first, then opens a session and a transaction and
 * resolves the caller as a member, with a required permission where one is named. It writes and
 * commits, and only after that block closes does it call recheck_hub_groups (where used) and
 * ServerEvents::layout_changed. Categories and uncategorised channels share one position sequence
 * at the top level, and each category numbers its own channels, with end_position choosing the
 * next free slot. Visibility comes from load_overrides and channel_permissions, so a channel the
 * caller cannot see answers as not found.
 */
#include <set>

#include "domain/common/crypto.hpp"
#include "domain/common/validation.hpp"
#include "domain/servers/member_access.hpp"
#include "domain/servers/server_domain.hpp"
#include "domain/servers/servers.hpp"
#include "http/json_input.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Channel and category names share this limit through required_name; the error codes passed in
// make it report channel codes.
constexpr std::size_t kMaxChannelNameLength = 100;
constexpr std::size_t kMaxTopicLength = 120;
// Caps the rules one PUT of a channel's or category's permissions may carry; checked before any
// session opens.
constexpr std::size_t kMaxOverridesPerSurface = 200;
// Far above any real layout; keeps stored positions well inside SQLite's integers.
constexpr std::int64_t kMaxPosition = 1'000'000;

// Both helpers always throw, so callers use them as a one-line branch with no else.
[[noreturn]] void channel_not_found() { throw ApiError(404, "channels.channel_not_found", "Channel not found."); }
[[noreturn]] void category_not_found() { throw ApiError(404, "channels.category_not_found", "Category not found."); }

// The metadata tells the client which entry failed, e.g. {"list": "channels", "index": 3}.
[[noreturn]] void layout_invalid(const std::string& message, json metadata = json::object()) {
  throw ApiError(400, "channels.layout_invalid", message, std::move(metadata));
}

std::string channel_name(const RequestContext& ctx) {
  return required_name(ctx, "name", kMaxChannelNameLength, "channels.name_required", "channels.name_too_long");
}

// An empty or blank description is stored as none.
std::optional<std::string> channel_topic(const RequestContext& ctx) {
  // A missing field and a blank one both become no topic, so an update that leaves topic out
  // clears the stored topic.
  auto topic = ctx.optional_string("topic");
  if (!topic) return std::nullopt;
  auto trimmed = trim(*topic);
  if (trimmed.empty()) return std::nullopt;
  // The limit applies after trimming, so leading and trailing spaces do not count toward the 120.
  if (text_length(trimmed) > kMaxTopicLength) {
    throw ApiError(400, "channels.topic_too_long", "The channel description must be 120 characters or fewer.",
                   {{"maxLength", kMaxTopicLength}});
  }
  return trimmed;
}

// The next free position at the end of the top level (shared by categories and uncategorised
// channels) or at the end of one category.
std::int64_t end_position(store::Session& session, const std::string& server_id, const std::optional<std::string>& category_id) {
  // Inside a category only that category's channels count; an empty category yields 0 through
  // COALESCE.
  if (category_id) {
    auto st = session.statement("SELECT COALESCE(MAX(position) + 1, 0) FROM channels WHERE server_id = ?1 AND category_id = ?2");
    st.bind(1, server_id).bind(2, *category_id);
    st.step();
    return st.integer(0);
  }
  // At the top level the next slot lies past both the highest category and the highest
  // uncategorised channel, e.g. categories at 0..2 and loose channels at 0..4 give MAX(3, 5) = 5.
  auto st = session.statement(
      "SELECT MAX(COALESCE((SELECT MAX(position) + 1 FROM channel_categories WHERE server_id = ?1), 0), "
      "COALESCE((SELECT MAX(position) + 1 FROM channels WHERE server_id = ?1 AND category_id IS NULL), 0))");
  st.bind(1, server_id);
  st.step();
  return st.integer(0);
}

// Each visible channel is sent with the permission mask visible_channels returned for it.
json list_channels(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  auto view = caller_as_member(session, ctx);
  auto list = json::array();
  for (const auto& [channel, mask] : visible_channels(session, view, load_overrides(session, view.server.id))) {
    list.push_back(channel_json(channel, mask));
  }
  return list;
}

// A category is listed when the member sees a channel inside it, or when it holds no channels
// yet and the member may see the category itself. A category whose every channel is hidden from
// the member stays hidden too, so its name gives nothing away.
json list_categories(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  auto view = caller_as_member(session, ctx);
  // Overrides are loaded once and reused both for the visible-channel pass and for each category's
  // own mask.
  auto overrides = load_overrides(session, view.server.id);
  std::set<std::string> with_visible_channel;
  for (const auto& [channel, mask] : visible_channels(session, view, overrides)) {
    if (channel.category_id) with_visible_channel.insert(*channel.category_id);
  }
  // Built from every channel, visible or not, so a category holding only hidden channels is not
  // mistaken for an empty one.
  std::set<std::string> with_any_channel;
  for (const auto& channel : load_channels(session, view.server.id)) {
    if (channel.category_id) with_any_channel.insert(*channel.category_id);
  }
  auto list = json::array();
  for (const auto& category : load_categories(session, view.server.id)) {
    auto rules = overrides.categories.find(category.id);
    // A category with no rules is checked against this empty list; it is static so the reference
    // outlives the ternary.
    static const std::vector<OverrideRule> none;
    auto mask = channel_permissions(view.subject, rules == overrides.categories.end() ? none : rules->second, {});
    // The category's own mask matters only when it has no channels; a category with channels is
    // listed only through a visible channel.
    bool empty_and_visible = !with_any_channel.contains(category.id) && holds(mask, Permission::ViewChannel);
    if (with_visible_channel.contains(category.id) || empty_and_visible) list.push_back(category_json(category));
  }
  return list;
}

Reply create_category(Services& s, const ServerEvents& events, RequestContext& ctx) {
  // The name is checked before any session opens, so a bad body fails without touching the
  // database.
  auto name = required_name(ctx, "name", kMaxChannelNameLength, "channels.name_required", "channels.name_too_long");
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx, Permission::CreateChannels);
    // A new category goes after both existing categories and uncategorised channels.
    CategoryRow category{new_uuid(), view.server.id, name, end_position(session, view.server.id, std::nullopt)};
    session.statement("INSERT INTO channel_categories (id, server_id, name, position) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, category.id)
        .bind(2, category.server_id)
        .bind(3, category.name)
        .bind(4, category.position)
        .run();
    // The reply is built inside the transaction but returned only after commit.
    answer = category_json(category);
    tx.commit();
  }
  // The event fires after the transaction's block has closed, so a failed commit sends no event.
  events.layout_changed(ctx.param("serverId"));
  return Reply(answer, 201);
}

Reply update_category(Services& s, const ServerEvents& events, RequestContext& ctx) {
  auto name = required_name(ctx, "name", kMaxChannelNameLength, "channels.name_required", "channels.name_too_long");
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx, Permission::EditChannels);
    // find_category looks only within the caller's server, so an id from another server answers as
    // not found.
    auto category = find_category(session, view.server.id, ctx.param("categoryId"));
    if (!category) category_not_found();
    session.statement("UPDATE channel_categories SET name = ?2 WHERE id = ?1").bind(1, category->id).bind(2, name).run();
    // The row in memory is updated to match, so the reply needs no second read.
    category->name = name;
    answer = category_json(*category);
    tx.commit();
  }
  events.layout_changed(ctx.param("serverId"));
  return Reply(answer);
}

// The category's channels are kept: they move to the end of the top level in their order.
Reply delete_category(Services& s, const ServerEvents& events, RequestContext& ctx) {
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx, Permission::DeleteChannels);
    auto category = find_category(session, view.server.id, ctx.param("categoryId"));
    if (!category) category_not_found();
    // next is computed before any channel moves, so the moved channels land after everything
    // already at the top level.
    auto next = end_position(session, view.server.id, std::nullopt);
    std::vector<std::string> moved;
    {
      // Ordered by position then id so ties move in a stable order; the ids are read fully and the
      // statement closed before any update runs.
      auto st = session.statement("SELECT id FROM channels WHERE category_id = ?1 ORDER BY position, id");
      st.bind(1, category->id);
      while (st.step()) moved.push_back(st.text(0));
    }
    for (const auto& id : moved) {
      // Each moved channel takes the next slot in turn, e.g. with next = 4, three channels get 4,
      // 5 and 6.
      session.statement("UPDATE channels SET category_id = NULL, position = ?2 WHERE id = ?1").bind(1, id).bind(2, next++).run();
    }
    // The category's own permission rules are removed with it, so the moved channels no longer
    // fall under them.
    session.statement("DELETE FROM permission_overrides WHERE scope_kind = 'category' AND scope_id = ?1").bind(1, category->id).run();
    session.statement("DELETE FROM channel_categories WHERE id = ?1").bind(1, category->id).run();
    tx.commit();
  }
  // Called after commit, because channels leaving the category no longer fall under its rules.
  recheck_hub_groups(s, ctx.param("serverId"));
  events.layout_changed(ctx.param("serverId"));
  return Reply::no_content();
}

Reply create_channel(Services& s, const ServerEvents& events, RequestContext& ctx) {
  auto name = channel_name(ctx);
  auto topic = channel_topic(ctx);
  // type defaults to text when absent; any other value than text or voice is refused before the
  // database is opened.
  auto type = ctx.optional_string("type").value_or("text");
  if (type != "text" && type != "voice") {
    throw ApiError(400, "channels.type_invalid", "The channel type must be text or voice.", {{"allowed", {"text", "voice"}}});
  }
  auto category_id = ctx.optional_string("categoryId");
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx, Permission::CreateChannels);
    // A categoryId from the body must name a category of this server; with none, the channel goes
    // to the top level.
    if (category_id && !find_category(session, view.server.id, *category_id)) category_not_found();
    ChannelRow channel{new_uuid(), view.server.id, category_id, name, topic, type,
                       end_position(session, view.server.id, category_id)};
    session
        .statement(
            "INSERT INTO channels (id, server_id, category_id, name, topic, type, position, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, channel.id)
        .bind(2, channel.server_id)
        .bind(3, channel.category_id)
        .bind(4, channel.name)
        .bind(5, channel.topic)
        .bind(6, channel.type)
        .bind(7, channel.position)
        .bind(8, now_text(s))
        .run();
    // The reply carries the creator's permissions on the new channel, computed from the server's
    // current overrides.
    answer = channel_json(channel, channel_permissions_for(view.subject, load_overrides(session, view.server.id), channel));
    tx.commit();
  }
  events.layout_changed(ctx.param("serverId"));
  return Reply(answer, 201);
}

Reply update_channel(Services& s, const ServerEvents& events, RequestContext& ctx) {
  auto name = channel_name(ctx);
  auto topic = channel_topic(ctx);
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    // No permission is demanded here: a channel the caller cannot see answers 404 first, and only
    // a visible channel reaches the EditChannels check.
    auto view = caller_as_member(session, ctx);
    auto overrides = load_overrides(session, view.server.id);
    auto channel = find_channel(session, view.server.id, ctx.param("channelId"));
    if (!channel || !holds(channel_permissions_for(view.subject, overrides, *channel), Permission::ViewChannel)) {
      channel_not_found();
    }
    view.require(Permission::EditChannels);
    session.statement("UPDATE channels SET name = ?2, topic = ?3 WHERE id = ?1")
        .bind(1, channel->id)
        .bind(2, name)
        .bind(3, topic)
        .run();
    // The copy in memory is updated to match the write; the reply's permissions are recomputed
    // from the unchanged overrides.
    channel->name = name;
    channel->topic = topic;
    answer = channel_json(*channel, channel_permissions_for(view.subject, overrides, *channel));
    tx.commit();
  }
  events.layout_changed(ctx.param("serverId"));
  return Reply(answer);
}

Reply delete_channel(Services& s, const ServerEvents& events, RequestContext& ctx) {
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    // As in update_channel, visibility is checked before DeleteChannels, so a hidden channel looks
    // missing.
    auto view = caller_as_member(session, ctx);
    auto channel = find_channel(session, view.server.id, ctx.param("channelId"));
    if (!channel ||
        !holds(channel_permissions_for(view.subject, load_overrides(session, view.server.id), *channel), Permission::ViewChannel)) {
      channel_not_found();
    }
    view.require(Permission::DeleteChannels);
    // The channel's own rules are deleted in the same transaction as the channel.
    session.statement("DELETE FROM permission_overrides WHERE scope_kind = 'channel' AND scope_id = ?1").bind(1, channel->id).run();
    session.statement("DELETE FROM channels WHERE id = ?1").bind(1, channel->id).run();
    tx.commit();
  }
  recheck_hub_groups(s, ctx.param("serverId"));
  events.layout_changed(ctx.param("serverId"));
  return Reply::no_content();
}

// Only JSON integers, signed or unsigned, are accepted; floats, strings and a missing field fail,
// as do values outside 0 to kMaxPosition, e.g. -1 or 1000001.
std::int64_t layout_position(const json& entry, const char* list, std::size_t index) {
  const auto it = entry.find("position");
  bool whole = it != entry.end() && (it->is_number_integer() || it->is_number_unsigned());
  if (!whole || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > kMaxPosition) {
    layout_invalid("Every position must be a whole number from 0 to 1000000.", {{"list", list}, {"index", index}});
  }
  return it->get<std::int64_t>();
}

// A missing or non-string id fails with the list name and the entry's index.
std::string layout_id(const json& entry, const char* list, std::size_t index) {
  const auto it = entry.find("id");
  if (it == entry.end() || !it->is_string()) layout_invalid("Every entry needs an id.", {{"list", list}, {"index", index}});
  return it->get<std::string>();
}

// Replaces positions (and channel categories) in one go. Every id must belong to the server and
// appear once; entries the caller left out keep their place. The whole layout is checked before
// anything is written, so a bad entry changes nothing.
Reply replace_layout(Services& s, const ServerEvents& events, RequestContext& ctx) {
  const auto& categories = ctx.optional_array("categories");
  const auto& channels = ctx.optional_array("channels");
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx, Permission::ManageChannelOrder);
    // Ids of this server are loaded once so each entry is checked by a set lookup.
    std::set<std::string> known_categories;
    for (const auto& c : load_categories(session, view.server.id)) known_categories.insert(c.id);
    std::set<std::string> known_channels;
    for (const auto& c : load_channels(session, view.server.id)) known_channels.insert(c.id);

    std::vector<std::pair<std::string, std::int64_t>> category_moves;
    // One set serves both lists, so an id may appear only once across categories and channels
    // together.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < categories.size(); ++i) {
      const auto& entry = categories[i];
      if (!entry.is_object()) layout_invalid("Every entry must be an object.", {{"list", "categories"}, {"index", i}});
      auto id = layout_id(entry, "categories", i);
      // The id is shortened with cut_for_error before it is echoed back in the error.
      if (!known_categories.contains(id)) layout_invalid("A category does not belong to this server.", {{"id", http::cut_for_error(id)}});
      if (!seen.insert(id).second) layout_invalid("A category is listed twice.", {{"id", http::cut_for_error(id)}});
      category_moves.emplace_back(id, layout_position(entry, "categories", i));
    }
    struct ChannelMove {
      std::string id;
      std::optional<std::string> category_id;
      std::int64_t position;
    };
    std::vector<ChannelMove> channel_moves;
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const auto& entry = channels[i];
      if (!entry.is_object()) layout_invalid("Every entry must be an object.", {{"list", "channels"}, {"index", i}});
      auto id = layout_id(entry, "channels", i);
      if (!known_channels.contains(id)) layout_invalid("A channel does not belong to this server.", {{"id", http::cut_for_error(id)}});
      if (!seen.insert(id).second) layout_invalid("A channel is listed twice.", {{"id", http::cut_for_error(id)}});
      // A missing or null categoryId moves the channel to the top level; a string must name a
      // category of this server.
      std::optional<std::string> category_id;
      auto category = entry.find("categoryId");
      if (category != entry.end() && !category->is_null()) {
        // A non-string categoryId reports the same error as a category of another server.
        if (!category->is_string() || !known_categories.contains(category->get<std::string>())) {
          layout_invalid("A channel names a category of another server.", {{"id", http::cut_for_error(id)}});
        }
        category_id = category->get<std::string>();
      }
      // The position is checked after the id checks, so an entry with a bad id reports the id
      // error first.
      channel_moves.push_back({id, category_id, layout_position(entry, "channels", i)});
    }
    // Positions are stored exactly as sent, with no renumbering or gap filling.
    for (const auto& [id, position] : category_moves) {
      session.statement("UPDATE channel_categories SET position = ?2 WHERE id = ?1").bind(1, id).bind(2, position).run();
    }
    for (const auto& move : channel_moves) {
      session.statement("UPDATE channels SET category_id = ?2, position = ?3 WHERE id = ?1")
          .bind(1, move.id)
          .bind(2, move.category_id)
          .bind(3, move.position)
          .run();
    }
    tx.commit();
  }
  recheck_hub_groups(s, ctx.param("serverId"));
  events.layout_changed(ctx.param("serverId"));
  return Reply::no_content();
}

// --- permission overrides of one category or channel ---

struct Surface {
  std::string kind;  // "category" or "channel"
  std::string id;
};

// Only checks that the id exists in the caller's server; any kind other than category is looked up
// as a channel.
Surface find_surface(store::Session& session, const MemberView& view, const std::string& kind, const std::string& id) {
  if (kind == "category") {
    if (!find_category(session, view.server.id, id)) category_not_found();
  } else if (!find_channel(session, view.server.id, id)) {
    channel_not_found();
  }
  return {kind, id};
}

json read_overrides(Services& s, const RequestContext& ctx, const std::string& kind, const std::string& id) {
  auto session = s.db.session();
  // Reading the rules needs EditChannels, the same permission as replacing them.
  auto view = caller_as_member(session, ctx, Permission::EditChannels);
  auto surface = find_surface(session, view, kind, id);
  // Rules come back in seq order, the order in which they were last written.
  auto st = session.statement(
      "SELECT id, target_type, target_role_id, target_user_id, allow_permissions, deny_permissions "
      "FROM permission_overrides WHERE scope_kind = ?1 AND scope_id = ?2 ORDER BY seq");
  st.bind(1, surface.kind).bind(2, surface.id);
  auto list = json::array();
  while (st.step()) {
    // Only the id column matching the rule's target type is set; the other is sent as null.
    auto role = st.optional_text(2);
    auto user = st.optional_text(3);
    list.push_back({{"id", st.text(0)},
                    {"targetType", st.text(1)},
                    {"targetRoleId", role ? json(*role) : json(nullptr)},
                    {"targetUserId", user ? json(*user) : json(nullptr)},
                    {"allowPermissions", permission_names(read_stored_permissions(st.text(4)))},
                    {"denyPermissions", permission_names(read_stored_permissions(st.text(5)))}});
  }
  return list;
}

[[noreturn]] void override_invalid(const std::string& message, std::size_t index) {
  throw ApiError(400, "permissions.override_invalid", message, {{"index", index}});
}

Reply replace_overrides(Services& s, const ServerEvents& events, RequestContext& ctx, const std::string& kind,
                        const std::string& id) {
  const auto& entries = ctx.optional_array("overrides");
  // The count is checked before a session opens, so an oversized list costs no database work.
  if (entries.size() > kMaxOverridesPerSurface) {
    throw ApiError(400, "permissions.override_invalid", "Too many permission rules.", {{"max", kMaxOverridesPerSurface}});
  }
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx, Permission::EditChannels);
    auto surface = find_surface(session, view, kind, id);

    struct Parsed {
      OverrideTarget target;
      std::string target_id;
      PermissionMask allow;
      PermissionMask deny;
    };
    std::vector<Parsed> parsed;
    std::set<std::pair<int, std::string>> targets;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& entry = entries[i];
      if (!entry.is_object()) override_invalid("Every rule must be an object.", i);
      // A missing or non-string targetType is looked up as an empty name.
      auto type = entry.value("targetType", json()).is_string() ? entry["targetType"].get<std::string>() : std::string();
      auto target = override_target_by_name(type);
      if (!target) override_invalid("The target type must be Everyone, Role or Member.", i);
      std::string target_id;
      // Only role and member rules carry an id; an Everyone rule keeps an empty target_id.
      if (*target == OverrideTarget::role) {
        auto role = entry.value("targetRoleId", json());
        const RoleRow* found = role.is_string() ? view.role(role.get<std::string>()) : nullptr;
        // The default role cannot be named by a role rule.
        if (!found || found->is_default) override_invalid("A role rule must name a role of this server.", i);
        target_id = found->id;
      } else if (*target == OverrideTarget::member) {
        auto user = entry.value("targetUserId", json());
        if (!user.is_string() || !is_member(session, view.server.id, user.get<std::string>())) {
          override_invalid("A member rule must name a member of this server.", i);
        }
        target_id = user.get<std::string>();
      }
      // Targets are keyed by type and id, so one Everyone rule and one rule per role or member is
      // allowed; a second rule for the same role fails at its own index.
      if (!targets.emplace(static_cast<int>(*target), target_id).second) override_invalid("Two rules name the same target.", i);
      auto allow = parse_permission_names(entry.value("allowPermissions", json::array()), "allowPermissions");
      auto deny = parse_permission_names(entry.value("denyPermissions", json::array()), "denyPermissions");
      // The masks are bit sets, so any shared bit means the same permission is both allowed and
      // denied.
      if (allow & deny) override_invalid("A permission cannot be allowed and denied by the same rule.", i);
      parsed.push_back({*target, target_id, allow, deny});
    }

    // All old rules of the surface are deleted and the parsed list is written in full, so the
    // request replaces the set rather than merging into it.
    session.statement("DELETE FROM permission_overrides WHERE scope_kind = ?1 AND scope_id = ?2")
        .bind(1, surface.kind)
        .bind(2, surface.id)
        .run();
    // seq numbers the rules from 0 in request order, which read_overrides uses to return them in
    // that order.
    int seq = 0;
    for (const auto& rule : parsed) {
      auto st = session.statement(
          "INSERT INTO permission_overrides (id, server_id, scope_kind, scope_id, target_type, target_role_id, "
          "target_user_id, allow_permissions, deny_permissions, seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
      st.bind(1, new_uuid()).bind(2, view.server.id).bind(3, surface.kind).bind(4, surface.id);
      st.bind(5, override_target_name(rule.target));
      // The unused target column is bound to NULL, so an Everyone rule has both id columns NULL.
      if (rule.target == OverrideTarget::role) st.bind(6, rule.target_id); else st.bind(6, std::nullopt);
      if (rule.target == OverrideTarget::member) st.bind(7, rule.target_id); else st.bind(7, std::nullopt);
      st.bind(8, store_permissions(rule.allow)).bind(9, store_permissions(rule.deny)).bind(10, seq++);
      st.run();
    }
    tx.commit();
  }
  // Visibility and channel permissions of members may have changed with the rules.
  recheck_hub_groups(s, ctx.param("serverId"));
  events.layout_changed(ctx.param("serverId"));
  return Reply::no_content();
}

}  // namespace

// Every handler captures the Services and ServerEvents by reference, so both must outlive the
// router. Category permission routes sit under /categories, not /channels/categories.
void add_channel_routes(http::Router& router, Services& s, const ServerEvents& e) {
  router.add("GET", "/servers/{serverId}/channels", [&s](RequestContext& ctx) { return Reply(list_channels(s, ctx)); });
  router.add("POST", "/servers/{serverId}/channels", [&s, &e](RequestContext& ctx) { return create_channel(s, e, ctx); });
  router.add("GET", "/servers/{serverId}/channels/categories", [&s](RequestContext& ctx) { return Reply(list_categories(s, ctx)); });
  router.add("POST", "/servers/{serverId}/channels/categories",
             [&s, &e](RequestContext& ctx) { return create_category(s, e, ctx); });
  router.add("PUT", "/servers/{serverId}/channels/layout", [&s, &e](RequestContext& ctx) { return replace_layout(s, e, ctx); });
  router.add("PATCH", "/servers/{serverId}/channels/categories/{categoryId}",
             [&s, &e](RequestContext& ctx) { return update_category(s, e, ctx); });
  router.add("DELETE", "/servers/{serverId}/channels/categories/{categoryId}",
             [&s, &e](RequestContext& ctx) { return delete_category(s, e, ctx); });
  router.add("PATCH", "/servers/{serverId}/channels/{channelId}", [&s, &e](RequestContext& ctx) { return update_channel(s, e, ctx); });
  router.add("DELETE", "/servers/{serverId}/channels/{channelId}", [&s, &e](RequestContext& ctx) { return delete_channel(s, e, ctx); });
  router.add("GET", "/servers/{serverId}/channels/{channelId}/permissions",
             [&s](RequestContext& ctx) { return Reply(read_overrides(s, ctx, "channel", ctx.param("channelId"))); });
  router.add("PUT", "/servers/{serverId}/channels/{channelId}/permissions", [&s, &e](RequestContext& ctx) {
    return replace_overrides(s, e, ctx, "channel", ctx.param("channelId"));
  });
  router.add("GET", "/servers/{serverId}/categories/{categoryId}/permissions",
             [&s](RequestContext& ctx) { return Reply(read_overrides(s, ctx, "category", ctx.param("categoryId"))); });
  router.add("PUT", "/servers/{serverId}/categories/{categoryId}/permissions", [&s, &e](RequestContext& ctx) {
    return replace_overrides(s, e, ctx, "category", ctx.param("categoryId"));
  });
}

}  // namespace quorvel::domain
