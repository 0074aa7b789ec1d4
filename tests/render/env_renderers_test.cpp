// The renderers on the environment: who marks them dirty, and what the
// environment's cache release does to them. No GL.

#include <gtest/gtest.h>

#include "editor/env.h"
#include "editor/renderer_set.h"
#include "render/env_renderers.h"
#include "render/path_tracer.h"
#include "render/scene_renderer.h"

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
    QD_CreateRenderers(env);
    ASSERT_TRUE(env.m_sceneRenderer);
    ASSERT_TRUE(env.m_pathTracer);
    ASSERT_TRUE(env.m_rendererSet);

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
    QD_CreateRenderers(env);
    QD_SceneRenderer& r = *env.m_sceneRenderer;
    r.m_instances.resize(10);
    r.m_modelSlots.resize(4);
    r.m_boxBatch.AddVertex(LRV_Vec3f(1, 2, 3));
    r.m_scratch.vertices.resize(100);
    Settle(env);

    env.ReleaseCaches();
    EXPECT_EQ(r.m_instances.capacity(), 0u);
    EXPECT_EQ(r.m_modelSlots.capacity(), 0u);
    EXPECT_EQ(r.m_boxBatch.vertices.capacity, 0);
    EXPECT_EQ(r.m_scratch.vertices.capacity(), 0u);
    EXPECT_TRUE(r.m_sceneNode.dirty);
    EXPECT_TRUE(env.m_pathTracer->m_sceneNode.dirty);
}

TEST(EnvRenderers, ReplacedRenderersLeaveNoLinksBehind)
{
    // Replacing the renderers unlinks the old ones; the document's nodes
    // must not point at freed nodes afterwards.
    QD_Env env;
    QD_CreateRenderers(env);
    QD_CreateRenderers(env);
    EXPECT_EQ(env.m_document.m_sceneChanged.outputs.size(), 2u);
    env.m_document.m_sceneChanged.MarkDirty();
    EXPECT_TRUE(env.m_sceneRenderer->m_sceneNode.dirty);
}
