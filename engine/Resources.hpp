#pragma once
#include <any>
#include <map>
#include <memory>
#include <string>

namespace engine {

// Named assets and templates of the application ("ThemesCollection", "CoinVFX", ...).
class Resources {
  public:
    template <class T>
    static void Register(const std::string& path, std::shared_ptr<T> asset) {
        Table()[path] = std::shared_ptr<const T>(std::move(asset));
    }
    // The asset under `path`, or null when there is none or it is of another type.
    template <class T>
    static std::shared_ptr<const T> Load(const std::string& path) {
        auto it = Table().find(path);
        if (it == Table().end()) return nullptr;
        if (auto* p = std::any_cast<std::shared_ptr<const T>>(&it->second)) return *p;
        return nullptr;
    }
    static bool Has(const std::string& path) { return Table().count(path) > 0; }
    static void Remove(const std::string& path) { Table().erase(path); }
    static void Clear() { Table().clear(); }

  private:
    static std::map<std::string, std::any>& Table() {
        static std::map<std::string, std::any> table;
        return table;
    }
};

}  // namespace engine
