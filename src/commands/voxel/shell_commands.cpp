/*
 * Carries out "set" and lists the words of the general shell commands. Parsing splits the line
 * into key and value, ReadSettingValue checks the value against the setting's type and rewrites it
 * in a uniform form, and Execute stores it. Keys that begin with "ui/" take another way: their
 * value is passed as text to a view attribute, without a type check here. Execute relies on m_key
 * and m_value as parsing left them.
 */
#include "commands/voxel/shell_commands.h"

#include "base/lexer.h"
#include "base/log.h"
#include "base/text.h"
#include "commands/voxel/camera_command.h"
#include "commands/voxel/cmd_command.h"
#include "commands/voxel/note_command.h"
#include "commands/voxel/reset_command.h"
#include "commands/voxel/scene_report.h"
#include "commands/voxel/task_command.h"
#include "commands/voxel/ui_command.h"
#include "editor/command_args.h"
#include "editor/env.h"
#include "editor/view_attribute.h"

const LRV_ClassInfo QD_CMD_Set::classInfo{"QD_CMD_Set", &QD_CMD::classInfo};

namespace {

// Compares the family and not the type itself, so bit sets with another template argument match
// when they share that family.
bool IsBitFlagKey(const DataTypeInfo* type)
{
    return type && type->family == &DataType<BitSet32<0>>::DataTypeInfo;
}

// "one of a, b or c", and `nothing` after it when an empty text is a choice.
std::string ChoicesText(const std::vector<std::string>& choices, const char* nothing = " (or nothing)")
{
    // Empty choices cannot be shown as words, so they are left out here and make the count differ
    // below. The choices "", "x" and "y" give "one of x or y (or nothing)".
    std::vector<std::string> words;
    for (const std::string& c : choices)
        if (!c.empty())
            words.push_back(c);
    std::string text = "one of ";
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return words.size() < choices.size() ? text + nothing : text;
}

bool IsViewKey(const std::string& key)
{
    return key.size() >= 3 && key.compare(0, 3, "ui/") == 0;
}

std::string ViewKeyForm(const std::string& key)
{
    return "a view attribute is written ui/<view>.<attribute>, not " + key;
}

// The mode a setting's number stands for, said after it (" (render mode)");
// empty for other settings.
std::string ModeInWords(const std::string& key, const std::string& value)
{
    if (key == "pt_mode")
        return value == "0" ? " (scene mode)" : " (render mode)";
    return std::string();
}

} // namespace

bool QD_CMD_Set::ParseArgs(const char* args)
{
    m_key.clear();
    m_value.clear();
    // The name flags let the lexer read a key such as ui/<view>.<attribute> as one word.
    QD_ArgReader in(*this, args, LRV_LEX_LONG_BLOCKS | LRV_LEX_SLASH_NAMES | LRV_LEX_DOT_NAMES | LRV_LEX_DIGIT_NAMES);
    if (!in.Word("key", &m_key))
        return false;
    LRV_Lexer& lex = in.Lexer();
    const char* rest = lex.cur;
    // Looks ahead on a copy of the lexer, so the token is still there for Quoted() to read.
    LRV_Lexer probe = lex;
    LRV_Token token;
    if (probe.NextToken(&token) && (token.flags & (LRV_TOKEN_STRING | LRV_TOKEN_LITERAL)))
        return in.Quoted("value", &m_value) && ReadSettingValue(true) && in.End();
    // An unquoted value is the whole rest of the line, so values of several numbers need no
    // quotes.
    m_value.assign(rest, lex.end);
    TrimString(&m_value);
    return ReadSettingValue(false);
}

