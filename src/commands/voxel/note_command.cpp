/*
 * Stores the word while parsing, then lets Execute rewrite the global note array. Text given after
 * "input" is only checked for its form and then dropped.
 */
#include "commands/voxel/note_command.h"

#include "base/lexer.h"
#include "editor/command_args.h"
#include "editor/app_event.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/view_attribute.h"
#include "ui/text_field.h"

const LRV_ClassInfo QD_CMD_Note::classInfo{"QD_CMD_Note", &QD_CMD::classInfo};

bool QD_CMD_Note::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args, LRV_LEX_LONG_BLOCKS | LRV_LEX_SLASH_NAMES | LRV_LEX_DOT_NAMES | LRV_LEX_DIGIT_NAMES);
    if (!in.OneOf("word", {"input", "clear"}, &m_word))
        return false;
    // A note field passes its text along, quoted; the notes are read from
    // the fields themselves.
    std::string typed;
    if (m_word == "input" && !in.AtEnd() && !in.Quoted("text", &typed))
        return false;
    return in.End();
}

bool QD_CMD_Note::Execute()
{
    std::string* notes = g_editorGlobals.m_notes;
    const int count = QD_EditorGlobals::kNoteCount;
    if (m_word == "input") {
        // Emptying comes before the view lookup, so a missing view leaves every note empty, as
        // does a child that is no text field for its own note.
        for (int j = 0; j < count; ++j)
            notes[j].clear();
        UI_View* view = FindWindowView(*m_env, "note", &UI_View::classInfo);
        if (!view)
            return true;
        int j = 0;
        for (const std::shared_ptr<UI_View>& child : view->children) {
            if (j >= count)
                break;
            if (IsKindOf<UI_TextField>(child.get()))
                notes[j] = static_cast<const UI_TextField&>(*child).GetText();
            // Counts children of other kinds too, which keeps child position and note number
            // aligned.
            ++j;
        }
    } else if (m_word == "clear") {
        // When all notes are empty already the command succeeds without an event, so observers are
        // told only of a real change.
        bool any = false;
        for (int j = 0; j < count; ++j)
            any = any || !notes[j].empty();
        if (!any)
            return true;
        for (int j = 0; j < count; ++j)
            notes[j].clear();
        QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Notes);
    }
    return true;
}
