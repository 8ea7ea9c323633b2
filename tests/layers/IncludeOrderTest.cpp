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
    EXPECT_EQ(order.LayerOf("board/Grid.hpp"), "board");
    EXPECT_EQ(order.LayerOf("records/GameState.hpp"), "records");
    EXPECT_EQ(order.LayerOf("shell/GameSelector.hpp"), "shell");
    EXPECT_EQ(order.LayerOf("games/path/GameController.cpp"), "games");
    EXPECT_EQ(order.LayerOf("games/path/rules/Rules.hpp"), "rules");
    EXPECT_EQ(order.LayerOf("games/falling/input/TapInputController.hpp"), "input");
    EXPECT_EQ(order.LayerOf("tests/board/GridTest.cpp"), "");
    const auto found = order.Violations(NUMBRICK_SOURCE_DIR);
    std::ostringstream all;
    for (const auto& v : found) all << v << "\n";
    EXPECT_TRUE(found.empty()) << all.str();
}

TEST(IncludeOrder, AnUpwardSidewaysOrUndeclaredIncludeIsNamedWithItsLine) {
    std::istringstream declared(
        "engine engine - json engine flat\n"
        "desktop engine/desktop engine SQLite::SQLite3 engine\n"
        "board board - - game\n"
        "rules games/path/rules board - game\n"
        "records records engine,board - game\n"
        "ui ui records - game\n"
        "sdk sdk engine - sdk\n");
    const layers::IncludeOrder order(layers::ReadLayers(declared));
    testing_support::TempDir tree;
    Write(tree.path() / "ui/Counter.cpp", "#include \"board/Grid.hpp\"\n#include \"engine/Log.hpp\"\n");
    Write(tree.path() / "board/Grid.hpp", "#pragma once\n\n#include \"ui/Counter.hpp\"\n");
    Write(tree.path() / "sdk/Ads.cpp", "#include \"ui/Counter.hpp\"\n");
    Write(tree.path() / "engine/Log.cpp", "#include <sqlite3.h>\n#include \"engine/desktop/Store.hpp\"\n");
    Write(tree.path() / "engine/desktop/Store.cpp", "#include <sqlite3.h>\n#include <vector>\n");
    Write(tree.path() / "tests/Any.cpp", "#include \"ui/Counter.hpp\"\n");
    // The rules see nothing but the board maths: not the engine, not the records.
    Write(tree.path() / "games/path/rules/Rules.cpp",
          "#include \"board/Grid.hpp\"\n#include \"engine/Log.hpp\"\n#include \"records/GameState.hpp\"\n");
    const std::vector<std::string> expected = {
        "board/Grid.hpp:3: layer board includes \"ui/Counter.hpp\" of layer ui, which is not below "
        "it",
        "engine/Log.cpp:1: layer engine includes <sqlite3.h> but does not link SQLite::SQLite3",
        "engine/Log.cpp:2: layer engine includes \"engine/desktop/Store.hpp\" of layer desktop, which is not "
        "below it",
        "games/path/rules/Rules.cpp:2: layer rules includes \"engine/Log.hpp\" of layer engine, which is "
        "not below it",
        "games/path/rules/Rules.cpp:3: layer rules includes \"records/GameState.hpp\" of layer records, "
        "which is not below it",
        "sdk/Ads.cpp:1: layer sdk includes \"ui/Counter.hpp\" of layer ui, which is not below it",
    };
    EXPECT_EQ(order.Violations(tree.path()), expected);
}

TEST(IncludeOrder, EveryFileDeclaresItsLayersNamespace) {
    const auto found = BuildOrder().NamespaceViolations(NUMBRICK_SOURCE_DIR);
    std::ostringstream all;
    for (const auto& v : found) all << v << "\n";
    EXPECT_TRUE(found.empty()) << all.str();
}

TEST(IncludeOrder, AFileInAnotherLayersNamespaceIsNamedWithItsLine) {
    std::istringstream declared(
        "engine engine - - engine flat\n"
        "board board - - game\n"
        "scene scene board - scene\n"
        "app app scene - app\n");
    const layers::IncludeOrder order(layers::ReadLayers(declared));
    testing_support::TempDir tree;
    // Its own namespace, nested ones, an anonymous one and a forward declaration from below.
    Write(tree.path() / "scene/Good.cpp",
          "namespace game {\nstruct Cell;\n}  // namespace game\n\nnamespace scene::layout {\n"
          "namespace {\nnamespace game {\n}  // namespace game\n}  // namespace\n}  // namespace "
          "scene::layout\n");
    Write(tree.path() / "scene/Stray.cpp", "namespace app {\nint x;\n}  // namespace app\n");
    Write(tree.path() / "scene/OnlyBelow.hpp",
          "#pragma once\nnamespace game {\nint y;\n}  // namespace game\n");
    Write(tree.path() / "board/Engine.hpp", "namespace engine {\n}  // namespace engine\n");
    Write(tree.path() / "app/main.cpp", "namespace {\nint z;\n}  // namespace\n");
    Write(tree.path() / "tests/Any.cpp", "namespace whatever {\n}  // namespace whatever\n");
    const std::vector<std::string> expected = {
        "board/Engine.hpp:1: layer board declares namespace engine, not game",
        "scene/OnlyBelow.hpp:2: layer scene declares namespace game, not scene",
        "scene/Stray.cpp:1: layer scene declares namespace app, not scene",
    };
    EXPECT_EQ(order.NamespaceViolations(tree.path()), expected);
}

TEST(IncludeOrder, ALayerMayUseOnlyLayersDeclaredBelowIt) {
    std::istringstream declared("ui ui records - game\nrecords records - - game\n");
    EXPECT_THROW(layers::ReadLayers(declared), std::runtime_error);
}

}  // namespace
