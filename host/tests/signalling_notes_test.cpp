// Reading the media server's leave reasons and track mute states out of the LiveKit elements'
// debug text. The lines are shaped like what the elements print (taken from a real session).
#include <gtest/gtest.h>

#include "media/signalling_notes.hpp"

namespace quorvel::media {
namespace {

// The cases show a leave as final when can_reconnect is false and the action is Disconnect or
// missing. When can_reconnect is true, or the action is Resume, the client may come back. The last
// three cases are unreadable: not a leave, no LeaveRequest, or a cut-off one.
TEST(SignallingNotes, LeaveNotesTellARemovalFromARestart) {
  struct Case {
    const char* line;
    bool readable;
    bool final;
    const char* reason;
  };
  const Case cases[] = {
      {"Leave: LeaveRequest { can_reconnect: false, reason: ParticipantRemoved, action: Disconnect, regions: None }",
       true, true, "ParticipantRemoved"},
      {"Leave: LeaveRequest { can_reconnect: false, reason: RoomDeleted, action: Disconnect, regions: None }", true,
       true, "RoomDeleted"},
      {"Leave: LeaveRequest { can_reconnect: true, reason: StateMismatch, action: Reconnect, regions: None }", true,
       false, "StateMismatch"},
      {"Leave: LeaveRequest { can_reconnect: false, reason: ServerShutdown, action: Resume, regions: Some(RegionSettings "
       "{ regions: [] }) }",
       true, false, "ServerShutdown"},
      // An older server without `action`.
      {"Leave: LeaveRequest { can_reconnect: true, reason: ServerShutdown }", true, false, "ServerShutdown"},
      {"Leave: LeaveRequest { can_reconnect: false, reason: DuplicateIdentity }", true, true, "DuplicateIdentity"},
      {"Close: going away", false, false, ""},
      {"Leave: something else", false, false, ""},
      {"Leave: LeaveRequest { can_reconnect: false", false, false, ""},
  };
  // A readable note must carry both the final flag and the reason name exactly as the server
  // printed it.
  for (const auto& c : cases) {
    const auto note = read_leave_note(c.line);
    ASSERT_EQ(note.has_value(), c.readable) << c.line;
    if (!note) continue;
    EXPECT_EQ(note->final, c.final) << c.line;
    EXPECT_EQ(note->reason, c.reason) << c.line;
  }
}

// The line holds quoted strings with commas, escaped quotes and braces in them, plus nested braces
// and brackets, so the reader must skip over quoted text and count nesting to find each track's
// `muted` and `source`.
TEST(SignallingNotes, ParticipantNotesCarryEachTracksSourceAndMuteState) {
  const std::string line =
      R"(ParticipantInfo { sid: "PA_92wm", identity: "bob", state: Active, tracks: [TrackInfo { sid: "TR_AM", )"
      R"(r#type: Audio, name: "mic, \"main\" {1}", muted: true, width: 0, height: 0, simulcast: false, )"
      R"(disable_dtx: false, source: Microphone, layers: [], mime_type: "audio/opus", mid: "audio0", codecs: )"
      R"([SimulcastCodecInfo { mime_type: "audio/opus", mid: "audio0", cid: "webrtctransceiver1", layers: [], )"
      R"(video_layer_mode: OneSpatialLayerPerStream, sdp_cid: "" }], stereo: false, disable_red: true, encryption: )"
      R"(None, stream: "camera", version: Some(TimedVersion { unix_micro: 1797388041977737, ticks: 0 }), )"
      R"(audio_features: [], backup_codec_policy: Simulcast, packet_trailer_features: [] }, TrackInfo { sid: "TR_B", )"
      R"(r#type: Video, name: "", muted: false, source: ScreenShare, layers: [] }], metadata: "", joined_at: )"
      R"(1797388041, name: "Bob, the \"builder\"", permission: Some(ParticipantPermission { can_subscribe: false, )"
      R"(can_publish_sources: [] }), region: "", is_publisher: true, kind: Standard, attributes: {}, )"
      R"(disconnect_reason: UnknownReason, kind_details: [], data_tracks: [], client_protocol: 1 })";
  const auto note = read_participant_note(line);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->identity, "bob");
  EXPECT_EQ(note->state, "Active");
  ASSERT_EQ(note->tracks.size(), 2u);
  // Source names are turned into lower snake case: Microphone becomes "microphone" and ScreenShare
  // becomes "screen_share".
  EXPECT_EQ(note->tracks[0].source, "microphone");
  EXPECT_TRUE(note->tracks[0].muted);
  EXPECT_EQ(note->tracks[1].source, "screen_share");
  EXPECT_FALSE(note->tracks[1].muted);

  // A joining participant with no tracks is still readable, and escaped quotes in the identity are
  // decoded.
  const auto joining = read_participant_note(
      R"(ParticipantInfo { sid: "PA_5W", identity: "ali \"q\"", state: Joining, tracks: [], metadata: "" })");
  ASSERT_TRUE(joining);
  EXPECT_EQ(joining->identity, "ali \"q\"");
  EXPECT_TRUE(joining->tracks.empty());

  // Each of these must be rejected: not a ParticipantInfo, no identity, a track without muted or
  // source, and a muted value that is not a boolean in a cut-off line.
  for (const char* unreadable : {
           "Update: ParticipantUpdate { participants: [] }",
           R"(ParticipantInfo { sid: "PA", state: Active, tracks: [] })",
           R"(ParticipantInfo { identity: "bob", tracks: [TrackInfo { sid: "x" }] })",
           R"(ParticipantInfo { identity: "bob", tracks: [TrackInfo { muted: maybe, source: Microphone )",
       }) {
    EXPECT_FALSE(read_participant_note(unreadable)) << unreadable;
  }
}

}  // namespace
}  // namespace quorvel::media
