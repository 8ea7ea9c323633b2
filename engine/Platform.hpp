#pragma once
#include <functional>
#include <string>

namespace engine {

// What the game asks of the platform it runs on. Back ends install the real calls;
// by default they only log, so tests and the headless driver never leave the process.
class Platform {
  public:
    static void OpenURL(const std::string& url);
    static void Quit();
    static bool QuitRequested();
    static void ClearQuit();
    // Whether the application may quit itself (a desktop window can, a browser page cannot).
    static bool CanQuit();
    static void SetCanQuit(bool can);
    static void SetOpenUrlHandler(std::function<void(const std::string&)> handler);
};

}  // namespace engine
