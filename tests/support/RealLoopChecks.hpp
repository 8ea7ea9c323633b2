#pragma once
// Shared by the real-loop tests of the games and the overlays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/desktop/SqlitePrefStore.hpp"
#include "shell/GameSelector.hpp"
#include "support/RealWindow.hpp"

namespace realloop {

inline game::GameSelector* Selector(engine::Engine& eng) {
    engine::Object* o = eng.Find("GameSelector");
    return o ? o->GetComponent<game::GameSelector>() : nullptr;
}

// Shows where the window's picture and the headless one of the same state differ.
inline ::testing::AssertionResult ShowsTheState(testing_support::RealWindow& w) {
    std::string where;
    if (testing_support::SamePicture(w.Screen(), w.Expected(), &where)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window and headless pictures differ: " << where;
}

// Progress with one game bought and no coins, stored before the run.
inline void StoreBought(const std::filesystem::path& dir, const std::string& id) {
    engine::OpenPrefStore(dir)->SetString("UserProgress",
                                          R"({"coins":0,"purchasedItems":[")" + id + R"("]})");
}

// Pages forward with the carousel's button until the game `id` is shown; false if it never is.
inline bool PageTo(testing_support::RealWindow& w, const std::string& id) {
    for (int i = 0; i < 8; ++i) {
        if (w.session().State()["game"] == id) return true;
        if (!w.Click("next")) return false;
        // A few frames take the click and build the next game, whether or not it then idles;
        // no more once it shows (a turn may sleep until a falling brick's next row).
        for (int t = 0; t < 6 && w.session().State()["game"] != id; ++t)
            if (w.loop().RunOnce(app::WindowLoop::Until::Idle) != app::WindowLoop::Result::Ran) break;
    }
    return w.session().State()["game"] == id;
}

// This process's resident memory in kB, from /proc.
inline long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

}  // namespace realloop
