#pragma once
#include <string>
#include <vector>

#include "scene/SceneServices.hpp"
#include "services/PlayService.hpp"
#include "services/adControl.hpp"
#include "services/basicControl.hpp"
#include "shell/GameSelector.hpp"
#include "support/TestWorld.hpp"

namespace services_test {

// A run of the real scene with the stand-in networks tuned short (loads 0.1 s, videos 1 s)
// and the pages the platform was asked to open collected in `urls`.
class ServicesWorld : public testing_support::TestWorld {
  public:
    ServicesWorld();
    ~ServicesWorld();

    // Loads the real scene (one start of the app) and steps a frame; unless asked, the
    // tutorial counts as seen.
    void Start(bool skipTutorial = true);
    // Another start in the same run: the scene loads again.
    void Restart();
    // Only "serviceManager" and "basicManager", no scene.
    void BuildServicesOnly();

    // Steps as the desktop loop does: only while the engine says it is busy (it then sleeps
    // until input). Returns the frames stepped, at most `maxFrames`.
    int StepWhileBusy(int maxFrames);

    scene::ServiceSettings& settings() { return settings_; }
    bool Shown(const std::string& name);
    void TapObject(const std::string& name);
    game::GameSelector* Selector();
    game::basicControl* Basic();
    game::adControl* Ads();
    game::PlayService* Play();

    std::vector<std::string> urls;

  private:
    scene::ServiceSettings settings_;  // read by every load of the scene
};

}  // namespace services_test
