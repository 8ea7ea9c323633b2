#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/JsonRead.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"

namespace engine {

// The JSON object stored under `key`, or an empty one. An unreadable value is kept aside
// under `asideBase` (once per distinct text), logged as "<what> (<why>) kept aside under
// <aside key>", and its key cleared, so the caller begins afresh without losing it.
inline nlohmann::ordered_json ReadStoredObject(std::string_view key, const std::string& asideBase,
                                               const std::string& what) {
    const std::string text = Prefs::GetString(key, "");
    if (text.empty()) return nlohmann::ordered_json::object();
    std::string why = "not an object";
    nlohmann::ordered_json j = ParseJson<nlohmann::ordered_json>(text, &why);
    if (j.is_object()) return j;
    const std::string aside = Prefs::KeepTextAside(asideBase, text);
    Log::Write(what + " (" + why + ") kept aside under " + aside);
    Prefs::DeleteKey(key);
    return nlohmann::ordered_json::object();
}

}  // namespace engine
