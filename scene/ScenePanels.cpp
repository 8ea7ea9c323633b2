#include "scene/ScenePanels.hpp"

#include <algorithm>
#include <memory>

#include "engine/Platform.hpp"
#include "engine/Template.hpp"
#include "scene/Arranger.hpp"
#include "scene/GridLayout.hpp"
#include "scene/KeepOnTop.hpp"
#include "scene/Layout.hpp"
#include "scene/Widgets.hpp"
#include "shell/Pause.hpp"
#include "ui/Art.hpp"
#include "ui/Closable.hpp"
#include "ui/MonetizeButton.hpp"
#include "ui/QuitButton.hpp"
#include "ui/SceneNames.hpp"
#include "ui/ThemePanel.hpp"
#include "ui/ThemePreview.hpp"

namespace scene {
namespace {

using engine::Object;

// A see-through dark cover that takes every pointer under it.
void Dim(Object* parent) { Picture(Stretched("dim", parent), nullptr, true)->color = {0, 0, 0, 0.4f}; }

// A band along the edge of a card with the bricks' corners.
engine::SpriteRef SelectedEdge() {
    static const engine::SpriteRef edge = [] {
        const float side = std::min(layout::kPreview.x, layout::kPreview.y);
        auto s = std::make_shared<engine::Sprite>(*game::Art::Get().brick);
        s->name = "SelectedEdge";
        s->id = engine::Sprite::NextId();
        s->outline = layout::kPreviewEdge / side;
        return engine::SpriteRef(s);
    }();
    return edge;
}

engine::TemplateRef<game::ThemePreview> PreviewTemplate() {
    engine::RectLayout layout = engine::RectLayout::Sized(layout::kPreview);
    return engine::MakeTemplate<game::ThemePreview>("ThemePreview", layout, [](Object& root) {
        const game::Art& art = game::Art::Get();
        auto* board = Picture(&root, art.brick, true);
        auto* preview = root.AddComponent<game::ThemePreview>();
        preview->button = root.AddComponent<engine::Button>();
        preview->background.emplace_back(board);

        // Four sample bricks: the theme's first body colours.
        for (int i = 0; i < 4; ++i)
            preview->bricks.emplace_back(Picture(Node("brick", &root, layout::PreviewBrick(i)), art.brick));
        preview->title = Words(Node("Name", &root, layout::PreviewName), "", 17, true);
        preview->price = Words(Node("Price", &root, layout::PreviewPrice), "", 22, true);
        preview->coin = Picture(Node("Coin", &root, layout::PreviewCoin), art.coin, ColorType::Sprite, 6);
        preview->ads = Picture(Node("Ads", &root, layout::PreviewAds), art.playAd);

        // The current theme's card is edged in the current text colour: its own board
        // colour may lie close to the plate under it.
        Object* selected = Stretched("Selected", &root);
        Picture(selected, SelectedEdge(), ColorType::Text);
        preview->checkMarks.emplace_back(selected);

        // The check mark of the current theme, in the current theme's own accent.
        Object* check = Node("Check", &root, layout::PreviewCheck);
        Picture(check, art.circle, ColorType::Sprite, 4);
        Label(check, "Tick", "\u2713", 24, true, ColorType::Label, 4);
        preview->checkMarks.emplace_back(check);
        return preview;
    });
}

}  // namespace

void BuildThemePanel(game::GameSelector& selector, engine::Button* themeButton) {
    Object* root = Stretched("ThemePanel", nullptr);
    root->AddComponent<KeepOnTop>();
    auto* toggle = root->AddComponent<engine::Toggle>();
    toggle->interactable = false;  // opened by the theme button, closed by the hide buttons

    Object* content = Stretched("content", root);
    Dim(content);
    // On the background colour, so that every preview's board stands out, its own too.
    Object* plate = Node("plate", content, layout::ThemePanelPlate);
    Picture(plate, game::Art::Get().brick, ColorType::Background, 0, true);
    Register(*plate, layout::ThemePanelPlate, layout::wide::ThemePanelPlate);
    Register(TextAt(plate, "Title", layout::ThemePanelTitle, "THEMES", 38, true)->object(),
             layout::ThemePanelTitle, layout::wide::ThemePanelTitle);
    auto* close = BrickButton("closeButton", plate, layout::ThemePanelClose, "\u2715", 1);
    Register(close->object(), layout::ThemePanelClose, layout::wide::ThemePanelClose);

    Object* previews = Node("previews", plate, layout::ThemePreviews);
    auto* grid = previews->AddComponent<GridLayout>();
    grid->columns = layout::kPreviewColumns;
    grid->cellSize = layout::kPreview;
    grid->spacing = layout::kPreviewSpacing;
    // Wide, the previews stand in fewer, longer rows.
    Register(*previews, layout::ThemePreviews, layout::wide::ThemePreviews).arranged =
        [grid = engine::Ref<GridLayout>(grid)](Arrangement a) {
            if (!grid) return;
            grid->columns = a == Arrangement::Wide ? layout::wide::kPreviewColumns : layout::kPreviewColumns;
            grid->Arrange();
        };

    auto* play = BrickButton("playButton", plate, layout::ThemePanelPlay, "PLAY", 4);
    auto* offer = PurchaseButtons(game::names::kThemeOffer, plate, layout::ThemePurchase, "BUY");
    Register(play->object(), layout::ThemePanelPlay, layout::wide::ThemePanelPlay);
    Register(offer->object(), layout::ThemePurchase, layout::wide::ThemePurchase);

    auto* closable = content->AddComponent<game::Closable>();
    closable->layer = game::Closable::Layer::Panel;
    closable->close = [toggle = engine::Ref<engine::Toggle>(toggle)] {
        if (toggle) toggle->SetIsOn(false);
    };
    content->SetActive(false);

    // The board shrinks under the panel and comes back when it closes.
    toggle->onValueChanged.Add(selector, [s = &selector](bool on) {
        s->MinimizeCurrentGame(on);
        // The top bar stays whole over the panel's dim: restart shows as it did before.
        const bool over = s->gameOver && s->gameOver->activeSelf();
        if (on && s->isGameAvailable && !over && s->restartButton) s->restartButton->SetActive(true);
    });
    themeButton->onClick.Add(*toggle, [toggle] { toggle->SetIsOn(true); });

    auto* panel = root->AddComponent<game::ThemePanel>();
    panel->showToggle = toggle;
    panel->hideButtons = {close, play};
    panel->content = content;
    panel->themePreviewPrefab = PreviewTemplate();
    panel->themePreviewParent = previews;
    panel->playButton = &play->object();
    panel->monetizeButton = offer;
}

Object* BuildPauseScreen() {
    Object* screen = Stretched("pauseScreen", nullptr);
    screen->AddComponent<KeepOnTop>();
    Dim(screen);
    const bool quit = engine::Platform::CanQuit();
    Object* plate = Node("plate", screen, layout::PausePlate(quit));
    Picture(plate, game::Art::Get().brick, ColorType::Field, 0, true);
    TextAt(plate, "Title", layout::PauseTitle(quit), "PAUSED", 42, true);
    auto* resume = BrickButton("resumeButton", plate, layout::PauseResume(quit), "RESUME", 4);
    resume->onClick.Add(*screen, [screen] { screen->SetActive(false); });
    if (quit)
        BrickButton("quitButton", plate, layout::PauseQuit, "QUIT", 1)
            ->object()
            .AddComponent<game::QuitButton>();
    screen->AddComponent<game::Pause>();
    screen->AddComponent<game::Closable>()->layer = game::Closable::Layer::Panel;
    screen->SetActive(false);
    return screen;
}

}  // namespace scene
