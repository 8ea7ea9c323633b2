#pragma once
// Where everything of the scene sits: every rectangle the builders place, by name. A rect is
// its size and the offset of its pivot from an anchor point of its parent (the logical screen
// for the scene's roots), so the top bar hangs from the screen's top edge and the paging row
// stands on its bottom edge.
#include "engine/DisplayList.hpp"
#include "engine/Math.hpp"
#include "engine/Rect.hpp"

namespace scene::layout {

using engine::RectLayout;
using engine::Vec2;

// Anchor points and pivots, as fractions of the parent.
inline constexpr Vec2 kCentre{0.5f, 0.5f};
inline constexpr Vec2 kTop{0.5f, 1};
inline constexpr Vec2 kBottom{0.5f, 0};
inline constexpr Vec2 kLeft{0, 0.5f};
inline constexpr Vec2 kTopLeft{0, 1};
inline constexpr Vec2 kTopRight{1, 1};

// A rect of `size` whose pivot sits `pos` from the `anchor` point of its parent.
constexpr RectLayout At(Vec2 pos, Vec2 size, Vec2 anchor = kCentre, Vec2 pivot = kCentre) {
    RectLayout l;
    l.anchorMin = l.anchorMax = anchor;
    l.pivot = pivot;
    l.anchoredPosition = pos;
    l.sizeDelta = size;
    return l;
}
// A rect of `size` centred in its parent.
constexpr RectLayout Centred(Vec2 size) { return At({0, 0}, size); }

// ---------------------------------------------------------------- widgets

// A round button of the top bar and the title row, and its icon.
inline constexpr Vec2 kRoundButton{56, 56};
// The icon and the label of a brick-coloured button, as shares of the button.
inline constexpr float kButtonIconShare = 0.62f;
inline constexpr float kButtonLabelShare = 0.38f;  // of the height: the font size
// The common brick buttons: a purchase or panel action, the wider get-coins one, and the
// smaller actions of the service overlays.
inline constexpr Vec2 kActionButton{260, 72};
inline constexpr Vec2 kOverlayButton{200, 64};
inline constexpr Vec2 kOverlayPairButton{190, 64};
inline constexpr Vec2 kHouseAdButton{180, 64};
// Edge width of the keyboard's focus ring and board cursor.
inline constexpr float kRingWidth = 4;

// ---------------------------------------------------------------- top bar

// Its row hangs this far below the screen's top edge.
inline constexpr float kTopBarY = -48;
// The coin count on the left: its icon, then the digits, wide enough for ten of them and
// short of the restart button.
inline constexpr RectLayout Coins = At({24, kTopBarY}, {304, 48}, kTopLeft, kLeft);
inline constexpr RectLayout CoinsIcon = At({22, 0}, {40, 40}, kLeft);
inline constexpr RectLayout CoinsText = At({54, 0}, {250, 48}, kLeft, kLeft);
// Round buttons from the right edge inwards, one slot each.
constexpr RectLayout TopBarButton(int slot) {
    return At({-44.f - 68.f * static_cast<float>(slot), kTopBarY}, kRoundButton, kTopRight);
}
inline constexpr RectLayout SoundButton = TopBarButton(0);
inline constexpr RectLayout SoundIcon = Centred({36, 36});
inline constexpr RectLayout RestartButton = TopBarButton(1);
inline constexpr RectLayout RestartIcon = Centred({34, 34});
inline constexpr RectLayout LeaderboardButton = TopBarButton(2);
inline constexpr RectLayout LeaderboardIcon = Centred({30, 30});
// Where the games service hands the signed-in player's picture, undrawn: the leaderboard screen
// shows it.
inline constexpr RectLayout PlayerPicture = At({26, -26}, {20, 20});

// ---------------------------------------------------------------- title row

// Its buttons keep a gap above and below from the top bar's and the counters.
inline constexpr float kTitleRowY = -116;
// Between the help button and its mirror image, so the longest title keeps clear of both.
inline constexpr float kTitleInset = 148;
inline constexpr RectLayout Title = At({0, kTitleRowY}, {engine::kScreenWidth - 2 * kTitleInset, 56}, kTop);
// Round buttons at the row's two ends: the top bar keeps its width for the largest coin count.
inline constexpr RectLayout PauseButton = At({44, kTitleRowY}, kRoundButton, kTopLeft);
// The pause sign's two bars.
inline constexpr RectLayout PauseBars[] = {At({-7, 0}, {8, 26}), At({7, 0}, {8, 26})};
inline constexpr RectLayout ThemeButton = At({-44, kTitleRowY}, kRoundButton, kTopRight);
inline constexpr RectLayout ThemeIcon = Centred({36, 36});
// After the pause button.
inline constexpr RectLayout HelpButton = At({108, kTitleRowY}, kRoundButton, kTopLeft);

// ---------------------------------------------------------------- counters

// Each counter has the band between the screen's edge and the widest next-bricks preview
// (the hexagonal board's, 170 wide); a long score shrinks to stay in it.
inline constexpr float kCounterWidth = 164;
inline constexpr float kCounterMargin = 8;  // from the screen's edge
inline constexpr float kCounterX = engine::kScreenWidth / 2 - kCounterMargin - kCounterWidth / 2;
// Below the title row's buttons with a gap, above the tallest board.
inline constexpr float kCountersY = -184;
inline constexpr RectLayout ScoreCounter = At({-kCounterX, kCountersY}, {kCounterWidth, 62}, kTop);
inline constexpr RectLayout BestCounter = At({kCounterX, kCountersY}, {kCounterWidth, 62}, kTop);
inline constexpr RectLayout CounterCaption = At({0, 17}, {kCounterWidth, 24});
inline constexpr RectLayout CounterValue = At({0, -11}, {kCounterWidth, 38});

// ---------------------------------------------------------------- board area

// On an upright screen taller than the design's, a board narrower than the screen grows by
// up to this much towards its width.
inline constexpr float kMostBoardGrowth = 1.1f;
inline constexpr float kBoardEdgeGap = 4;  // between the grown game and the screen's edges

// The cover over the board of a locked or finished game: the screen's width.
inline constexpr RectLayout BoardCover = At({0, -40}, {engine::kScreenWidth, 620});

// The price of a locked game on a plate: the lock above, the price and its currency below.
// The plate and the purchase buttons sit on the shown board's centre (the falling game's is
// left of the screen's, beside its NEXT box), these far from it.
inline constexpr Vec2 kLockPlateFromBoard{0, 60};
inline constexpr Vec2 kPurchaseFromBoard{0, -90};
inline constexpr RectLayout LockPlate = At({0, 40}, {300, 150});
inline constexpr RectLayout LockPlateBack = Centred({300, 150});
inline constexpr RectLayout Lock = At({0, 36}, {56, 56});
inline constexpr RectLayout PriceRow = At({0, -32}, {300, 52});
inline constexpr RectLayout PriceText = Centred({240, 52});
inline constexpr RectLayout PriceCoin = At({84, 0}, {40, 40});
inline constexpr RectLayout PriceAds = At({84, 0}, {44, 44});

// A group of purchase buttons, one shown at a time, all centred on the group.
inline constexpr Vec2 kPurchaseGroup{300, 80};
inline constexpr RectLayout GamePurchase = At({0, -110}, kPurchaseGroup);
inline constexpr RectLayout PurchaseButton = Centred(kActionButton);
inline constexpr RectLayout GetCoinsButton = Centred(kActionButton);
inline constexpr RectLayout PurchaseLoading = Centred({48, 48});

// Game over: a strip below the shrunk board and above the paging row; the words on the
// left, the button on the right.
inline constexpr RectLayout GameOver = At({0, -286}, {500, 76});
inline constexpr RectLayout GameOverTitle = At({-100, 14}, {290, 36});
inline constexpr RectLayout GameOverHint = At({-100, -19}, {290, 26});
inline constexpr RectLayout PlayAgain = At({148, 0}, {188, 64});

// ---------------------------------------------------------------- paging

// The paging row stands on the screen's bottom edge, the screen's width; the banner strip
// pushes it up by its height and this gap.
inline constexpr RectLayout Paging = At({0, 70}, {engine::kScreenWidth, 90}, kBottom);
inline constexpr float kBannerGap = 8;
inline constexpr RectLayout PreviousPage = At({-210, 0}, {76, 76});
inline constexpr RectLayout NextPage = At({210, 0}, {76, 76});
inline constexpr float kPageDotSpacing = 34;
inline constexpr Vec2 kPageDot{18, 18};
// The dot of page `i` of `count`, the row centred.
constexpr RectLayout PageDot(int i, int count) {
    return At({(static_cast<float>(i) - (static_cast<float>(count) - 1) / 2) * kPageDotSpacing, 0}, kPageDot);
}
inline constexpr RectLayout PageDotOn = Centred(kPageDot);
// The other pages' dots let this much of their colour through.
inline constexpr float kPageDotOffAlpha = 0.6f;

// ---------------------------------------------------------------- theme panel

inline constexpr RectLayout ThemePanelPlate = At({0, -10}, {500, 700});
// The title keeps clear of the close button in the plate's corner.
inline constexpr RectLayout ThemePanelTitle = At({0, 300}, {300, 50});
inline constexpr RectLayout ThemePanelClose = At({-36, -36}, kRoundButton, kTopRight);
// The previews, three to a row.
inline constexpr RectLayout ThemePreviews = At({0, 50}, {470, 380});
inline constexpr int kPreviewColumns = 3;
inline constexpr Vec2 kPreviewSpacing{12, 14};
inline constexpr RectLayout ThemePanelPlay = At({0, -290}, kActionButton);
inline constexpr RectLayout ThemePurchase = At({0, -290}, kPurchaseGroup);

// One theme's preview: four sample bricks, its name, its price, the current one's check.
inline constexpr Vec2 kPreview{140, 176};
// Width of the edge that marks the current theme's card.
inline constexpr float kPreviewEdge = 4;
constexpr RectLayout PreviewBrick(int i) {
    return At({i % 2 == 0 ? -26.f : 26.f, i < 2 ? 50.f : 0.f}, {46, 46});
}
inline constexpr RectLayout PreviewName = At({0, -40}, {136, 24});
inline constexpr RectLayout PreviewPrice = At({-12, -68}, {90, 30});
inline constexpr RectLayout PreviewCoin = At({40, -68}, {24, 24});
inline constexpr RectLayout PreviewAds = At({40, -68}, {26, 26});
inline constexpr RectLayout PreviewCheck = At({-10, -10}, {34, 34}, kTopRight);

// ---------------------------------------------------------------- pause screen

// Taller where the app may quit, for the quit button under the resume one.
constexpr RectLayout PausePlate(bool quit) { return Centred({400, quit ? 330.f : 240.f}); }
constexpr RectLayout PauseTitle(bool quit) { return At({0, quit ? 110.f : 66.f}, {380, 56}); }
constexpr RectLayout PauseResume(bool quit) { return At({0, quit ? 20.f : -30.f}, kActionButton); }
inline constexpr RectLayout PauseQuit = At({0, -80}, kActionButton);

// ---------------------------------------------------------------- service overlays

// The rating prompt: five stars in a row.
inline constexpr Vec2 kRatePanel{440, 330};
inline constexpr RectLayout RateTitle = At({0, 115}, {420, 44});
inline constexpr RectLayout RateHint = At({0, 72}, {420, 30});
inline constexpr Vec2 kRateStar{64, 64};
constexpr RectLayout RateStar(int n) { return At({static_cast<float>(n - 3) * 72.f, 10}, kRateStar); }
inline constexpr RectLayout RateStarLit = Centred(kRateStar);
inline constexpr RectLayout RateWarning = At({0, -45}, {420, 26});
inline constexpr RectLayout RateLater = At({0, -110}, kOverlayButton);

// The first-start tutorial and the help screen: a square clip under the title.
inline constexpr float kClipSide = 360;
inline constexpr Vec2 kTutorialPanel{460, 620};
inline constexpr RectLayout TutorialTitle = At({0, 262}, {440, 50});
inline constexpr RectLayout TutorialClip = At({0, 40}, {kClipSide, kClipSide});
inline constexpr RectLayout TutorialHint = At({0, -170}, {440, 30});
inline constexpr RectLayout TutorialReplay = At({-105, -250}, kOverlayPairButton);
inline constexpr RectLayout TutorialClose = At({105, -250}, kOverlayPairButton);

// The help screen shows the shown game's clip with its rule in one line under it, then the
// keys, a line each.
inline constexpr Vec2 kHowToPlayPanel{460, 780};
inline constexpr RectLayout HowToPlayTitle = At({0, 342}, {440, 50});
inline constexpr RectLayout HowToPlayClip = At({0, 130}, {kClipSide, kClipSide});
inline constexpr RectLayout HowToPlayCaption = At({0, -76}, {440, 30});
inline constexpr float kHowToPlayKeyPitch = 26;
constexpr RectLayout HowToPlayKey(int i) {
    return At({0, -116 - kHowToPlayKeyPitch * static_cast<float>(i)}, {440, 24});
}
inline constexpr RectLayout HowToPlayClose = At({0, -320}, kOverlayButton);

// The house ads: one ad shown at a time in the same place.
inline constexpr Vec2 kHouseAdsPanel{440, 320};
inline constexpr RectLayout HouseAdsCaption = At({0, 120}, {420, 30});
inline constexpr RectLayout HouseAd = At({0, 40}, {420, 110});
inline constexpr RectLayout HouseAdTitle = At({0, 10}, {420, 50});
inline constexpr RectLayout HouseAdId = At({0, -30}, {420, 24});
inline constexpr RectLayout HouseAdOpen = At({-100, -100}, kHouseAdButton);
inline constexpr RectLayout HouseAdClose = At({100, -100}, kHouseAdButton);

// ---------------------------------------------------------------- notice

// A line for the player over the bottom of the board, above the paging row.
inline constexpr RectLayout Notice = At({0, 236}, {500, 60}, kBottom);
inline constexpr RectLayout NoticeText = At({0, 12}, {480, 28});
inline constexpr RectLayout NoticeDetail = At({0, -14}, {480, 22});

// After a restart, the offer to take it back, in the title's place for its few seconds: the
// buttons around and the new board take taps as ever. The words left, the button right.
inline constexpr RectLayout RestartUndo = Title;
inline constexpr RectLayout RestartUndoText = At({-60, 0}, {120, 30});
inline constexpr RectLayout RestartUndoButton = At({66, 0}, {108, 56});

// ---------------------------------------------------------------- leaderboard: the game's table

// The shown game's ten best finished games, on the games service's leaderboard screen between
// its own part (above y 130) and its close button (y -320).
inline constexpr RectLayout GameTableTitle = At({0, 104}, {500, 32});
inline constexpr float kGameTableRowPitch = 30;
constexpr RectLayout GameTableRow(int i) {
    return At({0, 70 - kGameTableRowPitch * static_cast<float>(i)}, {480, 28});
}
inline constexpr RectLayout GameTableRank = At({-205, 0}, {50, 28});
inline constexpr RectLayout GameTableScore = At({-40, 0}, {220, 28});
inline constexpr RectLayout GameTableDate = At({160, 0}, {140, 28});
inline constexpr RectLayout GameTableEmpty = At({0, 40}, {480, 30});

// ---------------------------------------------------------------- the wide arrangement

// A screen wider than tall: the board on the left as large as the height allows, everything
// else in a column of this width on the right, row under row from the top, the paging row
// and the banner at its foot. The logical screen
// is at least 1040 x 540 (engine/ScreenFit.hpp); positions here are from the column's right
// edge or from the screen's bottom right corner.
namespace wide {
inline constexpr float kColumn = 500;
inline constexpr Vec2 kBottomRight{1, 0};
// The boards are built for a 540 x 960 screen; the tallest (the hexagonal one's frame) fits
// a screen of this height and shrinks with a lower one.
inline constexpr float kBoardRoom = 560;
// Around the board (its frame's overhang and a gap to the screen's edge and the column).
inline constexpr float kBoardMargin = 16;
inline constexpr float kBoardGap = 12;
inline constexpr Vec2 kRoundButton{60, 60};
inline constexpr float kTopBarY = -44;
inline constexpr RectLayout SoundButton = At({-40, kTopBarY}, kRoundButton, kTopRight);
inline constexpr RectLayout RestartButton = At({-106, kTopBarY}, kRoundButton, kTopRight);
inline constexpr RectLayout LeaderboardButton = At({-172, kTopBarY}, kRoundButton, kTopRight);
inline constexpr RectLayout Coins = At({8 - kColumn, kTopBarY}, {266, 48}, kTopRight, kLeft);
inline constexpr RectLayout CoinsText = At({54, 0}, {212, 48}, kLeft, kLeft);
inline constexpr float kTitleRowY = -116;
inline constexpr RectLayout PauseButton = At({40 - kColumn, kTitleRowY}, kRoundButton, kTopRight);
inline constexpr RectLayout HelpButton = At({108 - kColumn, kTitleRowY}, kRoundButton, kTopRight);
inline constexpr RectLayout ThemeButton = At({-40, kTitleRowY}, kRoundButton, kTopRight);
// Between the help and the theme buttons with a gap to each.
inline constexpr RectLayout Title = At({-216, kTitleRowY}, {268, 56}, kTopRight);
inline constexpr float kCountersY = -186;
inline constexpr RectLayout ScoreCounter = At({90 - kColumn, kCountersY}, {164, 62}, kTopRight);
inline constexpr RectLayout BestCounter = At({-90, kCountersY}, {164, 62}, kTopRight);
// The band for the game's own pieces beside its board (next bricks, NEXT box, tray) runs
// from under the counters to over the paging row.
inline constexpr float kExtrasTop = 225;  // from the screen's top
inline constexpr float kPagingY = 109;    // from the bottom: over the banner strip and its gap
inline constexpr float kExtrasBottom = kPagingY + 45 + 8;
inline constexpr RectLayout Paging = At({-kColumn / 2, kPagingY}, {kColumn, 90}, kBottomRight);
// Game over: the strip lies over the foot of the covered board, so the paging row stays whole.
constexpr RectLayout GameOver(Vec2 screen) {
    return At({(screen.x - kColumn) / 2, kBoardGap + 38}, {kColumn, 76}, {0, 0});
}
inline constexpr RectLayout Banner = At({-kColumn / 2, 28}, {kColumn, 56}, kBottomRight);
inline constexpr Vec2 kTraySize{480, 150};

// Panels too tall for a low screen lay their parts side by side.
inline constexpr int kPreviewColumns = 5;
inline constexpr RectLayout ThemePanelPlate = Centred({800, 500});
inline constexpr RectLayout ThemePanelTitle = At({0, 205}, {400, 50});
inline constexpr RectLayout ThemePanelClose = At({-36, -36}, {60, 60}, kTopRight);
inline constexpr RectLayout ThemePreviews = At({0, 20}, {780, 190});
inline constexpr RectLayout ThemePanelPlay = At({0, -175}, kActionButton);
inline constexpr RectLayout ThemePurchase = At({0, -175}, kPurchaseGroup);

inline constexpr Vec2 kTutorialPanel{960, 440};
inline constexpr RectLayout TutorialTitle = At({195, 140}, {540, 50});
inline constexpr RectLayout TutorialClip = At({-270, 0}, {kClipSide, kClipSide});
inline constexpr RectLayout TutorialHint = At({195, 50}, {540, 30});
inline constexpr RectLayout TutorialReplay = At({90, -120}, kOverlayPairButton);
inline constexpr RectLayout TutorialClose = At({300, -120}, kOverlayPairButton);

inline constexpr Vec2 kHowToPlayPanel{900, 440};
inline constexpr RectLayout HowToPlayTitle = At({195, 165}, {480, 50});
inline constexpr RectLayout HowToPlayClip = At({-240, 0}, {kClipSide, kClipSide});
inline constexpr RectLayout HowToPlayCaption = At({195, 110}, {480, 30});
constexpr RectLayout HowToPlayKey(int i) {
    return At({195, 70 - layout::kHowToPlayKeyPitch * static_cast<float>(i)}, {480, 24});
}
inline constexpr RectLayout HowToPlayClose = At({195, -140}, kOverlayButton);

// The leaderboard screen side by side: the games service's part (built for the upright screen
// between y 443 and 138 over the centre) on the left, the game's table (y 120 to -214) on
// the right, both from 15 under the top of a 540-high screen, and CLOSE under them.
inline constexpr Vec2 kLeaderboardServiceShift{-260, -188};
inline constexpr Vec2 kLeaderboardTableShift{260, 135};
inline constexpr RectLayout LeaderboardClose = At({0, -200}, {220, 64});
// The screen's card under both sides and CLOSE.
inline constexpr RectLayout LeaderboardCard = At({0, 5}, {1030, 520});

// The notice over the paging row at the column's foot, clear of the board and the pieces.
inline constexpr RectLayout Notice = At({-kColumn / 2, kPagingY}, {kColumn, 60}, kBottomRight);
// The offer to take a restart back, in the title's place.
inline constexpr RectLayout RestartUndo = Title;
}  // namespace wide

}  // namespace scene::layout
