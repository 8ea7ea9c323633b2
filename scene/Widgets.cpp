#include "scene/Widgets.hpp"

#include "scene/Layout.hpp"
#include "ui/Art.hpp"

namespace scene {

engine::Object* Node(std::string name, engine::Object* parent, const engine::RectLayout& at) {
    engine::Object* o = engine::CreateObject(std::move(name), parent);
    o->rect().Apply(at);
    return o;
}

engine::Object* Stretched(std::string name, engine::Object* parent) {
    return Node(std::move(name), parent, engine::RectLayout::Stretch());
}

game::SetThemeColor* Themed(engine::Object* o, ColorType type, int index) {
    // Adds a new component at each call, so call it once per object. The colour itself is not set
    // here, only which theme colour to use.
    auto* c = o->AddComponent<game::SetThemeColor>();
    c->colorType = type;
    c->index = index;
    return c;
}

engine::Image* Picture(engine::Object* o, engine::SpriteRef sprite, bool raycast) {
    auto* img = o->AddComponent<engine::Image>();
    img->sprite = std::move(sprite);
    // Off unless asked for, so icons and decorations let taps through; the button builders pass
    // true for their background.
    img->raycastTarget = raycast;
    return img;
}

engine::Image* Picture(engine::Object* o, engine::SpriteRef sprite, ColorType color, int index,
                       bool raycast) {
    engine::Image* img = Picture(o, std::move(sprite), raycast);
    Themed(o, color, index);
    return img;
}

engine::Text* Words(engine::Object* o, const std::string& text, float size, bool bold) {
    auto* t = o->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->bold = bold;
    return t;
}

engine::Text* Words(engine::Object* o, const std::string& text, float size, bool bold, ColorType color,
                    int index) {
    engine::Text* t = Words(o, text, size, bold);
    Themed(o, color, index);
    return t;
}

engine::Text* Label(engine::Object* parent, const std::string& name, const std::string& text, float size,
                    bool bold, ColorType color, int index) {
    // The text gets a child of its own, so it can carry a different theme colour from the parent's
    // picture. BrickButton relies on this: its face uses Sprite and its text Label, both with the
    // same index.
    return Words(Stretched(name, parent), text, size, bold, color, index);
}

engine::Text* TextAt(engine::Object* parent, const std::string& name, const engine::RectLayout& at,
                     const std::string& text, float size, bool bold) {
    return Words(Node(name, parent, at), text, size, bold, ColorType::Text);
}

engine::Button* BrickButton(const std::string& name, engine::Object* parent, const engine::RectLayout& at,
                            const std::string& text, int colorIndex, engine::SpriteRef icon) {
    engine::Object* o = Node(name, parent, at);
    // Icon and label are scaled from this, so `at` must hold the button's real size in sizeDelta.
    // With a label share of 0.5, a button 60 high would get text of size 30.
    const engine::Vec2 size = at.sizeDelta;
    Picture(o, game::Art::Get().brick, ColorType::Sprite, colorIndex, true);
    // Icon and text are each optional, and an absent one leaves no child behind.
    if (icon)
        Picture(Node("Icon", o, layout::Centred(size * layout::kButtonIconShare)), std::move(icon),
                ColorType::Label, colorIndex);
    if (!text.empty())
        Label(o, "Text", text, size.y * layout::kButtonLabelShare, true, ColorType::Label, colorIndex);
    return o->AddComponent<engine::Button>();
}

engine::Button* RoundButton(const std::string& name, engine::Object* parent, const engine::RectLayout& at,
                            engine::SpriteRef icon, const engine::RectLayout& iconAt) {
    engine::Object* o = Node(name, parent, at);
    Picture(o, game::Art::Get().circle, ColorType::Field, 0, true);
    // `iconAt` matters only when there is an icon; without one the caller may add its own label,
    // as the help button does.
    if (icon) Picture(Node("Icon", o, iconAt), std::move(icon), ColorType::Text);
    return o->AddComponent<engine::Button>();
}

game::MonetizeButton* PurchaseButtons(const std::string& name, engine::Object* parent,
                                      const engine::RectLayout& at, const std::string& buyText) {
    engine::Object* group = Node(name, parent, at);
    // Buy and watch use the same slot, so they would overlap if shown together. Nothing is hidden
    // here: choosing what to show is left to MonetizeButton.
    auto* buy = BrickButton("buy", group, layout::PurchaseButton, buyText, 4);
    auto* watch = BrickButton("watchAds", group, layout::PurchaseButton, "WATCH AD", 5);
    auto* getCoins = BrickButton("getCoins", group, layout::GetCoinsButton, "GET COINS", 2);
    engine::Object* loading = Node("loading", group, layout::PurchaseLoading);
    Picture(loading, game::Art::Get().circle, ColorType::Text);
    auto* offer = group->AddComponent<game::MonetizeButton>();
    // The pointers are how others reach the buttons: the reward bindings attach to watchAds and
    // getCoins through them, and the selector's group is told apart by the returned component.
    offer->buy = buy;
    offer->watchAds = watch;
    offer->getCoins = getCoins;
    offer->loading = loading;
    return offer;
}

}  // namespace scene
