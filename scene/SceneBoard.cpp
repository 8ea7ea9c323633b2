#include "scene/SceneBoard.hpp"

#include <map>
#include <memory>
#include <string>

#include "games/Descriptors.hpp"
#include "scene/Arranger.hpp"
#include "scene/GameTitle.hpp"
#include "scene/KeepOnTop.hpp"
#include "scene/Layout.hpp"
#include "scene/Scene.hpp"
#include "scene/Widgets.hpp"
#include "ui/Art.hpp"
#include "ui/FittedText.hpp"
#include "ui/SceneNames.hpp"
#include "ui/ScoreCounter.hpp"
#include "ui/TopScoreCounter.hpp"

namespace scene {
namespace {

using engine::Object;

// A caption over a number that shrinks to fit its box.
Object* Counter(const char* name, const char* caption, const engine::RectLayout& at, bool best) {
    Object* box = Node(name, nullptr, at);
    Label(Node("Caption", box, layout::CounterCaption), "Text", caption, 20, true);
    Object* value = Node("Value", box, layout::CounterValue);
    auto* t = value->AddComponent<game::FittedText>();
    t->fontSize = 34;
    t->bold = true;
    t->fill = 1;
    Themed(value, ColorType::Text);
    if (best)
        value->AddComponent<game::TopScoreCounter>();
    else
        value->AddComponent<game::ScoreCounter>();
    return box;
}

}  // namespace

void BuildTitleAndCounters() {
    Object* title = Node("title", nullptr, layout::Title);
    Register(*title, layout::Title, layout::wide::Title);
    // The longest title fits between the title row's buttons at this size.
    Label(title, "Text", "", 35, true)->object().AddComponent<GameTitle>()->titles = [] {
        std::map<std::string, std::string> m;
        for (const game::GameDescriptor& g : game::Games()) m[g.id] = g.title;
        return m;
    }();
    Register(*Counter("score", "SCORE", layout::ScoreCounter, false), layout::ScoreCounter,
             layout::wide::ScoreCounter);
    Register(*Counter("topScore", "BEST", layout::BestCounter, true), layout::BestCounter,
             layout::wide::BestCounter);
}

Object* BuildBoardCover() {
    Object* blocker = Node("fieldBlocker", nullptr, layout::BoardCover);
    auto* cover = Picture(blocker, nullptr, ColorType::Background, 0, true);
    cover->color = {0, 0, 0, 0.38f};
    blocker->GetComponent<game::SetThemeColor>()->setAlpha = false;  // keep the cover see-through
    blocker->AddComponent<KeepOnTop>();
    // The cover dims and blocks the board's side only.
    Register(*blocker, layout::BoardCover, [](engine::Vec2 screen, const engine::RectLayout&) {
        return layout::At({0, 0}, {screen.x - layout::wide::kColumn, screen.y}, layout::kLeft, layout::kLeft);
    });
    blocker->SetActive(false);
    return blocker;
}

Paging BuildPaging() {
    const game::Art& art = game::Art::Get();
    Paging p;
    p.row = Node("navigation", nullptr, layout::Paging);
    Register(*p.row, layout::Paging, layout::wide::Paging);
    p.previous = BrickButton("previous", p.row, layout::PreviousPage, "", 1, art.chevronLeft);
    p.next = BrickButton("next", p.row, layout::NextPage, "", 1, art.chevronRight);
    const int count = static_cast<int>(game::Games().size());
    for (int i = 0; i < count; ++i) {
        Object* dot = Node("page" + std::to_string(i), p.row, layout::PageDot(i, count));
        // The text colour, faint for the other pages: it stands out on every theme's
        // background, where the board's colours need not.
        Picture(dot, art.circle, ColorType::Text)->color.a = layout::kPageDotOffAlpha;
        dot->GetComponent<game::SetThemeColor>()->setAlpha = false;
        auto* onImg = Picture(Node("On", dot, layout::PageDotOn), art.circle, ColorType::Text);
        auto* t = dot->AddComponent<engine::Toggle>();
        t->interactable = false;  // page indicators, not controls
        t->graphic = onImg;
        p.pages.emplace_back(t);
    }
    return p;
}

void KeepCoverOffPaging(Object& cover, const Object& paging) {
    const Placed* row = paging.GetComponent<Placed>();
    const engine::RectLayout& at = row ? row->upright : paging.rect().layout();
    const float rowTop = at.anchoredPosition.y + at.sizeDelta.y / 2;  // from the screen's bottom
    const engine::RectLayout& c = layout::BoardCover;
    const float top = c.anchoredPosition.y + c.sizeDelta.y / 2;  // from the screen's centre
    // Hung from the centre, standing on the bottom: any screen height keeps both edges.
    engine::RectLayout upright = c;
    upright.anchorMin = {0.5f, 0};
    upright.anchorMax = {0.5f, 0.5f};
    upright.pivot = layout::kTop;
    upright.anchoredPosition = {0, top};
    upright.sizeDelta = {c.sizeDelta.x, top - rowTop};
    if (Placed* p = cover.GetComponent<Placed>()) p->upright = upright;
    cover.rect().Apply(upright);
}

game::GameSelector* BuildCarousel(const CarouselParts& parts) {
    Object* selectorObj = engine::CreateObject(game::names::kGameSelector);
    auto* selector = selectorObj->AddComponent<game::GameSelector>();
    for (const game::GameDescriptor& g : game::Games()) selector->gamePresets.push_back(g.Preset());
    selector->navigation = parts.paging.row;
    selector->fieldBlocker = parts.cover;
    selector->next = parts.paging.next;
    selector->previous = parts.paging.previous;
    selector->toggles = parts.paging.pages;
    selector->restartButton = parts.restartButton;
    selector->priceLabel = parts.price;
    selector->monetizeButton = parts.purchase;
    selector->gameOver = parts.gameOver;
    return selector;
}

}  // namespace scene
