#include "services/PlayService.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "games/Descriptors.hpp"
#include "records/UserProgress.hpp"
#include "sdk/GamesService.hpp"
#include "ui/LogLines.hpp"
#include "ui/Notice.hpp"
#include "ui/SceneNames.hpp"

namespace game {

PlayService* FindPlayService() {
    engine::Object* o = engine::Find(names::kServiceManager);
    return o ? o->GetComponent<PlayService>() : nullptr;
}

void PlayService::Awake() {
    if (!engine::Prefs::HasKey("rankCheck")) engine::Prefs::SetInt("rankCheck", 0);
}

void PlayService::Start() {
    if (engine::Prefs::GetInt("rankCheck") > 0) StartRoutine(playStart());
}

void PlayService::call_playStart() {
    // The caller must store 1 in "rankCheck" first, or the press starts nothing.
    if (engine::Prefs::GetInt("rankCheck") == 1) StartRoutine(playStart());
}

// Real time: the sign-in must not wait for a paused or locked game.
engine::Routine PlayService::playStart() {
    co_await engine::RealSeconds{1.f};
    sdk::GamesService::Initialize(sdk::GamesService::ClientConfig{});
    sdk::GamesService::SetDebugLog(true);
    sdk::GamesService::Activate();
    co_await engine::RealSeconds{0.5f};
    doAutoLogin();
}

void PlayService::doAutoLogin() {
    // AuthenticateCallback leaves bWaitingForAuth set, so later automatic attempts stop here; a
    // retry after a failure calls SignIn directly.
    if (bWaitingForAuth || sdk::GamesService::IsAuthenticated()) return;
    bWaitingForAuth = true;
    SignIn();
}

void PlayService::SignIn() {
    signingIn = true;
    // The answer can come after this component is gone, so the callback holds a Ref and tests it.
    sdk::GamesService::Authenticate([self = engine::Ref<PlayService>(this)](bool ok) {
        if (self) self->AuthenticateCallback(ok);
    });
}

void PlayService::AuthenticateCallback(bool sucess) {
    signingIn = false;
    signInFailed = !sucess;
    const bool open = boardAsked;
    boardAsked = false;
    if (!sucess) {
        // The player pressed for the board and waits for it: say why nothing opens.
        if (open) Notice::Say("Could not sign in", "Tap the leaderboard to try again");
        return;
    }
    StartRoutine(UserPictureLoad());
    ReportBests([self = engine::Ref<PlayService>(this), open] {
        if (self && open) self->ShowLeaderboardUI();
    });
}

// Scores made before the first sign-in were only logged: each game's best goes up once now,
// and a board asked for opens when they are in, so it never shows less than BEST does.
void PlayService::ReportBests(std::function<void()> then) {
    std::vector<int> bests;
    auto& progress = UserProgress::Current();
    for (const GameDescriptor& g : Games())
        if (auto state = progress.GetGameState<GameState>(g.id); state && state->TopScore() > 0)
            bests.push_back(state->TopScore());
    if (bests.empty()) {
        if (then) then();
        return;
    }
    auto left = std::make_shared<size_t>(bests.size());
    for (int best : bests)
        sdk::GamesService::ReportScore(best, leaderBoardId, [best, left, then](bool ok) {
            engine::Log::Write(ok ? logline::kReportScore + std::to_string(best)
                                  : std::string(logline::kReportScoreFail));
            if (--*left == 0 && then) then();
        });
}

engine::Routine PlayService::UserPictureLoad() {
    engine::SpriteRef picture = sdk::GamesService::UserImage();
    // The picture may not be there at sign-in, so it is asked for once a frame; signing out ends
    // the wait.
    while (!picture) {
        co_await engine::NextFrame{};
        if (!sdk::GamesService::IsAuthenticated()) co_return;
        picture = sdk::GamesService::UserImage();
    }
    if (myImage) myImage->texture = picture;
}

void PlayService::OnBtnLoginClicked() {
    if (sdk::GamesService::IsAuthenticated()) {
        engine::Log::Write(sdk::GamesService::UserName());
        return;
    }
    sdk::GamesService::Authenticate([self = engine::Ref<PlayService>(this)](bool ok) {
        engine::Log::Write(ok ? sdk::GamesService::UserName() : std::string(logline::kLoginFail));
        if (ok && self) self->ReportBests(nullptr);
    });
}

void PlayService::OnBtnLogoutClicked() {
    sdk::GamesService::SignOut();
    if (myImage) myImage->texture = nullptr;
}

void PlayService::ShowLeaderboardUI() {
    if (sdk::GamesService::IsAuthenticated()) sdk::GamesService::ShowLeaderboard(leaderBoardId, boardPart);
}

void PlayService::LeaderboardPressed() {
    if (sdk::GamesService::IsAuthenticated()) return;
    boardAsked = true;
    // Before the first attempt the sign-in routine is already waiting; one under way is waited for.
    if (signInFailed && !signingIn) SignIn();
}

void PlayService::reportScore(int score) {
    if (!sdk::GamesService::IsAuthenticated()) {
        engine::Log::Write(logline::kPlayServiceNotSignedIn);
        return;
    }
    sdk::GamesService::ReportScore(static_cast<std::int64_t>(score), leaderBoardId, [score](bool ok) {
        engine::Log::Write(ok ? logline::kReportScore + std::to_string(score)
                              : std::string(logline::kReportScoreFail));
    });
}

}  // namespace game
