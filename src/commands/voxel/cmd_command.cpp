/*
 * Carries out one control word on the editor environment. ParseArgs stores the word and Execute
 * branches on it: it steps or empties the shared command history, steps the active brush's own
 * undo, moves the key focus or flips the GPU edit flag. ToggleCommandBarFocus is a free function,
 * so the focus switch can also be called without a command.
 */
#include "commands/voxel/cmd_command.h"

#include "base/log.h"
#include "editor/command_args.h"
#include "editor/brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/view_attribute.h"
#include "ui/text_field.h"
#include "ui/window.h"

#include <iterator>

const LRV_ClassInfo QD_CMD_Cmd::classInfo{"QD_CMD_Cmd", &QD_CMD::classInfo};

bool QD_CMD_Cmd::ParseArgs(const char* args)
{
    // Case-sensitive: "Undo" is no control word.
    QD_ArgReader in(*this, args);
    return in.OneOf("word", {"undo", "redo", "undo_brush", "redo_brush", "flush", "console", "gl"}, &m_word) &&
           in.End();
}

bool QD_CMD_Cmd::Execute()
{
    QD_Env& env = *m_env;
    LRV_CommandHistory& history = env.m_history;
    if (m_word == "undo" || m_word == "redo") {
        const bool undo = m_word == "undo";
        const auto& stack = undo ? history.undo : history.redo;
        // Having nothing to undo or redo counts as success, not as a refusal.
        if (stack.empty())
            return true;
        // Committing a kept box, rotation or size would record a new step
        // and so clear the steps to redo: refuse, and leave both as they are.
        if (!undo && env.m_activeBrush && env.m_activeBrush->HasPendingEdit())
            return Refuse("commit (ENTER) or cancel (ESC) the pending edit before redo");
        // The command stays alive while the editor's pending links flush.
        const std::shared_ptr<LRV_Command> top = stack.back();
        env.m_document.FlushEditorLinks();
        if (undo)
            history.Undo();
        else
            history.Redo();
    } else if (m_word == "undo_brush" || m_word == "redo_brush") {
        // Without an active brush both words do nothing and still succeed.
        if (env.m_activeBrush) {
            if (m_word == "undo_brush")
                env.m_activeBrush->UndoStep();
            else
                env.m_activeBrush->RedoStep();
        }
    } else if (m_word == "flush") {
        // Read before Clear so that the unsaved mark can be put back afterwards. The observers are
        // told last, when the history and the mark are final.
        const bool modified = history.IsModified();
        history.Clear();
        if (modified)
            history.modified = true;
        history.NotifyChanged();
    } else if (m_word == "console") {
        ToggleCommandBarFocus(env);
    } else if (m_word == "gl") {
        int& gpu = g_editorGlobals.m_gpuEdit;
        // Any value other than 0 turns to 0, so the flag is 0 or 1 from here on.
        gpu = gpu == 0 ? 1 : 0;
        g_editorGlobals.m_gpuEditAuto = 0;
        LogInfo("enable cmd : %d", gpu);
    }
    return true;
}

void ToggleCommandBarFocus(QD_Env& env)
{
    UI_OrvWindow* window = env.m_window.get();
    UI_TextField* field = window ? FindWindowViewOf<UI_TextField>(env, "cmd") : nullptr;
    if (!field)
        return;
    if (field->HasKeyFocus()) {
        window->SetKeyFocus(window->defaultFocus);
    } else {
        window->SetKeyFocus(field);
        UI_TextEditBuffer& buffer = field->buffer;
        // Caret and anchor meet at the end of the text, so nothing is selected and typing appends.
        buffer.caret = buffer.anchor = buffer.Length();
        if (buffer.align == 1)
            buffer.FillBackward(buffer.caret);
    }
    field->SetNeedsDisplay();
}
