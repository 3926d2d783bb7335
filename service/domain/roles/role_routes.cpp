/*
 * Serves a server's roles over HTTP: it lists, creates, edits, deletes and reorders them, and it
 * replaces the roles a member holds. Each writing handler opens a session and transaction, loads
 * the caller's MemberView and checks the role hierarchy through can_manage_role or position
 * comparisons. It then writes and commits. Only after the session closes does it call
 * recheck_hub_groups where access may shrink and announce the change through ServerEvents. The
 * default role sits at position 0 and the other roles count upward from 1, with a higher position
 * being more senior.
 */
#include <algorithm>
#include <set>

#include "domain/common/crypto.hpp"
#include "domain/common/language.hpp"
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

constexpr std::size_t kMaxRoleNameLength = 64;
constexpr std::size_t kMaxRolesPerServer = 250;
// What a role is called until someone names it, in the language of whoever made it.
constexpr LocalText kNewRoleName{"Yeni rol", "New role"};

[[noreturn]] void role_not_found() { throw ApiError(404, "roles.role_not_found", "Role not found."); }

// The role hierarchy: the owner manages every role; anyone else needs ManageRoles and may only
// touch roles strictly below their own most senior role (the default role needs any role at all).
bool can_manage_role(const MemberView& view, const RoleRow& role) {
  if (view.is_owner()) return true;
  if (!view.can(Permission::ManageRoles)) return false;
  // For the default role, a highest_position above 0 means the caller holds some non-default role.
  if (role.is_default) return view.highest_position > 0;
  // The comparison is strict, so a role at the caller's own top position, including that role
  // itself, is out of their reach.
  return role.position < view.highest_position;
}

const RoleRow& manageable_role(const MemberView& view, const std::string& role_id) {
  const auto* role = view.role(role_id);
  if (!role) role_not_found();
  // A role outside the server gives 404, and one above the caller's reach gives 403.
  if (!can_manage_role(view, *role)) forbid();
  return *role;
}

std::optional<std::string> color_hex(const json& value) {
  // An explicit null clears the colour.
  if (value.is_null()) return std::nullopt;
  auto text = value.is_string() ? value.get<std::string>() : std::string();
  bool valid = text.size() == 7 && text[0] == '#' &&
               std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  if (!valid) throw ApiError(400, "roles.color_invalid", "The role colour must be # followed by six hexadecimal digits.");
  // The colour is stored in upper case, so #a1b2c3 becomes #A1B2C3.
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return text;
}

// Applies the members of a create or update body to `role`. Only permissions the caller holds
// may be switched on or off, unless they own the server or are an administrator: otherwise
// ManageRoles would be a way to hand oneself any permission through a lower role.
void apply_role_fields(const MemberView& view, const RequestContext& ctx, RoleRow& role) {
  const auto& body = ctx.body();
  // Kept for comparison once every member of the body has been applied.
  RoleRow before = role;
  if (ctx.has("name")) role.name = required_name(ctx, "name", kMaxRoleNameLength, "roles.name_required", "roles.name_too_long");
  if (body.contains("colorHex")) role.color_hex = color_hex(body["colorHex"]);
  if (auto flag = ctx.optional_bool("displaySeparately")) role.display_separately = *flag;
  if (auto flag = ctx.optional_bool("mentionable")) role.mentionable = *flag;
  if (ctx.has("permissions")) role.permissions = parse_permission_names(body["permissions"], "permissions");

  // The check runs after applying, so a body that resends the default role's current name or flags
  // is accepted. Only a real change is refused.
  if (role.is_default && (role.name != before.name || role.color_hex != before.color_hex ||
                          role.display_separately != before.display_separately || role.mentionable != before.mentionable)) {
    throw ApiError(400, "roles.default_role_locked",
                   "The default role keeps its name, colour and flags; only its permissions can change.");
  }
  bool unrestricted = view.is_owner() || view.can(Permission::Administrator);
  // The XOR marks bits switched in either direction. Example: a caller without ManageMessages who
  // adds it to a role, or removes it from one, leaves that bit set after masking with
  // ~view.permissions, so the request is refused.
  if (!unrestricted && ((role.permissions ^ before.permissions) & ~view.permissions) != 0) forbid();
}

// Writes every editable column. Position and the default flag are left to their own statements.
void save_role(store::Session& session, const RoleRow& role) {
  session
      .statement(
          "UPDATE roles SET name = ?2, color_hex = ?3, permissions = ?4, display_separately = ?5, mentionable = ?6 "
          "WHERE id = ?1")
      .bind(1, role.id)
      .bind(2, role.name)
      .bind(3, role.color_hex)
      .bind(4, store_permissions(role.permissions))
      .bind(5, role.display_separately)
      .bind(6, role.mentionable)
      .run();
}

