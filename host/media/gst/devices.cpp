/*
 * Lists the desktop's audio capture and playback devices through a GStreamer device monitor
 * filtered to audio sources and sinks. Each device gets an id from device_id and a label from its
 * display name, or its id when it has none. A device that is both source and sink is listed only
 * among the inputs, and when the monitor fails to start both lists stay empty.
 */
#include "media/gst/devices.hpp"

#include <gst/gst.h>

namespace quorvel::media::gst {
namespace {

// The id the capture and playback elements take as their `device`.
std::string device_id(GstDevice* device) {
  // The "internal-name" property is read only when the device's class has it and is used when
  // non-empty; otherwise the "device.name" entry of the device's properties is used, or an empty
  // string.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
    gchar* name = nullptr;
    g_object_get(device, "internal-name", &name, nullptr);
    std::string out = name ? name : "";
    g_free(name);
    if (!out.empty()) return out;
  }
  std::string out;
  if (GstStructure* properties = gst_device_get_properties(device)) {
    if (const gchar* name = gst_structure_get_string(properties, "device.name")) out = name;
    gst_structure_free(properties);
  }
  return out;
}

}  // namespace

DeviceList list_audio_devices() {
  DeviceList out;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
  gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
  if (gst_device_monitor_start(monitor)) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* item = devices; item; item = item->next) {
      GstDevice* device = GST_DEVICE(item->data);
      AudioDevice entry;
      entry.id = device_id(device);
      gchar* label = gst_device_get_display_name(device);
      entry.label = label ? label : entry.id;
      g_free(label);
      // The label is read before this check, but a device with an empty id is dropped, so neither
      // list ever holds an empty id.
      if (entry.id.empty()) continue;
      if (gst_device_has_classes(device, "Audio/Source")) {
        out.inputs.push_back(std::move(entry));
      } else if (gst_device_has_classes(device, "Audio/Sink")) {
        out.outputs.push_back(std::move(entry));
      }
    }
    // The returned list holds a reference on each device, which g_list_free_full drops together
    // with the list.
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return out;
}

}  // namespace quorvel::media::gst
