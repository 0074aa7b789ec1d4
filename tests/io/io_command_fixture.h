#pragma once

// The fixture of the file commands' tests: a fresh environment whose program
// folder is a scratch folder (with vox/, export/ and cache/), a main window
// without an OS window whose questions the scripted answer source answers,
// the observers, the file library's console commands and both plug-in
// registries.

#include "editor/editor_fixture.h"

#include "base/scratch_dir.h"
#include "io/io_commands.h"
#include "io/register_plugins.h"
#include "platform/answer_source.h"
#include "ui/view.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class IoCommandTest : public EditorTest {
protected:
    IoCommandTest()
    {
        g_editorGlobals = QD_EditorGlobals(dir.Path().string() + "/");
        for (const char* sub : {"vox", "export", "cache"})
            std::filesystem::create_directory(dir.Path() / sub);
        answers = std::make_shared<OS_ScriptedAnswers>();
        OS_SetAnswerSource(answers);
        window = std::make_shared<UI_OrvWindow>();
        window->content = env.get();
        window->SetRoot(std::make_shared<UI_View>());
        env->m_window = window;
        env->CreateObservers();
        RegisterConsoleCommands(*env, {kIoCommands});
        RegisterPlugins(env->m_plugins, env->m_exportPlugins, g_editorGlobals.m_configFolder + "config.txt");
    }
    ~IoCommandTest() override
    {
        window->content = nullptr;
        env->m_window.reset();
        OS_SetAnswerSource(nullptr);
    }

    bool Run(const std::string& line) { return env->RunCommandText(line, ""); }

    ScratchDir dir;
    std::shared_ptr<OS_ScriptedAnswers> answers;
    std::shared_ptr<UI_OrvWindow> window;
};
