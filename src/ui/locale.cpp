/*
 * Fills one process-wide map of translations from tree documents and answers lookups in it.
 * Loading adds or replaces pairs and removes none, so files can be layered.
 */
#include "ui/locale.h"

#include <vector>

#include "base/file.h"
#include "ui/tree_elements.h"

UI_LocaleTable& UI_LocaleTable::Get()
{
    static UI_LocaleTable table;
    return table;
}

void UI_LocaleTable::Load(const std::string& path)
{
    std::vector<char> text;
    if (ReadWholeFile(&text, path))
        LoadText(text.data());
}

void UI_LocaleTable::LoadText(const char* text)
{
    LRV_TreeDoc doc;
    if (!doc.Parse(text))
        return;
    for (LRV_TreeNode entry : doc.Root()) {
        const std::vector<LRV_TreeNode> elements = UI_Elements(entry);
        if (elements.size() < 2)
            continue;
        const std::string key = elements[0].GetText();
        const std::string translation = elements[1].GetText();
        if (!key.empty() && !translation.empty())
            table[key] = translation;
    }
}

const std::string* UI_LocaleTable::Find(const std::string& key) const
{
    auto it = table.find(key);
    // The pointer refers into the map: later insertions leave it valid, erasing the key does not,
    // and loading the key again changes the text behind it.
    return it == table.end() ? nullptr : &it->second;
}
