#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "engine/desktop/SqliteCalls.hpp"

// Opening and verifying a store file: nothing is written before the file is known to be a
// store of ours (or empty), so a file that is then moved aside keeps its bytes.
namespace engine::sqlite {

// Why the prefs table is not ours to write into (another definition, a trigger, an index),
// or empty when it is ours or absent.
std::string ForeignShape(sqlite3* db);
// Why a file with no prefs table is another program's database rather than an empty one of
// ours: it holds anything at all (a table, a view, an index). Empty when it is ours.
std::string OtherTablesOnly(sqlite3* db);
// Writes and removes a row of each kind in one transaction: a store that refuses that now
// refuses the game's writes.
int ProbeWrite(sqlite3* db, std::string& why);
// The file opened for reading only, without its WAL's shared memory when the folder cannot
// hold one: a store closed cleanly has everything in the main file.
Db OpenForReading(const std::filesystem::path& file, int& rc);

}  // namespace engine::sqlite
