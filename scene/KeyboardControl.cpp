#include "scene/KeyboardControl.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Platform.hpp"
#include "scene/Layout.hpp"
#include "shell/BaseGameController.hpp"
#include "shell/Brick.hpp"
#include "shell/GameSelector.hpp"
#include "ui/Closable.hpp"

namespace scene {

namespace {

using engine::Key;
using engine::Vec2;

bool Down(Key k) { return engine::Input::GetKeyDown(k); }

// The arrow pressed this frame as a Direction index, -1 for none; one arrow wins per frame.
int ArrowDown() {
    if (Down(Key::Left)) return 0;
    if (Down(Key::Right)) return 1;
    if (Down(Key::Up)) return 2;
    if (Down(Key::Down)) return 3;
    return -1;
}

struct Box {
    Vec2 min, max;
    Vec2 Center() const { return (min + max) * 0.5f; }
};

Box BoundsOf(const engine::Object& o) {
    const auto corners = o.rect().worldCorners();
    Box b{corners[0], corners[0]};
    for (const Vec2& c : corners) {
        b.min = {std::min(b.min.x, c.x), std::min(b.min.y, c.y)};
        b.max = {std::max(b.max.x, c.x), std::max(b.max.y, c.y)};
    }
    return b;
}

// The corner radius of what `o` draws in `box`: rounded and round shapes keep theirs.
float CornerRadius(const engine::Object& o, const Box& box) {
    const auto* image = o.GetComponent<engine::Image>();
    const engine::Sprite* sprite = image ? image->sprite.get() : nullptr;
    const float side = std::min(box.max.x - box.min.x, box.max.y - box.min.y);
    if (!sprite) return 0;
    if (sprite->shape == engine::SpriteShape::RoundedRect)
        return std::clamp(sprite->cornerRadius, 0.f, 0.5f) * side;
    if (sprite->shape == engine::SpriteShape::Circle) return side / 2;
    return 0;
}

// Shows `ring` `margin` outside `box`, following the corners of what it rings: its corners
// are those of `radius` grown by the margin.
void PlaceRing(engine::Object& ring, const Box& box, float margin, float radius) {
    const Vec2 size = box.max - box.min + Vec2{2 * margin, 2 * margin};
    ring.rect().setAnchors({0, 0});
    ring.rect().setPivot({0, 0});
    ring.rect().setAnchoredPosition(box.min - Vec2{margin, margin});
    ring.rect().setSizeDelta(size);
    const float side = std::min(size.x, size.y);
    if (auto* image = ring.GetComponent<engine::Image>(); image && side > 0) {
        const float corner = std::min((radius + margin) / side, 0.5f);
        const float outline = std::min(layout::kRingWidth / side, 0.5f);
        // A new sprite only when the shape changes: an unchanged ring costs no redraw.
        const engine::Sprite* now = image->sprite.get();
        if (!now || now->cornerRadius != corner || now->outline != outline) {
            auto s = std::make_shared<engine::Sprite>(
                *engine::MakeShapeSprite("ring", engine::SpriteShape::RoundedRect, corner));
            s->outline = outline;
            image->sprite = std::move(s);
        }
    }
    ring.SetActive(true);
}

void Hide(const engine::Ref<engine::Object>& o) {
    if (o && o->activeSelf()) o->SetActive(false);
}

bool Shown(const engine::Ref<engine::Object>& o) { return o && o->activeInHierarchy(); }

void Press(engine::Button* b) {
    if (b) b->Click();
}

// The buttons that can be pressed in `scope`, in reading order: rows top to bottom, each
// left to right.
std::vector<engine::Button*> Buttons(const engine::Object& scope) {
    std::vector<engine::Button*> all;
    scope.GetComponentsInChildren<engine::Button>(all);
    std::erase_if(all, [](engine::Button* b) { return !b->interactable || !b->isActiveAndEnabled(); });
    // Rows are bands of 24 points, so a button a little off its row's line stays in it.
    auto key = [](engine::Button* b) {
        const Vec2 c = BoundsOf(b->object()).Center();
        return std::pair<long, float>{std::lround(-c.y / 24.f), c.x};
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](engine::Button* a, engine::Button* b) { return key(a) < key(b); });
    return all;
}

// Where a scope's focus starts: its marked button, else its first.
engine::Button* FirstOf(const std::vector<engine::Button*>& buttons) {
    for (engine::Button* b : buttons)
        if (b->GetComponent<FirstFocus>()) return b;
    return buttons.empty() ? nullptr : buttons.front();
}

Vec2 Direction(int dir) {
    switch (dir) {
        case 0:
            return {-1, 0};
        case 1:
            return {1, 0};
        case 2:
            return {0, 1};
        default:
            return {0, -1};
    }
}

game::BaseGameController* BoardGame(const game::GameSelector& selector) {
    game::BaseGameController* g = selector.CurrentGame();
    // The other games read their own keys.
    return g && g->TakesBoardCursor() ? g : nullptr;
}

}  // namespace

