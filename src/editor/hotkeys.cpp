/*
 * Parses hotkey text into the environment's binding tables, derives the held camera keys from one
 * of them, and looks up the line bound to a key press. Both file loads end in the text loader,
 * which fills the tables before it takes the camera keys. Lookups read only the global table and
 * one context table.
 */
#include "editor/hotkeys.h"

#include "base/file.h"
#include "base/hotkey_table.h"
#include "base/tree_document.h"
#include "editor/editor_globals.h"
#include "editor/env.h"

#include <map>

void ReadCameraKeys(const LRV_HotkeyTable& table, int keys[kCameraKeyCount])
{
    static const struct {
        const char* word;
        int index;
    } kActions[] = {{"left", 0},     {"right", 1}, {"down", 2}, {"up", 3},    {"backward", 4},
                    {"forward", 5},  {"span", 7},  {"zoom", 6}, {"focus", 9}, {"rotate", 8}};
    // Walked in key order.
    const std::map<uint32_t, std::string> ordered(table.bindings.begin(), table.bindings.end());
    for (const auto& action : kActions) {
        uint32_t found = 0;
        // Later matches overwrite earlier ones, and the bits above the low 16 count in the order:
        // with 0x42 and 0x10041 both bound to "left", 0x10041 wins and keys[0] becomes 0x41.
        for (const auto& [key, text] : ordered)
            if (text == action.word)
                found = key;
        // Zero means no match, so the caller's earlier value stays.
        if (found > 0)
            keys[action.index] = int(found & 0xFFFFu);
    }
}

void LoadHotkeys(QD_Env& env, const std::string& path, int cameraKeys[kCameraKeyCount])
{
    std::vector<char> text;
    if (ReadWholeFile(&text, path))
        LoadHotkeyText(env.m_hotkeys, text.data(), cameraKeys);
}

void LoadHotkeys(QD_Env& env)
{
    LoadHotkeys(env, g_editorGlobals.m_configFolder + "hotkey.txt", UI_CameraKeyTable);
}

void LoadHotkeyText(LRV_HotkeyTable tables[kHotkeyMapCount], const char* text, int cameraKeys[kCameraKeyCount])
{
    LRV_TreeDoc doc;
    doc.Parse(text);
    const LRV_TreeNode root = doc.Root();
    // Leaves before any table is touched, so text without entries keeps the previous bindings.
    if (!root.IsList() || root.begin() == root.end())
        return;
    static const char* const kSections[kHotkeyMapCount] = {"camera-control", "global", "model-editor",
                                                           "world-editor", "renderer"};
    for (int i = 0; i < kHotkeyMapCount; ++i)
        tables[i].Load(root.FindChild(kSections[i]));
    // Must follow the loop, since it reads the table just loaded.
    ReadCameraKeys(tables[kHotkeysCameraControl], cameraKeys);
}

const std::string& FindHotkeyLine(const QD_Env& env, int keyCode, int modifiers, bool repeat)
{
    const std::string& global = env.m_hotkeys[kHotkeysGlobal].Find(keyCode, modifiers, repeat);
    if (!global.empty())
        return global;
    const int context = g_editorGlobals.m_ptMode      ? kHotkeysRenderer
                        : g_editorGlobals.m_modelMode ? kHotkeysModelEditor
                                                      : kHotkeysWorldEditor;
    return env.m_hotkeys[context].Find(keyCode, modifiers, repeat);
}
