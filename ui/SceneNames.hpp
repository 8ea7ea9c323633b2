#pragma once
// The names of the scene's objects that code finds by name. They are a contract, not a
// style: the services and the selector reach each other through them, saved rewards find
// their offer by them, and the driver's scripts and the tests tap and look them up. Never
// rename one.

namespace game::names {

// The carousel of games; the current game is its child.
inline constexpr const char* kGameSelector = "GameSelector";
// The services' object: the advertising controller and the games service.
inline constexpr const char* kServiceManager = "serviceManager";
// The basic controller (rewarded videos, the leaderboard button).
inline constexpr const char* kBasicManager = "basicManager";
// The theme panel's purchase group, which a rewarded video for a theme pays into.
inline constexpr const char* kThemeOffer = "MonetizeButton";
// The line for the player over the board.
inline constexpr const char* kNotice = "notice";
// The help screen, built while it is open.
inline constexpr const char* kHowToPlay = "howToPlay";
// The keyboard's focus ring and board cursor.
inline constexpr const char* kKeyboard = "keyboard";
inline constexpr const char* kMainCamera = "Main Camera";

}  // namespace game::names
