#include "tools/soak/Scenarios.hpp"

#include <algorithm>

#include "board/Saturate.hpp"
#include "engine/Engine.hpp"
#include "engine/UI.hpp"
#include "records/UserProgress.hpp"
#include "shell/NumberedBrick.hpp"
#include "ui/Closable.hpp"
#include "ui/SceneNames.hpp"
#include "ui/SetThemeColor.hpp"
#include "ui/ThemeController.hpp"

namespace tools::soak {
namespace {

bool SameColor(const engine::Color& a, const engine::Color& b, bool alpha) {
    return a.r == b.r && a.g == b.g && a.b == b.b && (!alpha || a.a == b.a);
}

// How many themed graphics and bricks on screen, and the camera, do not wear `theme`.
int Undressed(const game::ThemePreset& theme) {
    using T = game::SetThemeColor::ColorType;
    std::vector<game::SetThemeColor*> themed;
    std::vector<game::NumberedBrick*> bricks;
    for (auto& root : engine::Engine::Current().roots()) {
        root->GetComponentsInChildren(themed);
        root->GetComponentsInChildren(bricks);
    }
    int wrong = 0;
    for (auto* c : themed) {
        auto* g = c->GetComponent<engine::Graphic>();
        if (!g) continue;
        const engine::Color& want =
            c->colorType == T::Background ? theme.background
            : c->colorType == T::Field    ? theme.fieldColor
            : c->colorType == T::Empty    ? theme.emptyColor
            : c->colorType == T::Label    ? game::ClampedColor(theme.labelColors, c->index)
            : c->colorType == T::Sprite   ? game::ClampedColor(theme.spriteColors, c->index)
                                          : theme.text;
        wrong += !SameColor(g->color, want, c->setAlpha);
    }
    for (auto* b : bricks) {
        // Bricks without a number (the figure game's) cycle through their own colours.
        const auto& plain = theme.spriteNoLabelColors;
        const int n = static_cast<int>(plain.size()), c = b->ColorIndex();
        const engine::Color& body = !b->label && n > 0 ? plain[static_cast<size_t>((c % n + n) % n)]
                                                       : game::ClampedColor(theme.spriteColors, c);
        if (b->sprite) wrong += !SameColor(b->sprite->color, body, true);
        if (b->label && b->label->enabled())
            wrong += !SameColor(b->label->color, game::ClampedColor(theme.labelColors, c), true);
    }
    engine::Object* camera = engine::Find(game::names::kMainCamera);
    auto* cam = camera ? camera->GetComponent<engine::Camera>() : nullptr;
    wrong += !cam || !SameColor(cam->backgroundColor, theme.background, true);
    return wrong;
}

bool Owned(const game::ThemePreset& theme) {
    return theme.price.value <= 0 || game::UserProgress::Current().IsItemPurchased(theme.name);
}

const std::string kThemeOffer = game::names::kThemeOffer;
const std::string kThemePlay = "ThemePanel/content/plate/playButton";
const std::string kThemeClose = "ThemePanel/content/plate/closeButton";

// One visit to the theme panel: opened, a few themes tried on, now and then the one on
// bought, and closed (or the program ended with it open). The board wears each theme tried,
// the coins move only by what was paid or earned, and closing leaves on, and saves, the last
// owned theme chosen.
class ThemeVisit {
  public:
    explicit ThemeVisit(Table& t)
        : t_(t),
          progress_(game::UserProgress::Current()),
          themes_(game::ThemeController::Instance().GetThemes()),
          keep_(game::ThemeController::Instance().CurrentTheme()),
          coins_(progress_.Coins()),
          before_(t.State()) {}

    std::vector<std::string> Run() {
        if (!keep_) return {"no theme is on"};
        if (!Open()) return out_;
        for (int taps = 1 + t_.Draw(4); taps > 0 && !themes_.empty(); --taps) {
            const game::ThemePresetRef& theme =
                themes_[static_cast<size_t>(t_.Draw(static_cast<int>(themes_.size())))];
            if (!TryOn(*theme)) break;
            if (Owned(*theme))
                keep_ = theme;
            else if (OnOffer(*theme))
                MaybeBuy(theme);
        }
        // The first time after a theme was bought, and now and then.
        if (t_.Draw(8) == 0 ||
            (t_.counts.quitInPanel == 0 && t_.counts.themesByCoins + t_.counts.themesByVideo > 0))
            QuitInPanel();
        else
            Close();
        return out_;
    }

  private:
    void Fail(std::string what) { out_.push_back(std::move(what)); }

