#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Resources.hpp"
#include "engine/Time.hpp"
#include "shell/BrickTemplates.hpp"
#include "shell/NumberedBrick.hpp"
#include "support/TestWorld.hpp"
#include "ui/FittedText.hpp"
#include "ui/ThemeController.hpp"

namespace engine {
// Readable vectors in failure messages.
[[maybe_unused]] static void PrintTo(const Vec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
}  // namespace engine

using engine::Color;
using engine::Vec2;
using game::NumberedBrick;

namespace {

// Colours that tell their table and entry apart.
Color L(int i) { return {0.1f * static_cast<float>(i + 1), 0, 0, 1}; }
Color S(int i) { return {0, 0.1f * static_cast<float>(i + 1), 0, 1}; }
Color N(int i) { return {0, 0, 0.1f * static_cast<float>(i + 1), 1}; }
std::vector<Color> Table(Color (*f)(int), int n) {
    std::vector<Color> t;
    for (int i = 0; i < n; ++i) t.push_back(f(i));
    return t;
}

game::SpritesCollectionRef Glyphs(const std::string& name, int n) {
    std::vector<engine::SpriteRef> sprites;
    for (int i = 0; i < n; ++i)
        sprites.push_back(engine::MakeShapeSprite(name + std::to_string(i), engine::SpriteShape::Rect));
    return std::make_shared<game::SpritesCollection>(name, std::move(sprites));
}

struct Themes {
    game::ThemePresetRef plain, glyphs, linearOnly;
};

Themes MakeThemes() {
    auto plain = std::make_shared<game::ThemePreset>();
    plain->name = "Plain";
    plain->labelColors = Table(L, 5);
    plain->spriteColors = Table(S, 5);
    plain->spriteNoLabelColors = Table(N, 3);
    plain->emptyColor = Color::Rgb(0x112233);

    auto glyphs = std::make_shared<game::ThemePreset>(*plain);
    glyphs->name = "Glyphs";
    glyphs->label.labelType = game::LabelType::Sprite;
    glyphs->label.linearCollection = Glyphs("lin", 3);
    glyphs->label.parallelCollection = Glyphs("par", 2);
    glyphs->spriteNoLabelColors.clear();  // falls back to spriteColors
    glyphs->emptyColor = Color::Rgb(0x445566);

    auto linearOnly = std::make_shared<game::ThemePreset>(*glyphs);
    linearOnly->name = "LinearOnly";
    linearOnly->label.parallelCollection = nullptr;
    return {plain, glyphs, linearOnly};
}

// A brick with neither label nor picture label nor animator.
engine::TemplateRef<NumberedBrick> BareBrickTemplate() {
    return engine::MakeTemplate<NumberedBrick>("Bare", engine::RectLayout::Sized({50, 50}),
                                               [](engine::Object& root) {
                                                   auto* b = root.AddComponent<NumberedBrick>();
                                                   b->sprite = root.AddComponent<engine::Image>();
                                                   return b;
                                               });
}

class NumberedBrickTest : public ::testing::Test {
  protected:
    NumberedBrickTest() {
        previous = engine::Resources::Load<game::ThemesCollection>("ThemesCollection");
        auto collection = std::make_shared<game::ThemesCollection>();
        collection->themes = {themes.plain, themes.glyphs, themes.linearOnly};
        engine::Resources::Register("ThemesCollection", collection);
    }
    ~NumberedBrickTest() override {
        if (previous)
            engine::Resources::Register("ThemesCollection",
                                        std::const_pointer_cast<game::ThemesCollection>(previous));
    }

    NumberedBrick* Labelled(game::CollectionType kind = game::CollectionType::Linear) {
        game::BrickLook look;
        look.collection = kind;
        return engine::Instantiate(game::NumberedBrickTemplate(look));
    }
    NumberedBrick* Bare() { return engine::Instantiate(BareBrickTemplate()); }
    void Use(const game::ThemePresetRef& theme) { game::ThemeController::Instance().SetCurrentTheme(theme); }
    void Step(int frames = 1) { world.Step(frames, kFrame); }

