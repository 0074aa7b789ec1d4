// The renderers' hooks: the environment's graphics start-up, cache release
// and the palette observer reach each attached renderer in attach order.

#include "editor/app_event.h"
#include "editor_fixture.h"
#include "scene/palette.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RendererHooksTest : public EditorTest {
protected:
    // Attaches a renderer that writes "<name>:<call>" for each call; a
    // renderer without a part leaves that callable empty.
    void Attach(const std::string& name, bool withRelease = true)
    {
        QD_RendererHooks hooks;
        hooks.initGraphics = [this, name] { calls.push_back(name + ":init"); };
        if (withRelease)
            hooks.releaseCaches = [this, name] {
                // The model editor has already given its scratch volumes back.
                const bool editorFirst = Editor().m_previewVolume.cells.empty();
                calls.push_back(name + (editorFirst ? ":release" : ":release before the editor"));
            };
        hooks.paletteChanged = [this, name](const std::shared_ptr<QD_Palette>& p) {
            calls.push_back(name + ":palette");
            palettes.push_back(p);
        };
        env->m_rendererHooks.push_back(hooks);
    }

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<QD_Palette>> palettes;
};

TEST_F(RendererHooksTest, InitGraphicsAndReleaseCachesReachEveryRendererInOrder)
{
    // The result is that of starting the default render action: there is none.
    EXPECT_FALSE(env->InitGraphics()); // nothing attached: nothing to start
    Attach("model");
    Attach("scene", false);
    Attach("tracer");
    EXPECT_FALSE(env->InitGraphics());
    EXPECT_EQ(calls, (std::vector<std::string>{"model:init", "scene:init", "tracer:init"}));

    calls.clear();
    Editor().m_previewVolume.Resize(LRV_Vec3i(4, 4, 4));
    env->ReleaseCaches();
    EXPECT_EQ(calls, (std::vector<std::string>{"model:release", "tracer:release"}));
}

TEST_F(RendererHooksTest, PaletteObserverHandsTheScenePaletteToEveryRenderer)
{
    Attach("model");
    Attach("scene");
    env->CreateObservers();

    auto scene = std::make_shared<QD_Scene>();
    scene->NewRoot();
    scene->palette = std::make_shared<QD_Palette>();
    // Opening a scene announces its palette and releases the caches.
    Open(scene);
    EXPECT_EQ(calls, (std::vector<std::string>{"model:palette", "scene:palette", "model:release", "scene:release"}));
    EXPECT_EQ(palettes, (std::vector<std::shared_ptr<QD_Palette>>{scene->palette, scene->palette}));

    // A scene without a palette hands over nothing.
    scene->palette.reset();
    palettes.clear();
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::All);
    EXPECT_EQ(palettes, (std::vector<std::shared_ptr<QD_Palette>>{nullptr, nullptr}));

    // A change of the palette selection leaves the renderers' colours alone.
    calls.clear();
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Selection);
    EXPECT_TRUE(calls.empty());
}

} // namespace
