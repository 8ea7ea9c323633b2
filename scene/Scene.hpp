#pragma once
#include "engine/Engine.hpp"
#include "scene/ServiceSettings.hpp"

namespace scene {

inline constexpr const char* kSceneName = "Main";

// Registers the resources the scene needs ("ThemesCollection", "CoinVFX") and the scene
// builder under kSceneName. The caller loads it with LoadSceneNow(kSceneName). Every load
// reads `settings`, which must outlive the engine's scenes.
void RegisterMainScene(engine::Engine& eng, const ServiceSettings& settings);

}  // namespace scene
