#pragma once
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "scene/ServiceSettings.hpp"
#include "shell/GamePreset.hpp"

namespace scene {

inline constexpr const char* kSceneName = "Main";

// A game of the carousel: its preset (the name is the game id that keys its saved data:
// never change one that has shipped) and the title the player reads.
struct CarouselEntry {
    game::GamePresetRef preset;
    std::string title;
};

// The games in carousel order. Index 1 is shown at every start and is free.
const std::vector<CarouselEntry>& Carousel();

// Registers the resources the scene needs ("ThemesCollection", "CoinVFX") and the scene
// builder under kSceneName. The caller loads it with LoadSceneNow(kSceneName). Every load
// reads `settings`, which must outlive the engine's scenes.
void RegisterMainScene(engine::Engine& eng, const ServiceSettings& settings);

}  // namespace scene
