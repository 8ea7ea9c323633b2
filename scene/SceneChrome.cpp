#include "scene/SceneChrome.hpp"

#include <string>

#include "core/shell/Pause.hpp"
#include "engine/Engine.hpp"
#include "engine/Platform.hpp"
#include "engine/Template.hpp"
#include "scene/GridLayout.hpp"
#include "scene/KeepOnTop.hpp"
#include "scene/KeyboardControl.hpp"
#include "scene/SceneParts.hpp"
#include "ui/Art.hpp"
#include "ui/Closable.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/QuitButton.hpp"
#include "ui/SetThemeColor.hpp"
#include "ui/ThemeController.hpp"
#include "ui/ThemePanel.hpp"
#include "ui/ThemePreview.hpp"

namespace app {
namespace {

using engine::Object;
using engine::Vec2;
using ColorType = game::SetThemeColor::ColorType;

constexpr Vec2 kPreviewSize{140, 176};

engine::Image* Picture(Object* o, engine::SpriteRef sprite, bool raycast = false) {
    auto* img = o->AddComponent<engine::Image>();
    img->sprite = std::move(sprite);
    img->raycastTarget = raycast;
    return img;
}

engine::Text* Words(Object* o, const std::string& text, float size, bool bold = true) {
    auto* t = o->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->bold = bold;
    return t;
}

// A rounded button coloured like a brick of the theme, with a label in that brick's ink.
engine::Button* TextButton(const char* name, Object* parent, Vec2 pos, Vec2 size, const std::string& text,
                           int colorIndex) {
    Object* o = Node(name, parent, pos, size);
    Picture(o, game::Art::Get().brick, true);
    Themed(o, ColorType::Sprite, colorIndex);
    Object* label = Stretched("Text", o);
    Words(label, text, size.y * 0.38f);
    Themed(label, ColorType::Label, colorIndex);
    return o->AddComponent<engine::Button>();
}

// A round button in the title row, at the left or right edge: the top bar keeps its width
// for the largest coin count.
engine::Button* TitleRowButton(const char* name, bool right) {
    Object* o = Node(name, nullptr, {right ? -44.f : 44.f, -120}, {56, 56}, {right ? 1.f : 0.f, 1});
    Picture(o, game::Art::Get().circle, true);
    Themed(o, ColorType::Field);
    return o->AddComponent<engine::Button>();
}

// A see-through dark cover that takes every pointer under it.
void Dim(Object* parent) {
    Object* dim = Stretched("dim", parent);
    Picture(dim, nullptr, true)->color = {0, 0, 0, 0.4f};
}

// A rectangle outline of four edges in the theme's text colour; raycasts pass through.
Object* Ring(const char* name, float width) {
    Object* ring = engine::CreateObject(name);
    struct Edge {
        Vec2 min, max, size;
    } edges[] = {{{0, 1}, {1, 1}, {0, width}},
                 {{0, 0}, {1, 0}, {0, width}},
                 {{0, 0}, {0, 1}, {width, 0}},
                 {{1, 0}, {1, 1}, {width, 0}}};
    for (const Edge& e : edges) {
        Object* edge = engine::CreateObject("edge", ring);
        edge->rect().setAnchorMin(e.min);
        edge->rect().setAnchorMax(e.max);
        edge->rect().setPivot(e.min);
        edge->rect().setSizeDelta(e.size);
        Picture(edge, nullptr);
        Themed(edge, ColorType::Text);
    }
    ring->AddComponent<KeepOnTop>();
    ring->SetActive(false);
    return ring;
}

engine::TemplateRef<game::ThemePreview> PreviewTemplate() {
    engine::RectLayout layout = engine::RectLayout::Sized(kPreviewSize);
    return engine::MakeTemplate<game::ThemePreview>("ThemePreview", layout, [](Object& root) {
        const game::Art& art = game::Art::Get();
        auto* board = Picture(&root, art.brick, true);
        auto* preview = root.AddComponent<game::ThemePreview>();
        preview->button = root.AddComponent<engine::Button>();
        preview->background.emplace_back(board);

        // Four sample bricks: the theme's first body colours.
        for (int i = 0; i < 4; ++i) {
            const Vec2 at{(i % 2 == 0 ? -26.f : 26.f), (i < 2 ? 50.f : 0.f)};
            preview->bricks.emplace_back(Picture(Node("brick", &root, at, {46, 46}), art.brick));
        }
        Object* name = Node("Name", &root, {0, -40}, {136, 24});
        preview->title = Words(name, "", 17);
        Object* price = Node("Price", &root, {-12, -68}, {90, 30});
        preview->price = Words(price, "", 22);
        Object* coin = Node("Coin", &root, {40, -68}, {24, 24});
        preview->coin = Picture(coin, art.coin);
        Themed(coin, ColorType::Sprite, 6);
        Object* ads = Node("Ads", &root, {40, -68}, {26, 26});
        preview->ads = Picture(ads, art.playAd);

        // The check mark of the current theme, in the current theme's own accent.
        Object* check = Node("Check", &root, {-10, -10}, {34, 34}, {1, 1});
        Picture(check, art.circle);
        Themed(check, ColorType::Sprite, 4);
        Object* tick = Stretched("Tick", check);
        Words(tick, "\u2713", 24);
        Themed(tick, ColorType::Label, 4);
        preview->checkMarks.emplace_back(check);
        return preview;
    });
}

// The theme panel. Its root holds the open/closed toggle; the content is what shows.
void BuildThemePanel(game::GameSelector& selector, engine::Button* themeButton) {
    const game::Art& art = game::Art::Get();
    Object* root = Stretched("ThemePanel", nullptr);
    root->AddComponent<KeepOnTop>();
    auto* toggle = root->AddComponent<engine::Toggle>();
    toggle->interactable = false;  // opened by the theme button, closed by the hide buttons

    Object* content = Stretched("content", root);
    Dim(content);
    // On the background colour, so that every preview's board stands out, its own too.
    Object* plate = Node("plate", content, {0, -10}, {500, 700});
    Picture(plate, art.brick, true);
    Themed(plate, ColorType::Background);
    Object* title = Node("Title", plate, {0, 300}, {400, 50});
    Words(title, "THEMES", 38);
    Themed(title, ColorType::Text);
    auto* close = TextButton("closeButton", plate, {-36, -36}, {52, 52}, "\u2715", 1);
    close->object().rect().setAnchors({1, 1});

    Object* previews = Node("previews", plate, {0, 50}, {470, 380});
    auto* grid = previews->AddComponent<GridLayout>();
    grid->columns = 3;
    grid->cellSize = kPreviewSize;
    grid->spacing = {12, 14};

    auto* play = TextButton("playButton", plate, {0, -290}, {260, 72}, "PLAY", 4);

    Object* shop = Node("MonetizeButton", plate, {0, -290}, {300, 80});
    auto* buy = TextButton("buy", shop, {0, 0}, {260, 72}, "BUY", 4);
    auto* watch = TextButton("watchAds", shop, {0, 0}, {260, 72}, "WATCH AD", 5);
    auto* getCoins = TextButton("getCoins", shop, {0, 0}, {300, 72}, "GET COINS", 2);
    Object* loading = Node("loading", shop, {0, 0}, {48, 48});
    Picture(loading, art.circle);
    Themed(loading, ColorType::Text);
    auto* monetize = shop->AddComponent<game::MonetizeButton>();
    monetize->buy = buy;
    monetize->watchAds = watch;
    monetize->getCoins = getCoins;
    monetize->loading = loading;

    auto* closable = content->AddComponent<game::Closable>();
    closable->layer = game::Closable::Layer::Panel;
    closable->close = [toggle = engine::Ref<engine::Toggle>(toggle)] {
        if (toggle) toggle->SetIsOn(false);
    };
    content->SetActive(false);

    // The board shrinks under the panel and comes back when it closes.
    toggle->onValueChanged.Add(selector, [s = &selector](bool on) { s->MinimizeCurrentGame(on); });
    themeButton->onClick.Add(*toggle, [toggle] { toggle->SetIsOn(true); });

    auto* panel = root->AddComponent<game::ThemePanel>();
    panel->showToggle = toggle;
    panel->hideButtons = {close, play};
    panel->content = content;
    panel->themePreviewPrefab = PreviewTemplate();
    panel->themePreviewParent = previews;
    panel->playButton = &play->object();
    panel->monetizeButton = monetize;
}

// The pause screen: freezes game time while shown.
Object* BuildPauseScreen() {
    const game::Art& art = game::Art::Get();
    Object* screen = Stretched("pauseScreen", nullptr);
    screen->AddComponent<KeepOnTop>();
    Dim(screen);
    const bool quit = engine::Platform::CanQuit();
    Object* plate = Node("plate", screen, {0, 0}, {400, quit ? 330.f : 240.f});
    Picture(plate, art.brick, true);
    Themed(plate, ColorType::Field);
    Object* title = Node("Title", plate, {0, quit ? 110.f : 66.f}, {380, 56});
    Words(title, "PAUSED", 42);
    Themed(title, ColorType::Text);
    auto* resume = TextButton("resumeButton", plate, {0, quit ? 20.f : -30.f}, {260, 72}, "RESUME", 4);
    resume->onClick.Add(*screen, [screen] { screen->SetActive(false); });
    if (quit) {
        auto* button = TextButton("quitButton", plate, {0, -80}, {260, 72}, "QUIT", 1);
        button->object().AddComponent<game::QuitButton>();
    }
    screen->AddComponent<game::Pause>();
    screen->AddComponent<game::Closable>()->layer = game::Closable::Layer::Panel;
    screen->SetActive(false);
    return screen;
}

}  // namespace

void AddChromeState(nlohmann::ordered_json& state) {
    const auto& theme = game::ThemeController::Instance().CurrentTheme();
    state["theme"] = theme ? theme->name : "";
    // The closable sits on the panel's content; the panel is named by the nearest root.
    std::string panel = "none";
    if (game::Closable* top = game::Closable::Top()) {
        const Object* o = &top->object();
        while (o->parent()) o = o->parent();
        panel = o->name();
    }
    state["panel"] = panel;
    engine::Object* keysObj = engine::Find("keyboard");
    auto* keys = keysObj ? keysObj->GetComponent<KeyboardControl>() : nullptr;
    if (auto cell = keys ? keys->CursorCell() : std::nullopt) state["cursor"] = {cell->x, cell->y};
    if (engine::Button* b = keys ? keys->FocusedButton() : nullptr)
        if (keys->FocusShown()) state["focus"] = b->object().name();
}

void BuildChrome(game::GameSelector& selector, engine::Button* soundButton) {
    const game::Art& art = game::Art::Get();

    auto* themeButton = TitleRowButton("themeButton", true);
    Object* paletteIcon = Node("Icon", &themeButton->object(), {0, 0}, {36, 36});
    Picture(paletteIcon, art.palette);
    Themed(paletteIcon, ColorType::Text);

    auto* pauseButton = TitleRowButton("pauseButton", false);
    for (float x : {-7.f, 7.f}) {
        Object* bar = Node("Bar", &pauseButton->object(), {x, 0}, {8, 26});
        Picture(bar, nullptr);
        Themed(bar, ColorType::Text);
    }

    BuildThemePanel(selector, themeButton);
    Object* pause = BuildPauseScreen();
    pauseButton->onClick.Add(*pause, [pause] { pause->SetActive(true); });

    Object* focusRing = Ring("focusRing", 4);
    Object* cursor = Ring("boardCursor", 4);
    auto* keys = engine::CreateObject("keyboard")->AddComponent<KeyboardControl>();
    keys->selector = &selector;
    keys->themeButton = themeButton;
    keys->soundButton = soundButton;
    keys->pauseScreen = pause;
    keys->focusRing = focusRing;
    keys->boardCursor = cursor;
}

}  // namespace app
