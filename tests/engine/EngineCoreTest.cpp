#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Random.hpp"
#include "engine/Resources.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"

using namespace engine;

namespace {

// Shared by the Probe instances, as the order across callbacks is what counts. SetUp empties it so
// that one test's records do not show up in the next.
std::vector<std::string> calls;

// Records every lifecycle callback with the value of its configured field.
class Probe : public Component {
  public:
    std::string tagName = "unset";

  protected:
    void Awake() override { calls.push_back("Awake " + tagName); }
    void OnEnable() override { calls.push_back("OnEnable " + tagName); }
    void Start() override { calls.push_back("Start " + tagName); }
    void Update() override { calls.push_back("Update " + tagName); }
    void OnDisable() override { calls.push_back("OnDisable " + tagName); }
    void OnDestroy() override { calls.push_back("OnDestroy " + tagName); }
};

class EngineCore : public ::testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
    // GoogleTest builds a new fixture object for each test, so objects and routines do not carry
    // over. The free functions used below, such as CreateObject and Find, take no engine argument
    // and rely on this one existing.
    Engine eng;
};

TemplateRef<Probe> ProbeTemplate(std::string field) {
    // The builder sets the field on the new component before Awake runs, which is why the log
    // reads "Awake a" and not "Awake unset". The lambda copies field because it is called later,
    // in Instantiate, after this function has returned.
    return MakeTemplate<Probe>("Probe", RectLayout::Sized({10, 10}), [field](Object& root) {
        auto* p = root.AddComponent<Probe>();
        p->tagName = field;
        return p;
    });
}

}  // namespace

TEST_F(EngineCore, LifecycleRunsInOrderWithConfiguredFieldsSet) {
    Probe* p = Instantiate(ProbeTemplate("a"));
    // Awake and OnEnable run inside Instantiate, while Start waits for the first Step and comes
    // just before the first Update.
    EXPECT_EQ(calls, (std::vector<std::string>{"Awake a", "OnEnable a"}));
    eng.Step(1 / 60.f);
    eng.Step(1 / 60.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"Awake a", "OnEnable a", "Start a", "Update a", "Update a"}));
    calls.clear();
    // Switching off and on again repeats the enable callbacks but not Awake. Destroying an active
    // object disables it first, hence OnDisable before OnDestroy.
    p->object().SetActive(false);
    p->object().SetActive(true);
    Destroy(&p->object());
    EXPECT_EQ(calls, (std::vector<std::string>{"OnDisable a", "OnEnable a", "OnDisable a", "OnDestroy a"}));
}

TEST_F(EngineCore, InactiveObjectWakesOnFirstActivation) {
    Object* o = CreateObject("hidden");
    o->SetActive(false);
    // Adding a component to an inactive object runs no callback. The first activation delivers
    // Awake and OnEnable together.
    auto* p = o->AddComponent<Probe>();
    EXPECT_TRUE(calls.empty());
    o->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"Awake unset", "OnEnable unset"}));
    EXPECT_TRUE(p->isActiveAndEnabled());
}

TEST_F(EngineCore, DestroyTakesEffectAtOnceAndRefsReadNull) {
    Object* parent = CreateObject("board");
    Object* child = CreateObject("brick", parent);
    auto* p = child->AddComponent<Probe>();
    Ref<Probe> ref(p);
    Ref<Object> objRef(child);
    EXPECT_EQ(Find("brick"), child);
    // Destroying the parent takes the child with it. Both Refs read null straight away, although
    // the memory is not freed until the frame ends.
    Destroy(parent);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(Find("brick"), nullptr);
    EXPECT_EQ(Find("board"), nullptr);
    eng.Step(0.1f);  // frees at the end of the frame without touching the dead objects
    EXPECT_EQ(calls.back(), "OnDestroy unset");
}

namespace {
class SelfDestroyer : public Component {
  public:
    int updates = 0;

  protected:
    void Update() override {
        ++updates;
        Destroy(&object());
        name();  // memory still valid until the frame ends
    }
};
}  // namespace

TEST_F(EngineCore, ObjectMayDestroyItselfFromItsOwnCallback) {
    // The Ref is needed because s itself dangles once the first Step has freed the object. The
    // second Step shows that nothing still tries to update it.
    auto* s = CreateObject("self")->AddComponent<SelfDestroyer>();
    Ref<SelfDestroyer> ref(s);
    eng.Step(0.1f);
    EXPECT_FALSE(ref);
    eng.Step(0.1f);
    EXPECT_EQ(Find("self"), nullptr);
}

