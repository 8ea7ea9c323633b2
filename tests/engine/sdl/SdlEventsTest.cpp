#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/sdl/SdlEvents.hpp"

using namespace engine;
using Phase = PointerInput::Phase;

namespace {

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.which = which;
    } else {
        e.button.x = x, e.button.y = y, e.button.button = button, e.button.which = which;
    }
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    return e;
}

SDL_Event KeyDown(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// A 1000 x 960 window: the screen sits at x 230..770 with bars beside it.
const ScreenFit kFit = ScreenFit::For(1000, 960);

TEST(SdlEvents, MouseDragBecomesOnePointerInLogicalCoordinates) {
    SdlEventTranslator t;
    WindowEvents out;
    t.Translate(Mouse(SDL_MOUSEMOTION, 300, 300), kFit, out);  // hovering: nothing
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 230, 960), kFit, out);
    t.Translate(Mouse(SDL_MOUSEMOTION, 500, 480), kFit, out);
    t.Translate(Mouse(SDL_MOUSEBUTTONUP, 770, 0), kFit, out);
    t.Translate(Mouse(SDL_MOUSEMOTION, 600, 300), kFit, out);  // released: nothing
    ASSERT_EQ(out.pointers.size(), 3u);
    const Phase phases[] = {Phase::Down, Phase::Move, Phase::Up};
    const Vec2 at[] = {{0, 0}, {270, 480}, {540, 960}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.pointers[i].phase, phases[i]);
        EXPECT_EQ(out.pointers[i].position, at[i]);
        EXPECT_EQ(out.pointers[i].pointerId, SdlEventTranslator::kMousePointer);
    }
}

TEST(SdlEvents, OnlyRealLeftButtonMouseEventsCount) {
    SdlEventTranslator t;
    WindowEvents out;
    // What SDL makes up from a touch, and other buttons, are dropped.
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 500, 480, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), kFit, out);
    t.Translate(Mouse(SDL_MOUSEMOTION, 510, 480, 0, SDL_TOUCH_MOUSEID), kFit, out);
    t.Translate(Mouse(SDL_MOUSEBUTTONUP, 510, 480, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), kFit, out);
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 500, 480, SDL_BUTTON_RIGHT), kFit, out);
    t.Translate(Mouse(SDL_MOUSEBUTTONUP, 500, 480, SDL_BUTTON_RIGHT), kFit, out);
    t.Translate(Mouse(SDL_MOUSEBUTTONUP, 500, 480), kFit, out);  // an up without a down
    EXPECT_TRUE(out.pointers.empty());
}

TEST(SdlEvents, EachFingerIsItsOwnPointerAndIdsAreReused) {
    SdlEventTranslator t;
    WindowEvents out;
    t.Translate(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), kFit, out);
    t.Translate(Finger(SDL_FINGERDOWN, 12345678901ll, 0.23f, 1.0f), kFit, out);
    t.Translate(Finger(SDL_FINGERMOTION, 77, 0.5f, 0.25f), kFit, out);
    t.Translate(Finger(SDL_FINGERUP, 77, 0.5f, 0.25f), kFit, out);
    t.Translate(Finger(SDL_FINGERDOWN, 99, 0.5f, 0.5f), kFit, out);
    t.Translate(Finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f), kFit, out);  // never went down
    ASSERT_EQ(out.pointers.size(), 5u);
    EXPECT_EQ(out.pointers[0].pointerId, 1);
    EXPECT_EQ(out.pointers[0].position, (Vec2{270, 480}));
    EXPECT_EQ(out.pointers[1].pointerId, 2);
    EXPECT_EQ(out.pointers[1].position, (Vec2{0, 0}));
    EXPECT_EQ(out.pointers[2].phase, Phase::Move);
    EXPECT_EQ(out.pointers[2].position, (Vec2{270, 720}));
    EXPECT_EQ(out.pointers[3].phase, Phase::Up);
    EXPECT_EQ(out.pointers[3].pointerId, 1);
    EXPECT_EQ(out.pointers[4].pointerId, 1) << "the lifted finger's id is free again";
}

