#include "scene/Scene.hpp"

#include "engine/UI.hpp"
#include "scene/Arranger.hpp"
#include "scene/SceneBoard.hpp"
#include "scene/SceneChrome.hpp"
#include "scene/SceneServices.hpp"
#include "services/basicControl.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/SceneNames.hpp"
#include "ui/SetCameraColor.hpp"
#include "ui/Themes.hpp"

namespace scene {
namespace {

// The parts in the order they draw, bottom first; the chrome's panels last, over the board.
void BuildScene(const ServiceSettings& settings) {
    BuildServiceManager(settings);

    engine::Object* camera = engine::CreateObject(game::names::kMainCamera);
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<game::SetCameraColor>();

    const TopBar bar = BuildTopBar();
    BuildTitleAndCounters();
    CarouselParts carousel;
    carousel.cover = BuildBoardCover();
    const LockPlate lock = BuildLockPlate();
    carousel.price = lock.price;
    carousel.purchase = lock.purchase;
    carousel.gameOver = BuildGameOver();
    carousel.paging = BuildPaging();
    carousel.restartButton = bar.restart;

    engine::CreateObject(game::names::kBasicManager)->AddComponent<game::basicControl>();
    BuildServices(settings, carousel.paging.row);
    KeepCoverOffPaging(*carousel.cover, *carousel.paging.row);

    game::GameSelector* selector = BuildCarousel(carousel);
    BuildChrome(*selector, bar.sound);
    // Last: it places the parts above for the screen's shape.
    engine::CreateObject("arranger")->AddComponent<Arranger>()->selector = selector;
}

}  // namespace

void RegisterMainScene(engine::Engine& eng, const ServiceSettings& settings) {
    game::RegisterThemes();
    game::RegisterCoinVFX();
    eng.RegisterScene(kSceneName, [&settings] { BuildScene(settings); });
}

}  // namespace scene
