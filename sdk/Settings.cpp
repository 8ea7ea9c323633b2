#include "sdk/Settings.hpp"

namespace sdk {

Settings& Settings::Current() {
    static Settings s;
    return s;
}

}  // namespace sdk
