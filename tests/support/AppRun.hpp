#pragma once
// One run of the program on a data folder, driven by driver commands, for the app tests.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "app/App.hpp"
#include "app/Driver.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Platform.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "shell/GameSelector.hpp"
#include "support/FirstStart.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

namespace app_test {

using Json = nlohmann::json;

// A fresh start of the program on `dir`; ends when destroyed.
class AppRun {
  public:
    explicit AppRun(const testing_support::TempDir& dir) {
        engine::Log::Drain();
        session = testing_support::StartSession(dir.path(), 7);
        app::DriverHooks hooks;
        hooks.state = [this] { return session->State(); };
        hooks.cellCenter = [](int x, int y) -> std::optional<engine::Vec2> {
            auto* sel = Selector();
            if (!sel || !sel->CurrentGame()) return std::nullopt;
            return sel->CurrentGame()->CellScreenPosition({x, y});
        };
        driver = std::make_unique<app::Driver>(session->engine(), hooks, out, err);
        Do("frames 2");
    }
    // The run ends with its session: a later one starts without its lines, time or switches.
    ~AppRun() { session.reset(); }

    // Runs driver commands, one per line; the test fails on a bad one.
    void Do(const std::string& script) {
        std::istringstream in(script);
        EXPECT_EQ(driver->Run(in), 0) << err.str() << "in:\n" << script;
    }
    Json State() { return Json::parse(session->State().dump()); }
    static game::GameSelector* Selector() {
        engine::Object* o = engine::Find("GameSelector");
        return o ? o->GetComponent<game::GameSelector>() : nullptr;
    }
    Json Progress() { return Json::parse(engine::Prefs::GetString("UserProgress", "{}")); }
    engine::Engine& engine() { return session->engine(); }

    std::unique_ptr<app::Session> session;
    std::unique_ptr<app::Driver> driver;
    std::ostringstream out, err;
};

}  // namespace app_test
