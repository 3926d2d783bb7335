#pragma once
// What the engine reads from its audio and connection figures: whether someone is speaking
// (a level over the threshold, held a moment after the voice drops so words do not flicker)
// and a connection quality from packet loss.
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::media {

class SpeakingDetector {
 public:
  static constexpr double threshold_db = -45.0;
  static constexpr std::int64_t hold_ms = 400;

  // A level measurement (dBFS, RMS) at `now_ms`. Returns the new state when it changed.
  std::optional<bool> level(double db, std::int64_t now_ms);
  // No measurement for a while (a voice that stopped arriving): falls silent after the hold.
  std::optional<bool> tick(std::int64_t now_ms);
  bool speaking() const { return speaking_; }

 private:
  bool speaking_ = false;
  std::int64_t last_loud_ms_ = 0;
};

// "excellent", "good" or "poor" from the share of packets lost (0..1) over the last interval;
// "unknown" when nothing was expected.
std::string quality_from_loss(std::uint64_t expected, std::uint64_t lost);

}  // namespace quorvel::media
