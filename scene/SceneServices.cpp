#include "scene/SceneServices.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/UI.hpp"
#include "engine/Video.hpp"
#include "games/Descriptors.hpp"
#include "records/FinishedGames.hpp"
#include "records/UserProgress.hpp"
#include "scene/Arranger.hpp"
#include "scene/KeepOnTop.hpp"
#include "scene/KeyboardControl.hpp"
#include "scene/Layout.hpp"
#include "scene/Widgets.hpp"
#include "sdk/Ads.hpp"
#include "sdk/GamesService.hpp"
#include "sdk/Settings.hpp"
#include "sdk/StandIn.hpp"
#include "services/HelpClips.hpp"
#include "services/OverlayPause.hpp"
#include "services/PlayService.hpp"
#include "services/StorePage.hpp"
#include "services/TutorialClip.hpp"
#include "services/adControl.hpp"
#include "services/adUrlControl.hpp"
#include "services/basicControl.hpp"
#include "services/buttonControl.hpp"
#include "services/myAdControl.hpp"
#include "services/rateControl.hpp"
#include "services/tutorialControl.hpp"
#include "services/uiVideoPlayer.hpp"
#include "shell/GameSelector.hpp"
#include "shell/Runtime.hpp"
#include "ui/Art.hpp"
#include "ui/Closable.hpp"
#include "ui/FittedText.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/Notice.hpp"
#include "ui/SceneNames.hpp"
#include "ui/SetThemeColor.hpp"

namespace scene {
namespace {

using engine::Object;
using engine::Vec2;

constexpr int kCodeGame = 0, kCodeTheme = 1, kCodeCoins = 2;

// A full-screen overlay root: shaded, above the game, pausing it and closed by Escape.
Object* Overlay(const std::string& name, std::function<void()> close) {
    // The root has no parent and is left active: a caller that builds its overlay ahead of time
    // must hide it after filling it in, as the rating, tutorial and house ads do.
    Object* root = Stretched(name, nullptr);
    auto* shade = root->AddComponent<engine::Image>();
    shade->color = {0, 0, 0, 0.55f};  // takes the taps meant for the game under it
    root->AddComponent<KeepOnTop>();
    root->AddComponent<game::OverlayPause>();
    auto* closable = root->AddComponent<game::Closable>();
    // OverlayShown() reports only closables on this layer, by the name of their object, so the
    // name given here is also what the driver sees.
    closable->layer = game::Closable::Layer::Overlay;
    closable->close = std::move(close);
    return root;
}

// Hands a widget's object to the arranger.
void PlaceOf(engine::Component& c, const engine::RectLayout& upright, const engine::RectLayout& wide) {
    Register(c.object(), upright, wide);
}

// Places what an overlay gets after the scene added its own parts (the leaderboard's close
// button, which the games service adds last): every child not placed yet goes to `wide`.
class PlaceLaterParts : public engine::Component {
  public:
    engine::RectLayout wide;

