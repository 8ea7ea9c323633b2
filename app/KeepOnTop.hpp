#pragma once
#include "engine/Object.hpp"

namespace app {

// Keeps its object drawn above the game controller, which the selector creates at the
// scene root after the rest of the scene (covers and panels must stay over the board).
class KeepOnTop : public engine::Component {
public:
    static void Raise(engine::Object& obj);

protected:
    void OnEnable() override { Raise(object()); }
    void Update() override { Raise(object()); }
};

}  // namespace app
