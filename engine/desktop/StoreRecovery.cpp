#include "engine/desktop/StoreRecovery.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"
#include "engine/desktop/StoreWrite.hpp"

namespace engine {

namespace {

std::string TimeSuffix() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, std::string_view suffix) {
    std::filesystem::path out = p;
    out += std::string(suffix);
    return out;
}

std::filesystem::path FreeName(const std::filesystem::path& p, const std::string& base) {
    std::filesystem::path aside = WithSuffix(p, base);
    std::error_code ec;
    for (int n = 2;
         std::filesystem::exists(aside, ec) || std::filesystem::exists(WithSuffix(aside, "-wal"), ec); ++n)
        aside = WithSuffix(p, base + "-" + std::to_string(n));
    return aside;
}

// Why the store's folder takes no new file now though it may later (permissions taken away, a
// file system remounted read-only); empty when it does, or when it is gone for good.
std::string FolderClosed(const std::filesystem::path& file) {
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
    const int err = errno;
    if (err != EACCES && err != EPERM && err != EROFS) return {};
    return std::error_code(err, std::generic_category()).message();
}

// Folders named like the store's WAL or shared-memory file keep SQLite from opening it.
void MoveAsideSideFolders(const std::filesystem::path& file) {
    std::error_code ec;
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        const std::filesystem::path p = WithSuffix(file, side);
        if (!std::filesystem::exists(p, ec) || std::filesystem::is_regular_file(p, ec)) continue;
        const std::filesystem::path aside = FreeName(p, ".corrupt-" + TimeSuffix());
        std::filesystem::rename(p, aside, ec);
        Log::Warning("prefs: " + p.string() + " is not a file" +
                     (ec ? "; it cannot be moved aside: " + ec.message()
                         : "; moved aside to " + aside.filename().string()));
    }
}

}  // namespace

std::optional<std::filesystem::path> MoveStoreAside(const std::filesystem::path& file, std::string& why) {
    const std::filesystem::path aside = FreeName(file, ".corrupt-" + TimeSuffix());
    std::error_code ec;
    // A file that cannot be looked at is not known to be gone.
    const bool there = std::filesystem::exists(file, ec);
    if (ec) {
        why = "cannot reach it: " + ec.message();
        return std::nullopt;
    }
    if (there) {
        std::filesystem::rename(file, aside, ec);
        if (ec) {
            why = "cannot move it aside: " + ec.message();
            return std::nullopt;
        }
    }
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path from = WithSuffix(file, side);
        const bool sideThere = std::filesystem::exists(from, ec);
        if (ec) {
            why = "cannot reach " + from.filename().string() + ": " + ec.message();
            return std::nullopt;
        }
        if (!sideThere) continue;
        std::filesystem::rename(from, WithSuffix(aside, side), ec);
        if (ec) std::filesystem::remove_all(from, ec);
        if (std::filesystem::exists(from, ec)) {
            why = "cannot move " + from.filename().string() + " aside";
            return std::nullopt;
        }
    }
    return aside;
}

void SqlitePrefStore::Rebuild(const std::string& what) {
    // A folder closed to us for a while takes no fresh store: the open connection keeps
    // writing, and the fresh store is made at the first save once the folder opens again.
    if (impl_->db) {
        if (std::string blocked = FolderClosed(impl_->file); !blocked.empty()) {
            if (impl_->owedRebuild.empty())
                Log::Warning("prefs: " + impl_->file.string() + " " + what +
                             ", and its folder cannot be reached (" + blocked +
                             "); a fresh store is made once it can be");
            impl_->owedRebuild = what;
            impl_->owedWhy = std::move(blocked);
            return;
        }
    }
    impl_->owedRebuild.clear();
    impl_->owedWhy.clear();
    std::vector<Row> all;
    for (const auto& [key, row] : impl_->rows) all.push_back(row);
    impl_->pending.clear();  // every row goes into the fresh store
    impl_->pendingEraseAll = false;
    impl_->checkpointer.reset();
    impl_->upsert.reset();
    impl_->erase.reset();
    impl_->eraseAll.reset();
    impl_->db.reset();
    std::string why;
    std::error_code ec;
    const bool there = std::filesystem::exists(impl_->file, ec);
    auto aside = MoveStoreAside(impl_->file, why);
    auto fresh = aside ? Open(impl_->file) : OpenResult{};
    if (!fresh.store) {
        impl_->readOnly = aside ? fresh.why : why;
        impl_->pending.clear();
        impl_->pendingEraseAll = false;
        Log::Error("prefs: " + impl_->file.string() + " " + what + " and no fresh store can be made (" +
                   impl_->readOnly + "); progress will not be kept");
        return;
    }
    Log::Warning("prefs: " + impl_->file.string() + " " + what +
                 (there ? "; moved aside to " + aside->filename().string() + "," : ";") + " its " +
                 std::to_string(all.size()) + " entries are in a fresh store");
    std::swap(impl_, fresh.store->impl_);
    Restore(all);
}

void SqlitePrefStore::Restore(const std::vector<Row>& rows) {
    for (const Row& r : rows) impl_->rows.insert_or_assign(r.key, r);
    if (!impl_->readOnly.empty()) return;
    for (const Row& r : rows) impl_->pending.insert_or_assign(r.key, r);
    impl_->lastRetry = {};
    RetryPending();
}

std::unique_ptr<PrefStore> OpenPrefStore(const std::filesystem::path& dataDir, std::string* notKept) {
    const std::filesystem::path file = dataDir / SqlitePrefStore::kFileName;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    MoveAsideSideFolders(file);
    auto kept = [&](std::unique_ptr<SqlitePrefStore> store) -> std::unique_ptr<PrefStore> {
        if (!store->ReadOnlyReason().empty()) {
            const std::string why =
                "the store in " + dataDir.string() + " takes no writes (" + store->ReadOnlyReason() + ")";
            Log::Warning("prefs: " + why + "; progress will not be kept: this run plays on a copy in memory");
            if (notKept) *notKept = why;
        }
        return store;
    };
    if (notKept) notKept->clear();

    auto opened = SqlitePrefStore::Open(file);
    if (opened.store) return kept(std::move(opened.store));
    std::string why = opened.why;
    if (opened.failure == SqlitePrefStore::OpenFailure::NotAStore) {
        std::string moveWhy;
        if (auto aside = MoveStoreAside(file, moveWhy)) {
            auto rows = std::move(opened.recovered);
            opened = SqlitePrefStore::Open(file);
            if (opened.store) {
                opened.store->Restore(rows);
                Log::Warning("prefs: " + file.string() + " is not a usable store (" + why +
                             "); moved aside to " + aside->filename().string() +
                             ", starting a fresh one with the " + std::to_string(rows.size()) +
                             " entries that could be read");
                return kept(std::move(opened.store));
            }
            why = opened.why;
        } else {
            why += "; " + moveWhy;
        }
    }
    why = "no store file in " + dataDir.string() + " (" + why + ")";
    Log::Warning("prefs: " + why +
                 "; progress will not be kept: preferences are kept in memory for this run");
    if (notKept) *notKept = why;
    auto memory = std::make_unique<MemoryPrefStore>();
    memory->notKept = "no store file can be made";
    return memory;
}

}  // namespace engine