TEST(SdlEvents, KeysMapToEngineKeysWithoutRepeats) {
    struct Case {
        SDL_Keycode sdl;
        Key key;
    };
    const Case cases[] = {{SDLK_a, Key::A},
                          {SDLK_c, Key::C},
                          {SDLK_z, Key::Z},
                          {SDLK_LEFT, Key::Left},
                          {SDLK_RIGHT, Key::Right},
                          {SDLK_UP, Key::Up},
                          {SDLK_DOWN, Key::Down},
                          {SDLK_ESCAPE, Key::Escape},
                          {SDLK_SPACE, Key::Space},
                          {SDLK_RETURN, Key::Enter},
                          {SDLK_KP_ENTER, Key::Enter},
                          {SDLK_F1, Key::F1},
                          {SDLK_1, Key::Num1},
                          {SDLK_KP_3, Key::Num3},
                          {SDLK_TAB, Key::Tab},
                          {SDLK_PAGEDOWN, Key::PageDown},
                          {SDLK_F2, Key::None}};
    for (const Case& c : cases) EXPECT_EQ(SdlEventTranslator::KeyFor(c.sdl), c.key) << SDL_GetKeyName(c.sdl);

    SdlEventTranslator t;
    WindowEvents out;
    t.Translate(KeyDown(SDLK_LEFT), kFit, out);
    t.Translate(KeyDown(SDLK_LEFT, true), kFit, out);
    t.Translate(KeyDown(SDLK_F2), kFit, out);
    t.Translate(KeyDown(SDLK_c), kFit, out);
    EXPECT_EQ(out.keysDown, (std::vector<Key>{Key::Left, Key::C}));
}

TEST(SdlEvents, CtrlHeldComesBeforeTheKeyItModifies) {
    SdlEventTranslator t;
    WindowEvents out;
    SDL_Event q = KeyDown(SDLK_q);
    q.key.keysym.mod = KMOD_LCTRL;
    SDL_Event ctrlAlone = KeyDown(SDLK_LCTRL);
    ctrlAlone.key.keysym.mod = KMOD_LCTRL;
    t.Translate(ctrlAlone, kFit, out);  // the modifier on its own is no key
    t.Translate(q, kFit, out);
    t.Translate(KeyDown(SDLK_r), kFit, out);
    EXPECT_EQ(out.keysDown, (std::vector<Key>{Key::Ctrl, Key::Q, Key::R}));
}

TEST(SdlEvents, ClosingQuitsAndResizingAsksForARedraw) {
    SdlEventTranslator t;
    WindowEvents out;
    EXPECT_FALSE(out.Any());
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    t.Translate(e, kFit, out);
    EXPECT_TRUE(out.redraw);
    EXPECT_FALSE(out.quit);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    t.Translate(e, kFit, out);
    EXPECT_TRUE(out.quit);
}

}  // namespace

TEST(SdlEvents, MinimisingAndShowingTheWindowSayWhetherItIsHidden) {
    auto window = [](Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        return e;
    };
    const struct {
        std::vector<Uint8> events;
        std::optional<bool> hidden;
    } cases[] = {
        {{SDL_WINDOWEVENT_MINIMIZED}, true},
        {{SDL_WINDOWEVENT_HIDDEN}, true},
        {{SDL_WINDOWEVENT_RESTORED}, false},
        {{SDL_WINDOWEVENT_SHOWN}, false},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}, false},  // the last one counts
        {{SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_MINIMIZED}, true},
        {{SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_FOCUS_LOST}, std::nullopt},
    };
    for (const auto& c : cases) {
        SdlEventTranslator t;
        WindowEvents out;
        for (Uint8 e : c.events) t.Translate(window(e), kFit, out);
        EXPECT_EQ(out.hidden, c.hidden)
            << "after " << c.events.size() << " events, the first " << int(c.events[0]);
    }
}
