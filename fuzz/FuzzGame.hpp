#pragma once
// What the targets that start one game on a built saved state share: the checks that name
// themselves, and the fresh run each input plays in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/Engine.hpp"
#include "shell/Runtime.hpp"
#include "ui/CoinVFX.hpp"

namespace fuzzing {

// A broken promise names itself before the abort, so a finding reads without a debugger.
#define Require(ok) ::fuzzing::Check_((ok), #ok, __FILE__, __LINE__)
inline void Check_(bool ok, const char* what, const char* file, int line) {
    if (ok) return;
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
    std::abort();
}

// A fresh run for one input: an empty store in memory, no progress or theme from an earlier
// input, the random numbers seeded, the themes and the coin effect known.
struct World {
    explicit World(std::uint64_t seed) : runtime(Seeded(seed)), eng(runtime.engine()) {
        game::RegisterCoinVFX();
    }
    game::Runtime runtime;
    engine::Engine& eng;

    static game::Runtime::Options Seeded(std::uint64_t seed) {
        game::Runtime::Options o;
        o.seed = seed;
        return o;
    }
};

}  // namespace fuzzing