TEST_F(EngineCore, FindByPathAndOnlyLiveObjects) {
    Object* a = CreateObject("A");
    Object* b = CreateObject("B", a);
    CreateObject("C", b);
    // A path has to name each level, so "A/C" finds nothing although C lies below A. A bare name
    // matches at any depth, as "C" does here.
    EXPECT_EQ(Find("A/B/C"), b->FindChild("C"));
    EXPECT_EQ(Find("C"), b->FindChild("C"));
    EXPECT_EQ(Find("A/C"), nullptr);
}

TEST_F(EngineCore, SceneReloadKeepsObjectsKeptAliveAndRunsBuilderAgain) {
    int builds = 0;
    eng.RegisterScene("Main", [&] {
        ++builds;
        CreateObject("sceneThing");
    });
    eng.LoadSceneNow("Main");
    Object* keep = CreateObject("serviceManager");
    // Exempts the object from the scene change, so the same pointer must be found again after the
    // reload. The reloader, not exempted, disappears.
    DontDestroyOnLoad(keep);
    Ref<Object> first(Find("sceneThing"));

    class Reloader : public Component {
      protected:
        void Update() override {
            // LoadScene only asks for the change, unlike LoadSceneNow: the component is still
            // alive for the next line. The reload happens before the same Step returns, so builds
            // reaches 2 after one frame.
            LoadScene("Main");
            setEnabled(false);  // the code that asked runs to its end first
        }
    };
    CreateObject("reloader")->AddComponent<Reloader>();
    eng.Step(0.1f);
    EXPECT_EQ(builds, 2);
    // The old object is gone even though the rebuilt scene has another of the same name: a Ref
    // follows the object, not its name.
    EXPECT_FALSE(first);
    EXPECT_NE(Find("sceneThing"), nullptr);
    EXPECT_EQ(Find("serviceManager"), keep);
    EXPECT_EQ(Find("reloader"), nullptr);
}

// ---------------------------------------------------------------- events

TEST(EventTest, RaiseIsSafeWhileListenersChange) {
    Event<int> ev;
    std::vector<std::string> log;
    // Declared ahead of the first listener, which captures it by reference, and filled in once the
    // second has been added.
    Event<int>::Handle second = 0;
    ev.Add([&](int v) {
        log.push_back("first " + std::to_string(v));
        ev.Remove(second);                                                   // removed during the raise
        ev.Add([&](int w) { log.push_back("late " + std::to_string(w)); });  // next raise
    });
    second = ev.Add([&](int) { log.push_back("second"); });
    // The first listener removes the second before its turn and adds a late one. Neither hears the
    // 1: removal counts at once, while an addition waits for the next raise.
    ev.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first 1"}));
    log.clear();
    // The first listener runs again, removing a handle that is already gone and adding another
    // late listener. One "late 2" shows that the listener from the first raise ran and the new one
    // did not.
    ev.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first 2", "late 2"}));
}

TEST_F(EngineCore, ListenersOfADestroyedComponentAreDropped) {
    Event<> ev;
    int heard = 0;
    auto* p = CreateObject("listener")->AddComponent<Probe>();
    // Passing the component ties the listener to its life. Nothing removes it by hand, yet after
    // Destroy the second raise leaves heard at 1.
    ev.Add(*p, [&] { ++heard; });
    EXPECT_TRUE(ev.HasListeners());
    ev.Raise();
    Destroy(&p->object());
    ev.Raise();
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(ev.HasListeners());
}

// ---------------------------------------------------------------- routines

namespace {
class Mover : public Component {
  public:
    std::vector<std::string> trace;
    // Each entry in trace marks one segment, so its length tells how far the coroutine has come: 1
    // at the call, 2 after the next frame, 3 once half a second of scaled time has passed.
    Routine Walk() {
        trace.push_back("first");
        co_await NextFrame{};
        trace.push_back("second");
        co_await Seconds{0.5f};
        trace.push_back("after wait");
    }
};
}  // namespace