void KeyboardControl::Start() {
    pointerInputs = engine::Engine::Current().pointerInputCount();
    HideAll();
}

std::optional<game::Cell> KeyboardControl::CursorCell() const {
    if (!cursorShown) return std::nullopt;
    return cursor;
}

engine::Object* KeyboardControl::FocusScope() const {
    if (game::Closable* top = game::Closable::Top())
        return top->layer == game::Closable::Layer::HeldFigure ? nullptr : &top->object();
    if (!selector) return nullptr;
    if (Shown(selector->gameOver)) return selector->gameOver.get();
    if (selector->monetizeButton && selector->monetizeButton->object().activeInHierarchy())
        return &selector->monetizeButton->object();
    return nullptr;
}

void KeyboardControl::Update() {
    const std::uint64_t seen = engine::Engine::Current().pointerInputCount();
    if (seen != pointerInputs) {
        pointerInputs = seen;
        ringShown = false;
        cursorShown = false;
    }

    const bool ctrl = Down(Key::Ctrl);
    if (ctrl) {
        if (Down(Key::Q)) engine::Platform::Quit();
        PlaceRings();
        return;  // no plain shortcut fires with Ctrl held
    }

    if (Down(Key::Escape)) {
        ringShown = true;
        cursorShown = false;
        // Over a finished game the strip's own buttons are the way on; no pause screen.
        const bool over = selector && Shown(selector->gameOver);
        if (!game::Closable::CloseTop() && pauseScreen && !over) pauseScreen->SetActive(true);
        PlaceRings();
        return;
    }
    if (Down(Key::M)) Press(soundButton.get());

    const bool closableOpen = game::Closable::Top() != nullptr;
    if (engine::Object* scope = FocusScope()) HandleFocus(*scope);
    if (!closableOpen && selector) {
        // Opened from the keyboard, the screen shows its focus at once.
        if ((Down(Key::F1) || Down(Key::H)) && helpButton && helpButton->isActiveAndEnabled()) {
            ringShown = true;
            Press(helpButton.get());
        }
        if (Down(Key::L) && leaderboardButton && leaderboardButton->isActiveAndEnabled()) {
            ringShown = true;
            Press(leaderboardButton.get());
        }
        if (game::Closable::Top()) {
            PlaceRings();
            return;
        }
        if (Down(Key::PageUp) && Shown(selector->navigation)) Press(selector->previous.get());
        if (Down(Key::PageDown) && Shown(selector->navigation)) Press(selector->next.get());
        if (Down(Key::R) && selector->restartButton)
            Press(selector->restartButton->GetComponent<engine::Button>());
        if (Down(Key::T)) {
            ringShown = true;
            cursorShown = false;
            Press(themeButton.get());
        }
        if (!FocusScope() && !HandlePlayFocus()) HandleBoard();
    }
    PlaceRings();
}

std::vector<engine::Button*> KeyboardControl::PlayButtons() const {
    std::vector<engine::Button*> all;
    for (const auto& b : playButtons)
        if (b && b->interactable && b->isActiveAndEnabled()) all.push_back(b.get());
    // Reading order, as in a panel.
    auto key = [](engine::Button* b) {
        const Vec2 c = BoundsOf(b->object()).Center();
        return std::pair<long, float>{std::lround(-c.y / 24.f), c.x};
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](engine::Button* a, engine::Button* b) { return key(a) < key(b); });
    return all;
}

bool KeyboardControl::HandlePlayFocus() {
    const auto buttons = PlayButtons();
    const bool on = std::find(buttons.begin(), buttons.end(), focused.get()) != buttons.end();
    if (!on) focused = nullptr;
    if (Down(Key::Tab) && !buttons.empty()) {
        if (!focused || !ringShown) {
            if (!focused) focused = buttons.front();
        } else {
            auto it = std::find(buttons.begin(), buttons.end(), focused.get());
            focused = ++it == buttons.end() ? buttons.front() : *it;
        }
        ringShown = true;
        cursorShown = false;
        return true;
    }
    if (!focused || !ringShown) return false;
    if (ArrowDown() >= 0) {
        // The arrows are the board's: the ring gives way to the cursor.
        ringShown = false;
        focused = nullptr;
        return false;
    }
    if (Down(Key::Enter) || Down(Key::Space)) {
        Press(focused.get());
        return true;
    }
    return false;
}

