#include "media/measures.hpp"

namespace quorvel::media {

std::optional<bool> SpeakingDetector::level(double db, std::int64_t now_ms) {
  if (db >= threshold_db) {
    last_loud_ms_ = now_ms;
    if (!speaking_) {
      speaking_ = true;
      return true;
    }
    return std::nullopt;
  }
  return tick(now_ms);
}

std::optional<bool> SpeakingDetector::tick(std::int64_t now_ms) {
  if (speaking_ && now_ms - last_loud_ms_ >= hold_ms) {
    speaking_ = false;
    return false;
  }
  return std::nullopt;
}

std::string quality_from_loss(std::uint64_t expected, std::uint64_t lost) {
  if (expected == 0) return "unknown";
  const double share = static_cast<double>(lost) / static_cast<double>(expected);
  if (share < 0.02) return "excellent";
  if (share < 0.08) return "good";
  return "poor";
}

}  // namespace quorvel::media
