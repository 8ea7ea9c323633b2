/*
 * Plays the coin award. RegisterCoinVFX stores a template as a resource, and ShowCoinVFX loads it
 * by the same name, instantiates it under the parent, places it and schedules its destruction. The
 * instance's Start runs the routine that lifts and fades it. Registration has to come first, or
 * there is nothing to load and no effect appears.
 */
#include "ui/CoinVFX.hpp"

#include <algorithm>

#include "engine/Engine.hpp"
#include "engine/Resources.hpp"
#include "engine/Time.hpp"
#include "engine/UI.hpp"
#include "ui/Art.hpp"

namespace game {

namespace {

constexpr const char* kResourceName = "CoinVFX";
constexpr engine::Color kGold = engine::Color::Rgb(0xFFC53D);

// Sets the anchored position so that the pivot lands on a screen point, whatever the
// parent's own placement, scale or turn.
void PlacePivotAt(engine::Object& obj, engine::Vec2 screenPoint) {
    engine::Rect& r = obj.rect();
    const engine::Object* parent = obj.parent();
    const engine::Vec2 local = parent ? parent->rect().ScreenToLocal(screenPoint) : screenPoint;
    const engine::Vec2 parentMin = parent ? parent->rect().localMin() : engine::Vec2{};
    // Stretched anchors are reduced to one point at the pivot's fraction between them: anchors 0
    // and 1 with pivot 0.5 give 0.5.
    const engine::Vec2 anchorRef{engine::Lerp(r.anchorMin().x, r.anchorMax().x, r.pivot().x),
                                 engine::Lerp(r.anchorMin().y, r.anchorMax().y, r.pivot().y)};
    // Example: in a parent 200 wide with localMin x -100 and anchors at 0.5, local x 30 gives 30 +
    // 100 - 100 = 30.
    r.setAnchoredPosition(local - parentMin - r.parentSize().Scale(anchorRef));
}

}  // namespace

void CoinVFX::Start() { StartRoutine(RiseAndFade()); }

// Climbs with an easing out and fades linearly, on game time.
engine::Routine CoinVFX::RiseAndFade() {
    // Read once; every step is an offset from it, so a move made by other code during the climb is
    // overwritten.
    const engine::Vec2 start = rect().anchoredPosition();
    float t = 0;
    while (t < duration) {
        const float f = t / duration;
        // Halfway through, f = 0.5 gives 0.75, so a rise of 70 has already reached 52.5.
        const float eased = 1 - (1 - f) * (1 - f);
        rect().setAnchoredPosition(start + engine::Vec2{0, rise * eased});
        object().setAlpha(1 - f);
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
    }
    // The last pass of the loop has t below duration and stops short of the end, so the final
    // values are set here.
    rect().setAnchoredPosition(start + engine::Vec2{0, rise});
    object().setAlpha(0);
}

engine::TemplateRef<CoinVFX> CoinVFXTemplate() {
    return engine::MakeTemplate<CoinVFX>(
        kResourceName, engine::RectLayout::Sized({56, 56}), [](engine::Object& root) {
            auto* image = root.AddComponent<engine::Image>();
            image->sprite = Art::Get().coin;
            image->color = kGold;
            image->raycastTarget = false;  // never swallows a tap meant for the board
            return root.AddComponent<CoinVFX>();
        });
}

void RegisterCoinVFX() { engine::Resources::Register(kResourceName, CoinVFXTemplate()); }

CoinVFX* ShowCoinVFX(engine::Object* parent, engine::Vec2 screenPoint) {
    const auto effect = engine::Resources::Load<engine::Template<CoinVFX>>(kResourceName);
    if (!effect) return nullptr;
    CoinVFX* vfx = engine::Instantiate(*effect, parent);
    if (!vfx) return nullptr;
    PlacePivotAt(vfx->object(), screenPoint);
    engine::Destroy(&vfx->object(), kCoinVFXLifetime);
    return vfx;
}

}  // namespace game
