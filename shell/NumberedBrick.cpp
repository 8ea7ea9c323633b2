#include "shell/NumberedBrick.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/Animator.hpp"
#include "engine/Time.hpp"
#include "ui/ThemeController.hpp"

namespace game {

namespace {
const int kLand = engine::Animator::StringToHash("Land");
const int kMerge = engine::Animator::StringToHash("Merge");
const int kBlink = engine::Animator::StringToHash("Blink");
const int kDefault = engine::Animator::StringToHash("Default");

constexpr float kAnimationDelay = 0.25f;

// Clamped lookup that tolerates an empty table (a theme asset missing a table must not
// crash the board; the element simply keeps its colour).
template <class T>
const T* Clamped(const std::vector<T>& table, int index) {
    if (table.empty()) return nullptr;
    if (index < 0) index = 0;
    if (index >= static_cast<int>(table.size())) index = static_cast<int>(table.size()) - 1;
    return &table[static_cast<size_t>(index)];
}

// The table repeats; a negative index wraps from the end instead of leaving the table.
const engine::Color& Cycled(const std::vector<engine::Color>& table, int index) {
    const int n = static_cast<int>(table.size());
    return table[static_cast<size_t>(((index % n) + n) % n)];
}
}  // namespace

void NumberedBrick::SetNumber(int value) {
    number = value;
    if (label) label->text = std::to_string(value);
}

void NumberedBrick::SetColorIndex(int value) {
    colorIndex = value;
    if (const ThemePresetRef& theme = ThemeController::Instance().CurrentTheme()) UpdateColors(*theme);
}

void NumberedBrick::UpdateColors(const ThemePreset& theme) {
    const int c = colorIndex;
    const bool textLabels = theme.label.labelType == LabelType::Text;

    if (label) {
        if (labelImage) labelImage->setEnabled(false);
        label->setEnabled(textLabels);
        if (const auto* color = Clamped(theme.labelColors, c)) label->color = *color;
    }

    if (labelImage && theme.label.labelType == LabelType::Sprite) {
        const SpritesCollectionRef& set = sritesCollection == CollectionType::Linear
                                              ? theme.label.linearCollection
                                              : theme.label.parallelCollection;
        if (set) {
            if (const auto* glyph = Clamped(set->sprites(), c)) labelImage->sprite = *glyph;
            if (const auto* color = Clamped(theme.labelColors, c)) labelImage->color = *color;
        }
        labelImage->setEnabled(set != nullptr);
    }

    if (sprite) {
        const engine::Color* body = nullptr;
        if (!label && !theme.spriteNoLabelColors.empty())
            body = &Cycled(theme.spriteNoLabelColors, c);
        else
            body = Clamped(theme.spriteColors, c);
        if (body) sprite->color = *body;
    }
}

void NumberedBrick::Awake() { rectTransform = &rect(); }

void NumberedBrick::OnEnable() {
    if (subscribed) return;
    subscribed = true;
    ThemeController& themes = ThemeController::Instance();
    if (const ThemePresetRef& theme = themes.CurrentTheme()) UpdateColors(*theme);
    // Bound to the brick, so a brick that dies without OnDestroy is never called either.
    themeHandle = themes.ThemeChanged.Add(*this, [this](const ThemePreset& theme) { UpdateColors(theme); });
}

void NumberedBrick::OnDestroy() {
    if (!subscribed) return;
    subscribed = false;
    // A controller already dropped (end of a run) is not built again just to unsubscribe.
    if (ThemeController::HasInstance()) ThemeController::Instance().ThemeChanged.Remove(themeHandle);
}

void NumberedBrick::DoLocalMove(engine::Vec2 target, Completion done) {
    StartRoutine(LocalMove(target, std::move(done)));
}

void NumberedBrick::DoLocalPath(std::vector<engine::Vec2> path, Completion done) {
    if (path.empty()) {
        if (done) done();
        return;
    }
    const engine::Vec2 next = path.front();
    path.erase(path.begin());
    DoLocalMove(next, [this, rest = std::move(path), done = std::move(done)]() mutable {
        DoLocalPath(std::move(rest), std::move(done));
    });
}

void NumberedBrick::DoLandingAnimation(Completion done, int cellsFallen) {
    // The squash grows with the fall: none for a brick that stayed, whole from kFullLandingCells.
    const int depth = std::clamp(cellsFallen, 0, kFullLandingCells);
    if (auto* animator = GetComponent<engine::Animator>())
        animator->SetTrigger(kLand, static_cast<float>(depth) / static_cast<float>(kFullLandingCells));
    StartRoutine(DelayedCall(std::move(done), kAnimationDelay));
}

void NumberedBrick::DoMergingAnimation(Completion done) {
    SetTrigger(kMerge);
    StartRoutine(DelayedCall(std::move(done), kAnimationDelay));
}

void NumberedBrick::DoBlinkingAnimation() {
    // A stop asked for in the same frame must not win over this later start.
    if (auto* animator = GetComponent<engine::Animator>()) animator->ResetTrigger(kDefault);
    SetTrigger(kBlink);
}

void NumberedBrick::DoStopBlinking() {
    if (auto* animator = GetComponent<engine::Animator>()) animator->ResetTrigger(kBlink);
    SetTrigger(kDefault);
}

void NumberedBrick::SetTrigger(int id) {
    if (auto* animator = GetComponent<engine::Animator>()) animator->SetTrigger(id);
}

// Slides the brick to `target` over one moveDuration of game time, then reports.
engine::Routine NumberedBrick::LocalMove(engine::Vec2 target, Completion done) {
    engine::Rect& rt = rectTransform ? *rectTransform : rect();
    const engine::Vec2 start = rt.anchoredPosition();
    float t = engine::Time::deltaTime();
    while (t < moveDuration) {
        rt.setAnchoredPosition(engine::Lerp(start, target, t / moveDuration));
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
    }
    rt.setAnchoredPosition(target);
    if (done) done();
}

// Waits `delay` seconds of game time (frozen at time scale 0), then reports.
engine::Routine NumberedBrick::DelayedCall(Completion done, float delay) {
    co_await engine::Seconds{delay};
    if (done) done();
}

}  // namespace game