TEST_F(EngineCore, RoutineFirstSegmentRunsInsideStartCall) {
    auto* m = CreateObject("m")->AddComponent<Mover>();
    m->StartRoutine(m->Walk());
    EXPECT_EQ(m->trace, (std::vector<std::string>{"first"}));
    // This Step resumes the routine and begins the 0.5 s wait, so its own 0.1 s does not count
    // towards it. Four more steps give 0.4 s and the fifth completes it.
    eng.Step(0.1f);
    EXPECT_EQ(m->trace.size(), 2u);
    for (int i = 0; i < 4; ++i) eng.Step(0.1f);
    EXPECT_EQ(m->trace.size(), 2u);  // 0.4 s of the 0.5 s wait
    eng.Step(0.1f);
    EXPECT_EQ(m->trace.back(), "after wait");
    EXPECT_EQ(eng.RoutineCount(), 0u);
}

TEST_F(EngineCore, SecondsFreezeAtTimeScaleZeroAndResume) {
    auto* m = CreateObject("m")->AddComponent<Mover>();
    m->StartRoutine(m->Walk());
    eng.Step(0.1f);
    // Seconds counts scaled time. A hundred steps at scale 0 add nothing to the wait begun one
    // step earlier, so the full five steps are still needed afterwards.
    Time::setTimeScale(0);
    for (int i = 0; i < 100; ++i) eng.Step(0.1f);
    EXPECT_EQ(m->trace.size(), 2u);
    Time::setTimeScale(1);
    for (int i = 0; i < 5; ++i) eng.Step(0.1f);
    EXPECT_EQ(m->trace.back(), "after wait");
}

TEST_F(EngineCore, RoutineEndsSilentlyWithItsOwner) {
    auto* m = CreateObject("m")->AddComponent<Mover>();
    m->StartRoutine(m->Walk());
    std::vector<std::string>* trace = &m->trace;
    // Taken before Destroy, because trace points into the component and must not be read once the
    // frame has freed it.
    size_t before = trace->size();
    Destroy(&m->object());
    EXPECT_EQ(before, 1u);
    eng.Step(0.1f);  // must not resume (the memory is gone after this frame)
    EXPECT_EQ(eng.RoutineCount(), 0u);
}

// ---------------------------------------------------------------- rects

