#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Resources.hpp"
#include "engine/Template.hpp"
#include "engine/UI.hpp"
#include "records/UserProgress.hpp"
#include "support/TestWorld.hpp"
#include "ui/SetCameraColor.hpp"
#include "ui/SetThemeColor.hpp"
#include "ui/ThemeController.hpp"
#include "ui/Themes.hpp"

using engine::Color;
using game::SetThemeColor;
using game::ThemeController;
using game::ThemePreset;
using game::ThemePresetRef;
using testing_support::TestWorld;
using ColorType = SetThemeColor::ColorType;

namespace {

// Names must match exactly, and an unknown one gives null. The returned pointer shares ownership,
// so it stays valid after the copied list is gone.
ThemePresetRef Find(const std::string& name) {
    for (auto& t : ThemeController::Instance().GetThemes())
        if (t->name == name) return t;
    return nullptr;
}

// A theme whose every colour is different, some half transparent, so a test can tell
// which field an element took.
std::shared_ptr<ThemePreset> Distinct(std::string name) {
    auto t = std::make_shared<ThemePreset>();
    t->name = std::move(name);
    // Labels differ in red, sprites in green and the single colours in blue. In both lists entries
    // 0 and 1 are opaque and entry 2 has alpha 0.25; the alpha test below depends on this.
    t->labelColors = {Color::Rgb(0x100000), Color::Rgb(0x200000), Color::Rgb(0x300000, 0.25f)};
    t->spriteColors = {Color::Rgb(0x001000), Color::Rgb(0x002000), Color::Rgb(0x003000, 0.25f)};
    t->emptyColor = Color::Rgb(0x000001);
    t->fieldColor = Color::Rgb(0x000002);
    t->text = Color::Rgb(0x000003, 0.25f);
    t->background = Color::Rgb(0x000004);
    return t;
}

void UseCollection(std::vector<ThemePresetRef> themes) {
    auto c = std::make_shared<game::ThemesCollection>();
    c->themes = std::move(themes);
    engine::Resources::Register<game::ThemesCollection>("ThemesCollection", c);
    // Registering alone does not change the themes in use; the rebuild makes the controller take
    // up the new collection.
    game::Runtime::Current().RebuildThemes();
}

// Built through a template, so the instance comes to life with its type, index and alpha setting
// in place. EachColourTypeTakesItsThemeColour needs this, since it reads the colour before any
// frame has run.
engine::Image* MakeElement(ColorType type, int index = 0, bool setAlpha = true, Color start = {1, 1, 1, 1}) {
    auto t = engine::MakeTemplate<engine::Image>("Element", engine::RectLayout::Sized({10, 10}),
                                                 [=](engine::Object& root) {
                                                     auto* image = root.AddComponent<engine::Image>();
                                                     image->color = start;
                                                     auto* set = root.AddComponent<SetThemeColor>();
                                                     set->colorType = type;
                                                     set->index = index;
                                                     set->setAlpha = setAlpha;
                                                     return image;
                                                 });
    return engine::Instantiate(t);
}

// Leaves alpha out, for elements that keep their own.
void ExpectRgb(const Color& actual, const Color& expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
}

class ThemeControllerTest : public ::testing::Test {
  protected:
    TestWorld world;
};

}  // namespace

TEST_F(ThemeControllerTest, SavedThemeIdPicksTheThemeOrFallsBackToTheFirst) {
    struct Case {
        const char* stored;  // the progress text in the store, or null for none
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "Daylight"},
        {R"({"currentThemeId":""})", "Daylight"},
        {R"({"currentThemeId":"NoSuchTheme"})", "Daylight"},
        {R"({"currentThemeId":"midnight"})", "Daylight"},  // ids compare case-sensitively
        {R"({"currentThemeId":"Midnight"})", "Midnight"},
        {R"({"currentThemeId":"Arcade"})", "Arcade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing stored)");
        // One world serves all cases, so the previous case's text has to go first. The progress is
        // then read again before the themes are rebuilt, because the rebuild chooses by the id
        // held in the progress; the other way round it would use the previous case's id.
        world.prefs().DeleteAll();
        if (c.stored) world.prefs().SetString("UserProgress", c.stored);
        game::Runtime::Current().ReloadProgress();
        game::Runtime::Current().RebuildThemes();

        ASSERT_TRUE(ThemeController::Instance().CurrentTheme());
        EXPECT_EQ(ThemeController::Instance().CurrentTheme()->name, c.expected);
        // Choosing a theme at start-up writes nothing.
        EXPECT_EQ(world.prefs().HasKey("UserProgress"), c.stored != nullptr);
        if (c.stored) {
            // Compared as whole text: falling back to the first theme must leave an unknown id in
            // the store as it was.
            EXPECT_EQ(world.prefs().GetString("UserProgress"), c.stored);
        }
    }
}

