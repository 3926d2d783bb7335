#pragma once
// The LiveKit signallers write what the media server says about leaving and about other
// participants' tracks only to their debug log. This reads that log for the signallers being
// watched; lines of a signaller nobody watches, and every other category, go on to the usual
// debug output as before.
#include <glib-object.h>

#include <functional>
#include <string_view>

namespace quorvel::media::gst {

// Called on the element's own thread with each debug line of that signaller.
using SignallerLineHandler = std::function<void(std::string_view line)>;

void watch_signaller(GObject* signaller, SignallerLineHandler handler);
void unwatch_signaller(GObject* signaller);

}  // namespace quorvel::media::gst
