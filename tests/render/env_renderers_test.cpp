// The renderers on the environment: who marks them dirty, and what the
// environment's cache release does to them. No GL.

#include <gtest/gtest.h>

#include "editor/env.h"
#include "editor/app_event.h"
#include "render/env_renderers.h"
#include "render/model_renderer.h"
#include "render/path_tracer.h"
#include "render/scene_renderer.h"
#include "scene/palette.h"
#include "scene/scene.h"

namespace {

// Every renderer's nodes brought up to date (no GL work: the layers are
// empty and the model renderer has no programs).
void Settle(QD_Env& env)
{
    // Update clears a node's dirty flag, so a flag seen afterwards comes from the change under
    // test. Updating the display node has to bring the base, selection and preview nodes up to
    // date as well, since the table test expects them clean.
    env.m_modelRenderer->m_displayNode.Update();
    env.m_modelRenderer->m_distanceNode.Update();
    env.m_sceneRenderer->m_sceneNode.Update();
    env.m_pathTracer->m_sceneNode.Update();
}

} // namespace

TEST(EnvRenderers, DocumentAndEditorChangesReachTheRenderers)
{
    QD_Env env;
    InstallRenderers(env);
    ASSERT_TRUE(env.m_modelRenderer);
    ASSERT_TRUE(env.m_sceneRenderer);
    ASSERT_TRUE(env.m_pathTracer);
    EXPECT_EQ(env.m_rendererHooks.size(), 3u);
    EXPECT_EQ(env.m_modelRenderer->m_editor, &env.m_modelEditor);

    const QD_ModelRenderer& m = *env.m_modelRenderer;
    struct Case {
        const char* source;
        LRV_DGNode* node;
        bool scene, tracer;           // which renderer must redraw or upload
        const LRV_DGNode* modelInput; // the model renderer's node that follows, if any
    } cases[] = {
        {"document scene", &env.m_document.m_sceneChanged, true, true, nullptr},
        {"document selection", &env.m_document.m_selectionChanged, true, false, nullptr},
        {"edited model", &env.m_modelEditor.m_modelChanged, false, true, nullptr},
        {"base layer", &env.m_modelEditor.m_baseChanged, false, true, &m.m_baseNode},
        {"selection layer", &env.m_modelEditor.m_selectionChanged, false, true, &m.m_selectionNode},
        {"brush preview", &env.m_modelEditor.m_previewChanged, false, false, &m.m_previewNode},
    };
    for (const Case& c : cases) {
        // Without this, flags left by an earlier row would pass for links of the present one.
        Settle(env);
        // Marks the source node directly, with no edit made, so the table checks the graph's links
        // alone. A brush preview, for example, must reach the display through the preview node and
        // leave the scene renderer and the tracer clean.
        c.node->MarkDirty();
        EXPECT_EQ(env.m_sceneRenderer->m_sceneNode.dirty, c.scene) << c.source;
        EXPECT_EQ(env.m_pathTracer->m_sceneNode.dirty, c.tracer) << c.source;
        EXPECT_EQ(m.m_displayNode.dirty, c.modelInput != nullptr) << c.source;
        // Only the node named by the row may be dirty; with a null modelInput all three must be
        // clean.
        for (const LRV_DGNode* n : {&m.m_baseNode, &m.m_selectionNode, &m.m_previewNode})
            EXPECT_EQ(n->dirty, n == c.modelInput) << c.source;
    }
}

TEST(EnvRenderers, ReleaseCachesFreesDrawListsAndMarksBothRenderers)
{
    QD_Env env;
    InstallRenderers(env);
    QD_SceneRenderer& r = *env.m_sceneRenderer;
    // Gives the lists memory to release. The checks below look at capacity, because clearing a
    // vector would leave its memory in place.
    r.m_instances.resize(10);
    r.m_slots.resize(4);
    r.m_boxBatch.AddVertex(LRV_Vec3f(1, 2, 3));
    r.m_scratch = std::make_unique<QD_MeshScratch>();
    // Clears earlier flags, so the dirty ones at the end come from the release. The scene renderer
    // needs its flag to rebuild the freed lists.
    Settle(env);

    env.ReleaseCaches();
    EXPECT_EQ(r.m_instances.capacity(), 0u);
    EXPECT_EQ(r.m_slots.capacity(), 0u);
    EXPECT_EQ(r.m_boxBatch.vertices.capacity, 0);
    EXPECT_EQ(r.m_scratch, nullptr);
    EXPECT_TRUE(r.m_sceneNode.dirty);
    EXPECT_TRUE(env.m_pathTracer->m_sceneNode.dirty);
}

TEST(EnvRenderers, InstalledOnceWithTheirHooks)
{
    QD_Env env;
    InstallRenderers(env);
    const auto* model = env.m_modelRenderer.get();
    const auto* scene = env.m_sceneRenderer.get();
    // Counted before the second install, as a doubled link would not show in the renderer
    // pointers.
    const size_t links = env.m_document.m_sceneChanged.outputs.size();
    const size_t baseLinks = env.m_modelEditor.m_baseChanged.outputs.size();
    InstallRenderers(env);
    EXPECT_EQ(env.m_modelRenderer.get(), model);
    EXPECT_EQ(env.m_sceneRenderer.get(), scene);
    EXPECT_EQ(env.m_rendererHooks.size(), 3u);
    EXPECT_EQ(env.m_modelEditor.m_baseChanged.outputs.size(), baseLinks);
    EXPECT_EQ(env.m_document.m_sceneChanged.outputs.size(), links);
    // The render-file settings are the path tracer itself seen through an interface, not a second
    // object to keep in step.
    EXPECT_EQ(env.m_renderFile.get(), static_cast<QD_IRenderFileSettings*>(env.m_pathTracer.get()));
}

TEST(EnvRenderers, ANewPaletteReachesTheRenderers)
{
    QD_Env env;
    InstallRenderers(env);
    // The palette change travels as a broadcast event, so the observers must exist before it is
    // sent.
    env.CreateObservers();
    env.m_document.m_scene = std::make_shared<QD_Scene>();
    env.m_document.m_scene->palette = std::make_shared<QD_Palette>();
    // Comes after the scene and palette are in place, so that only the broadcast can set the flag.
    Settle(env);
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::All);
    EXPECT_TRUE(env.m_sceneRenderer->m_sceneNode.dirty);
}