bool QD_CMD_Set::ReadSettingValue(bool quoted)
{
    // No value at all is a slip, never a wish for an empty one: that is
    // written '' (quoted).
    const bool missing = !quoted && m_value.empty();
    if (IsViewKey(m_key)) {
        // The search starts at 3, just behind "ui/".
        if (m_key.find('.', 3) == std::string::npos)
            return Refuse(ViewKeyForm(m_key));
        return !missing || Refuse(m_key + " needs a value ('' for an empty one)");
    }
    // Without an environment there is no settings table, so a value that is present passes
    // unchecked and unchanged.
    if (!m_env)
        return !missing || Refuse(m_key + " needs a value");
    const auto it = m_env->values.find(m_key);
    if (it == m_env->values.end())
        return Refuse("no setting is named " + m_key);
    const DataTypeInfo* type = it->second.type;
    const char* kind = UI_ValueKindWords(type);
    if (missing) {
        const std::vector<std::string>& choices = it->second.choices;
        // The hint names the choices if there are some, else the kind of value, else the way to
        // write an empty one.
        return Refuse(m_key + " needs a value" +
                      (!choices.empty() ? ": " + ChoicesText(choices, " ('' for none)")
                       : kind           ? std::string(": ") + kind
                                        : std::string(" ('' for an empty one)")));
    }
    if (!it->second.IsChoice(m_value))
        return Refuse(m_key + " must be " + ChoicesText(it->second.choices) + ", not " +
                      (m_value.empty() ? std::string("an empty text") : "'" + m_value + "'"));
    const char* key = m_key.c_str();
    // A second reader runs over the value alone, so its End() concerns the value and not the
    // command line.
    QD_ArgReader in(*this, m_value.c_str());
    const bool wholeNumber = type == &DataType<int>::DataTypeInfo || IsBitFlagKey(type);
    // For whole numbers and bit flags a lone "^" skips the number check and is handed on as it
    // stands.
    if (wholeNumber && m_value == "^")
        return true;
    // A quoted value of only blanks is there, but is none of these kinds.
    if (kind && quoted && in.AtEnd())
        return Refuse(std::string(key) + " must be " + kind + ", not an empty text");
    if (wholeNumber) {
        int v = 0;
        if (!in.Int(key, &v) || !in.End())
            return false;
        m_value = std::to_string(v);
    } else if (type == &DataType<float>::DataTypeInfo) {
        float v = 0;
        if (!in.Float(key, &v) || !in.End())
            return false;
        // Nine significant digits are enough to get the same 32-bit float back from the text.
        m_value = FormatString("%.9g", double(v));
    } else if (type == &DataType<LRV_RGBA8>::DataTypeInfo) {
        LRV_RGBA8 c;
        // Alpha is optional: red 10, green 20 and blue 30 alone become "10 20 30 255", and an
        // alpha of 300 is clamped to 255.
        int alpha = 255;
        if (!in.Colour(key, &c) || (!in.AtEnd() && !in.Int("alpha", &alpha)) || !in.End())
            return false;
        m_value = FormatString("%d %d %d %d", c.r, c.g, c.b, in.Clamp("alpha", alpha, 0, 255));
    } else if (type == &DataType<LRV_Vec<2, int>>::DataTypeInfo) {
        int v[2] = {};
        if (!in.Int(key, &v[0]))
            return false;
        // A single number serves for both parts: "5" becomes "5 5", while "5 8" stays as it is.
        v[1] = v[0];
        if ((!in.AtEnd() && !in.Int(key, &v[1])) || !in.End())
            return false;
        m_value = FormatString("%d %d", v[0], v[1]);
    }
    return true;
}

bool QD_CMD_Set::Execute()
{
    if (!IsViewKey(m_key)) {
        // Must exist before SetAttributes runs, or the warnings tested below would be missed.
        LRV_LogCapture said;
        m_env->SetAttributes(LRV_Dict{{m_key, m_value}});
        // What the setting holds now, unless its warning says it (a value
        // clamped) or a view that ran the line shows it itself.
        const auto it = m_env->values.find(m_key);
        std::string now;
        // The text is read back from the setting, not taken from m_value, because the stored value
        // can differ from what was typed. For pt_mode at 0 the line reads "pt_mode is 0 (scene
        // mode)".
        if (said.Warnings().empty() && !m_env->m_viewLine && it != m_env->values.end() && it->second.type &&
            it->second.value && it->second.type->ToText(it->second.value, &now))
            SayResult(m_key + " is " + (now.empty() ? std::string("empty") : now) + ModeInWords(m_key, now));
        return true;
    }
    // The cuts below depend on this dot: "ui/pal.x" has it at 6, so three characters from 3 give
    // the view "pal" and the rest the attribute "x".
    const size_t dot = m_key.find('.', 3);
    if (dot == std::string::npos)
        return Refuse(ViewKeyForm(m_key));
    const std::string view = m_key.substr(3, dot - 3);
    if (!SetViewAttribute(*m_env, view, m_key.substr(dot + 1), m_value))
        return Refuse("no view named '" + view + "'");
    return true;
}

namespace {

// Only "set" is implemented here; the other words lead to classes from the included command
// headers.
const QD_CommandFactory kRows[] = {
    {"reset", kGeneralCommands, NewCommand<QD_CMD_Reset>}, {"note", kGeneralCommands, NewCommand<QD_CMD_Note>},
    {"cmd", kGeneralCommands, NewCommand<QD_CMD_Cmd>},     {"set", kGeneralCommands, NewCommand<QD_CMD_Set>},
    {"task", kGeneralCommands, NewCommand<QD_CMD_Task>},   {"ui", kGeneralCommands, NewCommand<QD_CMD_UI>},
    {"cam", kGeneralCommands, NewCommand<QD_CMD_Camera>},  {"info", kGeneralCommands, NewCommand<QD_CMD_Info>},
    {"log", kGeneralCommands, NewCommand<QD_CMD_Log>},
};

} // namespace

const QD_CommandFamily kShellCommands{kRows};
