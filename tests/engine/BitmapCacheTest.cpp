/*
 * Checks how a cache keyed by sprite decides what to drop. Touch records a use and the entry's
 * size in bytes, creating the entry if there is none. EndFrame then drops entries whose sprite has
 * no holder left and trims the least recently drawn down to the budget. Entries touched in the
 * current frame are spared, so the total may exceed the budget until a later frame ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/BitmapCache.hpp"

using engine::BitmapCache;
using engine::Sprite;
using engine::SpriteRef;

namespace {
SpriteRef NewSprite() { return std::make_shared<Sprite>(); }
}  // namespace

TEST(BitmapCache, ASpriteNoOneHoldsIsDroppedAtTheEndOfTheFrame) {
    BitmapCache<int> cache(1000);
    std::vector<std::uint64_t> dropped;
    SpriteRef kept = NewSprite(), gone = NewSprite();
    EXPECT_TRUE(cache.Touch(kept, 10).created);
    EXPECT_TRUE(cache.Touch(gone, 20).created);
    EXPECT_FALSE(cache.Touch(kept, 10).created) << "a second use finds the entry";
    // Read before the reset, which leaves gone null.
    const std::uint64_t goneId = gone->id;
    gone.reset();
    cache.EndFrame([&](std::uint64_t id) { dropped.push_back(id); });
    EXPECT_EQ(dropped, std::vector<std::uint64_t>{goneId});
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.bytes(), 10u);
}

TEST(BitmapCache, PastTheBudgetTheLeastRecentlyDrawnGoFirstButNeverThisFramesOwn) {
    BitmapCache<int> cache(100);
    std::vector<SpriteRef> sprites;
    for (int i = 0; i < 5; ++i) sprites.push_back(NewSprite());
    for (int i = 0; i < 5; ++i) {  // one 40-byte sprite drawn per frame
        cache.Touch(sprites[i], 40);
        cache.EndFrame();
        EXPECT_LE(cache.bytes(), 100u) << "frame " << i;
    }
    // Two sprites take 80 bytes and a third makes 120, so from the third frame on the oldest is
    // dropped as the frame ends.
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_FALSE(cache.Touch(sprites[4], 40).created) << "the newest stays";
    EXPECT_FALSE(cache.Touch(sprites[3], 40).created);
    EXPECT_TRUE(cache.Touch(sprites[0], 40).created) << "the oldest went first";

    // One frame that draws more than the budget keeps what it drew.
    for (const SpriteRef& s : sprites) cache.Touch(s, 40);
    cache.EndFrame();
    EXPECT_EQ(cache.size(), 5u);
    EXPECT_EQ(cache.bytes(), 200u);
    cache.EndFrame();
    EXPECT_LE(cache.bytes(), 100u) << "and trims it once the next frame ends";
}

TEST(BitmapCache, AnEntryThatGrowsIsCountedAtItsNewSize) {
    BitmapCache<int> cache(1000);
    SpriteRef s = NewSprite();
    cache.Touch(s, 10);
    cache.Touch(s, 50);
    EXPECT_EQ(cache.bytes(), 50u);
    cache.Touch(s, 30);
    EXPECT_EQ(cache.bytes(), 30u);
}
