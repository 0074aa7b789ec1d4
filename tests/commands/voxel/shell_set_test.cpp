// The "set" command: its argument grammar, settings by key and view
// attributes by "ui/<view>.<attribute>", through console lines.

#include "commands/voxel/shell_commands.h"

#include "editor/editor_fixture.h"
#include "ui/view.h"
#include "ui/window.h"

#include <gtest/gtest.h>

namespace {

// The key and value fields are compared only when ok is true, so refused rows carry "" there as
// filler.
struct ParseCase {
    const char* args;
    bool ok;
    const char* key;
    const char* value;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the same
// namespace as ParseCase. The quotes make leading and trailing blanks of the argument text visible
// in a failure message.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.args << '"';
}

class SetParse : public testing::TestWithParam<ParseCase> {};

// Calls ParseArgs on a bare command object, with no environment behind it, so a row tests the
// grammar alone: a key such as "3d" passes although no setting of that name is registered.
TEST_P(SetParse, KeyAndValue)
{
    const ParseCase& c = GetParam();
    QD_CMD_Set cmd;
    ASSERT_EQ(cmd.ParseArgs(c.args), c.ok);
    // A refused text promises nothing about the command's fields, so they are not looked at.
    if (!c.ok)
        return;
    EXPECT_EQ(cmd.m_key, c.key);
    EXPECT_EQ(cmd.m_value, c.value);
}

// Blanks around a value are dropped but those inside it stay: "pt_image   960   800  " yields "960
// 800". Text in [[ ]] is taken literally, which lets the backslash and the bar through. The row
// with '' differs from the one with only blanks after the key: the first gives an empty value, the
// second gives none and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetParse,
    testing::Values(ParseCase{"pt_spp 256", true, "pt_spp", "256"},
                    ParseCase{"pt_image 960 800", true, "pt_image", "960 800"},
                    ParseCase{"pt_image   960   800  ", true, "pt_image", "960   800"},
                    ParseCase{"ui/scene.bgColor [[10 20 30]]", true, "ui/scene.bgColor", "10 20 30"},
                    ParseCase{"ui/file.root [[C:\\models|del x]]", true, "ui/file.root", "C:\\models|del x"},
                    ParseCase{"oname \"two words\"", true, "oname", "two words"},
                    ParseCase{"oname \"two words\" tail", false, "", ""},
                    ParseCase{"lay_name 'it\\'s'", true, "lay_name", "it's"},
                    ParseCase{"b_type", false, "", ""},
                    ParseCase{"b_type   ", false, "", ""},
                    ParseCase{"b_type ''", true, "b_type", ""},
                    ParseCase{"ui/name.text", false, "", ""},
                    ParseCase{"a\\b/c.d 1", true, "a\\b/c.d", "1"},
                    ParseCase{"3d 1", true, "3d", "1"},
                    ParseCase{"", false, "", ""},
                    ParseCase{"\"pt_spp\" 256", false, "", ""},
                    ParseCase{"= 1", false, "", ""}));

// Gives each test a fresh environment with the shell commands, one integer setting and a window
// whose root view holds one child, "scene". The fixture keeps its own shared_ptr to the window, so
// a test may reset env->m_window and the destructor can still reach the window.
class SetCommand : public EditorTest {
protected:
    SetCommand()
    {
        RegisterConsoleCommands(*env, {kShellCommands});
        // The setting is bound to the member's address, so tests read n directly to see what a
        // line wrote.
        env->RegisterValue("n", &n);
        window = std::make_shared<UI_OrvWindow>();
        window->content = env.get();
        auto root = std::make_shared<UI_View>();
        root->name = "root";
        auto scene = std::make_shared<UI_View>();
        scene->name = "scene";
        root->AddChild(scene);
        window->SetRoot(root);
        env->m_window = window;
    }
    // Runs before the base fixture is torn down, so the window's raw pointer to the environment is
    // cleared while the environment still exists.
    ~SetCommand() override
    {
        window->content = nullptr;
        env->m_window.reset();
    }

    // Returns "<unset>" both for a view that is not found and for an attribute the view lacks.
    // Without a view the iterator is only default-constructed; the test of v comes first in the
    // return so that it is never compared or dereferenced.
    std::string Attr(const char* view, const char* attribute)
    {
        UI_View* v = UI_View::FindView(window->GetRoot(), view, &UI_View::classInfo);
        auto it = v ? v->attributes.find(attribute) : LRV_Dict::iterator();
        return v && it != v->attributes.end() ? it->second : "<unset>";
    }

    int n = 0;
    std::shared_ptr<UI_OrvWindow> window;
};

TEST_F(SetCommand, SetsASettingThroughItsDescriptor)
{
    EXPECT_TRUE(env->RunCommandText("set n 42", ""));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(env->RunCommandText("SET n ^", "/")); // keywords ignore case; category 2 runs from views
    // The caret turned the 42 left by the first line into 0, so this check relies on that line
    // having run.
    EXPECT_EQ(n, 0);
}

