/*
 * Binds setting names to variables and keeps a reverse index from a variable's address to one key.
 * Add and Choices fill the registry, with Choices after the Add of its key; Finish comes last,
 * since it walks the keys that Add collected.
 */
#include "editor/settings_registry.h"

#include "editor/env.h"
#include "ui/window.h"

#include <algorithm>

void QD_SettingsRegistrar::Add(const std::string& key, const DataTypeInfo* type, void* variable,
                               QD_SettingCallback onChange)
{
    // A key bound again leaves its old variable unindexed.
    auto old = m_env.values.find(key);
    if (old != m_env.values.end()) {
        // The address may be indexed under another key that shares the variable; that entry must
        // survive, hence the name check.
        auto indexed = m_env.keysByAddress.find(old->second.value);
        if (indexed != m_env.keysByAddress.end() && indexed->second == key)
            m_env.keysByAddress.erase(indexed);
    }
    m_env.RegisterValue(key, type, variable, std::move(onChange));
    if (std::find(m_keys.begin(), m_keys.end(), key) == m_keys.end())
        m_keys.push_back(key);
}

void QD_SettingsRegistrar::Choices(const std::string& key, std::vector<std::string> words, bool ignoreCase)
{
    const auto it = m_env.values.find(key);
    if (it == m_env.values.end())
        return;
    it->second.choices = std::move(words);
    it->second.choicesIgnoreCase = ignoreCase;
}

void QD_SettingsRegistrar::Finish()
{
    if (m_env.m_window)
        if (UI_View* root = m_env.m_window->GetRoot())
            m_env.AddViewBindings(root);

    // The emplace below keeps an entry that exists, so old ones go first: a word bound to keys A,
    // then B, ends up under A.
    for (const std::string& key : m_keys)
        m_env.keysByAddress.erase(m_env.values[key].value);
    for (const std::string& key : m_keys) {
        UI_MetaRef& ref = m_env.values[key];
        if (ref.value)
            m_env.keysByAddress.emplace(ref.value, key);
    }
    for (const std::string& key : m_keys)
        m_env.values[key].NotifyViews();
}
