#pragma once
// A desktop for window tests: Xvfb on a free display with a window manager (openbox), as a
// player's session has one; DISPLAY points at it while the Desktop lives.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

inline bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline pid_t Spawn(std::vector<std::string> args, posix_spawn_file_actions_t* files = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], files, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

inline int RunTool(std::vector<std::string> args) {
    const pid_t pid = Spawn(std::move(args));
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Xvfb on a free display with openbox managing it; DISPLAY points at it while this lives.
class Desktop {
  public:
    Desktop() {
        for (const char* tool : {"Xvfb", "openbox", "xdotool"})
            if (!OnPath(tool)) {
                why_ = std::string(tool) + " is missing (scripts/install-deps.sh --test installs it)";
                return;
            }
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addclose(&files, pipeFds[0]);
        // -displayfd: the server picks a free display and writes its number when it is ready.
        xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1080x1920x24",
                       "-nolisten", "tcp"},
                      &files);
        posix_spawn_file_actions_destroy(&files);
        close(pipeFds[1]);
        std::string number;
        char c;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipeFds[0]);
        if (xvfb_ < 0 || number.empty()) {
            why_ = "Xvfb did not start";
            return;
        }
        if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        openbox_ = Spawn({"openbox", "--sm-disable"});
        // The window manager is up once it names the current desktop.
        for (int i = 0; i < 100 && !ready_; ++i) {
            ready_ = RunTool({"sh", "-c", "xdotool get_desktop >/dev/null 2>&1"}) == 0;
            if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ready_) why_ = "openbox did not start";
    }
    ~Desktop() {
        for (pid_t pid : {openbox_, xvfb_})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        if (oldDisplay_)
            setenv("DISPLAY", oldDisplay_->c_str(), 1);
        else if (xvfb_ > 0)
            unsetenv("DISPLAY");
    }
    bool ok() const { return ready_; }
    const std::string& why() const { return why_; }

  private:
    pid_t xvfb_ = -1, openbox_ = -1;
    bool ready_ = false;
    std::string why_;
    std::optional<std::string> oldDisplay_;
};

}  // namespace testing_support