// A value must read as its setting's type, or the line is refused with why
// (and the setting keeps its value). A whole number written with decimals
// is a whole number; a colour may be "#rrggbb".
TEST_F(SetCommand, ValuesReadAsTheirSettingsType)
{
    float f = 0;
    LRV_RGBA8 c(1, 2, 3, 255);
    LRV_Vec2i v(0, 0);
    env->RegisterValue("f", &f);
    env->RegisterValue("c", &c);
    env->RegisterValue("v", &v);
    // The rows share the same variables and run in order; the checks after the loop see what the
    // last accepted row for each setting left behind.
    const struct {
        const char* line;
        const char* error; // "" when taken
    } cases[] = {
        {"set n 7.000000", ""},
        {"set n 7.5", "[Error] set : n must be a whole number, not 7.5\n"},
        {"set n abc", "[Error] set : n must be a whole number, not 'abc'\n"},
        {"set n 4294967306", "[Error] set : n 4294967306 does not fit in a 32-bit integer\n"},
        {"set n 1 2", "[Error] set : '2' left over\n"},
        {"set n", "[Error] set : n needs a value: a whole number\n"},
        {"set f 4294967306", ""},
        {"set f two", "[Error] set : f must be a number, not 'two'\n"},
        {"set c #102030", ""},
        {"set c #1020", "[Error] set : c must be #rrggbb or one to three whole numbers, not '#1020'\n"},
        {"set v 3", ""},
        {"set v 1 2 3", "[Error] set : '3' left over\n"},
    };
    for (const auto& k : cases) {
        testing::internal::CaptureStdout();
        // An empty error text stands for success, and the output is compared in full, so an
        // accepted line must also print nothing.
        EXPECT_EQ(env->RunCommandText(k.line, ""), k.error[0] == 0) << k.line;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), k.error) << k.line;
    }
    // The 7 from the first row outlives the refused ones. 4294967306 is 2^32 + 10, so a value cut
    // to 32 bits would have shown up here as 10.
    EXPECT_EQ(n, 7);
    // A float cannot hold this number exactly, but the literal is rounded the same way, so an
    // exact comparison works.
    EXPECT_EQ(f, 4294967306.0f);
    EXPECT_EQ(c.ToWord(), LRV_RGBA8(16, 32, 48, 255).ToWord());
    // A single number fills both components, and the refused "1 2 3" leaves them alone.
    EXPECT_EQ(v, LRV_Vec2i(3, 3));
}

// A key no setting uses, and a text outside a setting's choices, are refused
// with why (the choices named) and change nothing; a choice is taken, with
// or without the case of its letters as the setting says.
TEST_F(SetCommand, UnknownKeysAndTextsOutsideTheChoicesAreRefused)
{
    std::string word = "one", prim = "cube";
    // The empty string among the choices is what permits '' as a value and adds "(or nothing)" to
    // the refusal.
    env->RegisterValue("word", &word).choices = {"", "one", "two"};
    UI_MetaRef& p = env->RegisterValue("prim", &prim);
    p.choices = {"cube", "sphr", "mc"};
    p.choicesIgnoreCase = true;
    const struct {
        const char* line;
        const char* error; // "" when taken
    } cases[] = {
        {"set nosuch 1", "[Error] set : no setting is named nosuch\n"},
        {"set word three", "[Error] set : word must be one of one or two (or nothing), not 'three'\n"},
        {"set word ONE", "[Error] set : word must be one of one or two (or nothing), not 'ONE'\n"},
        {"set prim ball", "[Error] set : prim must be one of cube, sphr or mc, not 'ball'\n"},
        {"set word two", ""},
        {"set prim SPHR", ""},
        {"set word", "[Error] set : word needs a value: one of one or two ('' for none)\n"},
        {"set word ''", ""},
    };
    for (const auto& k : cases) {
        // Taken anew for each row because accepted rows change word on the way: "one", then "two",
        // then "".
        const std::string before = word;
        testing::internal::CaptureStdout();
        EXPECT_EQ(env->RunCommandText(k.line, ""), k.error[0] == 0) << k.line;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), k.error) << k.line;
        if (k.error[0] != 0) {
            EXPECT_EQ(word, before) << k.line;
        }
    }
    EXPECT_EQ(word, "");
    // The text is stored as typed, not in the spelling of the matching choice "sphr".
    EXPECT_EQ(prim, "SPHR");
    // A refused key must not leave an entry behind in the table of values.
    EXPECT_EQ(env->values.count("nosuch"), 0u);
}

// Walks the view path from a named view through the empty name to the refusals: no attribute part,
// an unknown view, and no window in the environment.
TEST_F(SetCommand, ViewAttributes)
{
    EXPECT_TRUE(env->RunCommandText("set ui/scene.bgColor [[10 20 30]]", ""));
    EXPECT_EQ(Attr("scene", "bgColor"), "10 20 30");
    EXPECT_TRUE(env->RunCommandText("set ui/root.tag a", ""));
    EXPECT_EQ(Attr("root", "tag"), "a");
    EXPECT_TRUE(env->RunCommandText("set ui/.tag b", "")); // an empty view name is the root
    EXPECT_EQ(Attr("root", "tag"), "b");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(env->RunCommandText("set ui/scene", ""));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Error] set : a view attribute is written ui/<view>.<attribute>, not ui/scene\n");
    EXPECT_FALSE(env->RunCommandText("set ui/scene 1", ""));
    EXPECT_FALSE(env->RunCommandText("set ui/nosuch.bgColor 1", ""));
    env->m_window.reset();
    EXPECT_FALSE(env->RunCommandText("set ui/scene.bgColor 1", ""));
}

// Without a slash after it, "ui" is looked up as an ordinary setting, not as the start of a view
// path.
TEST_F(SetCommand, ShortKeysAreSettings)
{
    env->RegisterValue("ui", &n);
    EXPECT_TRUE(env->RunCommandText("set ui 7", ""));
    EXPECT_EQ(n, 7);
}

// Undo finds nothing to take back after the line, so it reports false and n keeps its 5.
TEST_F(SetCommand, IsNeitherUndoableNorRecorded)
{
    ASSERT_TRUE(env->RunCommandText("set n 5", ""));
    EXPECT_FALSE(env->m_history.Undo());
    EXPECT_EQ(n, 5);
}

} // namespace