    static constexpr float kFrame = 0.125f;  // exact in binary, so elapsed times add up exactly
    testing_support::TestWorld world;
    Themes themes = MakeThemes();
    std::shared_ptr<const game::ThemesCollection> previous;
};

}  // namespace

// ---------------------------------------------------------------- number and colours

TEST_F(NumberedBrickTest, NumberShowsItsDecimalFormOnTheDrawnLabel) {
    NumberedBrick* b = Labelled();
    b->SetNumber(128);
    EXPECT_EQ(b->Number(), 128);
    EXPECT_EQ(b->label->text, "128");
    const auto list = world.engine().Draw();
    int shown = 0;
    for (const auto& c : list.commands)
        if (c.kind == engine::DrawKind::Text && c.text == "128") ++shown;
    EXPECT_EQ(shown, 1);
}

TEST_F(NumberedBrickTest, ColourIndexPicksClampedEntriesAndCyclesTheNoLabelTable) {
    struct Case {
        bool labelled;
        int index;
        Color body;
    };
    const Case cases[] = {
        {true, 2, S(2)},  {true, 7, S(4)},   {true, -3, S(0)},  // spriteColors of length 5, clamped
        {false, 4, N(1)}, {false, 0, N(0)},  {false, 3, N(0)}, {false, 6, N(0)},  // length 3, cycled
        {false, 2, N(2)}, {false, -1, N(2)},  // a negative index wraps from the end
    };
    for (const auto& tc : cases) {
        NumberedBrick* b = tc.labelled ? Labelled() : Bare();
        b->SetColorIndex(tc.index);
        EXPECT_EQ(b->ColorIndex(), tc.index);
        EXPECT_EQ(b->sprite->color, tc.body) << (tc.labelled ? "labelled" : "bare") << " index " << tc.index;
        if (tc.labelled) {
            EXPECT_EQ(b->label->color, L(std::clamp(tc.index, 0, 4)));
        }
        engine::Destroy(&b->object());
    }
}

TEST_F(NumberedBrickTest, BareBrickUsesSpriteColoursWhenTheThemeHasNoNoLabelTable) {
    NumberedBrick* b = Bare();
    b->SetColorIndex(7);
    EXPECT_EQ(b->sprite->color, N(1));
    Use(themes.glyphs);  // the listener recolours with the new theme's tables
    EXPECT_EQ(b->sprite->color, S(4));
}

TEST_F(NumberedBrickTest, SpriteLabelsShowTheGlyphOfTheBricksCollectionTintedAndHideTheText) {
    NumberedBrick* linear = Labelled(game::CollectionType::Linear);
    NumberedBrick* parallel = Labelled(game::CollectionType::Parallel);
    linear->SetNumber(8);
    parallel->SetNumber(16);
    linear->SetColorIndex(1);
    parallel->SetColorIndex(9);
    EXPECT_TRUE(linear->label->enabled());
    EXPECT_FALSE(linear->labelImage->enabled());

    Use(themes.glyphs);
    EXPECT_FALSE(linear->label->enabled());
    ASSERT_TRUE(linear->labelImage->enabled());
    EXPECT_EQ(linear->labelImage->sprite, themes.glyphs->label.linearCollection->sprites()[1]);
    EXPECT_EQ(linear->labelImage->color, L(1));
    ASSERT_TRUE(parallel->labelImage->enabled());
    EXPECT_EQ(parallel->labelImage->sprite, themes.glyphs->label.parallelCollection->sprites().back());
    EXPECT_EQ(parallel->labelImage->color, L(4));
    const auto list = world.engine().Draw();
    for (const auto& c : list.commands) EXPECT_NE(c.kind, engine::DrawKind::Text) << c.text;

    // A theme without the parallel set shows neither text nor picture on those bricks.
    Use(themes.linearOnly);
    EXPECT_TRUE(linear->labelImage->enabled());
    EXPECT_FALSE(parallel->labelImage->enabled());
    EXPECT_FALSE(parallel->label->enabled());

    Use(themes.plain);
    EXPECT_TRUE(parallel->label->enabled());
    EXPECT_FALSE(parallel->labelImage->enabled());
    EXPECT_FALSE(linear->labelImage->enabled());
}

TEST_F(NumberedBrickTest, BrickListensToThemeChangesUntilDestroyed) {
    auto& controller = game::ThemeController::Instance();
    const int before = controller.ThemeChanged.Count();
    NumberedBrick* b = Labelled();
    EXPECT_EQ(b->sprite->color, S(0));  // coloured on its first enable
    EXPECT_EQ(controller.ThemeChanged.Count(), before + 1);
    b->object().SetActive(false);
    b->object().SetActive(true);  // enabling again does not subscribe twice
    EXPECT_EQ(controller.ThemeChanged.Count(), before + 1);
    engine::Destroy(&b->object());
    EXPECT_EQ(controller.ThemeChanged.Count(), before);
    Use(themes.glyphs);  // must not reach the dead brick
}

// ---------------------------------------------------------------- moves and delays

TEST_F(NumberedBrickTest, MoveStartsAtOnceFreezesAtTimeScaleZeroAndResumes) {
    NumberedBrick* b = Labelled();
    b->moveDuration = 0.5f;
    Step();  // the move starts inside a frame of kFrame seconds
    int done = 0;
    b->DoLocalMove({100, 0}, [&] { ++done; });
    EXPECT_EQ(b->rect().anchoredPosition(), (Vec2{25, 0}));
    Step();
    EXPECT_EQ(b->rect().anchoredPosition(), (Vec2{50, 0}));
    engine::Time::setTimeScale(0);
    Step(20);
    EXPECT_EQ(b->rect().anchoredPosition(), (Vec2{50, 0}));
    EXPECT_EQ(done, 0);
    engine::Time::setTimeScale(1);
    Step();
    EXPECT_EQ(b->rect().anchoredPosition(), (Vec2{75, 0}));
    EXPECT_EQ(done, 0);
    Step();
    EXPECT_EQ(b->rect().anchoredPosition(), (Vec2{100, 0}));
    EXPECT_EQ(done, 1);
    Step(5);
    EXPECT_EQ(done, 1);
}

TEST_F(NumberedBrickTest, MoveNoLongerThanTheFrameLandsBeforeReturning) {
    for (float duration : {kFrame, 0.1f, 0.f}) {
        NumberedBrick* b = Labelled();
        b->moveDuration = duration;
        Step();
        int done = 0;
        b->DoLocalMove({30, 40}, [&] { ++done; });
        EXPECT_EQ(b->rect().anchoredPosition(), (Vec2{30, 40})) << duration;
        EXPECT_EQ(done, 1) << duration;
        b->DoLocalMove({0, 0}, nullptr);  // no completion is fine
        EXPECT_EQ(b->rect().anchoredPosition(), (Vec2{0, 0}));
        engine::Destroy(&b->object());
    }
}

TEST_F(NumberedBrickTest, PathVisitsEveryPositionInTurnAndReportsOnceAtTheEnd) {
    NumberedBrick* b = Labelled();
    b->moveDuration = 0.5f;
    Step();
    int done = 0;
    b->DoLocalPath({}, [&] { ++done; });
    EXPECT_EQ(done, 1);  // an empty path reports at once

    done = 0;
    b->DoLocalPath({{100, 0}, {100, 100}, {0, 100}}, [&] { ++done; });
    // Each step begins inside the frame that ended the one before, so the corners are
    // turned within a frame; every step still takes one move duration of its own.
    const std::vector<Vec2> expected{{50, 0},   {75, 0},   {100, 25}, {100, 50}, {100, 75},
                                     {75, 100}, {50, 100}, {25, 100}, {0, 100}};
    std::vector<Vec2> trace;
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        EXPECT_EQ(done, 0) << "frame " << frame;
        Step();
        trace.push_back(b->rect().anchoredPosition());
    }
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(done, 1);
    Step(8);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(b->rect().anchoredPosition(), (Vec2{0, 100}));
}

