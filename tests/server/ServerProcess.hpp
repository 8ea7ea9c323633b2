#pragma once
// The real numbrick-server as a child process on loopback, and a throwaway PostgreSQL
// cluster from scripts/pg-test-cluster.sh, for tests that talk to them over HTTP.
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace server_test {

using Json = nlohmann::ordered_json;

// A cluster of its own for one test: started in the constructor, stopped and removed when
// the object goes (the script cleans up as its input closes).
class PgCluster {
  public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;
    const std::string& url() const { return url_; }

  private:
    int pid_ = -1;
    int input_ = -1;
    std::string url_;
};

class ServerProcess {
  public:
    // Starts the server with `args` (plus --listen on a free loopback port) and waits until
    // it says where it listens; `stderrFile` keeps its log.
    ServerProcess(std::vector<std::string> args, std::string stderrFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return pid_ > 0; }
    int port() const { return port_; }
    // Sends the signal and waits for the exit: the exit status, or 128 + the signal.
    int Stop(int signal);
    int pid() const { return pid_; }

    std::unique_ptr<httplib::Client> Client() const;

  private:
    int pid_ = -1;
    int port_ = 0;
};

// Runs the server binary with `args` to its end (killed after 20 s): exit status and
// standard output.
int RunServer(const std::vector<std::string>& args, std::string* out);

std::string ServerBinary();

// A response body as JSON (null when it is not JSON).
Json Body(const httplib::Result& r);
httplib::Headers Bearer(const std::string& token);

}  // namespace server_test
