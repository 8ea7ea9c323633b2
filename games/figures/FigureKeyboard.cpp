/*
 * Plays a tray figure by sending its slot the press, drag and release events a pointer would send.
 * Each frame Update first checks whether the pointer has taken over, then reads the keys, and
 * Follow drags the figure to the target cell or releases it there. The hold lives in slot, cell
 * and placeRequested, and slot -1 means nothing is held. EndHold drops only this bookkeeping,
 * while ReturnHeld also sends the figure back to the tray.
 */
#include "games/figures/FigureKeyboard.hpp"

#include <algorithm>

#include "engine/Engine.hpp"
#include "engine/Time.hpp"
#include "games/figures/FigureController.hpp"
#include "games/figures/GameController1010.hpp"
#include "ui/Closable.hpp"

namespace game {

namespace {
engine::PointerEventData PointerData(engine::Vec2 at) {
    engine::PointerEventData e;
    e.position = e.pressPosition = at;
    return e;
}
}  // namespace

void FigureKeyboard::Awake() {
    if (holdClosable) {
        holdClosable->close = [this] { ReturnHeld(); };
        holdClosable->object().SetActive(false);
    }
}

FigureController* FigureKeyboard::HeldSlot() const { return game && slot >= 0 ? game->Slot(slot) : nullptr; }

engine::Vec2 FigureKeyboard::PointerAt() const {
    FigureController* held = HeldSlot();
    return held ? game->ReleasePoint(*held, cell) : engine::Vec2{};
}

// Summed over the whole tray, so a press on another slot shows up too when compared with
// pressesSeen.
int FigureKeyboard::Presses() const {
    int n = 0;
    for (int i = 0; game && i < game->SlotCount(); ++i)
        if (FigureController* s = game->Slot(i)) n += s->PressCount();
    return n;
}

void FigureKeyboard::Update() {
    if (FigureController* held = HeldSlot()) {
        // The pointer took over: it keeps a figure it pressed, and another one sends the
        // keyboard's back to the tray.
        if (Presses() != pressesSeen) {
            // A higher count on the held slot itself means the pointer pressed this very figure,
            // so it must not be sent back.
            if (held->PressCount() > heldPresses)
                EndHold();
            else
                ReturnHeld();
        } else if (!held->IsHeld() || held->bricks.empty()) {
            EndHold();
        }
    }
    // Frozen (locked, minimized or paused) or finished games take no keys.
    if (!game || game->IsGameOver() || engine::Time::timeScale() == 0) return;

    using engine::Input;
    using engine::Key;
    if (Input::GetKeyDown(Key::Num1)) Pick(0);
    if (Input::GetKeyDown(Key::Num2)) Pick(1);
    if (Input::GetKeyDown(Key::Num3)) Pick(2);
    if (!HeldSlot()) return;
    if (Input::GetKeyDown(Key::Left)) Move(-1, 0);
    if (Input::GetKeyDown(Key::Right)) Move(1, 0);
    if (Input::GetKeyDown(Key::Up)) Move(0, 1);
    if (Input::GetKeyDown(Key::Down)) Move(0, -1);
    if (Input::GetKeyDown(Key::Enter)) placeRequested = true;
    Follow();
}

void FigureKeyboard::Pick(int slotIndex) {
    FigureController* next = game->Slot(slotIndex);
    // The held slot's own key is ignored, so pressing it again does not recentre the figure.
    if (!next || next->bricks.empty() || slotIndex == slot) return;
    if (HeldSlot()) ReturnHeld();
    // The figure starts over the middle of the board.
    const Cell board = game->BoardSize();
    const Cell size = game->FigureSize(*next);
    slot = slotIndex;
    // On a 10-wide board a 3-wide figure starts at (10 - 3) / 2 = 3 and covers columns 3 to 5.
    cell = {std::max(0, (board.x - size.x) / 2), std::max(0, (board.y - size.y) / 2)};
    placeRequested = false;
    // PointerAt reads slot and cell, so both are set before this. The counts are taken after it,
    // so this press is not mistaken for the pointer's.
    next->OnPointerDown(PointerData(PointerAt()));
    pressesSeen = Presses();
    heldPresses = next->PressCount();
    if (holdClosable) holdClosable->object().SetActive(true);
}

void FigureKeyboard::Move(int dx, int dy) {
    FigureController* held = HeldSlot();
    const Cell board = game->BoardSize();
    const Cell size = game->FigureSize(*held);
    // Keeps the whole bounding box on the board: a 3-wide figure on 10 columns has x from 0 to 7.
    cell.x = std::clamp(cell.x + dx, 0, std::max(0, board.x - size.x));
    cell.y = std::clamp(cell.y + dy, 0, std::max(0, board.y - size.y));
}

void FigureKeyboard::Follow() {
    FigureController* held = HeldSlot();
    if (!held) return;
    // Moves and Enter that came during the pick-up glide are carried out in the first frame
    // after it, which the window loop must not sleep through.
    if (held->IsGliding()) {
        engine::Engine::Current().RequestFrames();
        return;
    }
    const engine::Vec2 at = PointerAt();
    if (held->ScreenPointToAnchoredPosition(at) != held->rect().anchoredPosition())
        held->OnDrag(PointerData(at));
    if (!placeRequested) return;
    // The hold ends before the release, so handlers run by OnPointerUp already find nothing held
    // from the keyboard.
    EndHold();
    held->OnPointerUp(PointerData(at));
}

void FigureKeyboard::ReturnHeld() {
    FigureController* held = HeldSlot();
    // EndHold resets slot, after which HeldSlot returns null, so the figure is fetched first.
    EndHold();
    if (held) held->ReturnToTray();
}

void FigureKeyboard::EndHold() {
    slot = -1;
    placeRequested = false;
    if (holdClosable) holdClosable->object().SetActive(false);
}

}  // namespace game