TEST_F(EngineCore, RectLayoutFollowsAnchorsPivotScaleAndTurn) {
    Object* board = CreateObject("board");
    board->rect().Apply(RectLayout::Sized({400, 300}));  // centred on the screen
    Object* cell = CreateObject("cell", board);
    cell->rect().setSizeDelta({100, 100});
    cell->rect().setAnchors({0, 0});
    cell->rect().setAnchoredPosition({50, 50});
    // Corner 0 is the lower left and corner 2 the upper right. The cell's centre is at (70 + 50,
    // 330 + 50) = (120, 380), with 50 to either side.
    auto c = cell->rect().worldCorners();
    // board lower-left at (70, 330); the cell's centre 50, 50 from there.
    EXPECT_FLOAT_EQ(c[0].x, 70);
    EXPECT_FLOAT_EQ(c[0].y, 330);
    EXPECT_FLOAT_EQ(c[2].x, 170);
    EXPECT_FLOAT_EQ(c[2].y, 430);

    // Stretched anchors: size follows the parent, position is measured from the pivot point.
    Object* fill = CreateObject("fill", board);
    fill->rect().Apply(RectLayout::Stretch());
    // With stretched anchors the delta is added to the parent's size: 400 - 20 = 380 and 300 - 20
    // = 280.
    fill->rect().setSizeDelta({-20, -20});
    EXPECT_EQ(fill->rect().size(), (Vec2{380, 280}));
    EXPECT_EQ(fill->rect().worldCenter(), (Vec2{270, 480}));

    board->rect().setLocalScale({2, 2});
    // A positive angle turns counter-clockwise, taking (x, y) to (-y, x). The scaled offset (-300,
    // -200) therefore becomes (200, -300), measured from the board's centre (270, 480).
    board->rect().setLocalRotation(90);
    auto t = cell->rect().worldCenter();
    // The cell centre is (-150, -100) from the board's pivot; scaled by 2 and turned 90°.
    EXPECT_NEAR(t.x, 270 + 200, 1e-3);
    EXPECT_NEAR(t.y, 480 - 300, 1e-3);
    EXPECT_TRUE(cell->rect().ContainsScreenPoint(t));
    Vec2 local = cell->rect().ScreenToLocal(t);
    EXPECT_NEAR(local.x, 0, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
}

// Sizes and transforms are kept between reads: a change anywhere up the tree shows at once.
TEST_F(EngineCore, RectReadsFollowEveryChangeUpTheTree) {
    Object* outer = CreateObject("outer");
    outer->rect().Apply(RectLayout::Sized({400, 300}));
    Object* board = CreateObject("board", outer);
    board->rect().Apply(RectLayout::Stretch());
    Object* cell = CreateObject("cell", board);
    cell->rect().Apply(RectLayout::Sized({10, 10}));
    cell->rect().setAnchors({1, 1});  // the board's top-right corner
    Object* other = CreateObject("other");
    other->rect().Apply(RectLayout::Sized({100, 100}));
    other->rect().setAnchoredPosition({-100, 0});
    struct Case {
        const char* change;
        std::function<void()> apply;
        Vec2 centre;
    };
    // The changes pile up, so the order of the cases matters. The cell's centre sits on the
    // board's top-right corner: 270 + 200 = 470 and 480 + 150 = 630 at first. Moving outer by 10
    // gives 480, and halving its width gives 280 + 100 = 380. Under other, centred at (170, 480)
    // and 100 wide, it lands on (220, 530).
    const Case cases[] = {
        {"as built", [] {}, {470, 630}},
        {"outer moved",
         [&] {
             outer->rect().setAnchoredPosition({10, 0});
         },
         {480, 630}},
        {"outer resized",
         [&] {
             outer->rect().setSizeDelta({200, 300});
         },
         {380, 630}},
        {"outer scaled",
         [&] {
             outer->rect().setLocalScale({2, 2});
         },
         {480, 780}},
        {"board re-parented", [&] { board->SetParent(other); }, {220, 530}},
        {"screen resized",
         [&] {
             eng.SetScreenSize({1080, 960});
         },
         {490, 530}},
        {"new parent sized",
         [&] {
             other->rect().setSize({50, 50});
         },
         {465, 505}},
        {"new parent turned", [&] { other->rect().setLocalRotation(90); }, {415, 505}},
    };
    for (const Case& c : cases) {
        c.apply();
        // Reading after each change matters beyond the check itself: it fills the kept values, so
        // the next change has to make them stale or the following case reads an old centre.
        const Vec2 at = cell->rect().worldCenter();
        EXPECT_NEAR(at.x, c.centre.x, 1e-3) << c.change;
        EXPECT_NEAR(at.y, c.centre.y, 1e-3) << c.change;
        EXPECT_TRUE(cell->rect().ContainsScreenPoint(c.centre)) << c.change;
    }
}

// ---------------------------------------------------------------- pointer events

namespace {
class Counter : public Component, public IPointerDownHandler, public IPointerClickHandler {
  public:
    int downs = 0, clicks = 0;
    void OnPointerDown(const PointerEventData&) override { ++downs; }
    void OnPointerClick(const PointerEventData&) override { ++clicks; }
};
Object* Square(const char* name, Object* parent, Vec2 pos, Vec2 size, bool raycast = true) {
    Object* o = CreateObject(name, parent);
    o->rect().setSizeDelta(size);
    o->rect().setAnchoredPosition(pos);
    // The image is what a pointer can hit. With raycast false the square is drawn but lets the
    // press through to what lies beneath.
    o->AddComponent<Image>()->raycastTarget = raycast;
    return o;
}
void Tap(Engine& eng, Vec2 at, Vec2 releaseAt) {
    // Both events are queued before the one Step, so press and release are handled in order within
    // a single frame.
    eng.PushPointer({PointerInput::Phase::Down, at, 0});
    eng.PushPointer({PointerInput::Phase::Up, releaseAt, 0});
    eng.Step(1 / 60.f);
}
}  // namespace

TEST_F(EngineCore, PressGoesToTopmostTargetAndClickNeedsReleaseOnIt) {
    Object* below = Square("below", nullptr, {0, 0}, {200, 200});
    Object* above = Square("above", nullptr, {0, 0}, {100, 100});
    auto* cb = below->AddComponent<Counter>();
    auto* ca = above->AddComponent<Counter>();
    const Vec2 centre{270, 480};
    Tap(eng, centre, centre);
    EXPECT_EQ(ca->clicks, 1);
    EXPECT_EQ(cb->downs, 0);
    // At 80 to the right the point lies outside the small square, which reaches 50 from the
    // centre, and inside the big one, which reaches 100.
    Tap(eng, centre + Vec2{80, 0}, centre + Vec2{80, 0});  // only the big one there
    EXPECT_EQ(cb->clicks, 1);
    // The press still arrives, taking downs to 2, but the release finds another object, so clicks
    // stays at 1.
    Tap(eng, centre, centre + Vec2{80, 0});  // released elsewhere: no click
    EXPECT_EQ(ca->clicks, 1);
    EXPECT_EQ(ca->downs, 2);
    above->SetActive(false);
    Tap(eng, centre, centre);
    EXPECT_EQ(cb->clicks, 2);
    // A child without its own handler passes the press up to its parent's handler.
    above->SetActive(true);
    // The label lies on top and takes the hit, but has no handler of its own.
    Square("label", above, {0, 0}, {50, 50});
    Tap(eng, centre, centre);
    EXPECT_EQ(ca->clicks, 2);
}

// Keyboard play taps with ClickAt while a pointer may be held: the tap reaches what a pointer
// would, counts as no pointer input, and the held press still ends in its own click.
TEST_F(EngineCore, ClickAtTapsAsAPointerWouldAndLeavesAHeldPressAlone) {
    Object* below = Square("below", nullptr, {0, 0}, {200, 200});
    Object* above = Square("above", nullptr, {0, 0}, {100, 100});
    auto* cb = below->AddComponent<Counter>();
    auto* ca = above->AddComponent<Counter>();
    const Vec2 centre{270, 480}, edge = centre + Vec2{80, 0};
    eng.PushPointer({PointerInput::Phase::Down, edge, 0});
    eng.Step(1 / 60.f);
    const auto inputs = eng.pointerInputCount();
    eng.ClickAt(centre);
    EXPECT_EQ(ca->downs, 1);
    EXPECT_EQ(ca->clicks, 1);
    EXPECT_EQ(eng.pointerInputCount(), inputs);
    eng.ClickAt(centre + Vec2{0, 300});  // nothing there
    eng.PushPointer({PointerInput::Phase::Up, edge, 0});
    eng.Step(1 / 60.f);
    EXPECT_EQ(cb->downs, 1);
    EXPECT_EQ(cb->clicks, 1);
    EXPECT_EQ(ca->clicks, 1);
}

// A held button shows pressed (shrunk) until the pointer lets go, wherever that is; a
// button that takes no clicks shows nothing.
TEST_F(EngineCore, ButtonShowsPressedWhileHeld) {
    Object* o = Square("button", nullptr, {0, 0}, {100, 100});
    // A scale other than 1 shows that pressing multiplies the button's own scale, 2 x 0.92 = 1.84,
    // and that letting go restores 2 and not 1.
    o->rect().setLocalScale({2, 2});
    auto* button = o->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    const Vec2 centre{270, 480};
    // One event per frame, so the held state can be looked at between press and release.
    auto push = [&](PointerInput::Phase phase, Vec2 at) {
        eng.PushPointer({phase, at, 0});
        eng.Step(1 / 60.f);
    };
    // The clicks column is a running total over the cases: the first adds one, the other two add
    // none. A release 200 to the side misses the button, which reaches 100 from its centre at
    // scale 2.
    struct Case {
        const char* name;
        bool interactable;
        Vec2 releaseAt;
        Vec2 held;
        int clicks;
    } cases[] = {
        {"released on it", true, centre, {1.84f, 1.84f}, 1},
        {"dragged off and released elsewhere", true, centre + Vec2{200, 0}, {1.84f, 1.84f}, 1},
        {"not interactable", false, centre, {2, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->interactable = c.interactable;
        push(PointerInput::Phase::Down, centre);
        EXPECT_EQ(button->pressed(), c.interactable);
        EXPECT_EQ(o->rect().localScale(), c.held);
        push(PointerInput::Phase::Move, c.releaseAt);
        EXPECT_EQ(o->rect().localScale(), c.held);
        push(PointerInput::Phase::Up, c.releaseAt);
        EXPECT_FALSE(button->pressed());
        EXPECT_EQ(o->rect().localScale(), (Vec2{2, 2}));
        EXPECT_EQ(clicks, c.clicks);
    }
    // Hidden while held (its click hid it, say): it comes back unpressed.
    button->interactable = true;
    // No release follows this press. Hiding the object has to end the press and restore the scale,
    // or the button would come back shrunk.
    push(PointerInput::Phase::Down, centre);
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(o->rect().localScale(), (Vec2{2, 2}));
}

TEST_F(EngineCore, KeyDownHoldsForExactlyOneFrame) {
    eng.PushKey(Key::C);
    eng.Step(0.01f);
    EXPECT_TRUE(Input::GetKeyDown(Key::C));
    EXPECT_FALSE(Input::GetKeyDown(Key::A));
    eng.Step(0.01f);
    EXPECT_FALSE(Input::GetKeyDown(Key::C));
}

// ---------------------------------------------------------------- animator

TEST_F(EngineCore, AnimatorTriggersPickTransitionsAndTween) {
    auto ctl = std::make_shared<AnimatorController>();
    ctl->entry = "Default";
    ctl->states = {{"Default", {{0.f, Vec2{1, 1}, 1.f, {}}}, false, ""},
                   {"Small", {{0.5f, Vec2{0.5f, 0.5f}, {}, {}}}, false, ""}};
    ctl->transitions = {{"", "Small", "Small"}, {"", "Default", "Default"}};
    eng.BeginBuild();  // as a template does: fields set before Awake
    Object* o = CreateObject("board");
    auto* a = o->AddComponent<Animator>();
    a->controller = ctl;
    eng.EndBuild();
    a->SetTrigger("Small");
    // Half of the 0.5 s tween: the state has already changed to Small while the scale is still on
    // its way. The two steps after it take the tween to its end.
    eng.Step(0.25f);
    EXPECT_EQ(a->currentState(), "Small");
    EXPECT_TRUE(a->IsAnimating());
    eng.Step(0.25f);
    eng.Step(0.25f);
    EXPECT_EQ(o->rect().localScale(), (Vec2{0.5f, 0.5f}));
    EXPECT_FALSE(a->IsAnimating());
    a->SetTrigger("Default");
    // Withdraws the trigger before a Step can act on it, so the state stays Small.
    a->ResetTrigger("Default");
    eng.Step(0.25f);
    EXPECT_EQ(a->currentState(), "Small");
}

// ---------------------------------------------------------------- random, resources

TEST(RandomTest, SeededDrawsRepeatAndStayInRange) {
    // The generator of a run, without the rest of one.
    struct Installed {
        // The source lives as long as the struct, and the destructor clears the current pointer so
        // that it does not outlive the source. Seed and the draws below work on the installed
        // source.
        RandomSource source;
        Installed() { Random::SetCurrent(&source); }
        ~Installed() { Random::SetCurrent(nullptr); }
    } installed;
    Random::Seed(42);
    std::vector<int> a;
    // The upper bound is left out for integers, so the draws run from 0 to 3, which also makes
    // them valid indexes into seen.
    for (int i = 0; i < 100; ++i) a.push_back(Random::Range(0, 4));
    Random::Seed(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::Range(0, 4), a[static_cast<size_t>(i)]);
    bool seen[4] = {};
    for (int v : a) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
        seen[v] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    for (int i = 0; i < 1000; ++i) {
        // The float overload may return its upper bound, unlike the integer one, while Value stays
        // below 1.
        float f = Random::Range(0.9f, 1.1f);
        ASSERT_GE(f, 0.9f);
        ASSERT_LE(f, 1.1f);
        float v = Random::Value();
        ASSERT_GE(v, 0.f);
        ASSERT_LT(v, 1.f);
    }
    // Queued numbers are handed out by the following integer draws in the order given, in place of
    // random ones.
    Random::ScriptInts({3, 1});
    EXPECT_EQ(Random::Range(0, 10), 3);
    EXPECT_EQ(Random::Range(0, 10), 1);
}

TEST(ResourcesTest, LoadChecksTheType) {
    Resources::Register("answer", std::make_shared<int>(42));
    EXPECT_EQ(*Resources::Load<int>("answer"), 42);
    // A wrong type yields null just as a missing name does, so a caller cannot tell the two apart
    // from the result.
    EXPECT_EQ(Resources::Load<float>("answer"), nullptr);
    EXPECT_EQ(Resources::Load<int>("missing"), nullptr);
    // The registry is reached through static calls and belongs to no fixture, so the entry is
    // taken out again by hand.
    Resources::Remove("answer");
}

// ---------------------------------------------------------------- display list

TEST_F(EngineCore, DisplayListWalksTheTreeInDrawOrderWithGroupAlpha) {
    Object* panel = CreateObject("panel");
    panel->rect().setSizeDelta({200, 100});
    panel->setAlpha(0.5f);
    auto* bg = panel->AddComponent<Image>();
    bg->color = {1, 0, 0, 0.8f};
    Object* label = CreateObject("label", panel);
    label->rect().Apply(RectLayout::Stretch());
    label->rect().setLocalScale({2, 2});
    auto* t = label->AddComponent<Text>();
    t->text = "128";
    Object* hidden = CreateObject("hidden", panel);
    hidden->AddComponent<Image>();
    hidden->SetActive(false);
    Object* off = CreateObject("off", panel);
    off->AddComponent<Image>()->setEnabled(false);

    // Two commands remain of four objects: an inactive object and a disabled image draw nothing.
    // The panel comes before its child. Group alpha multiplies the colour's own, 0.5 x 0.8 = 0.4,
    // and reaches the label too. Corner 0 is (270 - 100, 480 - 50) = (170, 430).
    DisplayList list = eng.DrawNamed();
    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_EQ(list.commands[0].objectName, "panel");
    EXPECT_EQ(list.commands[0].kind, DrawKind::Quad);
    EXPECT_FLOAT_EQ(list.commands[0].color.a, 0.4f);
    EXPECT_EQ(list.commands[0].corners[0], (Vec2{170, 430}));
    EXPECT_EQ(list.commands[1].kind, DrawKind::Text);
    EXPECT_EQ(list.commands[1].text, "128");
    EXPECT_FLOAT_EQ(list.commands[1].color.a, 0.5f);
    EXPECT_FLOAT_EQ(list.commands[1].textScale, 2.f);
}

TEST_F(EngineCore, ToggleShowsItsGraphicAndReportsChanges) {
    // Between BeginBuild and EndBuild the callbacks hold off, so the toggle already has its
    // graphic when it wakes and can hide it to match its off state.
    eng.BeginBuild();
    Object* o = CreateObject("toggle");
    o->AddComponent<Image>();
    Object* check = CreateObject("check", o);
    auto* g = check->AddComponent<Image>();
    auto* t = o->AddComponent<Toggle>();
    t->graphic = g;
    eng.EndBuild();
    std::vector<bool> seen;
    t->onValueChanged.Add([&](bool on) { seen.push_back(on); });
    EXPECT_FALSE(g->enabled());
    Tap(eng, o->rect().worldCenter(), o->rect().worldCenter());
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(g->enabled());
    t->SetIsOn(true);  // no change, no event
    t->SetIsOnWithoutNotify(false);
    // One entry, from the tap: setting the same value reports nothing, and the silent setter
    // changes the graphic without an event.
    EXPECT_EQ(seen, (std::vector<bool>{true}));
    EXPECT_FALSE(g->enabled());
}

namespace {
// Listens to its button from Start on, as the restart buttons do.
class ListensFromStart : public Component {
  public:
    int clicks = 0;

  protected:
    void Start() override {
        // Passing the component as owner ties the listener to it, so it goes away when the
        // component is destroyed.
        GetComponent<Button>()->onClick.Add(*this, [this] { ++clicks; });
    }
};
}  // namespace

TEST_F(EngineCore, AButtonShownBetweenFramesTakesTheNextFramesClick) {
    // A game-over panel turns on at the end of a frame; a click in the next frame must reach
    // its button even though the button only listens from its Start.
    Object* o = CreateObject("panelButton");
    o->rect().setSizeDelta({100, 100});
    o->AddComponent<Image>();
    o->AddComponent<Button>();
    auto* l = o->AddComponent<ListensFromStart>();
    // Switched off before the first Step, so that frame passes without Start and the button still
    // has no listener.
    o->SetActive(false);
    eng.Step(1.f / 60);
    o->SetActive(true);
    const Vec2 c = o->rect().worldCenter();
    eng.PushPointer({PointerInput::Phase::Down, c, 0});
    eng.PushPointer({PointerInput::Phase::Up, c, 0});
    // Within this one frame Start has to run before the queued click is delivered; the other way
    // round the click would find no listener and be lost.
    eng.Step(1.f / 60);
    EXPECT_EQ(l->clicks, 1);
}
