#pragma once
#include <optional>
#include <string>
#include <vector>

#include "server/Service.hpp"

namespace server {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    // A file path for the embedded SQLite, or a postgresql:// URL; empty: the file beside
    // the program.
    std::string db;
    std::string site;
    int threads = 0;
    ServiceConfig service;
    bool help = false;
    bool version = false;
};

// The options of a command line, or nothing and `why`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* why);
std::string Usage();

}  // namespace server
