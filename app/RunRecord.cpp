#include "app/RunRecord.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "app/Driver.hpp"
#include "board/Saturate.hpp"
#include "engine/JsonRead.hpp"
#include "engine/Log.hpp"
#include "engine/Time.hpp"
#include "engine/raster/HeadlessRenderer.hpp"

namespace app {
namespace {

// The recorder writes this line and Read demands exactly the same text, so changing it makes every
// record written before unreadable.
constexpr const char* kMagic = "numbrick-record 1";

// Indent -1 keeps the value on one line, and JSON escapes line breaks inside strings, which the
// line-based format relies on. The replace handler puts a replacement character for bytes that are
// not UTF-8, where the default would throw in the middle of a run.
std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A store line holds a whole store, so it may be longer than one stored value.
constexpr std::size_t kMaxStoreLineBytes = 16 * engine::kMaxJsonBytes;

// fail has to throw: if it returned, the discarded value would be handed on as a store.
template <class Fail>
nlohmann::json ParseStoreLine(const std::string& text, Fail&& fail) {
    std::string why;
    nlohmann::json j = engine::ParseJson<nlohmann::json>(text, &why, kMaxStoreLineBytes);
    if (j.is_discarded()) fail("the store is " + why);
    return j;
}

}  // namespace

// The note comes on top of the limit: 250 bytes cut to 200 give those 200 and then "... (250
// bytes)".
std::string Cut(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    return text.substr(0, maxBytes) + "... (" + std::to_string(text.size()) + " bytes)";
}

nlohmann::json StoreToJson(const engine::PrefStore& store) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : store.All()) {
        switch (e.kind) {
            case engine::PrefStore::Kind::Int:
                out.push_back({"int", e.key, e.intValue});
                break;
            case engine::PrefStore::Kind::Float:
                out.push_back({"float", e.key, e.floatValue});
                break;
            case engine::PrefStore::Kind::String:
                out.push_back({"string", e.key, e.stringValue});
                break;
        }
    }
    return out;
}

std::string StoreDifference(const nlohmann::json& recorded, const nlohmann::json& replayed,
                            std::size_t maxValueBytes) {
    // Entries by key; a store that is not a list of [kind, key, value] is shown whole (cut).
    auto byKey = [](const nlohmann::json& store, std::map<std::string, const nlohmann::json*>& out) {
        if (!store.is_array()) return false;
        for (const auto& e : store) {
            if (!e.is_array() || e.size() != 3 || !e[1].is_string()) return false;
            // The map points into the JSON passed in, so it is good only while that lives. Of two
            // entries with one key the later wins.
            out[e[1].get<std::string>()] = &e;
        }
        return true;
    };
    if (recorded == replayed) return {};
    std::map<std::string, const nlohmann::json*> a, b;
    if (!byKey(recorded, a) || !byKey(replayed, b))
        return "  recorded: " + Cut(Dump(recorded), maxValueBytes) +
               "\n  replayed: " + Cut(Dump(replayed), maxValueBytes);
    auto shown = [&](const std::map<std::string, const nlohmann::json*>& m, const std::string& key) {
        auto it = m.find(key);
        if (it == m.end()) return std::string("(none)");
        const nlohmann::json& e = *it->second;
        return Cut(Dump(e[0]) + " " + Dump(e[2]), maxValueBytes);
    };
    std::set<std::string> keys;
    // Collects keys that changed or are gone from the replay; the next loop adds those only the
    // replay has. contains must come first, because b[k] on an absent key would insert a null
    // pointer that is then dereferenced.
    for (const auto& [k, e] : a)
        if (!b.contains(k) || *b[k] != *e) keys.insert(k);
    for (const auto& [k, e] : b)
        if (!a.contains(k)) keys.insert(k);
    std::string out;
    // If best went from 5 to 7, the line reads: "best": recorded "int" 5, replayed "int" 7.
    for (const std::string& k : keys)
        out += "  " + Cut(Dump(k), maxValueBytes) + ": recorded " + shown(a, k) + ", replayed " +
               shown(b, k) + "\n";
    if (!out.empty()) out.pop_back();
    return out;
}

// Entries are stored as they are checked, so those before a malformed one are already in the store
// when this throws.
void StoreFromJson(const nlohmann::json& entries, engine::PrefStore& store) {
    if (!entries.is_array()) throw RecordError("the store is not a list");
    for (const auto& e : entries) {
        if (!e.is_array() || e.size() != 3 || !e[0].is_string() || !e[1].is_string())
            throw RecordError("a store entry is not [kind, key, value]: " + Cut(Dump(e), 200));
        const std::string kind = e[0], key = e[1];
        const auto& v = e[2];
        // The value is read as long long and then narrowed by ClampToInt. An int entry holding 2.5
        // is refused, while a float entry may hold a whole number such as 2.
        if (kind == "int" && v.is_number_integer())
            store.SetInt(key, game::ClampToInt(v.get<long long>()));
        else if (kind == "float" && v.is_number())
            store.SetFloat(key, v.get<float>());
        else if (kind == "string" && v.is_string())
            store.SetString(key, v.get<std::string>());
        else
            throw RecordError("a store entry has a bad kind or value: " + Cut(Dump(e), 200));
    }
}

