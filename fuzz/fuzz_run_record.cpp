// Reads arbitrary bytes as a record file, fills a store from its store lines and compares the
// store with its recorded end, as a replay does. Reading must never crash: a bad file is
// refused with a RecordError; the difference names only keys that differ and stays short.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/RunRecord.hpp"
#include "engine/Log.hpp"
#include "engine/MemoryPrefStore.hpp"

namespace {

const std::filesystem::path& File() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("fuzz_run_record." + std::to_string(getpid()));
    return file;
}

// Every line of a difference is one key: its name and two values, each cut to 200 bytes;
// equal stores have none.
void CheckDifference(const nlohmann::json& a, const nlohmann::json& b) {
    const std::string d = app::StoreDifference(a, b);
    if (a == b && !d.empty()) std::abort();
    size_t from = 0;
    while (from < d.size()) {
        size_t end = d.find('\n', from);
        if (end == std::string::npos) end = d.size();
        if (end - from > 3 * (200 + 40)) std::abort();
        from = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const app::RunRecord record = app::RunRecord::Read(File());
        engine::MemoryPrefStore store;
        try {
            app::StoreFromJson(record.startStore, store);
        } catch (const app::RecordError&) {
        }
        const nlohmann::json now = app::StoreToJson(store);
        // What a store holds reads back the same.
        engine::MemoryPrefStore again;
        app::StoreFromJson(now, again);
        if (app::StoreToJson(again) != now) std::abort();
        CheckDifference(now, now);
        CheckDifference(record.startStore, now);
        if (record.endStore) {
            CheckDifference(*record.endStore, now);
            CheckDifference(now, *record.endStore);
        }
    } catch (const app::RecordError&) {
    }
    engine::Log::Drain();
    return 0;
}
