#include "ui/Notice.hpp"

#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Prefs.hpp"
#include "engine/Time.hpp"
#include "ui/SceneNames.hpp"

namespace game {

void Notice::Say(const std::string& text, const std::string& more) {
    engine::Object* o = engine::Find(names::kNotice);
    Notice* notice = o ? o->GetComponent<Notice>() : nullptr;
    if (notice)
        notice->Show(text, more);
    else
        engine::Log::Write("notice: " + text + ": " + more);
}

void Notice::Show(const std::string& text, const std::string& more) {
    engine::Log::Write("notice: " + text + ": " + more);
    if (label) label->text = text;
    if (detail) detail->text = more;
    left_ = kSeconds;
    for (auto& child : object().children()) child->SetActive(true);
    engine::Engine::Current().RequestFrames();
}

void Notice::Update() {
    if (!toldStore_ && engine::Prefs::HasStore()) {
        const std::string why = engine::Prefs::Store().NotKeptReason();
        storeFailing_ = why.empty() ? 0 : storeFailing_ + engine::Time::unscaledDeltaTime();
        if (!why.empty()) engine::Engine::Current().RequestFrames();  // to count the grace
        // A store that takes no writes from the start is told of at once.
        if (!why.empty() && (!looked_ || storeFailing_ >= kStoreGrace)) {
            toldStore_ = true;
            if (engine::Prefs::Store().FirstNotKeptNotice()) Show("Progress will not be kept", why);
        }
        looked_ = true;
    }
    if (left_ <= 0) return;
    left_ -= engine::Time::unscaledDeltaTime();
    if (left_ > 0) {
        engine::Engine::Current().RequestFrames();
        return;
    }
    for (auto& child : object().children()) child->SetActive(false);
}

}  // namespace game
