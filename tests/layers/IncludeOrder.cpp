#include "layers/IncludeOrder.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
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
        ++number;
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string name, dirs, deps, libs, ns, flat;
        if (!(words >> name >> dirs >> deps >> libs >> ns))
            throw std::runtime_error("layers line " + std::to_string(number) + ": '" + line + "'");
        words >> flat;
        out.push_back({name, Split(dirs, ','), flat == "flat", Split(deps, ','), Split(libs, ','), ns});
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

namespace {

// Every C++ file under `root`, relative, sorted.
std::vector<std::string> SourceFiles(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        // Build trees and installed packages are not the project's code.
        if (it->is_directory() &&
            (name.starts_with("build") || name.starts_with(".") || name == "node_modules")) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".cpp" || ext == ".hpp"))
            files.push_back(fs::relative(it->path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

const Layer& IncludeOrder::LayerNamed(const std::string& name) const {
    return *std::find_if(layers_.begin(), layers_.end(), [&](const Layer& l) { return l.name == name; });
}

std::vector<std::string> IncludeOrder::Violations(const std::filesystem::path& root) const {
    static const std::regex local(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex outside(R"(^\s*#\s*include\s*<([^>]+)>)");
    std::vector<std::string> out;
    for (const std::string& file : SourceFiles(root)) {
        const std::string layer = LayerOf(file);
        if (layer.empty()) continue;
        const Layer& own = LayerNamed(layer);
        std::ifstream in(root / file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            const std::string where = file + ":" + std::to_string(number) + ": ";
            if (std::regex_search(line, m, local)) {
                const std::string target = LayerOf(m[1].str());
                if (!target.empty() && !reach_.at(layer).contains(target))
                    out.push_back(where + "layer " + layer + " includes \"" + m[1].str() + "\" of layer " +
                                  target + ", which is not below it");
            } else if (std::regex_search(line, m, outside)) {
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

namespace {

// The outermost named namespaces a file opens, with their lines: braces are followed through
// the text, leaving out comments, character and string literals (raw ones included).
std::vector<std::pair<std::string, int>> OutermostNamespaces(const std::string& text) {
    std::vector<std::pair<std::string, int>> out;
    int depth = 0;  // braces open
    std::string pendingName;
    bool pending = false;  // "namespace NAME" seen, its brace not yet
    int line = 1, pendingLine = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i + 1 < n && text[i + 1] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            for (i += 2; i + 1 < n && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] == '\n') ++line;
            ++i;
        } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
                   (i == 0 ||
                    !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
            const size_t open = text.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string closing = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t stop = text.find(closing, open);
            const size_t last = stop == std::string::npos ? n : stop + closing.size();
            line += static_cast<int>(std::count(text.begin() + i, text.begin() + last, '\n'));
            i = last - 1;
        } else if (c == '"' || c == '\'') {
            for (++i; i < n && text[i] != c && text[i] != '\n'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '{') {
            if (pending && !pendingName.empty() && depth == 0) out.emplace_back(pendingName, pendingLine);
            ++depth;
            pending = false;
        } else if (c == '}') {
            if (depth > 0) --depth;
        } else if (c == ';') {
            pending = false;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < n &&
                   (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' || text[j] == ':'))
                ++j;
            const std::string word = text.substr(i, j - i);
            if (pending && pendingName.empty() && word != "inline") {
                pendingName = word;
            } else if (word == "namespace") {
                pending = true, pendingName.clear(), pendingLine = line;
            }
            i = j - 1;
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> IncludeOrder::NamespaceViolations(const std::filesystem::path& root) const {
    auto within = [](const std::string& name, const std::string& base) {
        return name == base || name.starts_with(base + "::");
    };
    std::vector<std::string> out;
    for (const std::string& file : SourceFiles(root)) {
        const std::string layer = LayerOf(file);
        if (layer.empty()) continue;
        const std::string& ns = LayerNamed(layer).ns;
        std::ifstream in(root / file);
        std::stringstream text;
        text << in.rdbuf();
        bool own = false;
        std::optional<std::pair<std::string, int>> firstOther;
        for (const auto& [name, line] : OutermostNamespaces(text.str())) {
            if (within(name, ns)) {
                own = true;
                continue;
            }
            // Another layer's namespace is allowed only for declarations of what lies below.
            const auto& reach = reach_.at(layer);
            const bool below = std::any_of(reach.begin(), reach.end(), [&](const std::string& r) {
                return within(name, LayerNamed(r).ns);
            });
            if (!below)
                out.push_back(file + ":" + std::to_string(line) + ": layer " + layer +
                              " declares namespace " + name + ", not " + ns);
            else if (!firstOther)
                firstOther = std::pair(name, line);
        }
        if (!own && firstOther)
            out.push_back(file + ":" + std::to_string(firstOther->second) + ": layer " + layer +
                          " declares namespace " + firstOther->first + ", not " + ns);
    }
    return out;
}

}  // namespace layers
