#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/Cursor.hpp"
#include "engine/sdl/SdlDevices.hpp"

namespace {

TEST(SdlDevices, TheCursorFollowsTheEngineWhileInstalled) {
    const char* was = std::getenv("SDL_VIDEODRIVER");
    const std::string old = was ? was : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (was)
        setenv("SDL_VIDEODRIVER", old.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    if (!video) GTEST_SKIP() << SDL_GetError();
    engine::Cursor::Reset();
    {
        engine::SdlCursor cursor;
        engine::Cursor::SetVisible(false);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
        engine::Cursor::SetVisible(true);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    }
    engine::Cursor::SetVisible(false);  // no handler any more: only kept
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    engine::Cursor::Reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(SdlDevices, WithoutARumbleDeviceVibrationIsRefused) {
    engine::SdlHaptic haptic;
    if (haptic.Available()) GTEST_SKIP() << "this machine has a rumble device";
    EXPECT_FALSE(haptic.Rumble(30, 128));
}

}  // namespace
