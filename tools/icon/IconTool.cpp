// Writes the application icon at build time: numbrick-icon OUTDIR writes
// OUTDIR/hicolor/<N>x<N>/apps/<app id>.png for each size and .../scalable/apps/<app id>.svg;
// numbrick-icon --web OUTDIR writes the web app's icons (web/icons/ holds them, kept equal
// to this tool's drawing by the AppIcon test).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/AppIcon.hpp"

// Exits with 0 when the icons are written, 2 for wrong arguments and 1 when a file cannot be
// written. The first failure stops the run and leaves the files already written in place.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--web") {
        const std::filesystem::path out = argv[2];
        std::filesystem::create_directories(out);
        for (const app::WebIcon& icon : app::kWebIcons) {
            std::string why;
            // Each table entry chooses its drawing: maskable icons have a separate one, made for
            // launchers that crop the image to their own shape.
            const auto image =
                icon.maskable ? app::DrawMaskableAppIcon(icon.size) : app::DrawAppIcon(icon.size);
            if (!engine::HeadlessRenderer::WritePng(image, (out / icon.file).string(), &why)) {
                std::cerr << "numbrick-icon: " << why << std::endl;
                return 1;
            }
        }
        return 0;
    }
    if (argc != 2) {
        std::cerr << "usage: numbrick-icon [--web] OUTDIR" << std::endl;
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::string name = std::string(app::kAppId);
    try {
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const auto dir = out / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
            // Directories that exist already are no error, so the tool can run again over its
            // earlier output.
            std::filesystem::create_directories(dir);
            std::string why;
            if (!engine::HeadlessRenderer::WritePng(app::DrawAppIcon(size), (dir / (name + ".png")).string(),
                                                    &why)) {
                std::cerr << "numbrick-icon: " << why << std::endl;
                return 1;
            }
        }
        const auto dir = out / "hicolor" / "scalable" / "apps";
        std::filesystem::create_directories(dir);
        std::ofstream svg(dir / (name + ".svg"), std::ios::trunc);
        svg << app::AppIconSvg();
        // Closed before the check because the stream buffers: a full disk may show only when the
        // last bytes are flushed. The same check catches a file that never opened.
        svg.close();
        if (!svg) {
            std::cerr << "numbrick-icon: cannot write " << (dir / (name + ".svg")).string() << std::endl;
            return 1;
        }
    } catch (const std::exception& e) {
        // Reached, for instance, when create_directories throws because a directory cannot be
        // made.
        std::cerr << "numbrick-icon: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
