#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// A back end that cannot start (no window, no font file). Thrown only while starting up;
// the message says what is missing and how to fix it, so main() can print it and exit.
class BackendError : public std::runtime_error {
  public:
    explicit BackendError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
