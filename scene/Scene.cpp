#include "scene/Scene.hpp"

#include <memory>

#include "core/shell/GameSelector.hpp"
#include "core/shell/RestartButton.hpp"
#include "engine/Resources.hpp"
#include "engine/UI.hpp"
#include "games/falling/FallingTemplates.hpp"
#include "games/figures/FiguresTemplates.hpp"
#include "games/grouptap/GroupTapTemplates.hpp"
#include "games/path/PathTemplates.hpp"
#include "scene/GameOverReason.hpp"
#include "scene/GameTitle.hpp"
#include "scene/KeepOnTop.hpp"
#include "scene/SceneChrome.hpp"
#include "scene/SceneParts.hpp"
#include "scene/SceneServices.hpp"
#include "services/basicControl.hpp"
#include "ui/Art.hpp"
#include "ui/CoinVFX.hpp"
#include "ui/CoinsCounter.hpp"
#include "ui/FittedText.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/PriceLabel.hpp"
#include "ui/ScoreCounter.hpp"
#include "ui/SetCameraColor.hpp"
#include "ui/SetThemeColor.hpp"
#include "ui/SfxButton.hpp"
#include "ui/Themes.hpp"
#include "ui/TopScoreCounter.hpp"

namespace app {
namespace {

using engine::Object;
using engine::Vec2;
using ColorType = game::SetThemeColor::ColorType;

game::GamePresetRef Preset(std::string id, game::Price price,
                           engine::TemplateRef<game::BaseGameController> t) {
    auto p = std::make_shared<game::GamePreset>();
    p->name = std::move(id);
    p->price = price;
    p->gamePrefab = std::move(t);
    return p;
}

// ---------------------------------------------------------------- building blocks

engine::Text* Label(Object* parent, const char* name, const std::string& text, float size, bool bold = false,
                    ColorType color = ColorType::Text, int colorIndex = 0) {
    Object* o = Stretched(name, parent);
    auto* t = o->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->bold = bold;
    Themed(o, color, colorIndex);
    return t;
}

// An image on `o` coloured by the theme.
engine::Image* Picture(Object* o, engine::SpriteRef sprite, ColorType color, int colorIndex = 0,
                       bool raycast = false) {
    auto* img = o->AddComponent<engine::Image>();
    img->sprite = std::move(sprite);
    img->raycastTarget = raycast;
    Themed(o, color, colorIndex);
    return img;
}

// A bold number or word on `o` in the theme's text colour (counters, prices).
engine::Text* Value(Object* o, float size, engine::TextAlign align = engine::TextAlign::Center) {
    auto* t = o->AddComponent<engine::Text>();
    t->fontSize = size;
    t->bold = true;
    t->align = align;
    Themed(o, ColorType::Text);
    return t;
}

// A round button in the top bar with an icon; returns the icon's image.
engine::Image* RoundButton(const char* name, Vec2 pos, engine::SpriteRef icon, float iconSize) {
    Object* o = Node(name, nullptr, pos, {56, 56}, {1, 1});
    Picture(o, game::Art::Get().circle, ColorType::Field, 0, true);
    auto* img = Picture(Node("Icon", o, {0, 0}, {iconSize, iconSize}), std::move(icon), ColorType::Text);
    o->AddComponent<engine::Button>();
    return img;
}

// A rounded button with a text or an icon, coloured like a brick of the theme.
engine::Button* MakeButton(const char* name, Object* parent, Vec2 pos, Vec2 size, const std::string& text,
                           engine::SpriteRef icon = nullptr, int colorIndex = 3) {
    Object* o = Node(name, parent, pos, size);
    Picture(o, game::Art::Get().brick, ColorType::Sprite, colorIndex, true);
    if (icon) Picture(Node("Icon", o, {0, 0}, size * 0.62f), icon, ColorType::Label, colorIndex);
    // The label colour of the button's own brick colour keeps its text readable.
    if (!text.empty()) Label(o, "Text", text, size.y * 0.38f, true, ColorType::Label, colorIndex);
    return o->AddComponent<engine::Button>();
}

// ---------------------------------------------------------------- the scene

void BuildScene(const ServiceSettings& settings) {
    BuildServiceManager(settings);
    const game::Art& art = game::Art::Get();

    Object* camera = engine::CreateObject("Main Camera");
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<game::SetCameraColor>();

    // Top bar: coins on the left, restart and sound on the right.
    Object* coins = Node("coins", nullptr, {24, -48}, {304, 48}, {0, 1});
    coins->rect().setPivot({0, 0.5f});
    Object* coinIcon = Node("CoinIcon", coins, {22, 0}, {40, 40}, {0, 0.5f});
    Picture(coinIcon, art.coin, ColorType::Sprite, 6);
    // Wide enough for ten digits, short of the restart button.
    Object* coinText = Node("CoinsText", coins, {54, 0}, {250, 48}, {0, 0.5f});
    coinText->rect().setPivot({0, 0.5f});
    Value(coinText, 30, engine::TextAlign::Left);
    coinText->AddComponent<game::CoinsCounter>();

    engine::Image* soundImg = RoundButton("soundButton", {-44, -48}, art.soundOn, 36);
    Object* sound = soundImg->object().parent();
    auto* sfx = sound->AddComponent<game::SfxButton>();
    sfx->icon = soundImg;
    sfx->sfxOn = {std::make_shared<engine::MixerSnapshot>(engine::MixerSnapshot{"On", 1.f}), art.soundOn};
    sfx->sfxOff = {std::make_shared<engine::MixerSnapshot>(engine::MixerSnapshot{"Off", 0.f}), art.soundOff};
    sound->GetComponent<engine::Button>()->onClick.Add(*sfx, [sfx] { sfx->ChangeState(); });

    Object* restart = RoundButton("restartButton", {-112, -48}, art.restart, 34)->object().parent();
    restart->AddComponent<game::RestartButton>();

    // Title and counters.
    Object* title = Node("title", nullptr, {0, -120}, {500, 56}, {0.5f, 1});
    Label(title, "Text", "", 40, true)->object().AddComponent<GameTitle>()->titles = [] {
        std::map<std::string, std::string> m;
        for (auto& e : Carousel()) m[e.preset->name] = e.title;
        return m;
    }();

    // Each counter has the band between the screen's edge and the widest next-bricks
    // preview (the hexagonal board's, 170 wide); a long score shrinks to stay in it.
    constexpr float kCounterWidth = 164;
    auto counter = [&](const char* name, const char* caption, float x, bool top) {
        Object* box = Node(name, nullptr, {x, -180}, {kCounterWidth, 70}, {0.5f, 1});
        Object* cap = Node("Caption", box, {0, 20}, {kCounterWidth, 26});
        Label(cap, "Text", caption, 20, true);
        Object* value = Node("Value", box, {0, -12}, {kCounterWidth, 40});
        auto* t = value->AddComponent<game::FittedText>();
        t->fontSize = 34;
        t->bold = true;
        t->fill = 1;
        Themed(value, ColorType::Text);
        if (top)
            value->AddComponent<game::TopScoreCounter>();
        else
            value->AddComponent<game::ScoreCounter>();
    };
    counter("score", "SCORE", -(270 - 8 - kCounterWidth / 2), false);
    counter("topScore", "BEST", 270 - 8 - kCounterWidth / 2, true);

    // Cover over the board for a locked or finished game; takes the board's taps.
    Object* blocker = Node("fieldBlocker", nullptr, {0, -40}, {540, 620});
    auto* cover = Picture(blocker, nullptr, ColorType::Background, 0, true);
    cover->color = {0, 0, 0, 0.38f};
    blocker->GetComponent<game::SetThemeColor>()->setAlpha = false;  // keep the cover see-through
    blocker->AddComponent<KeepOnTop>();
    blocker->SetActive(false);

    // Price of a locked game and its purchase buttons.
    Object* priceBox = Node("priceLabel", nullptr, {0, 40}, {300, 150});
    Object* plate = Node("Plate", priceBox, {0, 0}, {300, 150});
    Picture(plate, art.brick, ColorType::Field);
    Object* lock = Node("Lock", priceBox, {0, 36}, {56, 56});
    Picture(lock, art.lock, ColorType::Text);
    Object* priceRow = Node("Price", priceBox, {0, -32}, {300, 52});
    Object* priceText = Node("PriceText", priceRow, {0, 0}, {240, 52});
    auto* pt = Value(priceText, 40);
    Object* priceCoin = Node("CoinIcon", priceRow, {84, 0}, {40, 40});
    Picture(priceCoin, art.coin, ColorType::Sprite, 6);
    Object* priceAds = Node("AdsIcon", priceRow, {84, 0}, {44, 44});
    Picture(priceAds, art.playAd, ColorType::Text);
    auto* label = priceBox->AddComponent<game::PriceLabel>();
    label->priceText = pt;
    label->coinIcon = priceCoin;
    label->adsIcon = priceAds;
    label->centreAsPair = true;
    priceBox->AddComponent<KeepOnTop>();
    priceBox->SetActive(false);

    // Not "MonetizeButton": that name belongs to the theme panel's offer, which rewarded
    // videos for a theme reach by name.
    Object* shop = Node("gamePurchase", nullptr, {0, -110}, {300, 80});
    auto* buy = MakeButton("buy", shop, {0, 0}, {260, 72}, "UNLOCK", nullptr, 4);
    auto* watch = MakeButton("watchAds", shop, {0, 0}, {260, 72}, "WATCH AD", nullptr, 5);
    auto* getCoins = MakeButton("getCoins", shop, {0, 0}, {300, 72}, "GET COINS", nullptr, 2);
    Object* loading = Node("loading", shop, {0, 0}, {48, 48});
    Picture(loading, art.circle, ColorType::Text);
    auto* monetize = shop->AddComponent<game::MonetizeButton>();
    monetize->buy = buy;
    monetize->watchAds = watch;
    monetize->getCoins = getCoins;
    monetize->loading = loading;
    shop->AddComponent<KeepOnTop>();
    shop->SetActive(false);

    // Game over: a strip below the shrunk board, which stays in sight (covered against taps),
    // and above the paging row, whose buttons stay whole; it names what ended the game. A new
    // game starts from here or by paging.
    Object* over = Node("gameOver", nullptr, {0, -286}, {500, 76});
    Picture(over, art.brick, ColorType::Field, 0, true);
    Object* overTitle = Node("Title", over, {-100, 14}, {290, 36});
    Label(overTitle, "Text", "GAME OVER", 30, true);
    Object* overHint = Node("Hint", over, {-100, -19}, {290, 26});
    over->AddComponent<GameOverReason>()->reason = Label(overHint, "Text", "", 18);
    auto* again = MakeButton("playAgain", over, {148, 0}, {188, 64}, "PLAY AGAIN", nullptr, 4);
    again->object().AddComponent<game::RestartButton>();
    over->AddComponent<KeepOnTop>();
    over->SetActive(false);

    // Paging: previous, one toggle per game, next.
    Object* nav = Node("navigation", nullptr, {0, 70}, {540, 90}, {0.5f, 0});
    auto* previous = MakeButton("previous", nav, {-210, 0}, {76, 76}, "", art.chevronLeft, 1);
    auto* next = MakeButton("next", nav, {210, 0}, {76, 76}, "", art.chevronRight, 1);
    std::vector<engine::Ref<engine::Toggle>> toggles;
    const auto& games = Carousel();
    const float spacing = 34;
    for (size_t i = 0; i < games.size(); ++i) {
        const float x = (static_cast<float>(i) - (static_cast<float>(games.size()) - 1) / 2) * spacing;
        Object* dot = Node(("page" + std::to_string(i)).c_str(), nav, {x, 0}, {18, 18});
        Picture(dot, art.circle, ColorType::Empty);
        Object* on = Node("On", dot, {0, 0}, {18, 18});
        auto* onImg = Picture(on, art.circle, ColorType::Sprite, 4);
        auto* t = dot->AddComponent<engine::Toggle>();
        t->interactable = false;  // page indicators, not controls
        t->graphic = onImg;
        toggles.emplace_back(t);
    }

    Object* basic = engine::CreateObject("basicManager");
    basic->AddComponent<game::basicControl>();
    BuildServices(settings);

    Object* selectorObj = engine::CreateObject("GameSelector");
    auto* selector = selectorObj->AddComponent<game::GameSelector>();
    for (auto& e : games) selector->gamePresets.push_back(e.preset);
    selector->navigation = nav;
    selector->fieldBlocker = blocker;
    selector->next = next;
    selector->previous = previous;
    selector->toggles = toggles;
    selector->restartButton = restart;
    selector->priceLabel = label;
    selector->monetizeButton = monetize;
    selector->gameOver = over;

    BuildChrome(*selector, sound->GetComponent<engine::Button>());
}

}  // namespace

const std::vector<CarouselEntry>& Carousel() {
    static const std::vector<CarouselEntry> games = [] {
        using game::Price;
        using game::PriceType;
        std::vector<CarouselEntry> g;
        g.push_back({Preset("hex", Price{PriceType::Coins, 150}, game::HexPathGameTemplate()), "Hex Merge"});
        g.push_back(
            {Preset("path", Price{PriceType::Coins, 0}, game::SquarePathGameTemplate()), "Path Merge"});
        g.push_back({Preset("tap", Price{PriceType::Ads, 1}, game::GroupTapGameTemplate()), "Tap Eleven"});
        g.push_back(
            {Preset("falling", Price{PriceType::Coins, 200}, game::FallingGameTemplate()), "Drop Merge"});
        g.push_back({Preset("figures", Price{PriceType::Ads, 2}, game::FiguresGameTemplate()), "Figure Fit"});
        return g;
    }();
    return games;
}

void RegisterMainScene(engine::Engine& eng, const ServiceSettings& settings) {
    game::RegisterThemes();
    game::RegisterCoinVFX();
    eng.RegisterScene(kSceneName, [&settings] { BuildScene(settings); });
}

}  // namespace app
