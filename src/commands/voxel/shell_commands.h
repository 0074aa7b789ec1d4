#pragma once

// The shell commands: console words that control the editor rather than the
// scene. None is undoable or counted toward the backup.
//   set <key> <value>              a named setting, through the environment's
//                                  settings (converted, clamped, callback,
//                                  bound views)
//   set ui/<view>.<attribute> <value>
//                                  one attribute of a view of the main window
// The family table kShellCommands also holds the words whose classes have
// files of their own: cmd, info, log, note, reset, task, ui and cam.

#include "editor/command_bases.h"
#include "editor/console_table.h"

#include <string>

class QD_CMD_Set : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // The key is the first token and must be a name (names may hold "/", "\",
    // "." and start with a digit). The value is the next token's text when it
    // is quoted or a long block (nothing may follow it), else the rest of the
    // text, trimmed. The value of a registered setting must read as the
    // setting's type (a whole number, a number, a colour, one or two whole
    // numbers; "^" for whole numbers), else the line is refused; it is kept
    // in the setting's own text form. A quoted value is judged before what
    // follows it, so that a value of the wrong kind is named as such. A key
    // no setting uses is refused, and so is a text outside the setting's
    // choices (the refusal names them), a view attribute without "." and a
    // key given no value at all (an empty value is written '').
    bool ParseArgs(const char* args) override;
    // A setting: true, with the result "<key> is <value now>" unless a view
    // ran the line. A view attribute: refused without "." or when no such
    // view exists.
    bool Execute() override;

    std::string m_key;
    std::string m_value;

private:
    // quoted: the value came as quoted text.
    bool ReadSettingValue(bool quoted);
};

extern const QD_CommandFamily kShellCommands;