TEST_F(ThemeControllerTest, OnlySaveCurrentThemePersistsTheChoice) {
    // Put straight into the store without reloading the progress, so a write by SetCurrentTheme
    // would replace this text and show in the check below.
    world.prefs().SetString("UserProgress", R"({"currentThemeId":"NoSuchTheme"})");
    ThemeController& tc = ThemeController::Instance();
    tc.SetCurrentTheme(Find("Sunset"));
    EXPECT_EQ(world.prefs().GetString("UserProgress"), R"({"currentThemeId":"NoSuchTheme"})");

    int updates = 0;
    game::UserProgress::Current().ProgressUpdate.Add([&] { ++updates; });
    tc.SaveCurrentTheme();
    // One save raises ProgressUpdate exactly once.
    EXPECT_EQ(updates, 1);
    EXPECT_NE(world.prefs().GetString("UserProgress").find(R"("currentThemeId":"Sunset")"),
              std::string::npos);

    // The next run starts in the saved theme.
    game::Runtime::Current().ReloadProgress();
    game::Runtime::Current().RebuildThemes();
    // Asked for through Instance() again, as the rebuild may have put another controller in place
    // of the one `tc` refers to.
    EXPECT_EQ(ThemeController::Instance().CurrentTheme()->name, "Sunset");
}

TEST_F(ThemeControllerTest, EventsStartWithOneListenerAndThemesComeAsACopy) {
    ThemeController& tc = ThemeController::Instance();
    // The one listener present from the start does nothing; it lets Raise be called without first
    // testing for subscribers. Other tests count from this 1.
    EXPECT_EQ(tc.ThemeChanged.Count(), 1);
    EXPECT_EQ(tc.ThemePurchased.Count(), 1);
    tc.ThemePurchased.Raise(*tc.CurrentTheme());  // needs no emptiness test

    auto copy = tc.GetThemes();
    const size_t n = copy.size();
    ASSERT_EQ(n, game::BuiltInThemes()->themes.size());
    // Compares pointers: the list is a copy, but its entries are the same theme objects as in the
    // collection.
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(copy[i], game::BuiltInThemes()->themes[i]) << "collection order";
    copy.clear();
    EXPECT_EQ(tc.GetThemes().size(), n);
}

TEST_F(ThemeControllerTest, AssigningTheCurrentThemeAgainRecoloursEveryListener) {
    engine::Image* sprite = MakeElement(ColorType::Sprite, 2);
    engine::Image* field = MakeElement(ColorType::Field);
    world.Step();  // Start subscribes
    ThemeController& tc = ThemeController::Instance();
    const ThemePresetRef current = tc.CurrentTheme();
    int raised = 0;
    tc.ThemeChanged.Add([&](const ThemePreset& t) {
        ++raised;
        // Listeners are handed the very object that was assigned, not a copy of it.
        EXPECT_EQ(&t, current.get());
    });
    // Painted grey by hand, so that a recolouring shows even though the theme stays the same.
    sprite->color = field->color = Color{0.5f, 0.5f, 0.5f, 1};

    // Assigning the theme already in use is not skipped as no change: each assignment raises the
    // event once and repaints the elements.
    tc.SetCurrentTheme(current);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(sprite->color, current->spriteColors[2]);
    EXPECT_EQ(field->color, current->fieldColor);

    tc.SetCurrentTheme(current);
    EXPECT_EQ(raised, 2);
}

