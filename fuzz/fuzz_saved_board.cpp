// Feeds arbitrary text as the stored state of each game, then starts the game on it and
// plays a few taps: a saved board of any shape or content must restore or start fresh,
// never crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "fuzz/FuzzGame.hpp"
#include "games/falling/FallingTemplates.hpp"
#include "games/figures/FiguresTemplates.hpp"
#include "games/grouptap/GroupTapTemplates.hpp"
#include "games/path/PathTemplates.hpp"

namespace {

using Games = std::vector<engine::TemplateRef<game::BaseGameController>>;

void Play(const engine::TemplateRef<game::BaseGameController>& t, const std::string& text, int seed) {
    fuzzing::World w(static_cast<std::uint64_t>(seed));
    const std::string id = "game";
    engine::Prefs::SetString(id, text);
    auto* c = engine::Instantiate(t);
    c->object().setName(id);
    w.eng.Step(1.f / 60);
    const game::Cell size = c->BoardSize();
    for (int i = 0; i < 6 && size.x > 0 && size.y > 0; ++i) {
        const game::Cell cell{engine::Random::Range(0, size.x), engine::Random::Range(0, size.y)};
        if (auto p = c->CellScreenPosition(cell)) {
            w.eng.PushPointer({engine::PointerInput::Phase::Down, *p, 0});
            w.eng.PushPointer({engine::PointerInput::Phase::Up, *p, 0});
        }
        for (int f = 0; f < 20; ++f) w.eng.Step(0.1f);
    }
    engine::Destroy(&c->object());
    w.eng.Step(1.f / 60);
    engine::Log::Drain();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Games games{game::SquarePathGameTemplate(), game::HexPathGameTemplate(),
                             game::GroupTapGameTemplate(), game::FallingGameTemplate(),
                             game::FiguresGameTemplate()};
    const std::string text(reinterpret_cast<const char*>(data), size);
    int seed = 1;
    for (auto& t : games) Play(t, text, seed++);
    return 0;
}
