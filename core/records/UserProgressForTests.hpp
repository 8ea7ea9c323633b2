#pragma once

namespace game {

// Drops the loaded progress record and its cache of game states, so the next
// UserProgress::Current() loads from the store as a new run would. Tests only.
void ResetUserProgressForTests();

}  // namespace game
