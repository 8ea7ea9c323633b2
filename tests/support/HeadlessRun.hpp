#pragma once
// One headless run of the program on a data folder with a script, its answers parsed, for
// the app tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "support/FirstStart.hpp"
#include "support/TempDir.hpp"
#include "ui/ThemeController.hpp"

namespace app_test {

using Json = nlohmann::json;

struct ScriptResult {
    int status;
    std::vector<Json> answers;  // one per output line
    std::string err;
};

inline app::Options HeadlessOptions(const std::filesystem::path& dir) {
    app::Options o;
    o.headless = true;
    o.seed = 7;
    o.dataDir = dir.string();
    return o;
}

// A fresh start of the program: what an earlier run left in this process is reset first.
inline ScriptResult RunScript(const app::Options& o, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = app::RunHeadless(o, in, out, err);
    ScriptResult r{status, {}, err.str()};
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) r.answers.push_back(Json::parse(line));
    return r;
}

// Writes a stored value before the program starts, as an earlier run would have.
inline void StoreString(const std::filesystem::path& dir, const std::string& key, const std::string& text) {
    engine::OpenPrefStore(dir)->SetString(key, text);
}

// Runs on one temporary data folder, each past the first-start tutorial.
class HeadlessScenario : public ::testing::Test {
  protected:
    ScriptResult Run(const std::string& script) {
        testing_support::SkipFirstStartTutorial(dir.path());
        return RunScript(HeadlessOptions(dir.path()), script);
    }
    void Store(const std::string& key, const std::string& text) { StoreString(dir.path(), key, text); }
    testing_support::TempDir dir;
};

}  // namespace app_test
