// The renderers on the environment: who marks them dirty, and what the
// environment's cache release does to them. No GL.

#include <gtest/gtest.h>

#include "editor/env.h"
#include "editor/app_event.h"
#include "render/env_renderers.h"
#include "render/path_tracer.h"
#include "render/scene_renderer.h"
#include "scene/palette.h"
#include "scene/scene.h"

namespace {

// Both renderers' nodes brought up to date.
void Settle(QD_Env& env)
{
    env.m_sceneRenderer->m_sceneNode.Update();
    env.m_pathTracer->m_sceneNode.Update();
}

} // namespace

TEST(EnvRenderers, DocumentAndEditorChangesReachTheRenderers)
{
    QD_Env env;
    InstallRenderers(env);
    ASSERT_TRUE(env.m_sceneRenderer);
    ASSERT_TRUE(env.m_pathTracer);
    EXPECT_EQ(env.m_rendererHooks.size(), 2u);

    struct Case {
        const char* source;
        LRV_DGNode* node;
        bool scene, tracer; // which renderer must redraw or upload
    } cases[] = {
        {"document scene", &env.m_document.m_sceneChanged, true, true},
        {"document selection", &env.m_document.m_selectionChanged, true, false},
        {"edited model", &env.m_modelEditor.m_modelChanged, false, true},
    };
    for (const Case& c : cases) {
        Settle(env);
        c.node->MarkDirty();
        EXPECT_EQ(env.m_sceneRenderer->m_sceneNode.dirty, c.scene) << c.source;
        EXPECT_EQ(env.m_pathTracer->m_sceneNode.dirty, c.tracer) << c.source;
    }
}

TEST(EnvRenderers, ReleaseCachesFreesDrawListsAndMarksBothRenderers)
{
    QD_Env env;
    InstallRenderers(env);
    QD_SceneRenderer& r = *env.m_sceneRenderer;
    r.m_instances.resize(10);
    r.m_modelSlots.resize(4);
    r.m_boxBatch.AddVertex(LRV_Vec3f(1, 2, 3));
    r.m_scratch = std::make_unique<QD_MeshScratch>();
    Settle(env);

    env.ReleaseCaches();
    EXPECT_EQ(r.m_instances.capacity(), 0u);
    EXPECT_EQ(r.m_modelSlots.capacity(), 0u);
    EXPECT_EQ(r.m_boxBatch.vertices.capacity, 0);
    EXPECT_EQ(r.m_scratch, nullptr);
    EXPECT_TRUE(r.m_sceneNode.dirty);
    EXPECT_TRUE(env.m_pathTracer->m_sceneNode.dirty);
}

TEST(EnvRenderers, InstalledOnceWithTheirHooks)
{
    QD_Env env;
    InstallRenderers(env);
    const auto* scene = env.m_sceneRenderer.get();
    const size_t links = env.m_document.m_sceneChanged.outputs.size();
    InstallRenderers(env);
    EXPECT_EQ(env.m_sceneRenderer.get(), scene);
    EXPECT_EQ(env.m_rendererHooks.size(), 2u);
    EXPECT_EQ(env.m_document.m_sceneChanged.outputs.size(), links);
}

TEST(EnvRenderers, ANewPaletteReachesTheRenderers)
{
    QD_Env env;
    InstallRenderers(env);
    env.CreateObservers();
    env.m_document.m_scene = std::make_shared<QD_Scene>();
    env.m_document.m_scene->palette = std::make_shared<QD_Palette>();
    Settle(env);
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::All);
    EXPECT_TRUE(env.m_sceneRenderer->m_sceneNode.dirty);
}
