#pragma once
// The coin effect is shared by every game, so it lives with the other widgets in ui/.
#include "ui/CoinVFX.hpp"
