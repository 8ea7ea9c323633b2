#include "shell/BrickTemplates.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/Engine.hpp"
#include "engine/UI.hpp"
#include "ui/FittedText.hpp"
#include "ui/SetThemeColor.hpp"

namespace game {

namespace {

engine::RectLayout BrickLayout(const BrickLook& look) {
    engine::RectLayout layout;
    layout.anchorMin = layout.anchorMax = {0, 0};
    layout.pivot = look.pivot;
    // The brick sits a little inside its cell, so neighbours show a thin gap.
    layout.sizeDelta = look.cellSize * (1.f - std::clamp(look.gap, 0.f, 0.5f));
    return layout;
}

engine::SpriteRef BodySprite(const BrickLook& look, const std::string& name) {
    const bool hexagon = look.shape == engine::SpriteShape::Hexagon;
    return engine::MakeShapeSprite(name, look.shape, hexagon ? 0.f : look.cornerRadius);
}

engine::Image* AddBody(engine::Object& root, const engine::SpriteRef& body) {
    auto* image = root.AddComponent<engine::Image>();
    image->sprite = body;
    image->raycastTarget = true;
    return image;
}

engine::AnimatorControllerRef BuildBrickController() {
    using engine::AnimKey;
    using engine::Vec2;
    auto c = std::make_shared<engine::AnimatorController>();
    c->entry = "Default";
    c->unscaledTime = false;
    c->states = {
        {"Default", {AnimKey{0.1f, Vec2{1, 1}, 1.f, {}}}, false, ""},
        // A short pop as the brick arrives.
        {"Land", {AnimKey{0.f, Vec2{0.6f, 0.6f}, {}, {}}, AnimKey{0.2f, Vec2{1, 1}, 1.f, {}}}, false, ""},
        // A quick swell when the brick takes in its group.
        {"Merge",
         {AnimKey{0.1f, Vec2{1.15f, 1.15f}, {}, {}}, AnimKey{0.25f, Vec2{1, 1}, 1.f, {}}},
         false,
         ""},
        // The selected brick pulses until told to stop, in ten steps a second: a pulse that
        // changes every frame would keep the window drawing all the while it is selected.
        {"Blink",
         {AnimKey{0.f, Vec2{1, 1}, 1.f, {}}, AnimKey{0.4f, {}, 0.45f, {}}, AnimKey{0.8f, {}, 1.f, {}}},
         true,
         "",
         10},
    };
    for (const char* name : {"Land", "Merge", "Blink", "Default"}) c->transitions.push_back({"", name, name});
    return c;
}

engine::AnimatorControllerRef BuildBoardController() {
    using engine::AnimKey;
    using engine::Vec2;
    auto c = std::make_shared<engine::AnimatorController>();
    c->entry = "Big";
    c->unscaledTime = true;
    c->states = {
        {"Big", {AnimKey{0.3f, Vec2{1, 1}, {}, {}}}, false, ""},
        {"Middle", {AnimKey{0.3f, Vec2{0.82f, 0.82f}, {}, {}}}, false, ""},
        {"Small", {AnimKey{0.3f, Vec2{0.6f, 0.6f}, {}, {}}}, false, ""},
    };
    for (const char* name : {"Big", "Middle", "Small"}) c->transitions.push_back({"", name, name});
    return c;
}

}  // namespace

engine::AnimatorControllerRef BrickAnimatorController() {
    static const engine::AnimatorControllerRef controller = BuildBrickController();
    return controller;
}

engine::AnimatorControllerRef BoardAnimatorController() {
    static const engine::AnimatorControllerRef controller = BuildBoardController();
    return controller;
}

engine::TemplateRef<NumberedBrick> NumberedBrickTemplate(const BrickLook& look) {
    const engine::SpriteRef body = BodySprite(look, look.name);
    const float fontSize = look.fontSize > 0 ? look.fontSize : look.cellSize.y * 0.45f;
    const float moveDuration = look.moveDuration;
    const CollectionType collection = look.collection;
    const float glyphInset = std::min(look.cellSize.x, look.cellSize.y) * 0.18f;

    return engine::MakeTemplate<NumberedBrick>(look.name, BrickLayout(look), [=](engine::Object& root) {
        engine::Image* image = AddBody(root, body);
        root.AddComponent<engine::Animator>()->controller = BrickAnimatorController();

        engine::Object* labelObject = engine::CreateObject("Label", &root);
        labelObject->rect().Apply(engine::RectLayout::Stretch());
        // Numbers shrink to stay inside the brick; ones too long for that show their
        // compact form.
        auto* text = labelObject->AddComponent<FittedText>();
        text->compact = true;
        text->fontSize = fontSize;
        text->bold = true;
        text->raycastTarget = false;

        engine::Object* glyphObject = engine::CreateObject("LabelImage", &root);
        engine::RectLayout glyphLayout = engine::RectLayout::Stretch();
        glyphLayout.sizeDelta = {-glyphInset, -glyphInset};
        glyphObject->rect().Apply(glyphLayout);
        auto* glyph = glyphObject->AddComponent<engine::Image>();
        glyph->raycastTarget = false;
        glyph->setEnabled(false);  // shown by the theme when it draws numbers as pictures

        auto* brick = root.AddComponent<NumberedBrick>();
        brick->sprite = image;
        brick->label = static_cast<engine::Text*>(text);
        brick->labelImage = glyph;
        brick->moveDuration = moveDuration;
        brick->sritesCollection = collection;
        return brick;
    });
}

engine::TemplateRef<Brick> EmptyBrickTemplate(const BrickLook& look) {
    // Same layout and shape as the numbered bricks, so the two line up cell for cell.
    const engine::SpriteRef body = BodySprite(look, look.name + "Empty");
    return engine::MakeTemplate<Brick>(look.name + "Empty", BrickLayout(look), [=](engine::Object& root) {
        engine::Image* image = AddBody(root, body);
        root.AddComponent<SetThemeColor>()->colorType = SetThemeColor::ColorType::Empty;
        auto* brick = root.AddComponent<Brick>();
        brick->sprite = image;
        return brick;
    });
}

engine::Ref<PlaySfx> AddSoundEffect(engine::Object& root, const char* name, engine::AudioClipRef clip,
                                    float minPitch, float maxPitch) {
    engine::Object* o = engine::CreateObject(name, &root);
    auto* source = o->AddComponent<engine::AudioSource>();
    source->clip = std::move(clip);
    auto* sfx = o->AddComponent<PlaySfx>();
    sfx->source = source;
    sfx->minPitch = minPitch;
    sfx->maxPitch = maxPitch;
    sfx->playOnAwake = false;
    return sfx;
}

engine::Object* SizedChild(const char* name, engine::Object* parent, engine::Vec2 position,
                           engine::Vec2 size) {
    engine::Object* o = engine::CreateObject(name, parent);
    engine::RectLayout layout = engine::RectLayout::Sized(size);
    layout.anchoredPosition = position;
    o->rect().Apply(layout);
    return o;
}

}  // namespace game
