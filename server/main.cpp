// numbrick-server: the shared leaderboard. One process, one command; see --help.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "server/Options.hpp"
#include "server/Service.hpp"
#include "server/Store.hpp"

namespace {

// The embedded database lives beside the program, so one copied folder is a whole server.
std::string DefaultDatabase() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ((ec ? std::filesystem::current_path() : exe.parent_path()) / "numbrick-server.sqlite3").string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    auto options = server::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &why);
    if (!options) {
        std::cerr << "numbrick-server: " << why << "\n" << server::Usage();
        return 2;
    }
    if (options->help) {
        std::cout << server::Usage();
        return 0;
    }
    if (options->version) {
        std::cout << "numbrick-server " << NUMBRICK_VERSION << "\n";
        return 0;
    }

    // SIGTERM and SIGINT are taken by one thread below; a closed client is not a crash.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // A worker serves one connection at a time, for as long as the client keeps it open, so
    // there are many; database connections are fewer and lent per transaction.
    const int threads = options->threads > 0 ? options->threads : 64;
    const int connections =
        std::min(threads, std::max(8, static_cast<int>(std::thread::hardware_concurrency())));
    const std::string where = options->db.empty() ? DefaultDatabase() : options->db;
    const bool pg = where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
    std::unique_ptr<server::Store> store;
    try {
        store = server::OpenStore(where, connections);
    } catch (const std::exception& e) {
        std::cerr << "numbrick-server: " << e.what() << "\n";
        return 1;
    }

    httplib::Server http;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    // Small answers go out at once rather than waiting on the client's delayed ACK, and a
    // client keeps its connection for many requests.
    http.set_tcp_nodelay(true);
    // Address reuse for a quick restart, but not port sharing: a second server started on a
    // taken port says so instead of quietly splitting the requests with the first.
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_keep_alive_max_count(1000);
    http.set_keep_alive_timeout(2);
    http.set_read_timeout(10);
    http.set_write_timeout(10);
    server::Service service(*store, options->service);
    service.Install(http);
    if (!options->site.empty()) {
        http.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
        if (!http.set_mount_point("/", options->site)) {
            std::cerr << "numbrick-server: --site " << options->site << " is not a folder\n";
            return 2;
        }
    }

    int port = options->port;
    if (port == 0)
        port = http.bind_to_any_port(options->host);
    else if (!http.bind_to_port(options->host, port))
        port = -1;
    if (port < 0) {
        std::cerr << "numbrick-server: cannot listen on " << options->host << ":" << options->port << "\n";
        return 1;
    }

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        // Stop taking connections; requests already in flight finish before listen returns.
        http.stop();
    });
    stopper.detach();

    // The first line on standard output says where to connect (a test reads the port here).
    std::cout << "numbrick-server " << NUMBRICK_VERSION << " listening on http://" << options->host << ":"
              << port << "/ with " << (pg ? "PostgreSQL" : "SQLite " + where) << std::endl;
    const bool ok = http.listen_after_bind();
    std::cerr << "numbrick-server: stopped\n";
    return ok ? 0 : 1;
}
