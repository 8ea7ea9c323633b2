#pragma once
// The run every game bench starts from.
#include "engine/Engine.hpp"
#include "shell/Runtime.hpp"

namespace bench {

// A run with its store in memory, fresh progress and theme, the themes known and the random
// seeded with 1: every run sees the same game.
struct GameWorld {
    game::Runtime runtime{Seeded()};
    engine::Engine& eng = runtime.engine();

    static game::Runtime::Options Seeded() {
        game::Runtime::Options o;
        o.seed = 1;
        return o;
    }
};

}  // namespace bench
