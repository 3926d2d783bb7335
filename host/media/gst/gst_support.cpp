/*
 * Sets up GStreamer and the bundled elements once per process, and adds small readers and setters
 * that convert between GLib values and standard C++ types. Initialisation hooks every emission of
 * the signaller's "start" signal, and the hook marks the emitting object with data under
 * started_key, which signaller_started reads back. The readers return an empty string, nothing or
 * 0 when a field or property is missing or has an unexpected type.
 */
#include "media/gst/gst_support.hpp"

#include <algorithm>
#include <mutex>

extern "C" int quorvel_media_register_static(void);

namespace quorvel::media::gst {

namespace {

constexpr const char* started_key = "quorvel-signaller-started";

// Every signaller's "start" passes here first, whatever its handlers decide.
gboolean note_start(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  // The first value of an emission is the emitting instance. Returning TRUE keeps the hook
  // installed for every later emission.
  if (count > 0 && G_VALUE_HOLDS_OBJECT(&values[0])) {
    g_object_set_data(G_OBJECT(g_value_get_object(&values[0])), started_key, GINT_TO_POINTER(1));
  }
  return TRUE;
}

}  // namespace

bool initialise() {
  static std::once_flag once;
  static bool registered = false;
  // Later calls skip this block and return the stored result; registered is true only when the
  // static registration returns exactly 1.
  std::call_once(once, [] {
    gst_init(nullptr, nullptr);
    registered = quorvel_media_register_static() == 1;
    if (!registered) return;
    // The signalling interface is known once an element that implements it exists.
    if (GstElement* sink = gst_element_factory_make("livekitwebrtcsink", nullptr)) {
      GObject* signaller = nullptr;
      g_object_get(sink, "signaller", &signaller, nullptr);
      if (signaller) {
        if (const guint id = g_signal_lookup("start", G_OBJECT_TYPE(signaller))) {
          g_signal_add_emission_hook(id, 0, note_start, nullptr, nullptr);
        }
        g_object_unref(signaller);
      }
      gst_object_unref(sink);
    }
  });
  return registered;
}

bool signaller_started(GObject* signaller) { return g_object_get_data(signaller, started_key) != nullptr; }

void set_caps(GstElement* capsfilter, const char* text) {
  GstCaps* caps = gst_caps_from_string(text);
  g_object_set(capsfilter, "caps", caps, nullptr);
  gst_caps_unref(caps);
}

void set_string_array(GObject* object, const char* property, const std::vector<std::string>& values) {
  GValue array = G_VALUE_INIT;
  g_value_init(&array, GST_TYPE_ARRAY);
  for (const auto& text : values) {
    GValue item = G_VALUE_INIT;
    g_value_init(&item, G_TYPE_STRING);
    g_value_set_string(&item, text.c_str());
    // The array takes ownership of item, so item is not unset here; the array itself is unset
    // after the property is set.
    gst_value_array_append_and_take_value(&array, &item);
  }
  g_object_set_property(object, property, &array);
  g_value_unset(&array);
}

std::string pad_name(GstPad* pad) {
  gchar* name = gst_pad_get_name(pad);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

GstStructure* structure_property(GObject* object, const char* property) {
  // Checking first returns null for a property the object lacks, instead of letting g_object_get
  // warn.
  if (!g_object_class_find_property(G_OBJECT_GET_CLASS(object), property)) return nullptr;
  GstStructure* structure = nullptr;
  g_object_get(object, property, &structure, nullptr);
  return structure;
}

std::string string_field(const GstStructure* structure, const char* field) {
  const gchar* value = gst_structure_get_string(structure, field);
  return value ? value : "";
}

namespace {

std::optional<std::string> enum_nick(const GValue* value) {
  if (!value || !G_VALUE_HOLDS_ENUM(value)) return std::nullopt;
  // The enum class is referenced only for the lookup; a number with no matching member gives
  // nothing.
  GEnumClass* klass = G_ENUM_CLASS(g_type_class_ref(G_VALUE_TYPE(value)));
  const GEnumValue* found = g_enum_get_value(klass, g_value_get_enum(value));
  std::optional<std::string> out;
  if (found) out = found->value_nick;
  g_type_class_unref(klass);
  return out;
}

}  // namespace

std::optional<std::string> enum_nick_field(const GstStructure* structure, const char* field) {
  return enum_nick(gst_structure_get_value(structure, field));
}

std::string enum_nick_property(GObject* object, const char* property) {
  GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), property);
  if (!spec) return {};
  GValue value = G_VALUE_INIT;
  // The value takes the property's own type, so a property that is not an enum yields an empty
  // string.
  g_value_init(&value, spec->value_type);
  g_object_get_property(object, property, &value);
  auto nick = enum_nick(&value);
  g_value_unset(&value);
  return nick.value_or("");
}

std::uint64_t uint64_field(const GstStructure* structure, const char* field) {
  const GValue* value = gst_structure_get_value(structure, field);
  if (!value) return 0;
  switch (G_VALUE_TYPE(value)) {
    case G_TYPE_UINT64: return g_value_get_uint64(value);
    // Signed values are clamped before conversion: -5 becomes 0. Doubles, strings and other types
    // also give 0.
    case G_TYPE_INT64: return static_cast<std::uint64_t>(std::max<gint64>(0, g_value_get_int64(value)));
    case G_TYPE_UINT: return g_value_get_uint(value);
    case G_TYPE_INT: return static_cast<std::uint64_t>(std::max(0, g_value_get_int(value)));
    default: return 0;
  }
}

void for_each_stats_entry(const GstStructure* stats,
                          const std::function<void(const GstStructure*, GstWebRTCStatsType)>& visit) {
  const int fields = gst_structure_n_fields(stats);
  for (int i = 0; i < fields; ++i) {
    const GValue* value = gst_structure_get_value(stats, gst_structure_nth_field_name(stats, i));
    // Each field of the stats structure holds one entry. Fields that are not structures, and
    // entries without a readable "type", are skipped.
    if (!value || G_VALUE_TYPE(value) != GST_TYPE_STRUCTURE) continue;
    const GstStructure* entry = gst_value_get_structure(value);
    GstWebRTCStatsType type;
    if (gst_structure_get(entry, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr)) visit(entry, type);
  }
}

std::optional<double> loudest_rms(const GstStructure* message) {
  const GValue* rms = gst_structure_get_value(message, "rms");
  if (!rms) return std::nullopt;
  std::optional<double> loudest;
  // `level` still reports its channels as a GValueArray.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (G_VALUE_HOLDS(rms, g_value_array_get_type())) {
    const GValueArray* channels = static_cast<const GValueArray*>(g_value_get_boxed(rms));
    // The loudest channel wins: channels at -30 and -12 dBFS give -12. With no channels, or an rms
    // value that is not a GValueArray, the result is nothing.
    for (guint i = 0; channels && i < channels->n_values; ++i) {
      const double db = g_value_get_double(&channels->values[i]);
      if (!loudest || db > *loudest) loudest = db;
    }
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  return loudest;
}

}  // namespace quorvel::media::gst
