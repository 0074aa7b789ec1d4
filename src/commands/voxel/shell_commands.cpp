#include "commands/voxel/shell_commands.h"

#include "base/lexer.h"
#include "base/text.h"
#include "commands/voxel/camera_command.h"
#include "commands/voxel/cmd_command.h"
#include "commands/voxel/note_command.h"
#include "commands/voxel/reset_command.h"
#include "commands/voxel/scene_report.h"
#include "commands/voxel/task_command.h"
#include "commands/voxel/ui_command.h"
#include "editor/env.h"
#include "editor/view_attribute.h"

const LRV_ClassInfo QD_CMD_Set::classInfo{"QD_CMD_Set", &QD_CMD::classInfo};

bool QD_CMD_Set::ParseArgs(const char* args)
{
    m_key.clear();
    m_value.clear();
    LRV_Lexer lex(args, LRV_LEX_LONG_BLOCKS | LRV_LEX_SLASH_NAMES | LRV_LEX_DOT_NAMES | LRV_LEX_DIGIT_NAMES);
    LRV_Token token;
    if (!lex.NextToken(&token) || !(token.flags & LRV_TOKEN_NAME))
        return false;
    token.GetText(&m_key);
    const char* rest = lex.cur;
    if (lex.NextToken(&token) && (token.flags & (LRV_TOKEN_STRING | LRV_TOKEN_LITERAL))) {
        token.GetText(&m_value);
        return true;
    }
    m_value.assign(rest, lex.end);
    TrimString(&m_value);
    return true;
}

bool QD_CMD_Set::Execute()
{
    if (m_key.size() < 3 || m_key.compare(0, 3, "ui/") != 0) {
        m_env->SetAttributes(LRV_Dict{{m_key, m_value}});
        return true;
    }
    const size_t dot = m_key.find('.', 3);
    if (dot == std::string::npos)
        return false;
    return SetViewAttribute(*m_env, m_key.substr(3, dot - 3), m_key.substr(dot + 1), m_value);
}

namespace {

const QD_CommandFactory kRows[] = {
    {"reset", kGeneralCommands, NewCommand<QD_CMD_Reset>}, {"note", kGeneralCommands, NewCommand<QD_CMD_Note>},
    {"cmd", kGeneralCommands, NewCommand<QD_CMD_Cmd>},     {"set", kGeneralCommands, NewCommand<QD_CMD_Set>},
    {"task", kGeneralCommands, NewCommand<QD_CMD_Task>},   {"ui", kGeneralCommands, NewCommand<QD_CMD_UI>},
    {"cam", kGeneralCommands, NewCommand<QD_CMD_Camera>},  {"info", kGeneralCommands, NewCommand<QD_CMD_Info>},
    {"log", kGeneralCommands, NewCommand<QD_CMD_Log>},
};

} // namespace

const QD_CommandFamily kShellCommands{kRows};
