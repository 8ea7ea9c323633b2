// Raw pointer and key input turned into the falling game's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"
#include "games/falling/input/InputController.hpp"
#include "games/falling/input/PointerInputController.hpp"
#include "games/falling/input/StandaloneInputController.hpp"
#include "games/falling/input/TapInputController.hpp"
#include "support/TestWorld.hpp"

using engine::Key;
using engine::Object;
using engine::Vec2;
using Phase = engine::PointerInput::Phase;
using testing_support::TestWorld;

namespace {

// Writes "L", "R" and "D" for the commands raised while it lives.
class Commands {
  public:
    Commands() {
        handles_ = {game::InputController::Left.Add([this] { seen += "L"; }),
                    game::InputController::Right.Add([this] { seen += "R"; }),
                    game::InputController::Down.Add([this] { seen += "D"; })};
    }
    ~Commands() {
        game::InputController::Left.Remove(handles_[0]);
        game::InputController::Right.Remove(handles_[1]);
        game::InputController::Down.Remove(handles_[2]);
    }
    std::string seen;

  private:
    std::vector<long> handles_;
};

Object* Area(const char* name, Object* parent, Vec2 position, Vec2 size) {
    Object* o = engine::CreateObject(name, parent);
    engine::RectLayout layout = engine::RectLayout::Sized(size);
    layout.anchoredPosition = position;
    o->rect().Apply(layout);
    o->AddComponent<engine::Image>();
    return o;
}

struct Gesture {
    Phase phase;
    float x;
    float y = 480;
};

}  // namespace

TEST(PointerInput, SwipesDragsAndTapsBecomeCommands) {
    struct Case {
        const char* name;
        std::vector<Gesture> gesture;
        const char* commands;
    };
    auto drag = [](float from, float to, float step) {
        std::vector<Gesture> g{{Phase::Down, from}};
        const float dir = to > from ? 1.f : -1.f;
        for (float x = from + step * dir; dir * (to - x) >= 0; x += step * dir) g.push_back({Phase::Move, x});
        return g;
    };
    auto then = [](std::vector<Gesture> a, const std::vector<Gesture>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"press and release at one point", {{Phase::Down, 200}, {Phase::Up, 200}}, "D"},
        {"30 px right", {{Phase::Down, 200}, {Phase::Up, 230}}, "R"},
        {"30 px left", {{Phase::Down, 200}, {Phase::Up, 170}}, "L"},
        {"exactly 20 px right", {{Phase::Down, 200}, {Phase::Up, 220}}, "D"},
        {"exactly 20 px left", {{Phase::Down, 200}, {Phase::Up, 180}}, "D"},
        {"vertical swipe", {{Phase::Down, 200, 300}, {Phase::Move, 205, 500}, {Phase::Up, 205, 600}}, "D"},
        {"60 px drag, no step, then a flick", then(drag(100, 160, 10), {{Phase::Up, 160}}), "R"},
        {"drag of exactly 80 px", then(drag(100, 180, 10), {{Phase::Up, 180}}), "R"},
        {"steady drag of 170 px", then(drag(100, 270, 10), {{Phase::Up, 270}}), "RR"},
        {"80 right then 80 left", then(then(drag(100, 180, 10), drag(180, 100, 10)), {{Phase::Up, 100}}),
         "RL"},
        {"long drag to the left", then(drag(400, 150, 25), {{Phase::Up, 150}}), "LL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        Object* area = Area("SwipeArea", nullptr, {0, 0}, {540, 960});
        area->AddComponent<game::PointerInputController>();
        Commands commands;
        for (const Gesture& g : c.gesture) world.engine().PushPointer({g.phase, {g.x, g.y}, 0});
        world.Step();
        EXPECT_EQ(commands.seen, c.commands);
    }
}

TEST(PointerInput, ThresholdsAreConfigurable) {
    TestWorld world;
    Object* area = Area("SwipeArea", nullptr, {0, 0}, {540, 960});
    auto* input = area->AddComponent<game::PointerInputController>();
    input->swipeThreshold = 50;
    input->moveThreshold = 40;
    Commands commands;
    for (Gesture g : {Gesture{Phase::Down, 200}, Gesture{Phase::Up, 240}})
        world.engine().PushPointer({g.phase, {g.x, g.y}, 0});
    for (Gesture g : {Gesture{Phase::Down, 200}, Gesture{Phase::Move, 240}, Gesture{Phase::Up, 240}})
        world.engine().PushPointer({g.phase, {g.x, g.y}, 0});
    world.Step();
    EXPECT_EQ(commands.seen, "DR");
}

TEST(KeyInput, ArrowKeysRaiseOncePerPressInAFixedOrder) {
    TestWorld world;
    engine::CreateObject("Keys")->AddComponent<game::StandaloneInputController>();
    Commands commands;
    world.PressKey(Key::Left);
    world.Step(5);  // held: nothing more
    EXPECT_EQ(commands.seen, "L");

    commands.seen.clear();
    for (Key k : {Key::Down, Key::Right, Key::Left, Key::Up, Key::Space}) world.engine().PushKey(k);
    world.Step();
    EXPECT_EQ(commands.seen, "LRD");

    // Frozen game time: the board is covered and the keys belong to what covers it.
    commands.seen.clear();
    engine::Time::setTimeScale(0);
    world.PressKey(Key::Left);
    EXPECT_EQ(commands.seen, "");
}

TEST(TapInput, ColumnsReportTheirIndexAndAnyReleaseIsReported) {
    TestWorld world;
    // Five columns of 80 side by side, and 100 px of the tap area's own to their right.
    Object* tapArea = Area("Columns", nullptr, {50, 0}, {500, 400});
    auto* tap = tapArea->AddComponent<game::TapInputController>();
    for (int i = 0; i < 5; ++i) {
        Object* column = Area("Column", tapArea, {-210 + 80.f * static_cast<float>(i), 0}, {80, 400});
        column->setTag("Brick");
    }
    std::string seen;
    tap->PointerDown.Add([&](int i) { seen += "down" + std::to_string(i) + " "; });
    tap->PointerDrag.Add([&](int i) { seen += "drag" + std::to_string(i) + " "; });
    tap->PointerUp.Add([&] { seen += "up"; });
    auto columnX = [&](int i) { return tapArea->child(i)->rect().worldCenter().x; };
    const float y = tapArea->rect().worldCenter().y;
    const float outside = tapArea->rect().worldCenter().x + 220;  // the tap area's own part

    auto gesture = [&](std::vector<std::pair<Phase, float>> points) {
        seen.clear();
        for (auto [phase, x] : points) world.engine().PushPointer({phase, {x, y}, 0});
        world.Step();
        return seen;
    };
    EXPECT_EQ(gesture({{Phase::Down, columnX(2)},
                       {Phase::Move, columnX(3)},
                       {Phase::Move, columnX(3) + 10},
                       {Phase::Move, columnX(4)},
                       {Phase::Up, columnX(4)}}),
              "down2 drag3 drag3 drag4 up");
    EXPECT_EQ(gesture({{Phase::Down, outside}, {Phase::Move, columnX(1)}, {Phase::Up, columnX(1)}}), "up");
    EXPECT_EQ(gesture({{Phase::Down, columnX(0)}, {Phase::Move, outside}, {Phase::Up, outside}}), "down0 up");

    // An untagged child is not a column.
    tapArea->child(1)->setTag("");
    EXPECT_EQ(gesture({{Phase::Down, columnX(1)}, {Phase::Up, columnX(1)}}), "up");
}