json list_roles(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  auto view = caller_as_member(session, ctx);
  auto list = json::array();
  for (const auto& role : view.roles) list.push_back(role_json(role));
  return list;
}

// A new role starts just above the default role, below every existing one, so whoever made it
// can manage it.
Reply create_role(Services& s, const ServerEvents& events, RequestContext& ctx) {
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx);
    // Besides ManageRoles, the caller needs a non-default role. After the shift below, their top
    // role sits at 2 or higher, above the new role's 1.
    if (!view.is_owner() && !(view.can(Permission::ManageRoles) && view.highest_position > 0)) forbid();
    if (view.roles.size() >= kMaxRolesPerServer) {
      throw ApiError(400, "roles.limit_reached", "This server cannot have more roles.", {{"max", kMaxRolesPerServer}});
    }
    RoleRow role;
    role.id = new_uuid();
    // A name in the body, applied next, replaces this default.
    role.name = kNewRoleName.in(request_language(ctx.request()));
    role.position = 1;
    apply_role_fields(view, ctx, role);
    // Every non-default role moves up one to free position 1. Roles at 1 and 2 become 2 and 3, and
    // the new role takes 1.
    session.statement("UPDATE roles SET position = position + 1 WHERE server_id = ?1 AND is_system_default = 0")
        .bind(1, view.server.id)
        .run();
    session
        .statement(
            "INSERT INTO roles (id, server_id, name, color_hex, permissions, position, is_system_default, "
            "display_separately, mentionable) VALUES (?1, ?2, ?3, ?4, ?5, 1, 0, ?6, ?7)")
        .bind(1, role.id)
        .bind(2, view.server.id)
        .bind(3, role.name)
        .bind(4, role.color_hex)
        .bind(5, store_permissions(role.permissions))
        .bind(6, role.display_separately)
        .bind(7, role.mentionable)
        .run();
    // Built inside the transaction. The event goes out only after the session block ends and the
    // commit is done.
    answer = role_json(role);
    tx.commit();
  }
  // There is no hub recheck here, because nobody holds a new role yet.
  events.roles_changed(ctx.param("serverId"));
  return Reply(answer, 201);
}

Reply update_role(Services& s, const ServerEvents& events, RequestContext& ctx) {
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx);
    // A copy, since apply_role_fields changes it before save_role writes it.
    RoleRow role = manageable_role(view, ctx.param("roleId"));
    apply_role_fields(view, ctx, role);
    save_role(session, role);
    answer = role_json(role);
    tx.commit();
  }
  // Changed permissions may take channels away from the role's holders, so their hub groups are
  // rechecked before the announcement.
  recheck_hub_groups(s, ctx.param("serverId"));
  events.roles_changed(ctx.param("serverId"));
  return Reply(answer);
}

Reply delete_role(Services& s, const ServerEvents& events, RequestContext& ctx) {
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx);
    const auto& role = manageable_role(view, ctx.param("roleId"));
    if (role.is_default) throw ApiError(400, "roles.default_role_locked", "The default role cannot be deleted.");
    // Overrides aimed at the role are removed in the same transaction, so none outlive it.
    session.statement("DELETE FROM permission_overrides WHERE target_role_id = ?1").bind(1, role.id).run();
    session.statement("DELETE FROM roles WHERE id = ?1").bind(1, role.id).run();
    tx.commit();
  }
  recheck_hub_groups(s, ctx.param("serverId"));
  events.roles_changed(ctx.param("serverId"));
  return Reply::no_content();
}

// The new order names every non-default role once, most senior first. Roles the caller cannot
// manage sit above all they can (seniority decides both), and must keep their places.
Reply reorder_roles(Services& s, const ServerEvents& events, RequestContext& ctx) {
  const auto& ids = ctx.optional_array("roleIds");
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx, Permission::ManageRoles);
    // This list is compared index by index with the requested order below, so it is taken in
    // view.roles' most-senior-first order.
    std::vector<const RoleRow*> current;
    for (const auto& role : view.roles) {
      if (!role.is_default) current.push_back(&role);
    }
    std::vector<std::string> order;
    std::set<std::string> seen;
    for (const auto& id : ids) {
      const RoleRow* role = id.is_string() ? view.role(id.get<std::string>()) : nullptr;
      // An unknown or non-string id, the default role, or a repeat (which seen.insert reports) all
      // give the same 400.
      if (!role || role->is_default || !seen.insert(role->id).second) {
        throw ApiError(400, "roles.order_invalid", "The order must name every role except the default one exactly once.");
      }
      order.push_back(role->id);
    }
    // With no repeats and the same count, the order is a rearrangement of exactly the current
    // roles.
    if (order.size() != current.size()) {
      throw ApiError(400, "roles.order_invalid", "The order must name every role except the default one exactly once.");
    }
    for (std::size_t i = 0; i < current.size(); ++i) {
      // Example: with roles A, B, C, D at 4, 3, 2, 1 and a caller whose top role is B, the caller
      // may send A, B, D, C but may not move A or B.
      if (!can_manage_role(view, *current[i]) && order[i] != current[i]->id) forbid();
    }
    // The first id gets the role count as its position and the last gets 1, which leaves 0 to the
    // default role.
    auto top = static_cast<std::int64_t>(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      session.statement("UPDATE roles SET position = ?2 WHERE id = ?1").bind(1, order[i]).bind(2, top - static_cast<std::int64_t>(i)).run();
    }
    tx.commit();
  }
  // Only the announcement follows. Positions do not enter server_permissions or
  // channel_permissions, so no hub recheck is made.
  events.roles_changed(ctx.param("serverId"));
  return Reply::no_content();
}

