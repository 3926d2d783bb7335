// The role hierarchy and invite rules through the REST API of the in-process service.
#include <functional>

#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Drives the role hierarchy and the invite rules through REST calls to the in-process service,
// using table-driven cases that run in order. The role tests build a server with ranked roles.
// They then try edits, grants, member role changes and reorders as callers of different rank, and
// expect 403 with messages.operation_forbidden wherever rank or permission forbids it. The invite
// tests create invites with several lifetimes, write a ban straight into the database and move the
// clock forward. Each join and each creation is checked against its status and error code, and
// later cases rely on the state that earlier ones leave behind.
class RolesApi : public ServerDomainTest {};
class InvitesApi : public ServerDomainTest {};

// Owner Ada; Al holds Admin (Administrator, most senior); Mo holds Mod (ManageRoles); Lo holds the
// lowest role; Nn holds nothing.
TEST_F(RolesApi, HierarchyDecidesWhoMayChangeWhichRoleAndMember) {
  auto ada = user("ada");
  auto al = user("ali");
  auto mo = user("moe");
  auto lo = user("lou");
  auto nn = user("nan");
  auto id = server_with(ada, {al, mo, lo, nn});
  auto roles_path = "/servers/" + id + "/roles";
  // Each new role starts at the bottom, so the first one made ends up most senior.
  auto admin = create_role(ada, id, "Admin", {"Administrator"});
  auto mod = create_role(ada, id, "Mod", {"ManageRoles", "KickMembers"});
  auto low = create_role(ada, id, "Low", {});
  auto roles = ok(ada, "GET", roles_path);
  // Four roles: the three made here plus the default role, which stays last below all of them.
  ASSERT_EQ(roles.size(), 4u);
  EXPECT_EQ(roles[0]["name"], "Admin");
  EXPECT_EQ(roles[2]["name"], "Low");
  // The system default role is found at the bottom of the list, and its id drives the default-role
  // cases below.
  EXPECT_EQ(roles[3]["isSystemDefault"], true);
  auto everyone = roles[3]["id"].get<std::string>();
  give_roles(ada, id, al, {admin});
  give_roles(ada, id, mo, {mod});
  give_roles(ada, id, lo, {low});

  auto member_roles = [&](const TestUser& target) { return "/servers/" + id + "/members/" + target.id + "/roles"; };
  struct Case {
    const char* label;
    std::function<HttpResult()> act;
    int status;  // 2xx for allowed
  };
  // The cases run in order and share one server, so later cases see what the allowed ones changed.
  // Low gets a new colour and KickMembers, Nn gets Low, and Mo ends up holding both Mod and Low.
  const Case cases[] = {
      {"Mo edits a role above Mo", [&] { return call(mo, "PATCH", roles_path + "/" + admin, {{"name", "x"}}); }, 403},
      {"Mo edits Mo's own role", [&] { return call(mo, "PATCH", roles_path + "/" + mod, {{"name", "x"}}); }, 403},
      {"Mo edits a role below", [&] { return call(mo, "PATCH", roles_path + "/" + low, {{"colorHex", "#e67e22"}}); }, 200},
      {"Mo grants a permission Mo holds", [&] { return call(mo, "PATCH", roles_path + "/" + low, {{"permissions", {"KickMembers"}}}); }, 200},
      {"Mo grants Administrator", [&] { return call(mo, "PATCH", roles_path + "/" + low, {{"permissions", {"Administrator"}}}); }, 403},
      {"Mo edits the default role's permissions", [&] { return call(mo, "PATCH", roles_path + "/" + everyone, {{"permissions", {"ViewChannel", "SendMessages"}}}); }, 200},
      {"Mo renames the default role", [&] { return call(mo, "PATCH", roles_path + "/" + everyone, {{"name", "all"}}); }, 400},
      {"Nn without roles creates a role", [&] { return call(nn, "POST", roles_path, json::object()); }, 403},
      {"Lo without ManageRoles edits a lower role", [&] { return call(lo, "PATCH", roles_path + "/" + everyone, {{"permissions", json::array()}}); }, 403},
      {"Mo gives Low to Nn", [&] { return call(mo, "PUT", member_roles(nn), {{"roleIds", {low}}}); }, 204},
      {"Mo gives Mod to Nn", [&] { return call(mo, "PUT", member_roles(nn), {{"roleIds", {mod}}}); }, 403},
      {"Mo changes Al, who ranks higher", [&] { return call(mo, "PUT", member_roles(al), {{"roleIds", json::array()}}); }, 403},
      {"Mo changes the owner", [&] { return call(mo, "PUT", member_roles(ada), {{"roleIds", {low}}}); }, 403},
      {"Al (administrator) changes the owner", [&] { return call(al, "PUT", member_roles(ada), {{"roleIds", {low}}}); }, 403},
      {"Mo adds Low to Mo's own roles", [&] { return call(mo, "PUT", member_roles(mo), {{"roleIds", {mod, low}}}); }, 204},
      {"Mo drops Mod from Mo's own roles", [&] { return call(mo, "PUT", member_roles(mo), {{"roleIds", {low}}}); }, 403},
      {"unknown role id", [&] { return call(ada, "PUT", member_roles(nn), {{"roleIds", {"nope"}}}); }, 400},
      {"Mo deletes a role above", [&] { return call(mo, "DELETE", roles_path + "/" + admin); }, 403},
      {"the default role cannot be deleted", [&] { return call(ada, "DELETE", roles_path + "/" + everyone); }, 400},
      {"Mo creates a role", [&] { return call(mo, "POST", roles_path, json::object()); }, 201},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = c.act();
    EXPECT_EQ(answer.status, c.status) << answer.body;
    // Every case refused for rank or permission must give the same forbidden code, so a 403 for
    // any other reason would fail here.
    if (c.status == 403) {
      EXPECT_EQ(answer.json()["code"], "messages.operation_forbidden");
    }
  }
  // Only the allowed edits took effect. The colour is stored upper-cased, and the refused
  // Administrator grant left the earlier KickMembers list in place.
  auto stored = find_by_name(ok(ada, "GET", roles_path), "Low");
  EXPECT_EQ(stored["colorHex"], "#E67E22");
  EXPECT_EQ(stored["permissions"], (json{"KickMembers"}));
  // Nn, listed fifth, must hold only Low: Mo's grant of Low stood, and the later grant of Mod was
  // refused.
  EXPECT_EQ(ok(ada, "GET", "/servers/" + id + "/members")[4]["roleIds"], (json{low}));
}

