#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"

namespace sdk {

// A stand-in for an advertising network: banner, interstitial and rewarded video with the
// load / loaded / show calls and the result events of a real one. Nothing leaves the
// machine; Settings decide how often a load fills and how long a video runs. Loads finish
// after Settings::loadSeconds of real time; events arrive on the main thread.

struct AdRequest {
    static constexpr const char* kSimulator = "SIMULATOR";
    std::vector<std::string> testDevices;
};

struct AdReward {
    std::string type = "coins";
    double amount = 1;
};

class Ads {
  public:
    static void Initialize(const std::string& appId);
    static bool Initialized();
};

enum class BannerSize { Standard };  // 320 x 50
enum class BannerPosition { Bottom };

// The strip a banner takes at the bottom of the screen; the layout keeps it free.
inline constexpr float kBannerStripHeight = 56;

class BannerView : public engine::Lifetime {
  public:
    BannerView(std::string unitId, BannerSize size, BannerPosition position);
    ~BannerView() override;

    engine::Event<> Loaded;
    engine::Event<std::string> FailedToLoad;
    engine::Event<> Opened, Closed, LeavingApplication;

    void Load(const AdRequest& request);
    void Show();
    void Hide();
    bool Visible() const;
    // The strip on screen once an ad loaded, else null.
    engine::Object* Strip() const { return strip_.get(); }

  private:
    void Build();
    std::string unitId_;
    engine::Ref<engine::Object> strip_;
    bool loaded_ = false, hidden_ = false;
};

class Interstitial : public engine::Lifetime {
  public:
    explicit Interstitial(std::string unitId);
    ~Interstitial() override;

    engine::Event<> Loaded;
    engine::Event<std::string> FailedToLoad;
    engine::Event<> Opened, Closed, LeavingApplication;

    void Load(const AdRequest& request);
    bool IsLoaded() const { return loaded_; }
    // Shows the loaded ad full screen; a shown ad is used up.
    void Show();
    bool Showing() const { return static_cast<bool>(screen_); }

  private:
    void Close();
    std::string unitId_;
    bool loading_ = false, loaded_ = false;
    engine::Ref<engine::Object> screen_;
};

// The one rewarded-video object of the process (of the current engine).
class RewardedVideo : public engine::Component {
  public:
    static RewardedVideo& Instance();

    engine::Event<> Loaded;
    engine::Event<std::string> FailedToLoad;
    engine::Event<> Opening, Started;
    engine::Event<AdReward> Rewarded;
    engine::Event<> Closed, LeavingApplication;

    void Load(const AdRequest& request, const std::string& unitId);
    bool IsLoaded() const { return loaded_; }
    // Plays the loaded video: watched to the end it rewards; closed early it does not.
    void Show();
    bool Showing() const { return static_cast<bool>(screen_); }
    // Seconds left of the video on show (0 once it has ended).
    float Remaining() const { return remaining_; }
    // The last request's test devices (what the network would see).
    const std::vector<std::string>& LastTestDevices() const { return lastRequest_.testDevices; }

  protected:
    void Update() override;

  private:
    void ShowProgress();
    void Close();
    bool loading_ = false, loaded_ = false, rewarded_ = false;
    float remaining_ = 0, length_ = 0;
    AdRequest lastRequest_;
    engine::Ref<engine::Object> screen_;
};

// Whether the next ad load fills: decided by Settings (forced failure, fill rate), spread
// evenly rather than drawn, so the game's random sequence is untouched.
bool NextLoadFills(std::string& why);

}  // namespace sdk
