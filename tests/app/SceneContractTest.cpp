// The scene keeps its contract: every name the code finds is an object of the built scene
// with the part it is looked up for, and every game's descriptor finds the pieces the
// arrangement moves in the game it builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/App.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/UI.hpp"
#include "games/Descriptors.hpp"
#include "scene/KeyboardControl.hpp"
#include "services/adControl.hpp"
#include "services/basicControl.hpp"
#include "shell/GameSelector.hpp"
#include "support/FirstStart.hpp"
#include "support/TempDir.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/Notice.hpp"
#include "ui/SceneNames.hpp"

namespace {

class SceneContract : public ::testing::Test {
  protected:
    void SetUp() override {
        session = testing_support::StartSession(dir.path(), 7);
        Frames(2);
    }
    void TearDown() override {
        session.reset();
        engine::Log::Drain();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) session->engine().Step(1.f / 60);
    }
    template <class T>
    static bool Holds(const char* name) {
        engine::Object* o = engine::Find(name);
        return o && o->GetComponent<T>();
    }
    testing_support::TempDir dir;
    std::unique_ptr<app::Session> session;
};

}  // namespace

TEST_F(SceneContract, EveryNameTheCodeFindsIsThePartItLooksFor) {
    namespace n = game::names;
    EXPECT_TRUE(Holds<game::GameSelector>(n::kGameSelector));
    EXPECT_TRUE(Holds<game::adControl>(n::kServiceManager));
    EXPECT_TRUE(Holds<game::basicControl>(n::kBasicManager));
    EXPECT_TRUE(Holds<game::Notice>(n::kNotice));
    EXPECT_TRUE(Holds<scene::KeyboardControl>(n::kKeyboard));
    EXPECT_TRUE(Holds<engine::Camera>(n::kMainCamera));
    // The theme panel's offer is found while the panel is closed too.
    engine::Object* offer = engine::Find(n::kThemeOffer);
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->GetComponent<game::MonetizeButton>());
    // The help screen is there while it is open.
    EXPECT_EQ(engine::Find(n::kHowToPlay), nullptr);
    engine::Find("helpButton")->GetComponent<engine::Button>()->Click();
    Frames(2);
    EXPECT_NE(engine::Find(n::kHowToPlay), nullptr);
}

TEST_F(SceneContract, EveryGamesDescriptorFindsTheBoardAndPiecesOfItsGame) {
    auto* selector = engine::Find(game::names::kGameSelector)->GetComponent<game::GameSelector>();
    for (std::size_t page = 0; page < game::Games().size(); ++page) {
        game::BaseGameController* shown = selector->CurrentGame();
        ASSERT_NE(shown, nullptr);
        const game::GameDescriptor* d = game::DescriptorOf(shown->name());
        ASSERT_NE(d, nullptr) << shown->name();
        const auto parts = d->parts(*shown);
        ASSERT_FALSE(parts.empty()) << d->id;
        EXPECT_EQ(parts.front().side, game::GamePart::Side::Board) << d->id << ": the board comes first";
        for (const game::GamePart& p : parts) {
            ASSERT_NE(p.object, nullptr) << d->id;
            bool inside = false;
            for (const engine::Object* o = p.object; o && !inside; o = o->parent())
                inside = o == &shown->object();
            EXPECT_TRUE(inside) << d->id << ": " << p.object->name() << " is not a piece of the game";
        }
        // The games with a preview or a tray show it beside the board on a wide screen.
        const bool besides = std::any_of(parts.begin(), parts.end(), [](const game::GamePart& p) {
            return p.side == game::GamePart::Side::Beside;
        });
        EXPECT_EQ(besides, d->id != "tap") << d->id;
        selector->OnNextClick();
        Frames(2);
    }
}