// Replaces the roles a member holds. The owner may give and take any role. Anyone else needs
// ManageRoles, may not change the owner's roles, may change their own or those of a member whose
// most senior role is below theirs, and may only give or take roles below their own.
Reply set_member_roles(Services& s, const ServerEvents& events, RequestContext& ctx) {
  const auto& ids = ctx.optional_array("roleIds");
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx, Permission::ManageRoles);
    const auto& target = ctx.param("userId");
    if (!is_member(session, view.server.id, target)) {
      throw ApiError(404, "moderation.member_not_found", "The server member could not be found.");
    }
    std::set<std::string> wanted;
    for (const auto& id : ids) {
      const RoleRow* role = id.is_string() ? view.role(id.get<std::string>()) : nullptr;
      if (!role) throw ApiError(400, "roles.role_not_found", "A role does not belong to this server.",
                                {{"value", http::cut_for_error(id)}});
      // The default role is accepted in the list but never written to member_roles.
      if (!role->is_default) wanted.insert(role->id);
    }
    auto held_list = held_role_ids(session, view.server.id, target);
    std::set<std::string> held(held_list.begin(), held_list.end());
    if (!view.is_owner()) {
      // A non-owner may never change the owner's roles.
      if (target == view.server.owner_id) forbid();
      // Other members must rank strictly below the caller by their most senior held role. The
      // caller's own roles may still be changed.
      if (target != ctx.user_id() && highest_position(view.roles, held_list) >= view.highest_position) forbid();
      for (const auto& role : view.roles) {
        // Only roles whose holding changes are checked. A role at or above the caller's top,
        // including the caller's own top role, can be neither given nor taken.
        bool changes = wanted.contains(role.id) != held.contains(role.id);
        if (changes && role.position >= view.highest_position) forbid();
      }
    }
    // The held set is replaced wholesale: every row is deleted, then the wanted ones are inserted.
    session.statement("DELETE FROM member_roles WHERE server_id = ?1 AND user_id = ?2").bind(1, view.server.id).bind(2, target).run();
    for (const auto& id : wanted) {
      session.statement("INSERT INTO member_roles (server_id, user_id, role_id) VALUES (?1, ?2, ?3)")
          .bind(1, view.server.id)
          .bind(2, target)
          .bind(3, id)
          .run();
    }
    tx.commit();
  }
  // Only the target's hub groups are rechecked, and members_changed is sent rather than
  // roles_changed.
  recheck_hub_groups(s, ctx.param("serverId"), {ctx.param("userId")});
  events.members_changed(ctx.param("serverId"));
  return Reply::no_content();
}

}  // namespace

// The handlers hold Services and ServerEvents by reference, so both must outlive the router.
void add_role_routes(http::Router& router, Services& s, const ServerEvents& e) {
  router.add("GET", "/servers/{serverId}/roles", [&s](RequestContext& ctx) { return Reply(list_roles(s, ctx)); });
  router.add("POST", "/servers/{serverId}/roles", [&s, &e](RequestContext& ctx) { return create_role(s, e, ctx); });
  router.add("PUT", "/servers/{serverId}/roles/order", [&s, &e](RequestContext& ctx) { return reorder_roles(s, e, ctx); });
  router.add("PATCH", "/servers/{serverId}/roles/{roleId}", [&s, &e](RequestContext& ctx) { return update_role(s, e, ctx); });
  router.add("DELETE", "/servers/{serverId}/roles/{roleId}", [&s, &e](RequestContext& ctx) { return delete_role(s, e, ctx); });
  router.add("PUT", "/servers/{serverId}/members/{userId}/roles", [&s, &e](RequestContext& ctx) { return set_member_roles(s, e, ctx); });
}

}  // namespace quorvel::domain