  protected:
    void Start() override {
        for (const auto& part : object().children())
            if (!part->GetComponent<Placed>()) Register(*part, part->rect().layout(), wide);
    }
};

// The panel of an overlay, `size` on every screen or `wide` on a wide one.
Object* Panel(Object* root, Vec2 size, std::optional<Vec2> wide = std::nullopt) {
    Object* p = Node("Panel", root, layout::Centred(size));
    if (wide) Register(*p, layout::Centred(size), layout::Centred(*wide));
    Picture(p, game::Art::Get().brick, ColorType::Background, 0, true);
    return p;
}

// Three podium steps, white so the theme tints them.
engine::SpriteRef PodiumIcon() {
    // Drawn on the first call and shared afterwards. The 48 by 48 bitmap starts fully transparent,
    // and each bar sets all four channels to 255, so the steps are opaque white.
    static const engine::SpriteRef icon = [] {
        auto s = std::make_shared<engine::Sprite>();
        s->name = "leaderboard";
        s->shape = engine::SpriteShape::Bitmap;
        s->width = s->height = 48;
        s->rgba.assign(48 * 48 * 4, 0);
        // Fills columns x0 up to but not including x1, from row `top` down to row 43. So bar(4,
        // 17, 22) is 13 columns wide and 22 rows high, and the middle bar, starting at row 8, is
        // 36 rows high. Columns 17 and 31 stay clear as gaps between the steps.
        auto bar = [&](int x0, int x1, int top) {
            for (int y = top; y < 44; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int k = 0; k < 4; ++k) s->rgba[static_cast<size_t>((y * 48 + x) * 4 + k)] = 255;
        };
        bar(4, 17, 22);
        bar(18, 31, 8);
        bar(32, 45, 30);
        return s;
    }();
    return icon;
}

engine::VideoClipRef TutorialClip() {
    // Made on first use and kept for the life of the program, so rebuilding the scene reuses the
    // same clip.
    static const engine::VideoClipRef clip = game::MakeTutorialClip();
    return clip;
}

game::basicControl* Basic() {
    Object* o = engine::Find(game::names::kBasicManager);
    return o ? o->GetComponent<game::basicControl>() : nullptr;
}

// The purchase buttons' videos: the carousel's group buys the shown game (code 0), any
// other group (the theme panel's) the theme on offer (code 1); get-coins earns coins (2).
class RewardBindings : public engine::Component {
  protected:
    void Start() override {
        const game::MonetizeButton* carousel = nullptr;
        if (Object* s = engine::Find(game::names::kGameSelector))
            if (auto* selector = s->GetComponent<game::GameSelector>())
                carousel = selector->monetizeButton.get();
        std::vector<game::MonetizeButton*> groups;
        for (auto& root : engine::Engine::Current().roots())
            if (root->alive()) root->GetComponentsInChildren<game::MonetizeButton>(groups, true);
        for (game::MonetizeButton* g : groups) {
            const int code = g == carousel ? kCodeGame : kCodeTheme;
            if (g->watchAds)
                g->watchAds->onClick.Add(*this, [code] {
                    if (auto* b = Basic()) b->viewRewardVideo(code);
                });
            if (g->getCoins)
                g->getCoins->onClick.Add(*this, [] {
                    if (auto* b = Basic()) b->viewRewardVideo(kCodeCoins);
                });
        }
    }
};

void InstallOverlayHooks() {
    // Overlays the SDK makes get the same three components as those from Overlay(), so they too
    // stay on top, pause the game and are reported by OverlayShown(). No shade is added here; the
    // root's own look is left as it comes.
    sdk::SetOverlayHooks({[](Object& root, std::function<void()> close) {
        root.AddComponent<KeepOnTop>();
        root.AddComponent<game::OverlayPause>();
        auto* closable = root.AddComponent<game::Closable>();
        closable->layer = game::Closable::Layer::Overlay;
        closable->close = std::move(close);
    }});
}

void BuildRating(const ServiceSettings& settings) {
    Object* manager = engine::CreateObject("rateManager");
    auto* rate = manager->AddComponent<game::rateControl>();
    // Closing by Escape and by the LATER button both go through closeWindow(), so the controller
    // sees either way out. The handlers keep a plain pointer to the controller, so rateManager has
    // to live as long as this window.
    Object* window = Overlay("window_rate", [rate] { rate->closeWindow(); });
    Object* panel = Panel(window, layout::kRatePanel);
    TextAt(panel, "Title", layout::RateTitle, "Enjoying the games?", 32, true);
    TextAt(panel, "Hint", layout::RateHint, "Tap a star to rate us", 22);
    // Stars count from 1 in names and in call_starLogic, but from 0 in the controller's list: the
    // third star calls call_starLogic(3) and its lit copy is stars[2]. The list must therefore be
    // filled in this order.
    for (int i = 1; i <= 5; ++i) {
        Object* star = Node("rateStar" + std::to_string(i), panel, layout::RateStar(i));
        Words(star, "\u2605", 56, false, ColorType::Empty);
        star->AddComponent<engine::Image>()->color = {0, 0, 0, 0};  // the star's tap area
        star->AddComponent<engine::Button>()->onClick.Add(*rate, [rate, i] { rate->call_starLogic(i); });
        // The lit star is a gold copy laid over the themed empty one. Lighting a star means
        // activating this child; the empty star beneath needs no change.
        Object* lit = Node("On", star, layout::RateStarLit);
        Words(lit, "\u2605", 56, false)->color = {0.98f, 0.76f, 0.18f, 1};
        lit->SetActive(false);
        rate->stars.emplace_back(lit);
    }
    engine::Text* warn = TextAt(panel, "text_warning", layout::RateWarning, "store page not set", 18);
    warn->object().SetActive(false);
    BrickButton("rateLater", panel, layout::RateLater, "LATER", 1)->onClick.Add(*rate, [rate] {
        rate->closeWindow();
    });
    // Hidden only once its contents are complete; the controller gets the window and the warning
    // label below so that it can show them later.
    window->SetActive(false);
    rate->window_rate = window;
    rate->text_warning = &warn->object();
    rate->url_bundle = settings.storeId;
}

// `video` in a raw image with its player, under `parent`.
Object* ClipView(Object* parent, const engine::RectLayout& at, engine::VideoClipRef video) {
    Object* clip = Node("Clip", parent, at);
    // The picture does not take taps. Image and player share one object, and callers fetch both
    // from it to hand to their controller.
    clip->AddComponent<engine::RawImage>()->raycastTarget = false;
    clip->AddComponent<engine::VideoPlayer>()->clip = std::move(video);
    return clip;
}

// The carousel id of the game on screen, empty when there is none.
std::string ShownGameId() {
    Object* o = engine::Find(game::names::kGameSelector);
    const auto* selector = o ? o->GetComponent<game::GameSelector>() : nullptr;
    if (!selector) return "";
    const int i = selector->CurrentGameIndex();
    if (i < 0 || i >= static_cast<int>(selector->gamePresets.size()) || !selector->gamePresets[i]) return "";
    return selector->gamePresets[static_cast<size_t>(i)]->name;
}

void BuildTutorial() {
    Object* manager = engine::CreateObject("tutorialManager");
    auto* tutorial = manager->AddComponent<game::tutorialControl>();
    Object* group = Overlay("tutorialGroup", [tutorial] { tutorial->closeTutorial(); });
    Object* panel = Panel(group, layout::kTutorialPanel, layout::wide::kTutorialPanel);
    PlaceOf(*TextAt(panel, "Title", layout::TutorialTitle, "How to play", 36, true), layout::TutorialTitle,
            layout::wide::TutorialTitle);
    Object* clip = ClipView(panel, layout::TutorialClip, TutorialClip());
    Register(*clip, layout::TutorialClip, layout::wide::TutorialClip);
    PlaceOf(
        *TextAt(panel, "Hint", layout::TutorialHint, "Move a brick along a free path: four alike merge.", 17),
        layout::TutorialHint, layout::wide::TutorialHint);
    auto* replay = BrickButton("tutorialReplay", panel, layout::TutorialReplay, "REPLAY", 1);
    replay->onClick.Add(*tutorial, [tutorial] { tutorial->call_play_tutorial(); });
    PlaceOf(*replay, layout::TutorialReplay, layout::wide::TutorialReplay);
    auto* close = BrickButton("tutorialClose", panel, layout::TutorialClose, "PLAY", 4);
    close->onClick.Add(*tutorial, [tutorial] { tutorial->closeTutorial(); });
    close->object().AddComponent<FirstFocus>();  // most players want to play, not see it again
    PlaceOf(*close, layout::TutorialClose, layout::wide::TutorialClose);
    group->SetActive(false);
    tutorial->tutorialGroup = group;
    tutorial->rawImage = clip->GetComponent<engine::RawImage>();
    tutorial->videoPlayer = clip->GetComponent<engine::VideoPlayer>();
}

void BuildHouseAds(const ServiceSettings& settings) {
    const auto& ads = settings.houseAds;
    // With no ads configured nothing is created, so code looking for the houseAds object must cope
    // with its absence.
    if (ads.empty()) return;
    Object* manager = engine::CreateObject("houseAds");
    auto* house = manager->AddComponent<game::myAdControl>();
    Object* group = Overlay("adGroup", [house] { house->close(); });
    Object* panel = Panel(group, layout::kHouseAdsPanel);
    TextAt(panel, "Caption", layout::HouseAdsCaption, "From the makers of these games", 20);
    // Ads share one place in the panel and all start hidden; the controller receives them in the
    // order of the settings. The first member of a pair is the store identifier, used both as the
    // small text and as the url, and the second is the title.
    for (size_t i = 0; i < ads.size(); ++i) {
        Object* ad = Node("houseAd" + std::to_string(i), panel, layout::HouseAd);
        // A long title gets a smaller size so it stays inside the panel.
        const float size =
            std::min(34.f, 34.f * 18 / static_cast<float>(std::max<size_t>(ads[i].second.size(), 1)));
        // Titles of up to 18 bytes keep size 34: "Card Solitaire" has 14 and would come to about
        // 43.7, which is capped. One of 36 bytes gets 17. Counting at least one byte avoids
        // dividing by zero on an empty title.
        TextAt(ad, "Title", layout::HouseAdTitle, ads[i].second, size, true);
        TextAt(ad, "Id", layout::HouseAdId, ads[i].first, 16);
        ad->AddComponent<game::adUrlControl>()->url = ads[i].first;
        ad->SetActive(false);
        house->image_ad.emplace_back(ad);
    }
    BrickButton("houseAdOpen", panel, layout::HouseAdOpen, "GET IT", 4)->onClick.Add(*house, [house] {
        house->goAdUrl();
    });
    BrickButton("houseAdClose", panel, layout::HouseAdClose, "CLOSE", 1)->onClick.Add(*house, [house] {
        house->close();
    });
    group->SetActive(false);
    house->adGroup = group;
}

// The help screen: built when asked for, so its video starts with it each time, and shows
// the clip and rule of the game on screen.
void OpenHowToPlay() {
    if (engine::Find(game::names::kHowToPlay)) return;
    Object* root = Overlay(game::names::kHowToPlay, [] {
        if (Object* o = engine::Find(game::names::kHowToPlay)) engine::Destroy(o);
    });
    Object* panel = Panel(root, layout::kHowToPlayPanel, layout::wide::kHowToPlayPanel);
    PlaceOf(*TextAt(panel, "Title", layout::HowToPlayTitle, "How to play", 36, true), layout::HowToPlayTitle,
            layout::wide::HowToPlayTitle);
    const game::HelpClip& help = game::HelpFor(ShownGameId());
    Object* clip = ClipView(panel, layout::HowToPlayClip, help.clip);
    Register(*clip, layout::HowToPlayClip, layout::wide::HowToPlayClip);
    PlaceOf(*TextAt(panel, "Caption", layout::HowToPlayCaption, help.caption, 17), layout::HowToPlayCaption,
            layout::wide::HowToPlayCaption);
    const std::vector<std::string> keys = game::HelpKeys(ShownGameId());
    for (size_t i = 0; i < keys.size(); ++i) {
        const int line = static_cast<int>(i);
        PlaceOf(*TextAt(panel, "Key" + std::to_string(i + 1), layout::HowToPlayKey(line), keys[i], 16),
                layout::HowToPlayKey(line), layout::wide::HowToPlayKey(line));
    }
    auto* player = panel->AddComponent<game::uiVideoPlayer>();
    player->rawImage = clip->GetComponent<engine::RawImage>();
    player->videoPlayer = clip->GetComponent<engine::VideoPlayer>();
    auto* close = BrickButton("howToPlayClose", panel, layout::HowToPlayClose, "CLOSE", 1);
    close->onClick.Add(*root, [] {
        if (Object* o = engine::Find(game::names::kHowToPlay)) engine::Destroy(o);
    });
    PlaceOf(*close, layout::HowToPlayClose, layout::wide::HowToPlayClose);
}

// Plain light text on the leaderboard's dark screen, whatever the theme.
engine::Text* BoardText(Object* parent, const std::string& name, const engine::RectLayout& at,
                        const std::string& text, float size, bool bold,
                        engine::TextAlign align = engine::TextAlign::Center) {
    // Uses the Words overload without a theme colour, so no SetThemeColor component is attached
    // that could replace the white set here.
    engine::Text* t = Words(Node(name, parent, at), text, size, bold);
    t->color = {1, 1, 1, 1};
    t->align = align;
    return t;
}

// The game's own part of the leaderboard screen: the shown game's best finished games.
void AddGameTable(Object& screen) {
    // What the games service built so far is its own part, moved as a block; its close button
    // comes after the table.
    const auto shifted = [](Vec2 by) {
        return [by](Vec2, const engine::RectLayout& upright) {
            engine::RectLayout moved = upright;
            moved.anchoredPosition = moved.anchoredPosition + by;
            return moved;
        };
    };
    for (const auto& part : screen.children()) {
        if (part->name() == "Card")
            Register(*part, part->rect().layout(), layout::wide::LeaderboardCard);
        else
            Register(*part, part->rect().layout(), shifted(layout::wide::kLeaderboardServiceShift));
    }
    screen.AddComponent<PlaceLaterParts>()->wide = layout::wide::LeaderboardClose;
    const std::string id = game::UserProgress::Current().CurrentGameId().value_or("");
    const game::GameDescriptor* shown = game::DescriptorOf(id);
    const std::string title = shown ? shown->title : id;
    Object* table = Stretched("gameTable", &screen);
    Register(*table, table->rect().layout(), shifted(layout::wide::kLeaderboardTableShift));
    BoardText(table, "Title", layout::GameTableTitle, title + ": best games", 22, true);
    const auto best = game::FinishedGames::Best(id);
    if (best.empty()) BoardText(table, "Empty", layout::GameTableEmpty, "no finished games yet", 20, false);
    for (size_t i = 0; i < best.size(); ++i) {
        Object* row = Node("Row" + std::to_string(i + 1), table, layout::GameTableRow(static_cast<int>(i)));
        Picture(row, nullptr)->color = {1, 1, 1, 0.06f};
        BoardText(row, "Rank", layout::GameTableRank, std::to_string(i + 1) + ".", 18, false);
        BoardText(row, "Score", layout::GameTableScore, std::to_string(best[i].score), 20, true,
                  engine::TextAlign::Right);
        BoardText(row, "Date", layout::GameTableDate, best[i].date, 18, false);
    }
}

void BuildTopBarButtons() {
    engine::Button* board = RoundButton("leaderboardButton", nullptr, layout::LeaderboardButton, PodiumIcon(),
                                        layout::LeaderboardIcon);
    PlaceOf(*board, layout::LeaderboardButton, layout::wide::LeaderboardButton);
    Object* picture = Node("playerPicture", &board->object(), layout::PlayerPicture);
    // The service hands the signed-in player's picture here, but it is drawn on the leaderboard
    // screen only: on the button's edge it read as a glitch.
    auto* pictureImage = picture->AddComponent<engine::RawImage>();
    pictureImage->raycastTarget = false;
    pictureImage->setEnabled(false);
    board->onClick.Add(board->object(), [] {
        if (auto* b = Basic()) b->rankButtonOn();
    });

    // The surviving games service shows the player's picture in this scene's button.
    game::PlayService* play = game::adControl::adControlS()
                                  ? game::adControl::adControlS()->GetComponent<game::PlayService>()
                                  : nullptr;
    if (!play)
        if (Object* s = engine::Find(game::names::kServiceManager))
            play = s->GetComponent<game::PlayService>();
    if (play) {
        play->myImage = picture->GetComponent<engine::RawImage>();
        play->boardPart = AddGameTable;
        if (auto pic = sdk::GamesService::UserImage()) play->myImage->texture = pic;
    }

    // In the title row after the pause button: the top bar keeps its room for any coin count.
    engine::Button* help = RoundButton("helpButton", nullptr, layout::HelpButton);
    PlaceOf(*help, layout::HelpButton, layout::wide::HelpButton);
    Label(&help->object(), "Text", "?", 30, true);
    help->onClick.Add(help->object(), [] { OpenHowToPlay(); });
}

// Built last of the scene's kept objects, so it shows over the covers and panels.
void BuildNotice() {
    Object* notice = Node(game::names::kNotice, nullptr, layout::Notice);
    Register(*notice, layout::Notice, layout::wide::Notice);
    notice->AddComponent<KeepOnTop>();
    auto* component = notice->AddComponent<game::Notice>();
    Object* plate = Stretched("Plate", notice);
    Picture(plate, game::Art::Get().brick)->color = {0.08f, 0.08f, 0.1f, 0.9f};
    auto line = [plate](const char* name, const engine::RectLayout& at, float size, bool bold) {
        auto* t = Node(name, plate, at)->AddComponent<game::FittedText>();
        t->fontSize = size;
        t->fill = 0.96f;
        t->bold = bold;
        t->color = {1, 1, 1, bold ? 1 : 0.85f};
        return t;
    };
    component->label = line("Text", layout::NoticeText, 20, true);
    component->detail = line("Detail", layout::NoticeDetail, 16, false);
    plate->SetActive(false);
}

}  // namespace

void BuildServiceManager(const ServiceSettings& settings) {
    InstallOverlayHooks();
    Object* services = engine::CreateObject(game::names::kServiceManager);
    auto* ads = services->AddComponent<game::adControl>();
    ads->dataReset = settings.dataReset;
    ads->storeId = settings.storeId;
    services->AddComponent<game::PlayService>()->leaderBoardId = settings.leaderboardId;
}

void BuildServices(const ServiceSettings& settings, Object* paging) {
    if (Object* basic = engine::Find(game::names::kBasicManager)) {
        if (!basic->GetComponent<game::basicControl>()) basic->AddComponent<game::basicControl>();
        basic->AddComponent<game::buttonControl>();
    }
    // The banner strip at the bottom belongs to the banner: the paging row sits above it.
    if (paging) {
        const float bottom = paging->rect().anchoredPosition().y - paging->rect().sizeDelta().y / 2;
        if (bottom < sdk::kBannerStripHeight + layout::kBannerGap)
            MoveUpright(*paging, {0, sdk::kBannerStripHeight + layout::kBannerGap - bottom});
    }
    BuildTopBarButtons();
    engine::CreateObject("rewardBindings")->AddComponent<RewardBindings>();
    BuildHouseAds(settings);
    BuildRating(settings);
    BuildTutorial();
    BuildNotice();
}

std::string OverlayShown() {
    // Only the topmost closable counts: if one of another layer lies over an overlay, the answer
    // is still "none".
    game::Closable* top = game::Closable::Top();
    if (!top || top->layer != game::Closable::Layer::Overlay) return "none";
    return top->object().name();
}

}  // namespace scene
