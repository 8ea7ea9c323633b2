#pragma once
#include <functional>
#include <string>

namespace sdk {

// A stand-in for a second video-ad network: a readiness test, a default placement (a short
// skippable video, no result) and placements with a result callback. Not ready when
// Settings::videoAdsFail is set or before Initialize.
class VideoAds {
  public:
    enum class ShowResult { Failed, Skipped, Finished };
    static constexpr const char* kRewardedPlacement = "rewardedVideo";

    static void Initialize(const std::string& gameId, bool testMode);
    static bool IsReady(const std::string& placement = "");
    // Plays a placement's video; `done` (may be empty) hears how it ended.
    static void Show(const std::string& placement = "", std::function<void(ShowResult)> done = {});
};

}  // namespace sdk