    // The counter and the balance have not moved since the last look, but by what the visit
    // paid or earned (already counted into coins_).
    void CoinsStay(const std::string& when) {
        if (TextOf("coins/CoinsText") != std::to_string(progress_.Coins()))
            Fail("the coins counter reads " + TextOf("coins/CoinsText") + " " + when + ", not " +
                 std::to_string(progress_.Coins()));
        if (progress_.Coins() != coins_)
            Fail(std::to_string(coins_) + " coins became " + std::to_string(progress_.Coins()) + " " + when);
        coins_ = progress_.Coins();
    }

    // By its button, or by key T.
    bool Open() {
        if (t_.Draw(4) == 0)
            t_.Key(engine::Key::T);
        else if (!t_.TapObject("themeButton")) {
            Fail("no theme button to tap");
            return false;
        }
        if (t_.State()["panel"] == "ThemePanel") return true;
        Fail("the theme button opened " + t_.State()["panel"].dump());
        return false;
    }

    // Taps the theme's preview (or reaches it by Tab and presses it by Enter): the board wears
    // it, and the preview asks what is left to pay. False when there is no preview to press.
    bool TryOn(const game::ThemePreset& theme) {
        const std::string& name = theme.name;
        std::string preview = "theme" + name;
        std::erase(preview, ' ');
        if (t_.Draw(4) == 0 ? !t_.PressByKeys(preview) : !t_.TapObject(preview)) {
            Fail("no preview " + preview + " to press");
            return false;
        }
        ++t_.counts.tryOns;
        if (t_.State()["theme"] != name) Fail("tapping " + preview + " put on " + t_.State()["theme"].dump());
        if (int n = Undressed(theme)) Fail(std::to_string(n) + " things do not wear " + name + ", tried on");
        CoinsStay("by trying on " + name);
        const std::string left = Owned(theme)
                                     ? ""
                                     : std::to_string(game::SaturatingSub(
                                           theme.price.value, progress_.GetItemPurchaseProgress(name)));
        if (TextOf(preview + "/Price") != left)
            Fail("the preview of " + name + " asks \"" + TextOf(preview + "/Price") + "\", not \"" + left +
                 "\"");
        if (Owned(theme) && (!Shown(kThemePlay) || Shown(kThemeOffer)))
            Fail(name + " is owned but not offered to play");
        return true;
    }

    bool OnOffer(const game::ThemePreset& theme) {
        if (Shown(kThemeOffer) && !Shown(kThemePlay)) return true;
        Fail(theme.name + " is not owned but not on offer");
        return false;
    }

    // Only tried on, mostly; the first theme on offer of each kind is bought, the first by
    // video with a video watched to its end.
    void MaybeBuy(const game::ThemePresetRef& theme) {
        const bool byVideo = theme->price.type == game::PriceType::Ads;
        const long bought = byVideo ? t_.counts.themesByVideo : t_.counts.themesByCoins;
        if (t_.Draw(3) != 0 && bought > 0) return;
        if (byVideo)
            BuyByVideo(*theme, bought);
        else
            BuyWithCoins(*theme);
        const std::string& name = theme->name;
        if (!progress_.IsItemPurchased(name)) return;
        keep_ = theme;
        if (t_.State()["theme"] != name) Fail("buying " + name + " put on " + t_.State()["theme"].dump());
        if (!Shown(kThemePlay) || Shown(kThemeOffer)) Fail(name + " is bought but still on offer");
    }

    // A video from the offer's watch-ad button buys the theme exactly when watched to its end.
    void BuyByVideo(const game::ThemePreset& theme, long bought) {
        const std::string& name = theme.name;
        const Table::Video v = t_.WatchVideo(kThemeOffer + "/watchAds", t_.Draw(3) != 0 || bought == 0);
        for (auto& what : Tally(t_, v)) Fail(what);
        CoinsStay("by a video for " + name);
        if (v.ended && !progress_.IsItemPurchased(name))
            Fail(name + " is not bought after a video watched to its end");
        else if (!v.ended && progress_.IsItemPurchased(name))
            Fail(name + " is bought by a video closed early");
        else if (v.ended)
            ++t_.counts.themesByVideo;
    }

    // Short of coins: now and then a video for coins, then key C until the price is there;
    // then the buy button takes exactly the price.
    void BuyWithCoins(const game::ThemePreset& theme) {
        const std::string& name = theme.name;
        const int price = theme.price.value;
        const bool getCoins = Shown(kThemeOffer + "/getCoins");
        if (coins_ < price && !getCoins)
            Fail("no get-coins button with " + std::to_string(coins_) + " coins for " + name);
        if (coins_ < price && getCoins && t_.Draw(2) == 0) VideoForCoins(name);
        for (int i = 0; i < 10 && progress_.Coins() < price; ++i) {
            t_.Key(engine::Key::C);
            coins_ = game::SaturatingAdd(coins_, 500);
            CoinsStay("by key C");
        }
        if (t_.Draw(4) == 0 ? !t_.PressByKeys("buy") : !t_.TapObject(kThemeOffer + "/buy")) {
            Fail("no buy button with " + std::to_string(coins_) + " coins for " + name);
            return;
        }
        coins_ -= price;
        CoinsStay("by buying " + name + " for " + std::to_string(price));
        if (!progress_.IsItemPurchased(name))
            Fail(name + " is not bought by its buy button");
        else
            ++t_.counts.themesByCoins;
    }