std::string PictureHash(const engine::DisplayList& list, const engine::FontPaths& fonts) {
    engine::HeadlessRenderer renderer(540, 960, fonts);
    const engine::RgbaImage img = renderer.Render(list);
    std::uint64_t h = 14695981039346656037ull;
    // Each byte is mixed in before the multiplication, which wraps at 64 bits as unsigned
    // arithmetic does, so the order of the bytes counts. Padding to 16 digits keeps every hash the
    // same length, and buf has one more place for the terminator.
    for (std::uint8_t b : img.rgba) h = (h ^ b) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

RunRecorder::RunRecorder(const std::filesystem::path& file, std::uint64_t seed,
                         const engine::PrefStore& startStore, std::ostream* err)
    : file_(file), out_(file, std::ios::trunc), err_(err) {
    if (!out_) throw std::runtime_error("cannot write the record " + file.string());
    Line(kMagic);
    Line("seed " + std::to_string(seed));
    for (const auto& e : StoreToJson(startStore)) Line("store " + Dump(e));
}

void RunRecorder::Line(const std::string& text) {
    out_ << text << '\n';
    out_.flush();  // a crash keeps everything up to its frame
    // The stream's error state is never cleared, so later writes do nothing; failed_ keeps them
    // from repeating the warning.
    if (out_ || failed_) return;
    failed_ = true;
    const std::string why = "numbrick: writing the record " + file_.string() + " failed (" +
                            std::strerror(errno) + "); the run goes on unrecorded";
    engine::Log::Warning(why);
    if (err_) *err_ << why << std::endl;
}

void RunRecorder::Pointer(const engine::PointerInput& p) {
    Line("at " + std::to_string(engine::Time::frameCount() + 1) + " " + app::Driver::PointerCommand(p));
}

void RunRecorder::Key(engine::Key k) {
    const std::string name = app::Driver::KeyName(k);
    if (name.empty()) return;  // not a key the engine acts on
    Line("at " + std::to_string(engine::Time::frameCount() + 1) + " key " + name);
}

void RunRecorder::Window(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width, height_ = height;
    Line("at " + std::to_string(engine::Time::frameCount() + 1) + " window " + std::to_string(width) + " " +
         std::to_string(height));
}

void RunRecorder::Frame(const std::vector<engine::PointerInput>& pointers,
                        const std::vector<engine::Key>& keys) {
    for (const auto& p : pointers) Pointer(p);
    for (auto k : keys) Key(k);
}

void RunRecorder::Finish(const engine::DisplayList& last, const engine::FontPaths& fonts) {
    if (finished_) return;
    // Set before anything is written, so a second call adds no second ending. The frame count and
    // store are read from the engine's globals, so both must still hold the run's final state.
    finished_ = true;
    Line("until " + std::to_string(engine::Time::frameCount()));
    Line("end-store " + Dump(StoreToJson(engine::Prefs::Store())));
    try {
        // The hash is computed before Line is entered, so a failure leaves no half-written line.
        Line("end-picture " + PictureHash(last, fonts));
    } catch (const std::exception&) {
        // No picture without fonts or a renderer; the store still tells.
    }
}

RunRecord RunRecord::Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw RecordError("cannot read the record " + file.string());
    RunRecord r;
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        throw RecordError(file.string() + " line " + std::to_string(number) + ": " + why);
    };
    bool seeded = false, ended = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a record saved with CRLF ends
        if (number == 1) {
            if (line != kMagic) fail("not a numbrick record");
            continue;
        }
        if (line.empty()) continue;
        const auto space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        try {
            if (word == "seed") {
                if (seeded) fail("a second seed");
                size_t used = 0;
                r.seed = std::stoull(rest, &used);
                if (used != rest.size()) fail("bad seed '" + Cut(rest, 200) + "'");
                seeded = true;
            } else if (word == "store") {
                r.startStore.push_back(ParseStoreLine(rest, fail));
            } else if (word == "end-store") {
                if (r.endStore) fail("a second end-store");
                r.endStore = ParseStoreLine(rest, fail);
                ended = true;
            } else if (word == "end-picture") {
                if (r.endPicture) fail("a second end-picture");
                r.endPicture = rest;
                ended = true;
            } else {
                // The run's end is its last frame: nothing is played after it.
                if (ended) fail("a command after the run's end");
                r.commands.emplace_back(number, line);
                if (word == "until") ended = true;
            }
        } catch (const nlohmann::json::exception& e) {
            fail(e.what());
        } catch (const std::logic_error&) {
            fail("bad seed '" + Cut(rest, 200) + "'");
        }
    }
    if (number == 0) fail("not a numbrick record");
    if (!seeded) fail("the record has no seed");
    return r;
}

}  // namespace app