TEST_F(NumberedBrickTest, LandingAndMergingReportAfterAQuarterSecondOfGameTime) {
    struct Case {
        const char* state;
        std::function<void(NumberedBrick&, std::function<void()>)> start;
    };
    const Case cases[] = {
        {"Land", [](NumberedBrick& b, std::function<void()> k) { b.DoLandingAnimation(std::move(k)); }},
        {"Merge", [](NumberedBrick& b, std::function<void()> k) { b.DoMergingAnimation(std::move(k)); }},
    };
    for (const auto& tc : cases) {
        NumberedBrick* b = Labelled();
        int done = 0;
        tc.start(*b, [&] { ++done; });
        Step();
        EXPECT_EQ(b->GetComponent<engine::Animator>()->currentState(), tc.state);
        EXPECT_EQ(done, 0) << tc.state;
        engine::Time::setTimeScale(0);
        Step(20);
        EXPECT_EQ(done, 0) << tc.state << " while frozen";
        engine::Time::setTimeScale(1);
        Step();  // 0.25 s of game time in all
        EXPECT_EQ(done, 1) << tc.state;
        Step(4);
        EXPECT_EQ(done, 1) << tc.state;
        engine::Destroy(&b->object());
    }
}

TEST_F(NumberedBrickTest, DestroyedBrickNeverCallsItsCompletions) {
    NumberedBrick* b = Labelled();
    b->moveDuration = 0.5f;
    int calls = 0;
    b->DoLocalMove({100, 0}, [&] { ++calls; });
    b->DoLocalPath({{10, 0}, {20, 0}}, [&] { ++calls; });
    b->DoLandingAnimation([&] { ++calls; });
    b->DoMergingAnimation([&] { ++calls; });
    Step();
    engine::Destroy(&b->object());
    Step(30);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(world.engine().RoutineCount(), 0u);
}