    // Forty coins for a video watched to its end, nothing for one closed early, never the theme.
    void VideoForCoins(const std::string& name) {
        const Table::Video v = t_.WatchVideo(kThemeOffer + "/getCoins", t_.Draw(3) != 0);
        for (auto& what : Tally(t_, v)) Fail(what);
        if (v.ended) {
            ++t_.counts.coinVideos;
            coins_ = game::SaturatingAdd(coins_, 40);
        }
        CoinsStay(std::string("by a video for coins ") + (v.ended ? "watched to its end" : "closed early"));
        if (progress_.IsItemPurchased(name)) Fail("a video for coins bought " + name);
    }

    // The program ends with the panel open: what was bought stays bought, and the next start
    // wears the theme saved last, never a try-on.
    void QuitInPanel() {
        ++t_.counts.quitInPanel;
        std::vector<std::string> bought;
        for (const auto& theme : themes_)
            if (progress_.IsItemPurchased(theme->name)) bought.push_back(theme->name);
        // None saved yet (or one no longer there): the first theme.
        std::string saved = themes_.front()->name;
        for (const auto& theme : themes_)
            if (theme->name == progress_.CurrentThemeId().value_or("")) saved = theme->name;
        t_.Restart();
        // A new start keeps its progress in a new record.
        auto& now = game::UserProgress::Current();
        if (t_.State()["theme"] != saved)
            Fail("the next start after quitting in the panel wears " + t_.State()["theme"].dump() +
                 ", not the saved " + saved);
        for (const auto& name : bought)
            if (!now.IsItemPurchased(name)) Fail(name + " is no longer bought after quitting in the panel");
        if (now.Coins() != coins_)
            Fail(std::to_string(coins_) + " coins became " + std::to_string(now.Coins()) +
                 " by quitting in the panel");
    }

    // Closed by its cross, its play button (only shown for an owned theme) or Escape: the
    // last owned theme chosen stays on and is saved, and the game is as it was.
    void Close() {
        const int how = t_.Draw(4);
        if (how == 0 && Shown(kThemePlay))
            t_.TapObject(kThemePlay);
        else if (how == 1)
            t_.Key(engine::Key::Escape);
        else
            t_.TapObject(kThemeClose);
        t_.Frames(1);
        const Json s = t_.State();
        if (s["panel"] != "none") {
            Fail("the theme panel is still open after closing it");
            game::Closable::CloseTop();
            t_.Frames(1);
        }
        const std::string& kept = keep_->name;
        if (s["theme"] != kept)
            Fail("closing the panel left " + s["theme"].dump() + " on, not the owned " + kept);
        if (progress_.CurrentThemeId() != kept)
            Fail("closing the panel saved " + progress_.CurrentThemeId().value_or("no theme") + ", not " +
                 kept);
        if (int n = Undressed(*keep_))
            Fail(std::to_string(n) + " things do not wear " + kept + " after closing");
        // A locked game stays frozen under its offer, a finished one keeps its end in sight.
        const bool locked = before_["locked"].get<bool>(), over = before_["gameOver"].get<bool>();
        if (s["locked"] != before_["locked"] || s["gameOver"] != before_["gameOver"])
            Fail("the game was " + std::string(locked ? "locked" : "open") + (over ? " and over" : "") +
                 " before the panel, not after");
        else if (!over && s["timeScale"] != (locked ? 0.0 : 1.0))
            Fail("the game's time scale is " + s["timeScale"].dump() + " after closing");
        CoinsStay("by closing the panel");
    }

    Table& t_;
    game::UserProgress& progress_;
    const std::vector<game::ThemePresetRef> themes_;
    game::ThemePresetRef keep_;
    int coins_;
    const Json before_;
    std::vector<std::string> out_;
};

}  // namespace

std::vector<SideAction> DefaultSideActions() {
    return {{"coins by key C", 300,
             [](Table& t) {
                 const int before = game::UserProgress::Current().Coins();
                 t.Key(engine::Key::C);
                 const int after = game::UserProgress::Current().Coins();
                 std::vector<std::string> out;
                 if (after != game::SaturatingAdd(before, 500))
                     out.push_back(std::to_string(before) + " coins became " + std::to_string(after));
                 return out;
             }},
            {"theme try-on", 150, [](Table& t) { return ThemeVisit(t).Run(); }}};
}

}  // namespace tools::soak
