#pragma once

// Turns ".sty" style files and ".ui" layout files (tree documents) into a
// live view tree. The loader knows no widget classes: a registry maps each
// type word (exact, case-sensitive) to a factory, filled by the application
// before any layout is read.
//
// Layout entry: a key chain whose first value is the type word (also applied
// as a style of that name), further values name styles, () lists give
// attributes, {} lists give children; attributes merge in element order, later
// ones winning. "class" replaces the type word for the registry lookup;
// "subclass" goes to the type's setSubclass. An entry "ui" : path (the word in
// any case) includes the first entry of another layout file, the path taken
// relative to the including file's folder. Only the first top-level entry of a
// layout file is built.
//
// Style file: every top-level entry whose first element is a value names a
// style; its further elements merge like a view's (base styles must come
// earlier in the same file).
//
// Includes nest at most kMaxIncludeDepth deep, a file that is already being
// included is refused (a cycle), and one load includes at most
// kMaxIncludeCount files; a refused include prints the unreadable-include
// line and is skipped. One load builds at most kMaxViewCount views: past
// that an "[Error]" line is printed once and the further entries are not
// built.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/tree_document.h"
#include "ui/view.h"

struct UI_WidgetType {
    std::function<UI_Object*()> create;                               // a new object, owned by the caller
    std::function<void(UI_View*, const std::string& subclass)> setSubclass; // may be empty
};

// A factory for a default-constructible view class.
template <typename T>
UI_Object* UI_CreateObject()
{
    return new T();
}

class UI_Loader {
public:
    static constexpr int kMaxIncludeDepth = 16;
    static constexpr int kMaxIncludeCount = 256;
    static constexpr int kMaxViewCount = 65536;

    void RegisterWidgetType(const std::string& word, UI_WidgetType type) { widgetTypes[word] = std::move(type); }

    // Empties the styles and defines every style of the file (left empty when
    // the file cannot be read).
    void LoadStyles(const std::string& path);
    void LoadStylesText(const char* text);
    // Builds the first top-level entry of the file; empty when the file
    // cannot be read or yields no view.
    std::shared_ptr<UI_View> LoadFile(UI_OrvWindow* window, const std::string& path);
    // The same for layout text that stands for the file at path (includes
    // resolve relative to it).
    std::shared_ptr<UI_View> LoadText(UI_OrvWindow* window, const std::string& path, const char* text);
    // Builds one entry (see above); empty for the nil entry or a failure.
    std::shared_ptr<UI_View> BuildView(const std::string& currentFile, UI_OrvWindow* window,
                                       const LRV_TreeNode& entry);
    // Merged from the styles named by values and the pairs of () lists among
    // elements [first, end).
    LRV_Dict MergeAttributes(const std::vector<LRV_TreeNode>& elements, size_t first) const;
    // Translates "text", "text2" and "hint" through the locale table and turns
    // a "textFont" word into its slot number.
    static void LocalizeTextAttributes(LRV_Dict& attributes);

    std::unordered_map<std::string, UI_WidgetType> widgetTypes;
    std::unordered_map<std::string, LRV_Dict> styles;

private:
    std::shared_ptr<UI_View> BuildInclude(const std::string& currentFile, UI_OrvWindow* window,
                                          const std::vector<LRV_TreeNode>& elements);

    std::vector<std::string> m_includeChain; // files being built, outermost first
    int m_includeCount = 0;
    int m_viewCount = 0; // entries built (or refused past the cap) by this load
};
