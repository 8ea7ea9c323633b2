// A button held by the mouse or by a finger, through the window's event translation.
#include <gtest/gtest.h>

#include "engine/Engine.hpp"
#include "engine/UI.hpp"
#include "engine/sdl/SdlEvents.hpp"

using namespace engine;

TEST(PressedButton, ShowsPressedWhileTheMouseOrAFingerHoldsIt) {
    // A 540 x 960 window: window and logical coordinates match, y flipped.
    const ScreenFit fit = ScreenFit::For(540, 960);
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "finger" : "mouse");
        Engine eng;
        Object* o = CreateObject("button");
        o->rect().setSizeDelta({100, 100});
        o->AddComponent<Image>();
        auto* button = o->AddComponent<Button>();
        int clicks = 0;
        button->onClick.Add([&] { ++clicks; });
        eng.Step(1 / 60.f);

        SdlEventTranslator translator;
        auto send = [&](Uint32 type) {
            SDL_Event e{};
            e.type = type;
            if (touch) {
                e.tfinger.fingerId = 7;
                e.tfinger.x = 0.5f, e.tfinger.y = 0.5f;
            } else {
                e.button.x = 270, e.button.y = 480, e.button.button = SDL_BUTTON_LEFT;
            }
            WindowEvents out;
            translator.Translate(e, fit, out);
            for (auto& p : out.pointers) eng.PushPointer(p);
            eng.Step(1 / 60.f);
        };
        send(touch ? SDL_FINGERDOWN : SDL_MOUSEBUTTONDOWN);
        EXPECT_TRUE(button->pressed());
        EXPECT_LT(o->rect().localScale().x, 1.f);
        send(touch ? SDL_FINGERUP : SDL_MOUSEBUTTONUP);
        EXPECT_FALSE(button->pressed());
        EXPECT_EQ(o->rect().localScale(), (Vec2{1, 1}));
        EXPECT_EQ(clicks, 1);
    }
}
