#pragma once
// Small typed helpers over the GStreamer C API for the voice engine: reading the fields the
// LiveKit elements and webrtcbin report, and setting array and caps properties.
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::media::gst {

// gst_init and the bundled elements (once per process). Returns false when the bundled
// elements could not be registered; the engine then reports them missing by name.
bool initialise();

// Whether a WebRTC signaller has been told to connect (the elements start theirs on their own
// schedule, after finding their codecs). Known for signallers created after initialise().
bool signaller_started(GObject* signaller);

void set_caps(GstElement* capsfilter, const char* caps);
void set_string_array(GObject* object, const char* property, const std::vector<std::string>& values);

std::string pad_name(GstPad* pad);
// A boxed GstStructure property (caller frees), or null.
GstStructure* structure_property(GObject* object, const char* property);
std::string string_field(const GstStructure* structure, const char* field);
// The nick of an enum-typed field ("microphone"), or nothing.
std::optional<std::string> enum_nick_field(const GstStructure* structure, const char* field);
std::string enum_nick_property(GObject* object, const char* property);
// Any integer field as an unsigned count (negative values count as 0).
std::uint64_t uint64_field(const GstStructure* structure, const char* field);
void for_each_stats_entry(const GstStructure* stats,
                          const std::function<void(const GstStructure*, GstWebRTCStatsType)>& visit);
// The loudest channel's RMS (dBFS) of a `level` element message.
std::optional<double> loudest_rms(const GstStructure* level_message);

}  // namespace quorvel::media::gst
