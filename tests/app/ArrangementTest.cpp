// Which arrangement a screen's shape gets: only a screen wider than tall is wide.
#include <gtest/gtest.h>

#include "scene/Arranger.hpp"

namespace {

TEST(Arrangement, OnlyAScreenWiderThanTallGetsTheWideArrangement) {
    const struct {
        engine::Vec2 screen;
        scene::Arrangement expected;
    } cases[] = {
        {{540, 960}, scene::Arrangement::Tall}, {{800, 800}, scene::Arrangement::Tall},
        {{801, 800}, scene::Arrangement::Wide}, {{1280, 800}, scene::Arrangement::Wide},
        {{844, 390}, scene::Arrangement::Wide}, {{390, 844}, scene::Arrangement::Tall},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene::ArrangementFor(c.screen), c.expected) << c.screen.x << " x " << c.screen.y;
}

}  // namespace