TEST_F(ThemeControllerTest, EachColourTypeTakesItsThemeColour) {
    const auto theme = Distinct("T");
    // With a single theme and no stored id, this theme becomes the current one.
    UseCollection({theme});
    struct Case {
        ColorType type;
        int index;
        Color expected;
    };
    // Both lists have three entries, so index 3 is the first one past the end and takes entry 2,
    // just as 99 does. That entry has alpha 0.25, and the whole colour is compared, so these cases
    // also show that alpha is taken over.
    const Case cases[] = {
        {ColorType::Text, 0, theme->text},
        {ColorType::Background, 0, theme->background},
        {ColorType::Field, 0, theme->fieldColor},
        {ColorType::Empty, 0, theme->emptyColor},
        {ColorType::Label, 1, theme->labelColors[1]},
        {ColorType::Label, -4, theme->labelColors.front()},  // clamped below
        {ColorType::Label, 99, theme->labelColors.back()},   // clamped above
        {ColorType::Sprite, 0, theme->spriteColors[0]},
        {ColorType::Sprite, -1, theme->spriteColors.front()},
        {ColorType::Sprite, 3, theme->spriteColors.back()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " index " << c.index);
        engine::Image* image = MakeElement(c.type, c.index);
        EXPECT_EQ(image->color, c.expected) << "coloured at creation, before any frame";
    }
}

// Both elements start at alpha 0.5 and differ only in setAlpha. Under each theme `keep` takes the
// colour and stays at 0.5, while `take` also gets the theme's alpha.
TEST_F(ThemeControllerTest, WithoutSetAlphaAHalfTransparentElementStaysSoUnderEveryTheme) {
    engine::Image* keep = MakeElement(ColorType::Sprite, 0, false, {1, 1, 1, 0.5f});
    engine::Image* take = MakeElement(ColorType::Sprite, 0, true, {1, 1, 1, 0.5f});
    world.Step();
    auto themes = ThemeController::Instance().GetThemes();
    // Added only to the local copy. SetCurrentTheme is given it all the same, so the theme need
    // not belong to the controller's collection.
    themes.push_back(Distinct("HalfSeen"));  // index 0 opaque; index 2 a quarter
    for (auto& t : themes) {
        SCOPED_TRACE(t->name);
        ThemeController::Instance().SetCurrentTheme(t);
        ExpectRgb(keep->color, t->spriteColors[0]);
        EXPECT_FLOAT_EQ(keep->color.a, 0.5f);
        EXPECT_FLOAT_EQ(take->color.a, t->spriteColors[0].a);
    }

    auto* set = keep->GetComponent<SetThemeColor>();
    // Changing a field does not repaint by itself; UpdateColor is called to apply it. Entry 2 has
    // alpha 0.25, so the element stays at 0.5 until setAlpha is turned on.
    set->index = 2;
    set->UpdateColor(*themes.back());
    EXPECT_FLOAT_EQ(keep->color.a, 0.5f);
    set->setAlpha = true;
    set->UpdateColor(*themes.back());
    EXPECT_FLOAT_EQ(keep->color.a, 0.25f);
}

TEST_F(ThemeControllerTest, ColourTypeOutsideTheListIsAConfigurationError) {
    engine::Image* image = MakeElement(ColorType::Text);
    auto* set = image->GetComponent<SetThemeColor>();
    const ThemePreset& theme = *ThemeController::Instance().CurrentTheme();
    // Values below and above the list must throw, so that a wrongly set up element is noticed
    // instead of quietly keeping its old colour.
    for (int bad : {6, -1, 42}) {
        set->colorType = static_cast<ColorType>(bad);
        EXPECT_THROW(set->UpdateColor(theme), std::out_of_range) << bad;
    }
    // A failed update does no lasting harm: with a valid type the same component works again.
    set->colorType = ColorType::Empty;
    EXPECT_NO_THROW(set->UpdateColor(theme));
}

