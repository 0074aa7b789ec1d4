// Filling the settings registry: bindings in table order, the views a layout
// bound before the keys existed, the address index, and the voxel-shader
// argument rounding.

#include "editor/settings_registry.h"

#include "editor_fixture.h"
#include "ui/view.h"
#include "ui/window.h"

#include <gtest/gtest.h>

namespace {

// One view with two bindings: "value" to a key that tests register, "caption" to a key that stays
// unregistered, so a filled binding can be told from one left alone.
class Registrar : public EditorTest {
protected:
    Registrar()
    {
        window = std::make_shared<UI_OrvWindow>();
        auto root = std::make_shared<UI_View>();
        root->name = "root";
        slider = std::make_shared<UI_View>();
        slider->name = "slider";
        slider->bindings["value"] = "speed";
        slider->bindings["caption"] = "nosuch";
        root->AddChild(slider);
        window->SetRoot(root);
        window->content = env.get(); // after SetRoot: the keys do not exist yet
        env->m_window = window;
    }
    // The window points at the environment and the environment at the window, so both links are
    // cut here, before the members and the base's environment are destroyed.
    ~Registrar() override
    {
        window->content = nullptr;
        env->m_window.reset();
    }

    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<UI_View> slider;
    float speed = 2.5f;
    int flags = 0;
    int other = 0;
};

TEST_F(Registrar, ViewsBoundBeforeTheKeysGetTheirValues)
{
    QD_SettingsRegistrar r(*env);
    r.Add("speed", &speed);
    // Add alone leaves the view as it was; its text comes with Finish.
    EXPECT_EQ(slider->attributes.count("value"), 0u);
    r.Finish();
    EXPECT_EQ(slider->attributes.at("value"), "2.500000");
    EXPECT_EQ(slider->attributes.count("caption"), 0u);
    // The early binding is now listed under the key, so the later change to "4" can reach the
    // view.
    ASSERT_EQ(env->values.at("speed").bound.size(), 1u);

    env->SetAttributes(LRV_Dict{{"speed", "4"}});
    EXPECT_EQ(slider->attributes.at("value"), "4.000000");
}

TEST_F(Registrar, AKeyRegisteredTwiceKeepsTheLaterBindingAndItsPlace)
{
    QD_SettingsRegistrar r(*env);
    int calls = 0;
    r.Add("a", &other);
    r.Add("speed", &speed);
    // The second Add swaps both the target and the callback of "a", while its place ahead of
    // "speed" stays.
    r.Add("a", &flags, [&](UI_MetaRef*) { ++calls; });
    r.Finish();
    EXPECT_EQ(r.Keys(), (std::vector<std::string>{"a", "speed"}));
    EXPECT_EQ(env->values.at("a").value, &flags);
    env->SetAttributes(LRV_Dict{{"a", "7"}});
    EXPECT_EQ(flags, 7);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(calls, 1);
    // The replaced variable loses its entry in the address index, so its address no longer leads
    // to "a".
    EXPECT_EQ(env->keysByAddress.count(&other), 0u);
    EXPECT_EQ(env->keysByAddress.at(&flags), "a");
}

// A flags word shared by bit keys answers to the first of them, so setting it
// by address always runs the same key's callback.
TEST_F(Registrar, ASharedFlagsWordAnswersToItsFirstKey)
{
    std::vector<std::string> ran;
    QD_SettingsRegistrar r(*env);
    const char* names[] = {"f_a", "f_b", "f_c", "f_d", "f_e", "f_f", "f_g", "f_h"};
    r.AddFlag<0x1>(names[0], &flags, [&](UI_MetaRef*) { ran.push_back("f_a"); });
    r.AddFlag<0x2>(names[1], &flags, [&](UI_MetaRef*) { ran.push_back("f_b"); });
    r.AddFlag<0x4>(names[2], &flags, [&](UI_MetaRef*) { ran.push_back("f_c"); });
    r.AddFlag<0x8>(names[3], &flags, [&](UI_MetaRef*) { ran.push_back("f_d"); });
    r.AddFlag<0x10>(names[4], &flags, [&](UI_MetaRef*) { ran.push_back("f_e"); });
    r.AddFlag<0x20>(names[5], &flags, [&](UI_MetaRef*) { ran.push_back("f_f"); });
    r.AddFlag<0x40>(names[6], &flags, [&](UI_MetaRef*) { ran.push_back("f_g"); });
    r.AddFlag<0x80>(names[7], &flags, [&](UI_MetaRef*) { ran.push_back("f_h"); });
    r.Finish();
    EXPECT_EQ(env->keysByAddress.at(&flags), "f_a");
    // 0x80 is the bit of "f_h", yet the callback of "f_a" runs, because the address leads to one
    // key. The value is stored as a whole word, not masked with the bit 0x1 of "f_a".
    env->SetIntValue(&flags, 0x80);
    EXPECT_EQ(ran, std::vector<std::string>{"f_a"});
    EXPECT_EQ(flags, 0x80);
}

} // namespace
