// Feeds arbitrary text to the headless driver as a script: every line must either run or
// stop the script with a line number and a reason, never crash or run unbounded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "app/Driver.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/UI.hpp"
#include "shell/Runtime.hpp"

namespace {

// One run for all inputs, as the driver plays one long session; never ended.
struct World {
    game::Runtime runtime;
    engine::Engine& eng = runtime.engine();
    World() {
        engine::Object* panel = engine::CreateObject("panel");
        panel->rect().setSizeDelta({100, 100});
        engine::Object* button = engine::CreateObject("ok", panel);
        button->rect().setSizeDelta({40, 40});
        button->AddComponent<engine::Image>();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World& world = *new World;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    app::DriverHooks hooks;
    hooks.state = [] { return nlohmann::ordered_json{{"w", 3}, {"h", 3}}; };
    hooks.cellCenter = [](int x, int y) -> std::optional<engine::Vec2> {
        if (x < 0 || y < 0 || x >= 3 || y >= 3) return std::nullopt;
        return engine::Vec2{240.f + 30.f * static_cast<float>(x), 450.f + 30.f * static_cast<float>(y)};
    };
    hooks.screenshot = [](const std::string&, std::string& why) {
        why = "not in the fuzzer";
        return false;
    };
    app::Driver driver(world.eng, hooks, out, err);
    const int status = driver.Run(in);
    if (status != 0 && status != 2) __builtin_trap();
    if (status == 2 && err.str().size() > 400) __builtin_trap();  // an error line echoes at most 200 bytes
    engine::Log::Drain();
    return 0;
}
