#pragma once

// An environment with the shell and palette words registered, the observers
// created, a scene under the built-in palette, and a main window (no OS
// window) holding the views the commands look for: the 3D view "scene", the
// palette grid "pal", the command bar "cmd" and the note fields under "note".

#include "commands/voxel/palette_commands.h"
#include "commands/voxel/shell_commands.h"
#include "editor/editor_fixture.h"
#include "scene/palette.h"
#include "ui/palette_grid.h"
#include "ui/text_field.h"
#include "ui/view_3d.h"
#include "ui/window.h"

#include <memory>
#include <string>

class ConsoleTest : public EditorTest {
protected:
    ConsoleTest()
    {
        RegisterConsoleCommands(*env, {kShellCommands, kPaletteCommands});
        env->CreateObservers();
        Doc().m_scene->palette = std::make_shared<QD_Palette>(DefaultPalette());

        window = std::make_shared<UI_OrvWindow>();
        window->content = env.get();
        auto root = std::make_shared<UI_View>();
        root->name = "root";
        scene = std::make_shared<UI_3DView>();
        scene->name = "scene";
        grid = std::make_shared<UI_Palette>();
        grid->name = "pal";
        bar = std::make_shared<UI_TextField>();
        bar->name = "cmd";
        notes = std::make_shared<UI_View>();
        notes->name = "note";
        for (int i = 0; i < 3; ++i) {
            // A view that is not a text field uses up its index too.
            std::shared_ptr<UI_View> child = i == 1 ? std::make_shared<UI_View>() : std::make_shared<UI_TextField>();
            notes->AddChild(child);
        }
        for (const std::shared_ptr<UI_View>& v : {std::static_pointer_cast<UI_View>(scene),
                                                   std::static_pointer_cast<UI_View>(grid),
                                                   std::static_pointer_cast<UI_View>(bar), notes})
            root->AddChild(v);
        window->SetRoot(root);
        window->defaultFocus = scene.get();
        window->SetKeyFocus(scene.get());
        env->m_window = window;
    }
    ~ConsoleTest() override
    {
        window->content = nullptr;
        env->m_window.reset();
    }

    static QD_Palette DefaultPalette()
    {
        QD_Palette p;
        p.LoadDefault();
        return p;
    }

    bool Run(const std::string& line) { return env->RunCommandText(line, ""); }
    QD_Palette& Palette() { return *Doc().m_scene->palette; }
    LRV_RGBA8 Colour(int index) { return Palette().colours[size_t(index)]; }
    void SetColour(int index, LRV_RGBA8 c)
    {
        Palette().colours[size_t(index)] = c;
        env->m_history.Clear();
    }
    QD_EditorGlobals& G() { return g_editorGlobals; }
    size_t UndoCount() const { return env->m_history.undo.size(); }

    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<UI_3DView> scene;
    std::shared_ptr<UI_Palette> grid;
    std::shared_ptr<UI_TextField> bar;
    std::shared_ptr<UI_View> notes;
};

inline bool SameRgb(const LRV_RGBA8& a, const LRV_RGBA8& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
