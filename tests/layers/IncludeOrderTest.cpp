// Every include runs down the layers the build declares, never up or sideways.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "layers/IncludeOrder.hpp"
#include "support/TempDir.hpp"

namespace {

// The list comes from the build folder, so the test checks the layers the build really uses. The
// check on the stream is not fatal, because a helper that returns a value cannot use ASSERT;
// without the file the order has no layers and the folder checks fail too.
layers::IncludeOrder BuildOrder() {
    std::ifstream in(std::string(NUMBRICK_BINARY_DIR) + "/layers.txt");
    EXPECT_TRUE(in) << "the configure writes layers.txt";
    return layers::IncludeOrder(layers::ReadLayers(in));
}

// The temporary stream closes at the end of the statement, so the text is on disk before the tree
// is scanned.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(IncludeOrder, TheTreeIncludesOnlyDownTheDeclaredLayers) {
    const auto order = BuildOrder();
    // The map itself: a file's deepest declared folder names its layer.
    EXPECT_EQ(order.LayerOf("engine/Engine.cpp"), "engine");
    EXPECT_EQ(order.LayerOf("engine/raster/TextRenderer.cpp"), "raster");
    EXPECT_EQ(order.LayerOf("core/records/Grid.hpp"), "records");
    EXPECT_EQ(order.LayerOf("core/shell/GameSelector.hpp"), "shell");
    EXPECT_EQ(order.LayerOf("games/path/GameController.cpp"), "games");
    EXPECT_EQ(order.LayerOf("tests/core/GridTest.cpp"), "");
    const auto found = order.Violations(NUMBRICK_SOURCE_DIR);
    // All findings are joined into one message, so a single run shows the full list.
    std::ostringstream all;
    for (const auto& v : found) all << v << "\n";
    EXPECT_TRUE(found.empty()) << all.str();
}

TEST(IncludeOrder, AnUpwardSidewaysOrUndeclaredIncludeIsNamedWithItsLine) {
    // Engine is flat, so engine/desktop falls to the desktop layer alone. Only desktop links
    // SQLite, and sdk and ui both stand on engine without knowing each other.
    std::istringstream declared(
        "engine engine - json flat\n"
        "desktop engine/desktop engine SQLite::SQLite3\n"
        "records core/records engine -\n"
        "ui ui records -\n"
        "sdk sdk engine -\n");
    const layers::IncludeOrder order(layers::ReadLayers(declared));
    testing_support::TempDir tree;
    // Both includes are allowed: ui names only records, but reaches engine through it.
    Write(tree.path() / "ui/Counter.cpp",
          "#include \"core/records/Grid.hpp\"\n#include \"engine/Log.hpp\"\n");
    Write(tree.path() / "core/records/Grid.hpp", "#pragma once\n\n#include \"ui/Counter.hpp\"\n");
    Write(tree.path() / "sdk/Ads.cpp", "#include \"ui/Counter.hpp\"\n");
    // Breaks both rules in one file: engine does not link SQLite, and desktop lies above it.
    Write(tree.path() / "engine/Log.cpp", "#include <sqlite3.h>\n#include \"engine/desktop/Store.hpp\"\n");
    // The same header is fine here because desktop links the library; <vector> belongs to no
    // listed library.
    Write(tree.path() / "engine/desktop/Store.cpp", "#include <sqlite3.h>\n#include <vector>\n");
    // Belongs to no layer, so its include must not show up.
    Write(tree.path() / "tests/Any.cpp", "#include \"ui/Counter.hpp\"\n");
    // In the order of the sorted paths, and by line within a file.
    const std::vector<std::string> expected = {
        "core/records/Grid.hpp:3: layer records includes \"ui/Counter.hpp\" of layer ui, which is not below "
        "it",
        "engine/Log.cpp:1: layer engine includes <sqlite3.h> but does not link SQLite::SQLite3",
        "engine/Log.cpp:2: layer engine includes \"engine/desktop/Store.hpp\" of layer desktop, which is not "
        "below it",
        "sdk/Ads.cpp:1: layer sdk includes \"ui/Counter.hpp\" of layer ui, which is not below it",
    };
    EXPECT_EQ(order.Violations(tree.path()), expected);
}

TEST(IncludeOrder, ALayerMayUseOnlyLayersDeclaredBelowIt) {
    // Both layers exist, but ui comes first and names records before its line has been read.
    std::istringstream declared("ui ui records -\nrecords core/records - -\n");
    EXPECT_THROW(layers::ReadLayers(declared), std::runtime_error);
}

}  // namespace
