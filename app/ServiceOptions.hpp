#pragma once
#include "app/Options.hpp"

namespace app {

// Applies the environment, then the command line, to the stand-ins and the services.
void ApplyServiceOptions(const Options& options);

}  // namespace app