TEST_F(ThemeControllerTest, ComponentsFollowChangesUntilDestroyed) {
    auto camera = engine::CreateObject("Camera");
    auto* cam = camera->AddComponent<engine::Camera>();
    camera->AddComponent<game::SetCameraColor>();
    engine::Image* text = MakeElement(ColorType::Text);
    ThemeController& tc = ThemeController::Instance();
    EXPECT_EQ(cam->backgroundColor, tc.CurrentTheme()->background) << "cleared right from the first frame";

    // Until this first frame the camera and the element have their colours but are not yet
    // subscribed.
    world.Step();
    const int baseline = 1;  // the do-nothing listener
    // One listener for the camera and one for the element, on top of the one present from the
    // start.
    EXPECT_EQ(tc.ThemeChanged.Count(), baseline + 2);

    const ThemePresetRef dark = Find("Midnight");
    tc.SetCurrentTheme(dark);
    EXPECT_EQ(cam->backgroundColor, dark->background);
    EXPECT_EQ(text->color, dark->text);

    engine::Destroy(camera);
    engine::Destroy(&text->object());
    // Counted with no frame in between, so destroying an object must end its subscription at once.
    // A listener left behind would be called on a destroyed component by the next theme change.
    EXPECT_EQ(tc.ThemeChanged.Count(), baseline);
    tc.SetCurrentTheme(Find("Daylight"));  // nobody left to call
    world.Step();
}

TEST_F(ThemeControllerTest, PurchaseIsRecordedThenAnnounced) {
    ThemeController& tc = ThemeController::Instance();
    const ThemePresetRef free = tc.GetThemes().front();
    const ThemePresetRef sold = Find("Midnight");
    // The first theme is the one in use and still does not count as purchased.
    EXPECT_FALSE(tc.IsThemePurchased(*free)) << "ownership is the purchase list, not the price";
    EXPECT_FALSE(tc.IsThemePurchased(*sold));

    std::vector<std::string> order;
    game::UserProgress::Current().ProgressUpdate.Add([&] {
        // Looks into the store at the moment the event is raised. The current theme is Daylight,
        // so the name Midnight can only be there because the purchase was already written.
        order.push_back(world.prefs().GetString("UserProgress").find("Midnight") != std::string::npos
                            ? "progress saved"
                            : "progress unsaved");
    });
    tc.ThemePurchased.Add([&](const ThemePreset& t) { order.push_back("purchased " + t.name); });

    // The purchase has to be saved before it is announced, so a listener of ThemePurchased already
    // finds it in the store.
    tc.OnThemePurchased(sold);
    EXPECT_EQ(order, (std::vector<std::string>{"progress saved", "purchased Midnight"}));
    EXPECT_TRUE(tc.IsThemePurchased(*sold));
    // Buying one theme leaves the others unowned.
    EXPECT_FALSE(tc.IsThemePurchased(*free));
}

TEST_F(ThemeControllerTest, MissingOrEmptyCollectionFallsBackToTheBuiltInThemes) {
    for (bool registerEmpty : {false, true}) {
        SCOPED_TRACE(registerEmpty ? "empty collection" : "no collection");
        engine::Resources::Remove("ThemesCollection");
        // The list has one entry, but it is null, and a collection without a usable theme is
        // treated like a missing one.
        if (registerEmpty) UseCollection({nullptr});
        game::Runtime::Current().RebuildThemes();
        // Empties the log after the rebuild, yet the message is expected further down. It is
        // therefore written when Instance() is next called, not by RebuildThemes, and this line
        // has to stay ahead of that call.
        world.Log();
        ThemeController& tc = ThemeController::Instance();
        ASSERT_TRUE(tc.CurrentTheme());
        // The same object as in the built-in collection, not an equal copy.
        EXPECT_EQ(tc.CurrentTheme(), game::BuiltInThemes()->themes.front());
        EXPECT_EQ(tc.GetThemes().size(), game::BuiltInThemes()->themes.size());
        const auto log = world.Log();
        EXPECT_NE(
            std::find(log.begin(), log.end(), "ThemesCollection missing or empty; using the built-in themes"),
            log.end());
    }
}
