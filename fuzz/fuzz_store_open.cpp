// Opens the preference store on arbitrary file bytes, with a WAL file beside it when the
// input holds the separator "\x1eWAL\x1e": whatever is there, the store opens (a file, a copy
// in memory or a fresh store), answers reads, and a write it took survives a reopen.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/Log.hpp"
#include "engine/desktop/SqlitePrefStore.hpp"

namespace {

namespace fs = std::filesystem;

// One folder per process, removed at exit (kept alive past the statics for that).
const fs::path& Folder() {
    static const fs::path* dir = [] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        auto* d = new fs::path(base / ("numbrick-fuzz-store-" + std::to_string(getpid())));
        fs::create_directories(*d, ec);
        std::atexit([] {
            std::error_code e;
            fs::remove_all(Folder(), e);
        });
        return d;
    }();
    return *dir;
}

void Write(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = Folder();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);

    const std::string_view in(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSeparator = "\x1eWAL\x1e";
    const size_t cut = in.find(kSeparator);
    Write(dir / engine::SqlitePrefStore::kFileName, in.substr(0, cut));
    if (cut != std::string_view::npos) Write(dir / "prefs.sqlite3-wal", in.substr(cut + kSeparator.size()));

    bool kept = false;
    {
        std::string notKept;
        auto store = engine::OpenPrefStore(dir, &notKept);
        (void)store->GetString("UserProgress");
        (void)store->GetInt("Sfx", 1);
        (void)store->All();
        store->SetString("UserProgress", "{\"coins\":5}");
        store->DeleteKey("Sfx");
        if (store->GetString("UserProgress") != "{\"coins\":5}") __builtin_trap();
        kept = notKept.empty() && dynamic_cast<engine::SqlitePrefStore*>(store.get()) && !store->HasPending();
    }
    if (kept) {
        auto again = engine::OpenPrefStore(dir);
        if (again->GetString("UserProgress") != "{\"coins\":5}") __builtin_trap();  // a taken write was lost
    }
    engine::Log::Drain();
    return 0;
}
