#include "support/ServicesWorld.hpp"

#include <gtest/gtest.h>

#include "engine/Cursor.hpp"
#include "engine/Platform.hpp"
#include "engine/Prefs.hpp"
#include "scene/Scene.hpp"
#include "sdk/Settings.hpp"

namespace services_test {

ServicesWorld::ServicesWorld() {
    sdk::Settings& s = runtime().settings();
    s.loadSeconds = 0.1f;
    s.videoSeconds = 1;
    engine::Cursor::Reset();
    engine::Platform::SetOpenUrlHandler([this](const std::string& url) { urls.push_back(url); });
    scene::RegisterMainScene(engine(), settings_);
}

ServicesWorld::~ServicesWorld() { engine::Platform::SetOpenUrlHandler(nullptr); }

void ServicesWorld::Start(bool skipTutorial) {
    if (skipTutorial && !engine::Prefs::HasKey("tutorialOn")) engine::Prefs::SetInt("tutorialOn", 1);
    engine().LoadSceneNow(scene::kSceneName);
    Step(1);
}

void ServicesWorld::Restart() {
    engine().LoadSceneNow(scene::kSceneName);
    Step(1);
}

void ServicesWorld::BuildServicesOnly() {
    scene::BuildServiceManager(settings_);
    engine::CreateObject("basicManager")->AddComponent<game::basicControl>();
    Step(1);
}

int ServicesWorld::StepWhileBusy(int maxFrames) {
    int n = 0;
    while (n < maxFrames && engine().Busy()) {
        Step(1);
        ++n;
    }
    return n;
}

bool ServicesWorld::Shown(const std::string& name) {
    engine::Object* o = engine().Find(name);
    return o && o->activeInHierarchy();
}

void ServicesWorld::TapObject(const std::string& name) {
    engine::Object* o = engine().Find(name);
    if (!o || !o->activeInHierarchy()) {
        ADD_FAILURE() << "no live object " << name;
        return;
    }
    Tap(*o);
}

game::GameSelector* ServicesWorld::Selector() {
    engine::Object* o = engine().Find("GameSelector");
    return o ? o->GetComponent<game::GameSelector>() : nullptr;
}

game::basicControl* ServicesWorld::Basic() {
    engine::Object* o = engine().Find("basicManager");
    return o ? o->GetComponent<game::basicControl>() : nullptr;
}

game::adControl* ServicesWorld::Ads() { return game::FindAdControl(); }
game::PlayService* ServicesWorld::Play() { return game::FindPlayService(); }

}  // namespace services_test
