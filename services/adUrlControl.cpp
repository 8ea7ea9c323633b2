/*
 * Opens a store page from url, which must hold a package identifier; a full web address is
 * refused.
 */
#include "services/adUrlControl.hpp"

#include "services/StorePage.hpp"

namespace game {

void adUrlControl::goAd() { OpenStorePage(url); }

}  // namespace game
