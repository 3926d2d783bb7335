#pragma once
#include "media/voice_engine.hpp"

namespace quorvel::media::gst {

// The desktop's microphones and outputs as the sound server names them. Empty lists when no
// sound server answers.
DeviceList list_audio_devices();

}  // namespace quorvel::media::gst
