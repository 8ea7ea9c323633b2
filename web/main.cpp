// The game as a web page: the scene of app/ on the browser back end.
#include <emscripten/emscripten.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Engine.hpp"
#include "engine/Platform.hpp"
#include "engine/Time.hpp"
#include "engine/web/JsCalls.hpp"
#include "engine/web/WebBackend.hpp"
#include "records/GameState.hpp"
#include "records/UserProgress.hpp"
#include "scene/Arranger.hpp"
#include "scene/Scene.hpp"
#include "shell/GameSelector.hpp"
#include "shell/Runtime.hpp"
#include "ui/SceneNames.hpp"

namespace {

game::GameSelector* Selector() {
    engine::Object* o = engine::Find(game::names::kGameSelector);
    return o ? o->GetComponent<game::GameSelector>() : nullptr;
}

std::string answer;  // the last answer handed to the page
float point[4];

const float* PagePoint(std::optional<engine::Vec2> logical, engine::Vec2 size = {}) {
    if (!logical) return nullptr;
    const engine::Vec2 p = engine::web::ToPage(*logical);
    const engine::Vec2 corner = engine::web::ToPage(*logical + size);
    point[0] = p.x, point[1] = p.y;
    point[2] = corner.x - p.x, point[3] = p.y - corner.y;
    return point;
}

}  // namespace

extern "C" {

// For the browser test: what the shown game holds, as the desktop driver's `state` reports it.
EMSCRIPTEN_KEEPALIVE const char* numbrick_state() {
    nlohmann::ordered_json j;
    game::GameSelector* sel = Selector();
    game::BaseGameController* g = sel ? sel->CurrentGame() : nullptr;
    const std::string id = g ? g->object().name() : "";
    j["game"] = id;
    j["index"] = sel ? sel->CurrentGameIndex() : -1;
    const game::Cell size = g ? g->BoardSize() : game::Cell{0, 0};
    j["w"] = size.x;
    j["h"] = size.y;
    j["field"] = g ? g->FieldNumbers() : std::vector<int>{};
    auto record = id.empty() ? nullptr : game::UserProgress::Current().GetGameState<game::GameState>(id);
    j["score"] = record ? record->Score() : 0;
    j["coins"] = game::UserProgress::Current().Coins();
    j["arrangement"] =
        scene::ArrangementFor(engine::ScreenSize()) == scene::Arrangement::Wide ? "wide" : "tall";
    if (g)
        for (auto& [name, values] : g->Extras()) j[name] = values;
    answer = j.dump();
    return answer.c_str();
}

// Page point of a cell of the shown game's board, or null.
EMSCRIPTEN_KEEPALIVE const float* numbrick_cell_point(int x, int y) {
    game::GameSelector* sel = Selector();
    if (!sel || !sel->CurrentGame()) return nullptr;
    return PagePoint(sel->CurrentGame()->CellScreenPosition({x, y}));
}

// The figure game's tray, as the desktop driver's `drop` uses it (slots count from 0): where
// to press a slot, whether its figure is held at full size, and where to release it so the
// figure's lower-left brick lands on cell (x, y); null (0) when the shown game has none.
EMSCRIPTEN_KEEPALIVE const float* numbrick_tray_point(int slot) {
    game::GameSelector* sel = Selector();
    if (!sel || !sel->CurrentGame()) return nullptr;
    return PagePoint(sel->CurrentGame()->TrayPressPoint(slot));
}

EMSCRIPTEN_KEEPALIVE int numbrick_tray_held(int slot) {
    game::GameSelector* sel = Selector();
    return sel && sel->CurrentGame() && sel->CurrentGame()->TrayHeldAtFullSize(slot) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const float* numbrick_release_point(int slot, int x, int y) {
    game::GameSelector* sel = Selector();
    if (!sel || !sel->CurrentGame()) return nullptr;
    return PagePoint(sel->CurrentGame()->TrayReleasePoint(slot, {x, y}));
}

// Page point of the centre of a live object (`Parent/Child` paths) and its unturned size in
// page pixels, or null.
EMSCRIPTEN_KEEPALIVE const float* numbrick_object_point(const char* name) {
    engine::Object* o = engine::Find(name);
    if (!o || !o->activeInHierarchy()) return nullptr;
    return PagePoint(o->rect().worldCenter(), o->rect().size());
}

// Turns a live object by `degrees` (the browser test checks turned quads with it).
EMSCRIPTEN_KEEPALIVE int numbrick_turn(const char* name, float degrees) {
    engine::Object* o = engine::Find(name);
    if (!o) return 0;
    o->rect().setLocalRotation(degrees);
    nb_wake();
    return 1;
}

// Makes an empty object named `name` that destroys itself after `seconds` (the browser test
// checks with it that the page sleeps while only a timer waits, and wakes when it is due).
EMSCRIPTEN_KEEPALIVE void numbrick_destroy_later(const char* name, float seconds) {
    engine::Destroy(engine::CreateObject(name), seconds);
    nb_wake();
}

// Sets the global time scale (the browser test freezes an animation with 0).
EMSCRIPTEN_KEEPALIVE void numbrick_time_scale(float scale) {
    engine::Time::setTimeScale(scale);
    nb_wake();
}

}  // extern "C"

int main() {
    engine::web::Boot([]() -> engine::Engine* {
        game::Runtime::Options o;
        o.openStore = [] { return engine::web::OpenLocalStorage(); };
        const auto seed = engine::web::SeedFromAddress();
        // The page's settings are the shipped ones: a browser has no environment to read.
        static const scene::ServiceSettings services;
        o.seed = seed ? *seed : static_cast<std::uint64_t>(nb_now_ms() * 1000 + emscripten_random() * 1e6);
        static game::Runtime runtime(std::move(o));
        // A page cannot close itself: the pause screen goes without QUIT.
        engine::Platform::SetCanQuit(false);
        scene::RegisterMainScene(runtime.engine(), services);
        runtime.engine().LoadSceneNow(scene::kSceneName);
        return &runtime.engine();
    });
    return 0;
}