TEST_F(RolesApi, ReorderKeepsRolesAboveTheCallerInPlace) {
  auto ada = user("ada");
  auto mo = user("moe");
  auto id = server_with(ada, {mo});
  auto top = create_role(ada, id, "Top", {});
  auto mod = create_role(ada, id, "Mod", {"ManageRoles"});
  auto b = create_role(ada, id, "B", {});
  auto c = create_role(ada, id, "C", {});
  give_roles(ada, id, mo, {mod});
  auto order = "/servers/" + id + "/roles/order";
  auto names = [&] {
    std::vector<std::string> list;
    for (const auto& r : ok(ada, "GET", "/servers/" + id + "/roles")) list.push_back(r["name"]);
    return list;
  };
  // Roles are listed most senior first in creation order, with the default role fixed last; the
  // order bodies below leave the default role out.
  ASSERT_EQ(names(), (std::vector<std::string>{"Top", "Mod", "B", "C", "@everyone"}));

  // An order must name every non-default role exactly once, so leaving out B or naming C twice is
  // rejected as invalid.
  expect_error(call(mo, "PUT", order, {{"roleIds", {top, mod, c}}}), 400, "roles.order_invalid");
  expect_error(call(mo, "PUT", order, {{"roleIds", {top, mod, c, c}}}), 400, "roles.order_invalid");
  // Mo holds Mod, in second place. Moving Top, which ranks above Mod, or lifting B to Mod's level
  // or higher, is forbidden.
  expect_error(call(mo, "PUT", order, {{"roleIds", {mod, top, b, c}}}), 403, "messages.operation_forbidden");
  expect_error(call(mo, "PUT", order, {{"roleIds", {top, b, mod, c}}}), 403, "messages.operation_forbidden");
  // Swapping the two roles below Mod keeps Top and Mod where they were, so Mo may do it.
  ok(mo, "PUT", order, {{"roleIds", {top, mod, c, b}}});
  EXPECT_EQ(names(), (std::vector<std::string>{"Top", "Mod", "C", "B", "@everyone"}));
  // The owner is held by no rank and may put any role anywhere.
  ok(ada, "PUT", order, {{"roleIds", {c, b, top, mod}}});
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "B", "Top", "Mod", "@everyone"}));
}

