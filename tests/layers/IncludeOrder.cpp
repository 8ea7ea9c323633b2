/*
 * Checks that source files include only what their layer may use. ReadLayers turns the declared
 * list into layers and insists that each one names only layers declared before it. The constructor
 * relies on that order to collect, in one pass, everything a layer can reach directly or through
 * others. Violations then walks a source tree, finds the layer of each file and of each quoted
 * include by folder, and reports the includes outside that reach, together with outside headers
 * whose library the layer does not link.
 */
#include "layers/IncludeOrder.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace layers {
namespace {

// A lone "-" stands for an empty column, since the columns are split at blanks and cannot be left
// out. Empty parts are dropped, so "a,,b" gives a and b.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    if (s == "-") return out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);)
        if (!part.empty()) out.push_back(part);
    return out;
}

// Outside headers whose use a layer must declare by linking their library.
struct OutsideHeader {
    std::regex header;
    std::string lib;
};
// Built on the first call and then shared, so the patterns are compiled only once.
const std::vector<OutsideHeader>& OutsideHeaders() {
    static const std::vector<OutsideHeader> all = {
        {std::regex(R"(^SDL2?/?.*)"), "PkgConfig::SDL2"},
        {std::regex(R"(^sqlite3\.h$)"), "SQLite::SQLite3"},
    };
    return all;
}

// The slash after the folder name is required, so "engineering/a.cpp" is not under "engine". The
// length check comes first and keeps the index within the string. With flat set, a further slash
// rules the file out: "engine/raster/X.cpp" is not directly in "engine".
bool Under(const std::string& file, const std::string& dir, bool flat) {
    if (file.size() <= dir.size() + 1 || file.compare(0, dir.size(), dir) != 0 || file[dir.size()] != '/')
        return false;
    return !flat || file.find('/', dir.size() + 1) == std::string::npos;
}

}  // namespace

std::vector<Layer> ReadLayers(std::istream& in) {
    std::vector<Layer> out;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Empty lines are counted too, so the number in an error matches the line in the list.
        ++number;
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string name, dirs, deps, libs, flat;
        if (!(words >> name >> dirs >> deps >> libs))
            throw std::runtime_error("layers line " + std::to_string(number) + ": '" + line + "'");
        // The fifth word is optional; if it is missing the read fails and flat stays empty.
        words >> flat;
        out.push_back({name, Split(dirs, ','), flat == "flat", Split(deps, ','), Split(libs, ',')});
        // The search stops before the layer just added, so a layer that names itself is refused as
        // well as one that names a later or unknown layer.
        for (const std::string& d : out.back().deps)
            if (std::none_of(out.begin(), out.end() - 1, [&](const Layer& l) { return l.name == d; }))
                throw std::runtime_error("layer " + name + " uses " + d + ", which is not declared below it");
    }
    return out;
}

IncludeOrder::IncludeOrder(std::vector<Layer> layers) : layers_(std::move(layers)) {
    // Declared bottom up, so every dependency's reach is known when its user's is built.
    for (const Layer& l : layers_) {
        // The reference stays valid while other keys are looked up below, because a std::map does
        // not move its entries. For engine, records on engine and ui on records, the reach of ui
        // becomes ui, records and engine.
        std::set<std::string>& r = reach_[l.name];
        r.insert(l.name);
        for (const std::string& d : l.deps) r.insert(reach_[d].begin(), reach_[d].end());
    }
}

std::string IncludeOrder::LayerOf(const std::string& file) const {
    // The deepest folder wins: engine/raster/X belongs to raster, not to engine.
    const Layer* best = nullptr;
    size_t depth = 0;
    // All layers are tried because the order of declaration says nothing about depth. Between
    // folders of equal length the later declaration wins.
    for (const Layer& l : layers_)
        for (const std::string& d : l.dirs)
            if (Under(file, d, l.flat) && d.size() >= depth) best = &l, depth = d.size();
    return best ? best->name : "";
}

std::vector<std::string> IncludeOrder::Violations(const std::filesystem::path& root) const {
    namespace fs = std::filesystem;
    static const std::regex local(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex outside(R"(^\s*#\s*include\s*<([^>]+)>)");
    std::vector<std::string> out;
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        // Build trees and installed packages are not the project's code.
        if (it->is_directory() &&
            (name.starts_with("build") || name.starts_with(".") || name == "node_modules")) {
            // Skipping the entry alone would still descend into it; this keeps the whole folder
            // out of the walk.
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".cpp" || ext == ".hpp"))
            files.push_back(fs::relative(it->path(), root).generic_string());
    }
    // The order of a directory walk is unspecified; sorting makes the report the same on every
    // run.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string layer = LayerOf(file);
        // Files outside the declared folders, such as tests, may include anything.
        if (layer.empty()) continue;
        // The search cannot miss, since LayerOf takes its names from this same list.
        const Layer& own =
            *std::find_if(layers_.begin(), layers_.end(), [&](const Layer& l) { return l.name == layer; });
        std::ifstream in(root / file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            const std::string where = file + ":" + std::to_string(number) + ": ";
            if (std::regex_search(line, m, local)) {
                // The quoted path is read as relative to the source root, like the declared
                // folders. A header named without its folder belongs to no layer and passes.
                const std::string target = LayerOf(m[1].str());
                if (!target.empty() && !reach_.at(layer).contains(target))
                    out.push_back(where + "layer " + layer + " includes \"" + m[1].str() + "\" of layer " +
                                  target + ", which is not below it");
            } else if (std::regex_search(line, m, outside)) {
                // Libraries are not inherited through the reach: a layer that includes the header
                // must list the library itself, even when a layer below it already does.
                for (const OutsideHeader& h : OutsideHeaders())
                    if (std::regex_search(m[1].str(), h.header) &&
                        std::find(own.libs.begin(), own.libs.end(), h.lib) == own.libs.end())
                        out.push_back(where + "layer " + layer + " includes <" + m[1].str() +
                                      "> but does not link " + h.lib);
            }
        }
    }
    return out;
}

}  // namespace layers
