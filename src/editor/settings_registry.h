#pragma once

// Filling the environment's named-settings registry. The registrar binds keys
// in the order of the key table (a key registered twice keeps its later
// binding); Finish then attaches the views that the main window's layout bound
// to keys before the keys existed, indexes the variables by address and sends
// every value to its views. The index is built in key-table order and the
// first key of an address keeps it, so a flags word shared by several bit keys
// always answers to the same key (never to whichever a hash walk met last).
// Nothing here touches GL.

#include "base/data_type.h"
#include "editor/setting_callbacks.h"

#include <string>
#include <vector>

class QD_Env;

class QD_SettingsRegistrar {
public:
    explicit QD_SettingsRegistrar(QD_Env& env) : m_env(env) {}

    template <typename T>
    void Add(const std::string& key, T* variable, QD_SettingCallback onChange = {})
    {
        Add(key, &DataType<T>::DataTypeInfo, variable, std::move(onChange));
    }
    // One bit key of an int flags word.
    template <int Mask>
    void AddFlag(const std::string& key, int* flags, QD_SettingCallback onChange = {})
    {
        Add(key, &DataType<BitSet32<Mask>>::DataTypeInfo, flags, std::move(onChange));
    }
    void Add(const std::string& key, const DataTypeInfo* type, void* variable, QD_SettingCallback onChange);
    // The only texts a registered key takes (UI_MetaRef::choices).
    void Choices(const std::string& key, std::vector<std::string> words, bool ignoreCase = false);

    // Views, address index and value push, as described above.
    void Finish();

    // The keys in registration order, each once.
    const std::vector<std::string>& Keys() const { return m_keys; }

private:
    QD_Env& m_env;
    std::vector<std::string> m_keys;
};
