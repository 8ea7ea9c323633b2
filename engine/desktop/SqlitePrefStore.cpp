#include "engine/desktop/SqlitePrefStore.hpp"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "engine/Log.hpp"
#include "engine/desktop/StoreWrite.hpp"

// The store as the game sees it: reads answer from the rows in memory; writes go through
// StoreWrite, opening through StoreOpen, recovery through StoreRecovery.
namespace engine {

namespace {

using Kind = PrefStore::Kind;
using Row = SqlitePrefStore::Row;

std::optional<Kind> KindOf(const Row& r) { return PrefStore::KindNamed(r.kind); }

// The entry a row stands for, when it is a value the store writes (a known kind and a value
// of the SQL type that kind is written as).
std::optional<PrefStore::Entry> EntryOf(const Row& r) {
    auto kind = KindOf(r);
    if (!kind) return std::nullopt;
    PrefStore::Entry e;
    e.key = r.key;
    e.kind = *kind;
    switch (*kind) {
        case Kind::Int:
            if (r.type != SQLITE_INTEGER) return std::nullopt;
            e.intValue = r.intValue;
            return e;
        case Kind::Float:
            if (r.type != SQLITE_FLOAT && r.type != SQLITE_INTEGER) return std::nullopt;
            e.floatValue = r.type == SQLITE_FLOAT ? r.floatValue : static_cast<double>(r.intValue);
            return e;
        case Kind::String:
            if (r.type != SQLITE_TEXT) return std::nullopt;
            e.stringValue = r.bytes;
            return e;
    }
    return std::nullopt;
}

Row MakeRow(std::string_view key, Kind kind) {
    Row r;
    r.key = std::string(key);
    r.kind = PrefStore::KindName(kind);
    return r;
}

}  // namespace

SqlitePrefStore::SqlitePrefStore(Key, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqlitePrefStore::~SqlitePrefStore() {
    // A file spoiled since the last write, or damaged in a page the game never writes again,
    // would lose everything at the next start.
    if (impl_->db) {
        std::string what = impl_->owedRebuild;
        if (what.empty()) what = impl_->FileChanged();
        if (what.empty()) what = impl_->CheckIntegrity();
        if (!what.empty()) Rebuild(what);
        if (!impl_->owedRebuild.empty())
            Log::Error("prefs: " + impl_->file.string() + " " + impl_->owedRebuild +
                       " and its folder cannot be reached (" + impl_->owedWhy +
                       "); progress will not be kept");
    }
    if (HasPending() && !FlushPending(1.0))
        Log::Write("prefs: " + std::to_string(impl_->pending.size() + impl_->pendingEraseAll) +
                   " writes could not be saved: the store stayed busy");
    // Stop the checkpointer first; the last connection's close then checkpoints and removes
    // the WAL file.
    impl_->checkpointer.reset();
}

const std::filesystem::path& SqlitePrefStore::File() const { return impl_->file; }
const std::string& SqlitePrefStore::ReadOnlyReason() const { return impl_->readOnly; }

std::string SqlitePrefStore::NotKeptReason() const {
    if (!impl_->readOnly.empty()) return impl_->readOnly;
    if (!impl_->owedRebuild.empty())
        return "the store " + impl_->owedRebuild + " and its folder cannot be reached (" + impl_->owedWhy +
               ")";
    return HasPending() ? "saving is held up" : "";
}

void SqlitePrefStore::SetInt(std::string_view key, int value) {
    Row r = MakeRow(key, Kind::Int);
    r.type = SQLITE_INTEGER;
    r.intValue = value;
    Apply(std::move(r));
}

void SqlitePrefStore::SetFloat(std::string_view key, float value) {
    Row r = MakeRow(key, Kind::Float);
    r.type = SQLITE_FLOAT;
    r.floatValue = value;
    Apply(std::move(r));
}

void SqlitePrefStore::SetString(std::string_view key, std::string_view value) {
    Row r = MakeRow(key, Kind::String);
    r.type = SQLITE_TEXT;
    r.bytes = std::string(value);
    Apply(std::move(r));
}

int SqlitePrefStore::GetInt(std::string_view key, int def) const {
    const Row* r = impl_->Find(key);
    auto e = r ? EntryOf(*r) : std::nullopt;
    // A tool may have stored a wider integer; one that does not fit is no int of ours.
    if (!e || e->kind != Kind::Int || e->intValue < std::numeric_limits<int>::min() ||
        e->intValue > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(e->intValue);
}

float SqlitePrefStore::GetFloat(std::string_view key, float def) const {
    const Row* r = impl_->Find(key);
    auto e = r ? EntryOf(*r) : std::nullopt;
    if (!e || e->kind != Kind::Float || !(std::abs(e->floatValue) <= std::numeric_limits<float>::max()))
        return def;
    return static_cast<float>(e->floatValue);
}

// Text is text whatever a tool labelled it or however it stored it (as a BLOB, say), and a
// number under a label that is not a number kind reads as its digits: records are read from
// what is there.
std::string SqlitePrefStore::GetString(std::string_view key, std::string_view def) const {
    const Row* r = impl_->Find(key);
    if (!r) return std::string(def);
    if (r->type == SQLITE_TEXT || r->type == SQLITE_BLOB) return r->bytes;
    const auto kind = KindOf(*r);
    if (kind == Kind::Int || kind == Kind::Float) return std::string(def);
    if (r->type == SQLITE_INTEGER) return std::to_string(r->intValue);
    if (r->type == SQLITE_FLOAT) return std::to_string(r->floatValue);
    return std::string(def);
}

bool SqlitePrefStore::HasKey(std::string_view key) const { return impl_->Find(key) != nullptr; }

void SqlitePrefStore::DeleteKey(std::string_view key) { Erase(key); }

void SqlitePrefStore::DeleteAll() {
    impl_->rows.clear();
    if (!impl_->readOnly.empty()) return;
    impl_->pending.clear();
    impl_->pendingEraseAll = true;
    impl_->lastRetry = {};
    RetryPending();
}

std::vector<PrefStore::Entry> SqlitePrefStore::All() const {
    std::vector<Entry> out;
    // Rows a tool wrote with a kind or value type we do not know are left out.
    for (const auto& [key, row] : impl_->rows)
        if (auto e = EntryOf(row)) out.push_back(std::move(*e));
    return out;
}

}  // namespace engine
