#include "scene/Arranger.hpp"

#include <algorithm>

#include "engine/Engine.hpp"
#include "games/Descriptors.hpp"
#include "scene/GridLayout.hpp"
#include "scene/Layout.hpp"
#include "shell/GameSelector.hpp"

namespace scene {

using engine::Object;
using engine::RectLayout;
using engine::Vec2;

Arrangement ArrangementFor(Vec2 screen) {
    return screen.x > screen.y ? Arrangement::Wide : Arrangement::Tall;
}

namespace {

// The size `o` draws at: its own and what its stretched children (a board's frame) add.
Vec2 Drawn(const Object& o, const RectLayout& upright) {
    Vec2 extra{};
    for (const auto& child : o.children()) {
        const RectLayout& c = child->rect().layout();
        if (c.anchorMin.x == 0 && c.anchorMin.y == 0 && c.anchorMax.x == 1 && c.anchorMax.y == 1)
            extra = {std::max(extra.x, c.sizeDelta.x), std::max(extra.y, c.sizeDelta.y)};
    }
    return upright.sizeDelta + extra;
}

}  // namespace

game::BaseGameController* Arranger::ShownGame() {
    // Looked for again only once the one kept is gone (a new scene, a test's own).
    if (!selector_) {
        Object* o = engine::Find("GameSelector");
        selector_ = o ? o->GetComponent<game::GameSelector>() : nullptr;
    }
    return selector_ ? selector_->CurrentGame() : nullptr;
}

void Arranger::Update() {
    const Vec2 screen = engine::ScreenSize();
    game::BaseGameController* shown = ShownGame();
    Object* game = shown ? &shown->object() : nullptr;
    const std::size_t roots = engine::Engine::Current().roots().size();
    if (screen.x != screen_.x || screen.y != screen_.y || game != game_.get() || roots != roots_) Arrange();
}

const RectLayout& Arranger::Upright(const std::string& key, Object& o) {
    auto it = upright_.find(key);
    if (it == upright_.end()) it = upright_.emplace(key, o.rect().layout()).first;
    return it->second;
}

void Arranger::Place(const std::string& key, Object* o, const RectLayout* wide, bool withScale) {
    if (!o) return;
    const RectLayout& upright = Upright(key, *o);
    const RectLayout& to = wide ? *wide : upright;
    RectLayout now = o->rect().layout();
    now.anchorMin = to.anchorMin;
    now.anchorMax = to.anchorMax;
    now.pivot = to.pivot;
    now.anchoredPosition = to.anchoredPosition;
    now.sizeDelta = to.sizeDelta;
    // Scales the animator plays (a board shrinking) stay as they are.
    if (withScale) now.localScale = to.localScale;
    o->rect().Apply(now);
}

void Arranger::Arrange() {
    namespace w = layout::wide;
    const Vec2 screen = engine::ScreenSize();
    screen_ = screen;
    roots_ = engine::Engine::Current().roots().size();
    applied_ = ArrangementFor(screen);
    const bool isWide = applied_ == Arrangement::Wide;
    const auto at = [&](const char* path, const RectLayout* wide) {
        Place(path, engine::Find(path), isWide ? wide : nullptr, false);
    };

    at("coins", &w::Coins);
    at("coins/CoinsText", &w::CoinsText);
    at("soundButton", &w::SoundButton);
    at("restartButton", &w::RestartButton);
    at("leaderboardButton", &w::LeaderboardButton);
    at("pauseButton", &w::PauseButton);
    at("helpButton", &w::HelpButton);
    at("themeButton", &w::ThemeButton);
    at("title", &w::Title);
    at("score", &w::ScoreCounter);
    at("topScore", &w::BestCounter);
    at("navigation", &w::Paging);
    at("gameOver", &w::GameOver);
    at("banner", &w::Banner);
    // The cover dims and blocks the board's side only.
    const RectLayout cover =
        layout::At({0, 0}, {screen.x - w::kColumn, screen.y}, layout::kLeft, layout::kLeft);
    at("fieldBlocker", &cover);

    at("ThemePanel/content/plate", &w::ThemePanelPlate);
    at("ThemePanel/content/plate/Title", &w::ThemePanelTitle);
    at("ThemePanel/content/plate/closeButton", &w::ThemePanelClose);
    at("ThemePanel/content/plate/previews", &w::ThemePreviews);
    at("ThemePanel/content/plate/playButton", &w::ThemePanelPlay);
    at("ThemePanel/content/plate/MonetizeButton", &w::ThemePurchase);
    if (Object* previews = engine::Find("ThemePanel/content/plate/previews"))
        if (auto* grid = previews->GetComponent<GridLayout>()) {
            grid->columns = applied_ == Arrangement::Wide ? w::kPreviewColumns : layout::kPreviewColumns;
            grid->Arrange();
        }
    const RectLayout tutorial = layout::Centred(w::kTutorialPanel),
                     help = layout::Centred(w::kHowToPlayPanel);
    at("tutorialGroup/Panel", &tutorial);
    at("tutorialGroup/Panel/Title", &w::TutorialTitle);
    at("tutorialGroup/Panel/Clip", &w::TutorialClip);
    at("tutorialGroup/Panel/Hint", &w::TutorialHint);
    at("tutorialGroup/Panel/tutorialReplay", &w::TutorialReplay);
    at("tutorialGroup/Panel/tutorialClose", &w::TutorialClose);
    at("howToPlay/Panel", &help);
    at("howToPlay/Panel/Title", &w::HowToPlayTitle);
    at("howToPlay/Panel/Clip", &w::HowToPlayClip);
    at("howToPlay/Panel/Caption", &w::HowToPlayCaption);
    at("howToPlay/Panel/howToPlayClose", &w::HowToPlayClose);

    at("notice", &w::Notice);
    // The leaderboard screen's parts keep their upright places moved as a block.
    const auto shifted = [&](const std::string& path, Vec2 by) {
        Object* o = engine::Find(path);
        if (!o) return;
        RectLayout moved = Upright(path, *o);
        moved.anchoredPosition = moved.anchoredPosition + by;
        Place(path, o, isWide ? &moved : nullptr, false);
    };
    for (const char* part : {"Title", "Board", "You", "Row1", "Row2", "Row3", "Row4", "Row5"})
        shifted(std::string("leaderboard/") + part, w::kLeaderboardServiceShift);
    shifted("leaderboard/gameTable", w::kLeaderboardTableShift);
    at("leaderboard/leaderboardClose", &w::LeaderboardClose);

    game::BaseGameController* shown = ShownGame();
    game_ = shown ? &shown->object() : nullptr;
    if (!shown) return;
    Object& root = shown->object();
    const std::string name = shown->name();
    // The game's root fills the screen, its pieces centred on it. Upright, a screen taller
    // than the design's lets a narrow board grow a little towards the width. Wide, it grows
    // or shrinks so the board takes the height (or the width beside the column), and the
    // pieces beside it keep their upright size (smaller on a low screen).
    const game::GameDescriptor* descriptor = game::DescriptorOf(name);
    if (!descriptor || !descriptor->parts) return;
    const std::vector<game::GamePart> parts = descriptor->parts(*shown);
    const auto key = [&](std::size_t i) { return name + "/" + std::to_string(i); };
    const auto beside = [](const game::GamePart& p) { return p.side == game::GamePart::Side::Beside; };
    Vec2 frame{};
    float across = 0;  // the widest half of the upright game, from the screen's centre
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const RectLayout& upright = Upright(key(i), *parts[i].object);
        const Vec2 size = Drawn(*parts[i].object, upright).Scale(upright.localScale);
        if (!beside(parts[i]) && frame.x == 0) frame = size;
        across = std::max(across, std::abs(upright.anchoredPosition.x) + size.x / 2);
    }
    if (frame.x <= 0 || frame.y <= 0) return;
    const float tall = std::clamp(
        std::min((screen.x / 2 - layout::kBoardEdgeGap) / across, screen.y / engine::kScreenHeight), 1.f,
        layout::kMostBoardGrowth);
    const float s = isWide ? std::min((screen.y - w::kBoardGap) / frame.y,
                                      (screen.x - w::kColumn - w::kBoardGap) / frame.x)
                           : tall;
    RectLayout rootLayout = engine::RectLayout::Stretch();
    rootLayout.localScale = {s, s};
    Place(name, &root, &rootLayout, true);
    if (!isWide) {
        for (std::size_t i = 0; i < parts.size(); ++i)
            Place(key(i), parts[i].object, nullptr, beside(parts[i]));
        return;
    }
    const float besideScale = std::min(1.f, screen.y / w::kBoardRoom) / s;
    const float bandTop = screen.y - w::kExtrasTop, bandBottom = w::kExtrasBottom;
    const Vec2 centre = screen * 0.5f;
    const Vec2 board{(screen.x - w::kColumn) / 2, screen.y / 2};
    const Vec2 band{screen.x - w::kColumn / 2, (bandTop + bandBottom) / 2};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const game::GamePart& p = parts[i];
        const RectLayout& upright = Upright(key(i), *p.object);
        RectLayout wide = upright;
        wide.anchorMin = wide.anchorMax = layout::kCentre;
        wide.pivot = layout::kCentre;
        wide.anchoredPosition = ((beside(p) ? band : board) - centre) * (1 / s);
        if (beside(p)) wide.localScale = upright.localScale * besideScale;
        if (p.columnWide) wide.sizeDelta = w::kTraySize;
        // The pieces beside are not animated: their scale is the arrangement's.
        Place(key(i), p.object, &wide, beside(p));
    }
}

}  // namespace scene