void KeyboardControl::HandleFocus(engine::Object& scope) {
    const auto buttons = Buttons(scope);
    if (std::find(buttons.begin(), buttons.end(), focused.get()) == buttons.end()) focused = nullptr;
    if (buttons.empty()) return;

    const int dir = ArrowDown();
    const bool tab = Down(Key::Tab);
    const bool press = Down(Key::Enter) || Down(Key::Space);
    const bool wasShown = ringShown;
    if (tab || dir >= 0 || press) ringShown = true;
    if (!ringShown) return;

    if (!focused || !wasShown) {
        // The first key only shows where the focus is.
        if (!focused) focused = FirstOf(buttons);
        return;
    }
    if (tab) {
        auto it = std::find(buttons.begin(), buttons.end(), focused.get());
        focused = ++it == buttons.end() ? buttons.front() : *it;
    } else if (dir >= 0) {
        const Vec2 from = BoundsOf(focused->object()).Center(), d = Direction(dir);
        engine::Button* best = nullptr;
        float bestScore = 0;
        for (engine::Button* b : buttons) {
            const Vec2 v = BoundsOf(b->object()).Center() - from;
            const float along = v.x * d.x + v.y * d.y;
            if (along < 1) continue;
            const float score = along + 2 * std::abs(v.x * d.y - v.y * d.x);
            if (!best || score < bestScore) best = b, bestScore = score;
        }
        if (best) focused = best;
    } else if (press) {
        Press(focused.get());
    }
}

bool KeyboardControl::BoardTakesKeys() const {
    if (!selector || !BoardGame(*selector) || selector->IsMinimized()) return false;
    return !Shown(selector->fieldBlocker) && !Shown(selector->gameOver);
}

void KeyboardControl::HandleBoard() {
    if (!BoardTakesKeys()) {
        cursorShown = false;
        return;
    }
    game::BaseGameController* g = BoardGame(*selector);
    const game::Cell size = g->BoardSize();
    if (cursor && (cursor->x >= size.x || cursor->y >= size.y)) cursor.reset();

    const int dir = ArrowDown();
    if (dir >= 0) {
        if (!cursorShown || !cursor) {
            // The first arrow shows the cursor where the game starts it.
            if (!cursor) cursor = g->CursorStart();
            cursorShown = true;
        } else {
            MoveCursor(static_cast<Dir>(dir));
        }
        return;
    }
    if ((Down(Key::Enter) || Down(Key::Space)) && cursorShown && cursor)
        if (auto at = g->CellScreenPosition(*cursor)) engine::Engine::Current().ClickAt(*at);
}

void KeyboardControl::MoveCursor(Dir d) {
    game::BaseGameController* g = BoardGame(*selector);
    const auto from = g->CellScreenPosition(*cursor);
    if (!from) return;
    const Vec2 dir = Direction(static_cast<int>(d));
    // The neighbour closest to the arrow's direction; on hexagons the two side neighbours
    // lie equally far off, and the one in the same row keeps the cursor on its row.
    std::optional<game::Cell> best;
    float bestCos = 0.75f;  // wider than 41 degrees off is no neighbour in that direction
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (!dx && !dy) continue;
            const game::Cell n{cursor->x + dx, cursor->y + dy};
            const auto at = g->CellScreenPosition(n);
            if (!at) continue;
            const Vec2 v = *at - *from;
            const float len = std::sqrt(v.x * v.x + v.y * v.y);
            if (len <= 0) continue;
            const float cos = (v.x * dir.x + v.y * dir.y) / len;
            const bool better = cos > bestCos + 1e-3f || (best && std::abs(cos - bestCos) <= 1e-3f &&
                                                          n.y == cursor->y && best->y != cursor->y);
            if (better) best = n, bestCos = std::max(cos, bestCos);
        }
    if (best) cursor = best;
}

void KeyboardControl::PlaceRings() {
    engine::Object* scope = FocusScope();
    // A scope opened from the keyboard shows the ring on its first button at once.
    if (ringShown && scope) {
        const auto buttons = Buttons(*scope);
        if (std::find(buttons.begin(), buttons.end(), focused.get()) == buttons.end())
            focused = FirstOf(buttons);
    }
    bool inPlay = false;
    if (!scope && focused) {
        const auto play = PlayButtons();
        inPlay = std::find(play.begin(), play.end(), focused.get()) != play.end();
    }
    if (ringShown && focused && focused->isActiveAndEnabled() && (scope || inPlay) && focusRing)
        PlaceRing(*focusRing, BoundsOf(focused->object()), 5,
                  CornerRadius(focused->object(), BoundsOf(focused->object())));
    else
        Hide(focusRing);

    game::BaseGameController* g = selector ? BoardGame(*selector) : nullptr;
    const auto at = g && cursor ? g->CellScreenPosition(*cursor) : std::nullopt;
    if (!cursorShown || !at || !BoardTakesKeys() || game::Closable::Top() || !boardCursor) {
        Hide(boardCursor);
        return;
    }
    // The ring takes the size of the brick under it.
    Box box{*at - Vec2{30, 30}, *at + Vec2{30, 30}};
    float radius = 0;
    if (engine::Object* hit = engine::Engine::Current().RaycastAt(*at))
        if (auto* brick = hit->GetComponentInParent<game::Brick>()) {
            box = BoundsOf(brick->object());
            radius = CornerRadius(brick->object(), box);
        }
    PlaceRing(*boardCursor, box, 2, radius);
}

void KeyboardControl::HideAll() {
    Hide(focusRing);
    Hide(boardCursor);
}

}  // namespace scene
