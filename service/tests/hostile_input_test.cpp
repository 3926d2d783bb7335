// Requests an ordinary account can send to hurt the service: JSON nested far deeper than any
// request needs, and values that an error would copy back in full.
#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

class HostileInput : public ServerDomainTest {
 protected:
  // Sends the body as written text with the caller's bearer token, so a body nested tens of
  // thousands of levels deep never has to be built as a json value in the test.
  HttpResult send_text(const TestUser& who, const std::string& method, const std::string& path, const std::string& body) {
    return http_->request(method, "/api" + path, body,
                          {{"Authorization", "Bearer " + who.token}, {"Content-Type", "application/json"}});
  }
};

// One permission (or role id) nested `levels` arrays deep inside the list `member`.
std::string nested_item(const std::string& member, std::size_t levels, const std::string& prefix = "") {
  // The outer object and the list count as two levels, so `levels` L gives a depth of L + 2: 62
  // reaches 64 and 63 gives 65.
  return "{" + prefix + "\"" + member + "\":[" + std::string(levels, '[') + "\"ViewChannel\"" + std::string(levels, ']') + "]}";
}

TEST_F(HostileInput, DeeplyNestedBodiesAreRefusedAndTheServiceCarriesOn) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto id = server_with(ada, {bob});
  auto role = create_role(ada, id, "Mods", {});
  auto channel = ok(ada, "POST", "/servers/" + id + "/channels", {{"name", "general"}})["id"].get<std::string>();
  auto category = ok(ada, "POST", "/servers/" + id + "/channels/categories", {{"name", "Talk"}})["id"].get<std::string>();
  // The rule body adds an outer object and the overrides array, putting the list two levels lower
  // than in nested_item; at 70000 levels both are far past the bound.
  auto rule = [](const char* list, std::size_t levels) {
    return "{\"overrides\":[" + nested_item(list, levels, "\"targetType\":\"Everyone\",") + "]}";
  };
  struct Case {
    const char* label;
    std::string method;
    std::string path;
    std::string body;
  };
  // Every case must be refused with the depth code and the same maxDepth of 64, not with a domain
  // error about the id or the permission names.
  const Case cases[] = {
      {"new role's permissions", "POST", "/servers/" + id + "/roles", nested_item("permissions", 70000)},
      {"role update's permissions", "PATCH", "/servers/" + id + "/roles/" + role, nested_item("permissions", 70000)},
      {"member's role ids", "PUT", "/servers/" + id + "/members/" + bob.id + "/roles", nested_item("roleIds", 70000)},
      {"channel rule's allow list", "PUT", "/servers/" + id + "/channels/" + channel + "/permissions", rule("allowPermissions", 70000)},
      {"category rule's deny list", "PUT", "/servers/" + id + "/categories/" + category + "/permissions", rule("denyPermissions", 70000)},
      {"one level past the bound", "POST", "/servers/" + id + "/roles", nested_item("permissions", 63)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = send_text(ada, c.method, c.path, c.body);
    expect_error(answer, 400, "request.json_too_deep");
    EXPECT_EQ(answer.json()["metadata"]["maxDepth"], 64);
  }
  // At the bound the body is read, and the nested item is refused for what it is.
  auto at_bound = send_text(ada, "POST", "/servers/" + id + "/roles", nested_item("permissions", 62));
  // Depth 64 is accepted, so the failure comes from the nested array not being a permission name,
  // and its quoted copy keeps the answer under 512 bytes.
  expect_error(at_bound, 400, "permissions.name_invalid");
  EXPECT_LE(at_bound.body.size(), 512u);

  // Nothing changed and the service still answers.
  auto roles = ok(ada, "GET", "/servers/" + id + "/roles");
  // Two roles remain, as after create_role: none of the refused bodies added one.
  EXPECT_EQ(roles.size(), 2u);
  // The refused channel rule left the channel with no overrides.
  EXPECT_EQ(ok(ada, "GET", "/servers/" + id + "/channels/" + channel + "/permissions"), json::array());
}

TEST_F(HostileInput, ErrorsQuoteAClientValueOnlyAsAShortCut) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto id = server_with(ada, {bob});
  // 20002 bytes in all, far more than an error may quote back.
  const std::string long_text = std::string(20000, 'x') + "\xC3\xA9";
  struct Case {
    const char* label;
    std::string method;
    std::string path;
    json body;
    const char* code;
    const char* member;
  };
  // Each case names the metadata member where its code quotes the client's value: the layout error
  // uses id, the others use value.
  const Case cases[] = {
      {"unknown permission name", "POST", "/servers/" + id + "/roles", {{"permissions", {long_text}}}, "permissions.name_invalid", "value"},
      {"permission given as a big object", "POST", "/servers/" + id + "/roles",
       {{"permissions", {{{"a", std::vector<std::string>(500, long_text.substr(0, 100))}}}}}, "permissions.name_invalid", "value"},
      {"unknown role id", "PUT", "/servers/" + id + "/members/" + bob.id + "/roles", {{"roleIds", {long_text}}}, "roles.role_not_found", "value"},
      {"unknown channel in a layout", "PUT", "/servers/" + id + "/channels/layout",
       {{"channels", {{{"id", long_text}, {"position", 0}}}}}, "channels.layout_invalid", "id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = call(ada, c.method, c.path, c.body);
    expect_error(answer, 400, c.code);
    auto quoted = answer.json()["metadata"][c.member];
    // Even the object case must be quoted as a string, not echoed back as a structure.
    ASSERT_TRUE(quoted.is_string()) << answer.body.substr(0, 300);
    // The quote is held to 80 bytes and the whole answer to 512, against inputs of 20002 bytes or,
    // for the object case, 500 strings of 100 bytes.
    EXPECT_LE(quoted.get<std::string>().size(), 80u);
    EXPECT_LE(answer.body.size(), 512u);
  }
}

}  // namespace
}  // namespace quorvel::testing
