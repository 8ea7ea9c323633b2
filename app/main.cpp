#include <iostream>

#include "app/App.hpp"
#include "app/Options.hpp"

int main(int argc, char** argv) {
    std::string error;
    auto options = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "numbrick: " << error << std::endl;
        return 2;
    }
    if (options->help) {
        std::cout << app::HelpText();
        return 0;
    }
    if (options->version) {
        std::cout << app::VersionText();
        return 0;
    }
    if (options->verify) return app::RunVerify(*options, std::cout, std::cerr);
    if (options->headless) return app::RunHeadless(*options, std::cin, std::cout, std::cerr);
    return app::RunWindow(*options);
}
