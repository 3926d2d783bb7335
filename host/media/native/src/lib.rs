//! The host's GStreamer elements that Debian does not ship: the LiveKit WebRTC sink and source
//! and the audio effects (noise suppression). Linked statically into the host so the window
//! needs no plugin folder; the host calls `quorvel_media_register_static` once after
//! `gst_init`.

use std::sync::OnceLock;

static REGISTERED: OnceLock<bool> = OnceLock::new();

/// Registers the bundled elements with the process's GStreamer registry.
/// Returns 1 when both plugins are registered, 0 otherwise. Safe to call more than once.
#[no_mangle]
pub extern "C" fn quorvel_media_register_static() -> i32 {
    let ok = *REGISTERED.get_or_init(|| {
        let webrtc = gstrswebrtc::plugin_register_static().is_ok();
        let audiofx = gstrsaudiofx::plugin_register_static().is_ok();
        webrtc && audiofx
    });
    i32::from(ok)
}
