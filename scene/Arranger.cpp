#include "scene/Arranger.hpp"

#include <algorithm>

#include "engine/Engine.hpp"
#include "games/Descriptors.hpp"
#include "scene/GridLayout.hpp"
#include "scene/Layout.hpp"
#include "services/adControl.hpp"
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

// Moves `o` to `to`, keeping the scale: scales the animator plays (a board shrinking) stay
// as they are, unless `withScale`.
void Apply(Object& o, const RectLayout& to, bool withScale) {
    RectLayout now = o.rect().layout();
    now.anchorMin = to.anchorMin;
    now.anchorMax = to.anchorMax;
    now.pivot = to.pivot;
    now.anchoredPosition = to.anchoredPosition;
    now.sizeDelta = to.sizeDelta;
    if (withScale) now.localScale = to.localScale;
    o.rect().Apply(now);
}

}  // namespace

Placed& Register(Object& o, const RectLayout& upright, const RectLayout& wide) {
    return Register(o, upright, [wide](Vec2, const RectLayout&) { return wide; });
}

Placed& Register(Object& o, const RectLayout& upright, Placed::Wide wide) {
    Placed* p = o.GetComponent<Placed>();
    if (!p) p = o.AddComponent<Placed>();
    p->upright = upright;
    p->wide = std::move(wide);
    return *p;
}

void MoveUpright(Object& o, Vec2 by) {
    o.rect().setAnchoredPosition(o.rect().anchoredPosition() + by);
    if (auto* p = o.GetComponent<Placed>()) p->upright.anchoredPosition = p->upright.anchoredPosition + by;
}

game::BaseGameController* Arranger::ShownGame() { return selector ? selector->CurrentGame() : nullptr; }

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

Vec2 Arranger::Content(const std::string& key, Object& o) {
    auto it = content_.find(key);
    if (it == content_.end()) {
        float x = 0, y = 0;  // the farthest edges from the piece's centre
        for (const auto& child : o.children()) {
            const RectLayout& c = child->rect().layout();
            const Vec2 half = c.sizeDelta.Scale(c.localScale) * 0.5f;
            x = std::max(x, std::abs(c.anchoredPosition.x) + half.x);
            y = std::max(y, std::abs(c.anchoredPosition.y) + half.y);
        }
        it = content_.emplace(key, Vec2{2 * x, 2 * y}).first;
    }
    return it->second;
}

void Arranger::Arrange() {
    const Vec2 screen = engine::ScreenSize();
    screen_ = screen;
    roots_ = engine::Engine::Current().roots().size();
    applied_ = ArrangementFor(screen);
    const bool isWide = applied_ == Arrangement::Wide;
    // The banner strip is the ads service's own, built when an ad loads.
    if (auto& ads = game::adControl::adControlS(); ads && ads->banner)
        if (Object* strip = ads->banner->Strip(); strip && !strip->GetComponent<Placed>())
            Register(*strip, strip->rect().layout(), layout::wide::Banner);
    std::vector<Placed*> parts;
    for (const auto& root : engine::Engine::Current().roots())
        if (root->alive()) root->GetComponentsInChildren<Placed>(parts, true);
    for (Placed* p : parts) {
        Apply(p->object(), isWide && p->wide ? p->wide(screen, p->upright) : p->upright, false);
        if (p->arranged) p->arranged(applied_);
    }
    ArrangeGame(screen);
}

void Arranger::ArrangeGame(Vec2 screen) {
    namespace w = layout::wide;
    const bool isWide = applied_ == Arrangement::Wide;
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
    Apply(root, rootLayout, true);
    if (!isWide) {
        for (std::size_t i = 0; i < parts.size(); ++i)
            Apply(*parts[i].object, Upright(key(i), *parts[i].object), beside(parts[i]));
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
        if (p.columnWide) {
            wide.sizeDelta = w::kTraySize;
            // Its slots as large as the column's width and the band's height let them be.
            const Vec2 content = Content(key(i), *p.object);
            if (content.x > 0 && content.y > 0) {
                const float fit = std::min(w::kTraySize.x / content.x, (bandTop - bandBottom) / content.y);
                wide.localScale = Vec2{fit, fit} * (1 / s);
            }
        }
        // The pieces beside are not animated: their scale is the arrangement's.
        Apply(*p.object, wide, beside(p));
    }
}

}  // namespace scene
