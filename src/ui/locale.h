#pragma once

// The locale table: translations of label texts, key -> text. The layout
// loader translates "text", "text2" and "hint" values through it, and text
// drawing translates texts written as '*' followed by a key. One table for
// the program, used on the UI thread only.

#include <string>
#include <unordered_map>

class UI_LocaleTable {
public:
    static UI_LocaleTable& Get();

    // Adds the pairs of a tree-document file: for every top-level entry whose
    // first and second elements both have non-empty text, table[first] =
    // second (a later pair replaces an earlier one). An unreadable file adds
    // nothing.
    void Load(const std::string& path);
    // The pairs of tree-document text, as Load.
    void LoadText(const char* text);
    // The translation, or null.
    const std::string* Find(const std::string& key) const;

    std::unordered_map<std::string, std::string> table;
};
