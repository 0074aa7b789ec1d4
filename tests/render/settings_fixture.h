#pragma once

// An environment with a path tracer (no GL), every named setting registered
// and a render action that writes down what it is told.

#include "editor/command_bases.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/recording_action.h"
#include "editor/render_automata.h"
#include "render/path_tracer.h"
#include "render/setting_keys.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A command that writes down the argument text it was run with (or the
// value it was built with) and counts its runs.
class RecordingCommand : public QD_CMD {
public:
    static inline const LRV_ClassInfo classInfo{"RecordingCommand", &QD_CMD::classInfo};
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool IsUndoable() const override { return true; }
    bool ParseArgs(const char* args) override
    {
        log.push_back(args ? args : "");
        return true;
    }
    bool Execute() override
    {
        ++runs;
        return true;
    }
    static inline std::vector<std::string> log;
    static inline int runs = 0;
};

class SettingsTest : public testing::Test {
protected:
    explicit SettingsTest(bool withTracer = true)
    {
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
        RecordingCommand::log.clear();
        RecordingCommand::runs = 0;
        env = std::make_unique<QD_Env>();
        env->InstallHistoryCallbacks();
        if (withTracer)
            env->m_pathTracer = std::make_shared<QD_PathTracer>();
        action = std::make_shared<RecordingAction>();
        env->m_task = action;
    }
    ~SettingsTest() override
    {
        env.reset();
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
    }

    void Register(const QD_SettingCommands& commands = {}) { keys = QD_RegisterSettings(*env, commands); }

    // One "set" of a key, the way the console and the widgets set it.
    void Set(const std::string& key, const std::string& text) { env->SetAttributes(LRV_Dict{{key, text}}); }
    // The key's value as its descriptor writes it.
    std::string Text(const std::string& key)
    {
        const UI_MetaRef& ref = env->values.at(key);
        std::string out;
        EXPECT_TRUE(ref.type->ToText(ref.value, &out)) << key;
        return out;
    }
    // Forgets what the action and the history have seen so far.
    void Quiet()
    {
        action->flags_.clear();
        env->m_history.MarkClean();
    }

    QD_PathTracer& Tracer() { return *env->m_pathTracer; }
    QD_EditorGlobals& G() { return g_editorGlobals; }

    std::unique_ptr<QD_Env> env;
    std::shared_ptr<RecordingAction> action;
    std::vector<std::string> keys;
};