TEST_F(NumberedBrickTest, CompletionMayDestroyTheBrickThatMoved) {
    NumberedBrick* b = Labelled();
    b->moveDuration = 0.5f;
    engine::Ref<NumberedBrick> ref(b);
    int calls = 0;
    b->DoLocalPath({{10, 0}, {20, 0}}, [&] {
        ++calls;
        engine::Destroy(&ref->object());  // as a merged brick is removed on arrival
    });
    Step(12);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ref);
}

TEST_F(NumberedBrickTest, BrickWithoutAnimatorStillReportsAfterTheDelay) {
    NumberedBrick* b = Bare();
    int done = 0;
    b->DoLandingAnimation([&] { ++done; });
    b->DoBlinkingAnimation();
    b->DoStopBlinking();
    Step(2);
    EXPECT_EQ(done, 1);
}

// ---------------------------------------------------------------- animations

TEST_F(NumberedBrickTest, LastBlinkRequestOfAFrameWins) {
    struct Case {
        bool blinkLast;
        const char* state;
    };
    for (const Case tc : {Case{true, "Blink"}, Case{false, "Default"}}) {
        NumberedBrick* b = Labelled();
        if (tc.blinkLast) {
            b->DoStopBlinking();
            b->DoBlinkingAnimation();
        } else {
            b->DoBlinkingAnimation();
            b->DoStopBlinking();
        }
        Step(4);
        EXPECT_EQ(b->GetComponent<engine::Animator>()->currentState(), tc.state);
        engine::Destroy(&b->object());
    }
}

TEST_F(NumberedBrickTest, BlinkPulsesAlphaAndDefaultRestoresTheBrick) {
    NumberedBrick* b = Labelled();
    b->DoBlinkingAnimation();
    world.Step(1, 0.4f);  // takes the transition
    world.Step(1, 0.4f);  // half a period in
    EXPECT_NEAR(b->object().alpha(), 0.45f, 1e-4);
    world.Step(1, 0.4f);
    EXPECT_NEAR(b->object().alpha(), 1.f, 1e-4);
    world.Step(1, 0.4f);
    EXPECT_NEAR(b->object().alpha(), 0.45f, 1e-4);  // still looping
    b->DoStopBlinking();
    world.Step(3, 0.1f);
    EXPECT_FLOAT_EQ(b->object().alpha(), 1.f);
    EXPECT_EQ(b->rect().localScale(), (Vec2{1, 1}));
}

TEST_F(NumberedBrickTest, BrickPopFreezesWithGameTimeWhileTheBoardStillResizes) {
    engine::Object* board = engine::CreateObject("Field");
    world.engine().BeginBuild();
    auto* boardAnimator = board->AddComponent<engine::Animator>();
    boardAnimator->controller = game::BoardAnimatorController();
    world.engine().EndBuild();
    NumberedBrick* b = Labelled();

    engine::Time::setTimeScale(0);
    b->DoLandingAnimation(nullptr);
    boardAnimator->SetTrigger("Small");
    world.Step(10, 0.05f);
    EXPECT_NEAR(board->rect().localScale().x, 0.6f, 1e-5);
    EXPECT_NEAR(b->rect().localScale().x, 0.6f, 1e-5);  // popped small, then held
    boardAnimator->SetTrigger("Middle");
    world.Step(10, 0.05f);
    EXPECT_NEAR(board->rect().localScale().x, 0.82f, 1e-5);

    engine::Time::setTimeScale(1);
    boardAnimator->SetTrigger("Big");
    world.Step(10, 0.05f);
    EXPECT_EQ(board->rect().localScale(), (Vec2{1, 1}));
    EXPECT_EQ(b->rect().localScale(), (Vec2{1, 1}));
}

TEST_F(NumberedBrickTest, MergeSwellsAndSettlesBack) {
    NumberedBrick* b = Labelled();
    b->DoMergingAnimation(nullptr);
    float largest = 0;
    for (int i = 0; i < 20; ++i) {
        world.Step(1, 0.02f);
        largest = std::max(largest, b->rect().localScale().x);
    }
    EXPECT_GT(largest, 1.1f);
    EXPECT_EQ(b->rect().localScale(), (Vec2{1, 1}));
}

