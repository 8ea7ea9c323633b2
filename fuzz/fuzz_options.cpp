// Parses arbitrary command lines (arguments split at NUL bytes): each is accepted or refused
// with a reason, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    if (size == 0) args.clear();
    std::string error;
    auto o = app::ParseOptions(args, error);
    if (!o && error.empty()) __builtin_trap();  // a refusal always says why
    if (o && o->script && !o->headless) __builtin_trap();
    return 0;
}
