#include "server/ServerProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace server_test {
namespace {

// One line from `fd`, waiting at most `seconds`; empty at end of file or timeout.
std::string ReadLine(int fd, double seconds) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (std::chrono::steady_clock::now() < end) {
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            if (c == '\n') return line;
            line.push_back(c);
        } else if (n == 0) {
            return "";
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return "";
}

int Spawn(const std::vector<std::string>& argv, int* stdinFd, int* stdoutFd, const std::string& stderrFile) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (!stderrFile.empty()) {
            const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (err >= 0) dup2(err, 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (stdinFd)
        *stdinFd = in[1];
    else
        close(in[1]);
    *stdoutFd = out[0];
    return pid;
}

int WaitExit(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string ServerBinary() { return std::string(NUMBRICK_BINARY_DIR) + "/server/numbrick-server"; }

PgCluster::PgCluster() {
    int out = -1;
    pid_ = Spawn({"/bin/bash", std::string(NUMBRICK_SOURCE_DIR) + "/scripts/pg-test-cluster.sh"}, &input_,
                 &out, "");
    url_ = ReadLine(out, 60);
    close(out);
    if (url_.rfind("postgresql://", 0) != 0) {
        close(input_);
        WaitExit(pid_);
        throw std::runtime_error("the PostgreSQL test cluster did not start");
    }
}

PgCluster::~PgCluster() {
    close(input_);
    WaitExit(pid_);
}

ServerProcess::ServerProcess(std::vector<std::string> args, std::string stderrFile) {
    args.insert(args.begin(), ServerBinary());
    args.push_back("--listen");
    args.push_back("127.0.0.1:0");
    int out = -1;
    pid_ = Spawn(args, nullptr, &out, stderrFile);
    const std::string line = ReadLine(out, 30);
    close(out);
    const auto at = line.find("127.0.0.1:");
    if (at == std::string::npos) {
        WaitExit(pid_);
        pid_ = -1;
        return;
    }
    port_ = std::stoi(line.substr(at + 10));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) Stop(SIGKILL);
}

int ServerProcess::Stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    const int status = WaitExit(pid_);
    pid_ = -1;
    return status;
}

std::unique_ptr<httplib::Client> ServerProcess::Client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_connection_timeout(5);
    c->set_read_timeout(30);
    return c;
}

int RunServer(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), ServerBinary());
    int fd = -1;
    const int pid = Spawn(argv, nullptr, &fd, "/dev/null");
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string text;
    char buf[4096];
    // A server that should have stopped and serves instead is ended, not waited for.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    close(fd);
    if (out) *out = text;
    return WaitExit(pid);
}

Json Body(const httplib::Result& r) {
    if (!r) return nullptr;
    Json j = Json::parse(r->body, nullptr, false);
    return j.is_discarded() ? Json(nullptr) : j;
}

httplib::Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

}  // namespace server_test
