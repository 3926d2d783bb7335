#pragma once
// What the media server tells the LiveKit elements that they keep to themselves: why the server
// ended a connection, and the mute state of each participant's tracks. The elements only write
// these to their debug log, as Rust debug text of the protocol's messages
// ("Leave: LeaveRequest { can_reconnect: false, reason: ParticipantRemoved, ... }",
// "ParticipantInfo { sid: .., identity: \"bob\", state: Active, tracks: [TrackInfo { .. }] }");
// these functions read that text. Anything they cannot read is ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::media {

struct LeaveNote {
  // The server removed the participant for good (kicked, moved, room deleted): rejoining would
  // only be refused or undo what a moderator did. False for a restart the server asks clients
  // to come back from.
  bool final = false;
  std::string reason;  // "ParticipantRemoved", "RoomDeleted", ...
};

struct TrackNote {
  std::string source;  // "microphone", "camera", "screen_share", ...
  bool muted = false;
};

struct ParticipantNote {
  std::string identity;
  std::string state;  // "Joining", "Joined", "Active", "Disconnected"
  std::vector<TrackNote> tracks;
};

std::optional<LeaveNote> read_leave_note(std::string_view log_line);
std::optional<ParticipantNote> read_participant_note(std::string_view log_line);

}  // namespace quorvel::media
