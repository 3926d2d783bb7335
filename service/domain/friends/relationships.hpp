#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace quorvel::domain {

// A request or friendship between two users (table `friendships`, one row per pair).
struct FriendshipRow {
  std::string id;
  std::string requester_id;
  std::string addressee_id;
  std::string status;  // "pending", "accepted" or "rejected"
  std::string created_at;
  std::optional<std::string> responded_at;

  const std::string& other_than(const std::string& user_id) const {
    return user_id == requester_id ? addressee_id : requester_id;
  }
};

// The one key of a pair, whichever of the two asks.
std::string pair_key(const std::string& a, const std::string& b);

std::optional<FriendshipRow> find_friendship(store::Session& session, const std::string& friendship_id);
std::optional<FriendshipRow> find_friendship_between(store::Session& session, const std::string& a, const std::string& b);

bool are_friends(store::Session& session, const std::string& a, const std::string& b);
// The ids of the user's friends (accepted friendships).
std::vector<std::string> friend_ids(store::Session& session, const std::string& user_id);

bool has_blocked(store::Session& session, const std::string& blocker_id, const std::string& blocked_id);
bool blocked_either_way(store::Session& session, const std::string& a, const std::string& b);

// How `viewer` stands with `other`, as user search reports it: "blocked" (a block in either
// direction), "friends", "incoming" (other asked viewer), "outgoing" (viewer asked other),
// "rejected" (other turned viewer's request down; the one who rejected sees "none"), or "none".
// `friendship_id` is set for "incoming" and "outgoing".
struct RelationshipState {
  std::string state;
  std::optional<std::string> friendship_id;
};
RelationshipState relationship_between(store::Session& session, const std::string& viewer, const std::string& other);

// The ways one user reaches another that a block closes, each refused with its own code.
enum class BlockedPath {
  friend_request,     // 403 friends.request_blocked
  direct_message,     // 403 messages.direct_message_blocked
  conversation_call,  // 403 voice.conversation_call_blocked
  invite_message,     // 403 invites.direct_message_blocked
};

// Refuses `path` from `sender` to `recipient` when either has blocked the other: a block works
// in both directions. Direct messages, conversation calls and invites sent as messages call this
// before they store or ring anything.
void require_not_blocked(store::Session& session, const std::string& sender, const std::string& recipient,
                         BlockedPath path);

}  // namespace quorvel::domain