TEST_F(InvitesApi, JoiningFollowsTheInviteState) {
  auto ada = user("ada");
  auto bo = user("bob");
  auto banned = user("ban");
  auto id = server_with(ada, {bo});
  auto invites = "/servers/" + id + "/invites";
  {
    // The ban row is written straight to the database. The session lives only inside this block,
    // so it is gone before any request runs.
    auto session = service_->services().db.session();
    session.statement("INSERT INTO server_bans (id, server_id, user_id, created_at) VALUES ('b1', ?1, ?2, 'now')")
        .bind(1, id)
        .bind(2, banned.id)
        .run();
  }
  // Three invites: one that expires in 24 hours, one with no expiry and one limited to a single
  // use.
  auto day = ok(ada, "POST", invites, {{"expiresInHours", 24}, {"isUnlimited", false}});
  EXPECT_FALSE(day["expiresAt"].is_null());
  EXPECT_EQ(day["creatorDisplayName"], "ada");
  auto forever = ok(ada, "POST", invites, {{"expiresInHours", nullptr}, {"isUnlimited", true}});
  EXPECT_TRUE(forever["expiresAt"].is_null());
  auto once = ok(ada, "POST", invites, {{"maxUses", 1}});

  auto preview = ok(bo, "GET", "/invites/" + day["code"].get<std::string>());
  EXPECT_EQ(preview["serverId"], id);
  // The server has two members so far, Ada and Bob.
  EXPECT_EQ(preview["memberCount"], 2);
  EXPECT_EQ(preview["expiresAt"], day["expiresAt"]);

  auto cy = user("cyd");
  auto dee = user("dee");
  // Late is filled in only by the expiry case, so the permanent-invite case and the preview case
  // after it depend on the cases running in order.
  TestUser late;
  auto join = [&](const TestUser& who, const json& invite) {
    return call(who, "POST", "/invites/" + invite["code"].get<std::string>() + "/join");
  };
  struct Case {
    const char* label;
    std::function<HttpResult()> act;
    int status;
    const char* code;
  };
  // Order matters here. Cyd spends the single-use invite before Dee tries it, and the clock moves
  // a day before the last three cases.
  const Case cases[] = {
      {"unknown code", [&] { return call(cy, "POST", "/invites/NOPE1234/join"); }, 404, "invites.not_found"},
      {"already a member", [&] { return join(bo, day); }, 409, "invites.already_member"},
      {"banned from the server", [&] { return join(banned, forever); }, 403, "invites.server_banned"},
      {"single use, first", [&] { return join(cy, once); }, 200, ""},
      {"single use, used up", [&] { return join(dee, once); }, 410, "invites.max_uses_exceeded"},
      // Access tokens do not last a day, so the late joiner signs up after the clock moved.
      {"a day later the 24-hour invite", [&] { advance(24h + 1s); late = user("late"); return join(late, day); }, 410,
       "invites.expired"},
      {"a day later the permanent invite", [&] { return join(late, forever); }, 200, ""},
      {"unknown code preview", [&] { return call(late, "GET", "/invites/NOPE1234"); }, 404, "invites.not_found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = c.act();
    // A successful join answers with the server that was joined.
    if (c.status == 200) {
      ASSERT_EQ(answer.status, 200) << answer.body;
      EXPECT_EQ(answer.json()["id"], id);
    } else {
      expect_error(answer, c.status, c.code);
    }
  }
  // There are four members at the end: Ada, Bob, Cyd through the single-use invite and Late
  // through the permanent one. None of the refused joins added anyone.
  EXPECT_EQ(ok(late, "GET", "/servers/" + id)["memberCount"], 4);
  // The refused second join on the single-use invite was not counted as a use.
  EXPECT_EQ(ok(late, "GET", "/invites/" + once["code"].get<std::string>())["useCount"], 1);
}

TEST_F(InvitesApi, CreationNeedsTheRightPermissionsAndAValidLifetime) {
  auto ada = user("ada");
  auto bo = user("bob");
  auto id = server_with(ada, {bo});
  auto invites = "/servers/" + id + "/invites";
  struct Case {
    const char* label;
    const TestUser* who;
    json body;
    int status;
    const char* code;
  };
  // Bob holds only the default role, which may create invites limited in time but not permanent
  // ones. The remaining cases run as the owner, so only the request body is judged.
  const Case cases[] = {
      {"member: 24 hours", &bo, {{"expiresInHours", 24}, {"isUnlimited", false}}, 201, ""},
      {"member: empty body means 24 hours", &bo, json::object(), 201, ""},
      {"member: permanent needs ManageInvites", &bo, {{"expiresInHours", nullptr}, {"isUnlimited", true}}, 403,
       "messages.operation_forbidden"},
      {"zero hours", &ada, {{"expiresInHours", 0}}, 400, "invites.expiry_invalid"},
      {"fractional hours", &ada, {{"expiresInHours", 1.5}}, 400, "invites.expiry_invalid"},
      {"hours as text", &ada, {{"expiresInHours", "24"}}, 400, "invites.expiry_invalid"},
      {"permanent with hours", &ada, {{"expiresInHours", 24}, {"isUnlimited", true}}, 400, "invites.expiry_invalid"},
      {"negative use limit", &ada, {{"maxUses", -1}}, 400, "invites.max_uses_invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = call(*c.who, "POST", invites, c.body);
    if (c.status == 201) {
      ASSERT_EQ(answer.status, 201) << answer.body;
      // Every created invite gets an eight-character code.
      EXPECT_EQ(answer.json()["code"].get<std::string>().size(), 8u);
    } else {
      expect_error(answer, c.status, c.code);
    }
  }
  // Without CreateInvites on the default role nobody but the owner can invite.
  auto everyone = ok(ada, "GET", "/servers/" + id + "/roles")[0]["id"].get<std::string>();
  // The permissions list is replaced as a whole, so CreateInvites is dropped from the default
  // role.
  ok(ada, "PATCH", "/servers/" + id + "/roles/" + everyone, {{"permissions", {"ViewChannel"}}});
  expect_error(call(bo, "POST", invites, json::object()), 403, "messages.operation_forbidden");
}

}  // namespace
}  // namespace quorvel::testing
