#pragma once
// Reads the layers the build declares and every #include of the tree, and names each include
// that runs against the declared order.
#include <filesystem>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace layers {

struct Layer {
    std::string name;
    std::vector<std::string> dirs;  // relative to the source root
    bool flat = false;              // only the files directly in dirs
    std::vector<std::string> deps;  // the layers it may include, directly
    std::vector<std::string> libs;  // the outside libraries it links
    std::string ns;                 // the namespace its files declare
};

// The build's layer list (one line a layer: NAME DIRS DEPS LIBS NAMESPACE [flat]); throws
// std::runtime_error on a line it cannot read or a dependency on an unknown layer.
std::vector<Layer> ReadLayers(std::istream& in);

class IncludeOrder {
  public:
    explicit IncludeOrder(std::vector<Layer> layers);

    // The layer a file (relative path) belongs to; empty when none (tests, bench, fuzz).
    std::string LayerOf(const std::string& file) const;
    // Every include under `root` that reaches a layer its own may not use, or an outside
    // library's header that its layer does not link, as "file:line: reason".
    std::vector<std::string> Violations(const std::filesystem::path& root) const;
    // Every file under `root` whose outermost named namespaces are not its layer's (those of
    // the layers below are allowed beside it, for forward declarations), as "file:line: reason".
    std::vector<std::string> NamespaceViolations(const std::filesystem::path& root) const;

  private:
    const Layer& LayerNamed(const std::string& name) const;
    std::vector<Layer> layers_;
    std::map<std::string, std::set<std::string>> reach_;  // layer -> itself and all below it
};

}  // namespace layers
