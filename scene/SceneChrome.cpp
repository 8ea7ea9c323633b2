#include "scene/SceneChrome.hpp"

#include <memory>
#include <string>

#include "engine/Engine.hpp"
#include "scene/Arranger.hpp"
#include "scene/FollowBoard.hpp"
#include "scene/GameOverReason.hpp"
#include "scene/KeepOnTop.hpp"
#include "scene/KeyboardControl.hpp"
#include "scene/Layout.hpp"
#include "scene/ScenePanels.hpp"
#include "scene/Widgets.hpp"
#include "shell/RestartButton.hpp"
#include "ui/Art.hpp"
#include "ui/Closable.hpp"
#include "ui/CoinsCounter.hpp"
#include "ui/SceneNames.hpp"
#include "ui/SfxButton.hpp"
#include "ui/ThemeController.hpp"

namespace scene {
namespace {

using engine::Object;
using engine::Vec2;

// The keyboard's ring: an outline in the text colour, shaped when it is placed.
Object* Ring(const char* name) {
    // Has neither parent nor layout: KeyboardControl receives the ring in BuildChrome and works
    // with it from there.
    Object* ring = engine::CreateObject(name);
    Picture(ring, nullptr, ColorType::Text);
    ring->AddComponent<KeepOnTop>();
    ring->SetActive(false);
    return ring;
}

}  // namespace

TopBar BuildTopBar() {
    const game::Art& art = game::Art::Get();
    Object* coins = Node("coins", nullptr, layout::Coins);
    Register(*coins, layout::Coins, layout::wide::Coins);
    Picture(Node("CoinIcon", coins, layout::CoinsIcon), art.coin, ColorType::Sprite, 6);
    Object* coinText = Node("CoinsText", coins, layout::CoinsText);
    Register(*coinText, layout::CoinsText, layout::wide::CoinsText);
    Words(coinText, "", 30, true, ColorType::Text)->align = engine::TextAlign::Left;
    coinText->AddComponent<game::CoinsCounter>();

    TopBar bar;
    bar.sound = RoundButton("soundButton", nullptr, layout::SoundButton, art.soundOn, layout::SoundIcon);
    Object* sound = &bar.sound->object();
    Register(*sound, layout::SoundButton, layout::wide::SoundButton);
    auto* sfx = sound->AddComponent<game::SfxButton>();
    sfx->icon = sound->FindChild("Icon")->GetComponent<engine::Image>();
    sfx->sfxOn = {std::make_shared<engine::MixerSnapshot>(engine::MixerSnapshot{"On", 1.f}), art.soundOn};
    sfx->sfxOff = {std::make_shared<engine::MixerSnapshot>(engine::MixerSnapshot{"Off", 0.f}), art.soundOff};
    bar.sound->onClick.Add(*sfx, [sfx] { sfx->ChangeState(); });

    bar.restart =
        &RoundButton("restartButton", nullptr, layout::RestartButton, art.restart, layout::RestartIcon)
             ->object();
    bar.restart->AddComponent<game::RestartButton>();
    Register(*bar.restart, layout::RestartButton, layout::wide::RestartButton);
    return bar;
}

// The plate and the purchase buttons are two separate root objects. Neither inherits anything from
// the other, so each needs its own KeepOnTop, FollowBoard offset and hidden start.
LockPlate BuildLockPlate() {
    const game::Art& art = game::Art::Get();
    Object* priceBox = Node("priceLabel", nullptr, layout::LockPlate);
    Picture(Node("Plate", priceBox, layout::LockPlateBack), art.brick, ColorType::Field);
    Picture(Node("Lock", priceBox, layout::Lock), art.lock, ColorType::Text);
    Object* priceRow = Node("Price", priceBox, layout::PriceRow);
    auto* priceText = TextAt(priceRow, "PriceText", layout::PriceText, "", 40, true);
    // A price is in coins or in ads, so the row holds an icon for each kind and the label gets
    // both.
    Object* priceCoin = Node("CoinIcon", priceRow, layout::PriceCoin);
    Picture(priceCoin, art.coin, ColorType::Sprite, 6);
    Object* priceAds = Node("AdsIcon", priceRow, layout::PriceAds);
    Picture(priceAds, art.playAd, ColorType::Text);
    LockPlate plate;
    plate.price = priceBox->AddComponent<game::PriceLabel>();
    plate.price->priceText = priceText;
    plate.price->coinIcon = priceCoin;
    plate.price->adsIcon = priceAds;
    plate.price->centreAsPair = true;
    priceBox->AddComponent<KeepOnTop>();
    priceBox->AddComponent<FollowBoard>()->fromBoard = layout::kLockPlateFromBoard;
    priceBox->SetActive(false);

    // Not "MonetizeButton": that name belongs to the theme panel's offer, which rewarded
    // videos for a theme reach by name.
    plate.purchase = PurchaseButtons("gamePurchase", nullptr, layout::GamePurchase, "UNLOCK");
    Object* shop = &plate.purchase->object();
    shop->AddComponent<KeepOnTop>();
    shop->AddComponent<FollowBoard>()->fromBoard = layout::kPurchaseFromBoard;
    shop->SetActive(false);
    return plate;
}

Object* BuildGameOver() {
    // Below the shrunk board, which stays in sight (covered against taps), and above the
    // paging row, whose buttons stay whole. A new game starts from here or by paging.
    Object* over = Node("gameOver", nullptr, layout::GameOver);
    Register(*over, layout::GameOver,
             [](Vec2 screen, const engine::RectLayout&) { return layout::wide::GameOver(screen); });
    Picture(over, game::Art::Get().brick, ColorType::Field, 0, true);
    Label(Node("Title", over, layout::GameOverTitle), "Text", "GAME OVER", 30, true);
    over->AddComponent<GameOverReason>()->reason =
        Label(Node("Hint", over, layout::GameOverHint), "Text", "", 18, false);
    auto* again = BrickButton("playAgain", over, layout::PlayAgain, "PLAY AGAIN", 4);
    again->object().AddComponent<game::RestartButton>();
    over->AddComponent<KeepOnTop>();
    over->SetActive(false);
    return over;
}

Object* BuildRestartUndo() {
    Object* strip = Node("restartUndo", nullptr, layout::RestartUndo);
    Register(*strip, layout::RestartUndo, layout::wide::RestartUndo);
    // Dark like the notice, but whole over the title it stands in for; only the button takes taps.
    Picture(Stretched("Plate", strip), game::Art::Get().brick)->color = {0.08f, 0.08f, 0.1f, 1};
    Words(Node("Text", strip, layout::RestartUndoText), "New board", 18, true)->color = {1, 1, 1, 1};
    auto* offer = strip->AddComponent<game::RestartUndo>();
    offer->undo = BrickButton("undo", strip, layout::RestartUndoButton, "UNDO", 4);
    strip->AddComponent<KeepOnTop>();
    return strip;
}

void AddChromeState(nlohmann::ordered_json& state) {
    const auto& theme = game::ThemeController::Instance().CurrentTheme();
    state["theme"] = theme ? theme->name : "";
    // The closable sits on the panel's content; the panel is named by the nearest root.
    std::string panel = "none";
    if (game::Closable* top = game::Closable::TopPanel()) {
        const Object* o = &top->object();
        while (o->parent()) o = o->parent();
        panel = o->name();
    }
    state["panel"] = panel;
    state["arrangement"] = ArrangementFor(engine::ScreenSize()) == Arrangement::Wide ? "wide" : "tall";
    engine::Object* keysObj = engine::Find(game::names::kKeyboard);
    auto* keys = keysObj ? keysObj->GetComponent<KeyboardControl>() : nullptr;
    if (auto cell = keys ? keys->CursorCell() : std::nullopt) state["cursor"] = {cell->x, cell->y};
    if (engine::Button* b = keys ? keys->FocusedButton() : nullptr)
        if (keys->FocusShown()) state["focus"] = b->object().name();
}

void BuildChrome(game::GameSelector& selector, engine::Button* soundButton) {
    const game::Art& art = game::Art::Get();
    auto* themeButton =
        RoundButton("themeButton", nullptr, layout::ThemeButton, art.palette, layout::ThemeIcon);
    auto* pauseButton = RoundButton("pauseButton", nullptr, layout::PauseButton);
    Register(themeButton->object(), layout::ThemeButton, layout::wide::ThemeButton);
    Register(pauseButton->object(), layout::PauseButton, layout::wide::PauseButton);
    for (const engine::RectLayout& bar : layout::PauseBars)
        Picture(Node("Bar", &pauseButton->object(), bar), nullptr, ColorType::Text);

    BuildRestartUndo();
    BuildThemePanel(selector, themeButton);
    Object* pause = BuildPauseScreen();
    pauseButton->onClick.Add(*pause, [pause] { pause->SetActive(true); });

    Object* focusRing = Ring("focusRing");
    Object* cursor = Ring("boardCursor");
    auto* keys = engine::CreateObject(game::names::kKeyboard)->AddComponent<KeyboardControl>();
    keys->selector = &selector;
    keys->themeButton = themeButton;
    keys->soundButton = soundButton;
    keys->pauseScreen = pause;
    const auto button = [](const char* name) -> engine::Button* {
        Object* o = engine::Find(name);
        return o ? o->GetComponent<engine::Button>() : nullptr;
    };
    keys->helpButton = button("helpButton");
    keys->leaderboardButton = button("leaderboardButton");
    for (engine::Button* b :
         {soundButton, button("restartButton"), keys->leaderboardButton.get(), pauseButton,
          keys->helpButton.get(), themeButton, selector.previous.get(), selector.next.get()})
        if (b) keys->playButtons.emplace_back(b);
    keys->focusRing = focusRing;
    keys->boardCursor = cursor;
}

}  // namespace scene
