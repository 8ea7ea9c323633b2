/*
 * Keeps the quit flags and the URL hook in process-wide state. Quit only raises a flag, which
 * stays up until ClearQuit.
 */
#include "engine/Platform.hpp"

#include "engine/Log.hpp"

namespace engine {
namespace {
bool quitRequested = false;
bool canQuit = true;
// Built on first use, so a handler can be installed even during static initialisation of another
// source file.
std::function<void(const std::string&)>& Handler() {
    static std::function<void(const std::string&)> h;
    return h;
}
}  // namespace

void Platform::OpenURL(const std::string& url) {
    if (Handler())
        Handler()(url);
    else
        Log::Write("open url: " + url);
}
void Platform::Quit() { quitRequested = true; }
bool Platform::QuitRequested() { return quitRequested; }
void Platform::ClearQuit() { quitRequested = false; }
bool Platform::CanQuit() { return canQuit; }
void Platform::SetCanQuit(bool can) { canQuit = can; }
void Platform::SetOpenUrlHandler(std::function<void(const std::string&)> handler) {
    Handler() = std::move(handler);
}

}  // namespace engine
