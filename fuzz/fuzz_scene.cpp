// Starts the whole scene on fuzzed values for every stored key (the progress, each game's
// record, the settings, the games service's scores and player), then plays every game a
// little: frames, cell taps, the coin and unlock shortcuts, the buy button, paging and the
// leaderboard. No stored value may crash the game or make
// one of its sums overflow.
//
// Input: sections split by the byte 0x1e, one per key in the order of Keys() below, then
// one section of play. A section that is empty leaves its key absent; one that starts with
// 'i' or 'f' stores the rest as an int or a float, with 's' the rest as a string; any other
// section is stored whole as a string (so plain JSON seeds work). Play bytes pick actions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/Saturate.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/Prefs.hpp"
#include "engine/Random.hpp"
#include "engine/Time.hpp"
#include "games/Descriptors.hpp"
#include "scene/Scene.hpp"
#include "shell/GameSelector.hpp"
#include "shell/Runtime.hpp"
#include "ui/ThemeController.hpp"

namespace {

// The shipped service settings: the fuzzer reads no environment.
const scene::ServiceSettings kServices;

const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k{"UserProgress"};
        for (const auto& g : game::Games()) k.push_back(g.id);
        for (const char* s :
             {"Sfx", "noAds", "adCount", "myAdCount", "rankCheck", "Coin ammount", "rateCheck",
              "processCount_rate", "tutorialOn", "game_2048_save_swipe", "game_2048_save_tap",
              "sdk.games.scores", "sdk.games.player", "sdk.games.scores.unreadable"})
            k.emplace_back(s);
        return k;
    }();
    return keys;
}

std::vector<std::string_view> Sections(std::string_view in) {
    std::vector<std::string_view> out;
    size_t from = 0;
    for (size_t at; (at = in.find('\x1e', from)) != std::string_view::npos; from = at + 1)
        out.push_back(in.substr(from, at - from));
    out.push_back(in.substr(from));
    return out;
}

void StoreValue(engine::PrefStore& store, const std::string& key, std::string_view v) {
    if (v.empty()) return;
    const std::string rest(v.substr(1));
    switch (v[0]) {
        case 'i':
            store.SetInt(key, game::ClampToInt(std::strtoll(rest.c_str(), nullptr, 10)));
            return;
        case 'f':
            store.SetFloat(key, std::strtof(rest.c_str(), nullptr));
            return;
        case 's':
            store.SetString(key, rest);
            return;
        default:
            store.SetString(key, v);
    }
}

class Play {
  public:
    explicit Play(std::string_view bytes) : bytes_(bytes) {}

    void Run() {
        Frames(2);
        // Every game once, whatever the bytes say: a few taps, coins, the offer, paging.
        for (size_t g = 0; g < game::Games().size(); ++g) {
            Key(engine::Key::A);
            for (int i = 0; i < 3; ++i) TapRandomCell();
            Key(engine::Key::C);
            Tap("MonetizeButton/buy");
            Tap("gameOver/playAgain");
            Tap("next");
        }
        // The leaderboard: the first press signs in, the next opens it over the stored scores.
        Tap("leaderboardButton");
        Frames(10);
        Tap("leaderboardButton");
        Tap("leaderboardClose");
        for (size_t i = 0; i < bytes_.size() && i < 64; ++i) {
            const auto b = static_cast<unsigned char>(bytes_[i]);
            switch (b % 10) {
                case 0:
                    Tap("next");
                    break;
                case 1:
                    Tap("previous");
                    break;
                case 2:
                    Key(engine::Key::C);
                    break;
                case 3:
                    Key(engine::Key::A);
                    break;
                case 4:
                    Key(engine::Key::F);
                    break;
                case 5:
                    Tap("MonetizeButton/buy");
                    break;
                case 6:
                    Tap("gameOver/playAgain");
                    break;
                case 7:
                    Tap("RestartButton");
                    break;
                case 8:
                    Tap(b & 0x80 ? "leaderboardButton" : "leaderboardClose");
                    break;
                default:
                    TapCell(b / 10 % 9, b / 90);
                    break;
            }
        }
    }

  private:
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Current().Step(0.1f);
    }
    static void Press(engine::Vec2 p) {
        auto& eng = engine::Engine::Current();
        eng.PushPointer({engine::PointerInput::Phase::Down, p, 0});
        eng.PushPointer({engine::PointerInput::Phase::Up, p, 0});
        Frames(12);
    }
    static void Tap(const char* name) {
        engine::Object* o = engine::Find(name);
        if (o && o->activeInHierarchy()) Press(o->rect().worldCenter());
    }
    static void Key(engine::Key k) {
        engine::Engine::Current().PushKey(k);
        Frames(2);
    }
    static game::BaseGameController* Game() {
        engine::Object* o = engine::Find("GameSelector");
        auto* sel = o ? o->GetComponent<game::GameSelector>() : nullptr;
        return sel ? sel->CurrentGame() : nullptr;
    }
    static void TapCell(int x, int y) {
        if (auto* g = Game())
            if (auto p = g->CellScreenPosition({x, y})) Press(*p);
    }
    static void TapRandomCell() {
        auto* g = Game();
        const game::Cell size = g ? g->BoardSize() : game::Cell{0, 0};
        if (size.x > 0 && size.y > 0)
            TapCell(engine::Random::Range(0, size.x), engine::Random::Range(0, size.y));
    }

    std::string_view bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const auto sections = Sections(in);
    const auto& keys = Keys();

    auto store = std::make_unique<engine::MemoryPrefStore>();
    for (size_t i = 0; i < keys.size() && i < sections.size(); ++i) StoreValue(*store, keys[i], sections[i]);
    {
        game::Runtime::Options o;
        o.seed = size;
        o.store = std::move(store);
        game::Runtime run(std::move(o));
        scene::RegisterMainScene(run.engine(), kServices);
        run.engine().LoadSceneNow(scene::kSceneName);
        Play(sections.size() > keys.size() ? sections[keys.size()] : std::string_view{}).Run();
        run.engine().LoadSceneNow("");
    }
    engine::Log::Drain();
    return 0;
}
