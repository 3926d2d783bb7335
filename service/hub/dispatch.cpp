/*
 * Acts on each complete hub record. The first record on a connection must be a json, version 1
 * handshake. Later records are parsed as invocations, protocol errors or close requests, and
 * invocations are routed by target name to the join, leave and typing helpers. A MethodError
 * becomes an error completion when the call has an id, and closes the connection when it does not.
 * Any other std::exception is logged and answered with a generic error. Typing notices are checked
 * against the access hooks and built from the sender's stored account.
 */
#include "hub/hub.hpp"

#include "contract/hub_names.hpp"
#include "domain/accounts/accounts.hpp"
#include "http/request_log.hpp"
#include "hub/access_calls.hpp"
#include "hub/connection.hpp"
#include "hub/protocol.hpp"

namespace quorvel::hub {

using nlohmann::json;

namespace {

// Caps both accepted ids and the echoed name of an unknown method, so a 129-character id is
// rejected.
constexpr std::size_t kMaxIdLength = 128;

// Thrown by a hub method; its text becomes the completion's error.
struct MethodError {
  std::string message;
};

// Needs exactly one JSON string. ["42"] returns "42"; [42] or ["a","b"] throws the "one text
// argument" error; [""] throws the "non-empty id" error.
std::string single_id_argument(const std::string& method, const json& arguments) {
  if (arguments.size() != 1 || !arguments[0].is_string()) throw MethodError{method + " takes one text argument."};
  const auto& id = arguments[0].get_ref<const std::string&>();
  if (id.empty() || id.size() > kMaxIdLength) throw MethodError{method + " needs a non-empty id."};
  return id;
}

void no_arguments(const std::string& method, const json& arguments) {
  if (!arguments.empty()) throw MethodError{method + " takes no arguments."};
}

}  // namespace
void Hub::handle_record(const Connection& connection, const std::string& record) {
  if (!connection->handshaken()) {
    auto handshake = parse_handshake(record);
    if (auto* error = std::get_if<ProtocolError>(&handshake)) {
      // The handshake error goes out before close_with, because close_with marks the connection
      // closing and send drops frames after that.
      connection->send(handshake_error(error->reason));
      connection->close_with(error->reason);
      return;
    }
    const auto& hello = std::get<Handshake>(handshake);
    if (hello.protocol != "json" || hello.version != 1) {
      std::string reason = "The hub speaks the json protocol, version 1.";
      connection->send(handshake_error(reason));
      connection->close_with(reason);
      return;
    }
    // Marked before the reply, so the next record in the same message is already parsed as a
    // message and not as a handshake.
    connection->mark_handshaken();
    connection->send(handshake_ok());
    return;
  }

  auto message = parse_message(record);
  if (auto* invocation = std::get_if<Invocation>(&message)) {
    invoke(connection, invocation->target, invocation->arguments, invocation->invocation_id);
  } else if (auto* error = std::get_if<ProtocolError>(&message)) {
    // A malformed record that still carried an invocation id gets an error completion and the
    // connection stays open; without an id, the connection is closed.
    if (error->invocation_id) {
      connection->send(completion_error_frame(*error->invocation_id, error->reason));
    } else {
      connection->close_with(error->reason);
    }
  } else if (std::holds_alternative<CloseRequest>(message)) {
    connection->close_with(std::nullopt);
  }
}

void Hub::invoke(const Connection& connection, const std::string& target, const json& arguments,
                 const std::optional<std::string>& invocation_id) {
  try {
    if (target == contract::hub_method::Ping) {
      no_arguments(target, arguments);
    } else if (target == contract::hub_method::JoinServer) {
      auto id = single_id_argument(target, arguments);
      if (!join_if_allowed(connection, server_group(id))) throw MethodError{"You are not a member of this server."};
    } else if (target == contract::hub_method::LeaveServer) {
      // Leaving needs no access check; leaving a group the connection never joined changes
      // nothing.
      leave(connection, server_group(single_id_argument(target, arguments)));
    } else if (target == contract::hub_method::JoinChannel) {
      auto id = single_id_argument(target, arguments);
      if (!join_if_allowed(connection, channel_group(id))) throw MethodError{"You cannot read this channel."};
    } else if (target == contract::hub_method::LeaveChannel) {
      leave(connection, channel_group(single_id_argument(target, arguments)));
    } else if (target == contract::hub_method::JoinConversation) {
      auto id = single_id_argument(target, arguments);
      if (!join_if_allowed(connection, conversation_group(id))) {
        throw MethodError{"You are not a member of this conversation."};
      }
    } else if (target == contract::hub_method::LeaveConversation) {
      leave(connection, conversation_group(single_id_argument(target, arguments)));
    } else if (target == contract::hub_method::StartTyping) {
      send_typing(connection, single_id_argument(target, arguments), false);
    } else if (target == contract::hub_method::StartConversationTyping) {
      send_typing(connection, single_id_argument(target, arguments), true);
    } else {
      throw MethodError{"Unknown hub method '" + target.substr(0, kMaxIdLength) + "'."};
    }
    // Reached only when no branch threw; a call without an id gets no reply on success.
    if (invocation_id) connection->send(completion_frame(*invocation_id));
  } catch (const MethodError& error) {
    if (invocation_id) {
      connection->send(completion_error_frame(*invocation_id, error.message));
    } else {
      // A call without an id has no completion to carry the failure.
      connection->close_with(error.message);
    }
  } catch (const std::exception& error) {
    http::log_error("hub method " + target + " failed: " + error.what());
    // The client sees only a generic message; the exception text goes to the log alone.
    if (invocation_id) connection->send(completion_error_frame(*invocation_id, "The hub could not complete " + target + "."));
  }
}

void Hub::send_typing(const Connection& connection, const std::string& scope_id, bool conversation) {
  const auto& user = connection->user_id();
  // The access hook is asked directly, so a user may send typing to a channel or conversation
  // without having joined its group.
  if (conversation ? !allowed(access_.conversation, user, scope_id) : !allowed(access_.channel, user, scope_id)) {
    throw MethodError{conversation ? "You are not a member of this conversation." : "You cannot read this channel."};
  }
  std::optional<domain::Account> account;
  {
    // The session lives only in this block, so it is released before the broadcast.
    auto session = db_.session();
    account = domain::find_account_by_id(session, user);
  }
  if (!account) throw MethodError{"Your account is not available."};
  json payload{{conversation ? "conversationId" : "channelId", scope_id},
               {"userId", account->id},
               {"username", account->username},
               {"displayName", account->display_name}};
  if (conversation) {
    // The sender's user id is excluded, so none of their own connections receive their typing
    // notice.
    to_group(conversation_group(scope_id), contract::hub_event::ConversationTypingStarted, payload, user);
  } else {
    to_group(channel_group(scope_id), contract::hub_event::TypingStarted, payload, user);
  }
}

}  // namespace quorvel::hub
