#pragma once
#include <filesystem>
#include <optional>
#include <string>

// Recovery: a store file that cannot be used is moved aside, never deleted, and a fresh one
// takes every row that could still be read.
namespace engine {

// Renames the store, with the WAL and shared-memory files that belong to it, to
// <name>.corrupt-<time>, so the fresh store starts with none of them. Nothing when it cannot
// (`why` says why).
std::optional<std::filesystem::path> MoveStoreAside(const std::filesystem::path& file, std::string& why);

}  // namespace engine
