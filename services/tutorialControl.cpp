#include "services/tutorialControl.hpp"

#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "services/VideoRoutine.hpp"
#include "ui/LogLines.hpp"

namespace game {

void tutorialControl::Start() {
    if (engine::Prefs::HasKey("tutorialOn")) return;
    if (tutorialGroup) tutorialGroup->SetActive(true);
    StartRoutine(playVideo_tutorial());
    engine::Prefs::SetInt("tutorialOn", 1);
    engine::Log::Write(std::string(logline::kTutorial) +
                       (engine::Prefs::HasKey("tutorialOn") ? "True" : "False"));
}

void tutorialControl::call_play_tutorial() { StartRoutine(playVideo_tutorial()); }

engine::Routine tutorialControl::playVideo_tutorial() {
    return PlayVideoInto(videoPlayer, rawImage, waitSec);
}

void tutorialControl::closeTutorial() {
    if (videoPlayer) videoPlayer->Stop();
    if (tutorialGroup) tutorialGroup->SetActive(false);
}

}  // namespace game
