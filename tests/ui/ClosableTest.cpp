/*
 * Checks which open item CloseTop picks: the layer decides first, and within a layer the newest
 * goes first. Each test has its own TestWorld, in which Open creates the objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "support/TestWorld.hpp"
#include "ui/Closable.hpp"

using game::Closable;
using testing_support::TestWorld;

namespace {

Closable* Open(const char* name, Closable::Layer layer, std::vector<std::string>* closed) {
    engine::Object* o = engine::CreateObject(name);
    auto* c = o->AddComponent<Closable>();
    c->layer = layer;
    // Without a list the component keeps its default close, which one test relies on.
    if (closed)
        c->close = [o, closed] {
            closed->push_back(o->name());
            // The close function must hide the object; otherwise it would stay on top and the
            // CloseTop loop below would not end.
            o->SetActive(false);
        };
    return c;
}

}  // namespace

TEST(Closable, EscapeReachesTheNewestOverlayThenHeldFigureThenNewestPanel) {
    TestWorld world;
    std::vector<std::string> closed;
    // Opened in mixed layers, so neither pure opening order nor its reverse gives the expected
    // list.
    Open("panelA", Closable::Layer::Panel, &closed);
    Open("overlay", Closable::Layer::Overlay, &closed);
    Open("panelB", Closable::Layer::Panel, &closed);
    Open("figure", Closable::Layer::HeldFigure, &closed);
    while (Closable::CloseTop()) {
    }
    EXPECT_EQ(closed, (std::vector<std::string>{"overlay", "figure", "panelB", "panelA"}));
    EXPECT_EQ(Closable::Top(), nullptr);
}

TEST(Closable, HiddenOrDestroyedOnesAreNotReachedAndDefaultCloseHides) {
    TestWorld world;
    Closable* hidden = Open("hidden", Closable::Layer::Overlay, nullptr);
    hidden->object().SetActive(false);
    Closable* gone = Open("gone", Closable::Layer::Overlay, nullptr);
    engine::Destroy(&gone->object());
    Closable* panel = Open("panel", Closable::Layer::Panel, nullptr);
    EXPECT_EQ(Closable::Top(), panel);
    // Only the panel is left; once its default close has hidden it, CloseTop has nothing to do and
    // returns false.
    EXPECT_TRUE(Closable::CloseTop());
    EXPECT_FALSE(panel->object().activeSelf());
    EXPECT_FALSE(Closable::CloseTop());
}