// ---------------------------------------------------------------- templates

TEST_F(NumberedBrickTest, TemplateBrickSitsInsideItsCellAndTapsOnItsNumberClickIt) {
    game::BrickLook look;
    look.cellSize = {80, 60};
    look.pivot = {0, 0};
    look.shape = engine::SpriteShape::Hexagon;
    auto tpl = game::NumberedBrickTemplate(look);
    EXPECT_EQ(tpl->layout.pivot, (Vec2{0, 0}));
    EXPECT_LT(tpl->layout.sizeDelta.x, 80.f);
    EXPECT_LT(tpl->layout.sizeDelta.y, 60.f);
    EXPECT_GT(tpl->layout.sizeDelta.x, 70.f);

    NumberedBrick* b = engine::Instantiate(tpl);
    EXPECT_EQ(b->sprite->sprite->shape, engine::SpriteShape::Hexagon);
    EXPECT_EQ(b->moveDuration, 0.08f);
    b->SetNumber(4);
    int clicks = 0;
    b->PointerClick.Add([&](game::Brick& clicked) {
        EXPECT_EQ(&clicked, b);
        ++clicks;
    });
    world.Tap(b->object());  // the centre, where the number is drawn
    EXPECT_EQ(clicks, 1);
}

// Long numbers shrink to stay inside the brick; where the decimal form would fall below 12
// units, the compact form is drawn instead. The number itself stays exact.
TEST_F(NumberedBrickTest, LongNumbersShrinkAndTurnCompactBelowTwelveUnits) {
    struct Case {
        int number;
        const char* drawn;
    } cases[] = {
        {8, "8"},           {16384, "16384"},   {131072, "131K"},
        {1048576, "1.04M"}, {4194304, "4.19M"}, {2147483647, "2.14G"},
    };
    game::BrickLook look;
    look.cellSize = {55.5f, 55.5f};  // a cell of the 9 x 9 board
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        NumberedBrick* b = engine::Instantiate(game::NumberedBrickTemplate(look));
        b->SetNumber(c.number);
        EXPECT_EQ(b->label->text, std::to_string(c.number));
        const engine::DrawCommand* drawn = nullptr;
        const auto list = world.engine().Draw();
        for (const auto& cmd : list.commands)
            if (cmd.kind == engine::DrawKind::Text) drawn = &cmd;
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->text, c.drawn);
        EXPECT_GE(drawn->fontSize, 12.f);
        EXPECT_LE(drawn->fontSize, b->label->fontSize);
        // Bold digits are at most 0.7 em wide: the drawn text stays inside the brick.
        EXPECT_LE(game::FittedText::WidthInEms(drawn->text) * drawn->fontSize, b->rect().size().x);
        engine::Destroy(&b->object());
        world.Step();
    }
}

TEST(CompactNumber, ThreeSignificantDigitsCutWithTheirUnit) {
    struct Case {
        long long value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.00K"},
        {1999, "1.99K"},
        {12345, "12.3K"},
        {131072, "131K"},
        {999999, "999K"},
        {1000000, "1.00M"},
        {1048576, "1.04M"},
        {16777216, "16.7M"},
        {999999999, "999M"},
        {1073741824, "1.07G"},
        {2147483647, "2.14G"},
        {-131072, "-131K"},
        {-2147483648LL, "-2.14G"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::FittedText::CompactNumber(c.value), c.text) << c.value;
}

TEST_F(NumberedBrickTest, EmptyCellTakesTheThemesEmptyColourAndFollowsChanges) {
    auto& controller = game::ThemeController::Instance();
    const int before = controller.ThemeChanged.Count();
    game::Brick* cell = engine::Instantiate(game::EmptyBrickTemplate(game::BrickLook{}));
    EXPECT_EQ(cell->sprite->color, themes.plain->emptyColor);
    Step();  // follows changes from its first frame on
    Use(themes.glyphs);
    EXPECT_EQ(cell->sprite->color, themes.glyphs->emptyColor);
    int clicks = 0;
    cell->PointerClick.Add([&](game::Brick&) { ++clicks; });
    world.Tap(cell->object());
    EXPECT_EQ(clicks, 1);
    engine::Destroy(&cell->object());
    EXPECT_EQ(controller.ThemeChanged.Count(), before);
}
