/*
 * Builds the render actions from a table of names and factory functions and appends them to the
 * environment.
 */
#include "render/register_render_automata.h"

#include <memory>

#include "editor/env.h"
#include "render/ra_anim.h"
#include "render/ra_photo.h"
#include "render/ra_play.h"
#include "render/ra_preview.h"
#include "render/ra_spin.h"

namespace {

template <typename Action>
std::shared_ptr<QD_RenderAutomata> Make()
{
    return std::make_shared<Action>();
}

struct Row {
    const char* name;
    std::shared_ptr<QD_RenderAutomata> (*make)();
};

const Row kRows[] = {
    {"photo", Make<QD_RA_Photo>}, {"spin", Make<QD_RA_Spin>},           {"anim", Make<QD_RA_Anim>},
    {"preview", Make<QD_RA_Preview>}, {"play", Make<QD_RA_AnimAutoPlay>},
};

} // namespace

void RegisterRenderAutomata(QD_Env& env)
{
    for (const Row& row : kRows) {
        std::shared_ptr<QD_RenderAutomata> action = row.make();
        // The name must be set before the lookup below, which compares it; otherwise no default
        // would be found.
        action->m_name = row.name;
        env.m_automata.push_back(action);
    }
    env.m_defaultAutomaton = FindRenderAutomaton(env, "preview");
}
