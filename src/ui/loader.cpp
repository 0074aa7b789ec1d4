/*
 * Builds a tree of views from text, with named styles as reusable sets of attributes. Styles must
 * be loaded before the views, which merge them in as they are built. LoadText starts BuildView on
 * the first entry; BuildView merges and localizes the attributes, makes the widget and calls
 * itself for the child entries. An entry "ui" goes to BuildInclude instead, which parses another
 * file and comes back to BuildView. The include chain and the two counters are shared by this
 * whole recursion and bound it.
 */
#include "ui/loader.h"

#include <algorithm>
#include <cstdio>

#include "base/file.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "ui/locale.h"
#include "ui/tree_elements.h"

namespace {

const char* const kFontWords[] = {"std", "mono", "utf", "symbol", "icon", "user0", "user1", "user2", nullptr};

bool IsParenList(const LRV_TreeNode& n)
{
    return n.IsList() && n.node.type == LRV_TREE_PARENS;
}

bool IsBraceList(const LRV_TreeNode& n)
{
    return n.IsList() && n.node.type == LRV_TREE_BRACES;
}

// The first top-level entry of a document; nil when it has none.
LRV_TreeNode FirstEntry(const LRV_TreeDoc& doc)
{
    const LRV_TreeNode root = doc.Root();
    return root.IsNil() ? root : *root.begin();
}

bool ReadText(const std::string& path, std::vector<char>* text)
{
    return ReadWholeFile(text, path);
}

} // namespace

void UI_Loader::LoadStyles(const std::string& path)
{
    // Cleared before the read, so a file that cannot be read leaves no styles rather than the
    // previous ones.
    styles.clear();
    std::vector<char> text;
    if (ReadText(path, &text))
        LoadStylesText(text.data());
}

void UI_Loader::LoadStylesText(const char* text)
{
    styles.clear();
    LRV_TreeDoc doc;
    doc.Parse(text);
    const LRV_TreeNode root = doc.Root();
    size_t count = 0;
    for (LRV_TreeNode entry : root) {
        (void)entry;
        ++count;
    }
    styles.reserve(count);
    for (LRV_TreeNode entry : root) {
        // Entries are merged in the order of the text, so a style can build on those above it; a
        // name defined further down is not found yet and adds nothing.
        const std::vector<LRV_TreeNode> elements = UI_Elements(entry);
        if (elements.empty() || !elements[0].IsValue())
            continue;
        const std::string name = elements[0].GetText();
        if (name.empty())
            continue;
        // Merged before it is stored: a style naming itself gets the earlier one.
        LRV_Dict merged = MergeAttributes(elements, 1);
        styles[name] = std::move(merged);
    }
}

std::shared_ptr<UI_View> UI_Loader::LoadFile(UI_OrvWindow* window, const std::string& path)
{
    std::vector<char> text;
    if (!ReadText(path, &text))
        return nullptr;
    return LoadText(window, path, text.data());
}

std::shared_ptr<UI_View> UI_Loader::LoadText(UI_OrvWindow* window, const std::string& path, const char* text)
{
    LRV_TreeDoc doc;
    doc.Parse(text);
    // The chain starts with the top file, so that an include leading back to it is refused. The
    // counters run over the whole load, not one file.
    m_includeChain.assign(1, path);
    m_includeCount = 0;
    m_viewCount = 0;
    std::shared_ptr<UI_View> view = BuildView(path, window, FirstEntry(doc));
    m_includeChain.clear();
    return view;
}

LRV_Dict UI_Loader::MergeAttributes(const std::vector<LRV_TreeNode>& elements, size_t first) const
{
    // A style named again sets all its keys again, so only its last naming
    // counts: each distinct style is merged once, there.
    std::unordered_map<std::string, size_t> lastNamed;
    for (size_t i = first; i < elements.size(); ++i)
        if (elements[i].IsValue())
            lastNamed[elements[i].GetText()] = i;
    LRV_Dict out;
    for (size_t i = first; i < elements.size(); ++i) {
        const LRV_TreeNode& e = elements[i];
        if (e.IsValue()) {
            const std::string name = e.GetText();
            // For the names a b a, the first a is skipped and the last is merged after b, so a
            // wins where both set a key.
            if (lastNamed[name] != i)
                continue;
            auto it = styles.find(name);
            if (it != styles.end())
                MergeDict(&out, it->second);
        } else if (IsParenList(e)) {
            LRV_Dict pairs;
            e.ToDict(&pairs);
            MergeDict(&out, pairs);
        }
    }
    return out;
}

void UI_Loader::LocalizeTextAttributes(LRV_Dict& attributes)
{
    const UI_LocaleTable& locale = UI_LocaleTable::Get();
    for (const char* key : {"text", "text2", "hint"}) {
        auto it = attributes.find(key);
        if (it == attributes.end() || it->second.size() < 2 || it->second[0] == '^')
            continue;
        const std::string* translation = locale.Find(it->second);
        if (translation && !translation->empty())
            it->second = *translation;
    }
    auto font = attributes.find("textFont");
    if (font != attributes.end()) {
        // The word becomes its index as text: "symbol" gives "3", an unlisted word "0". This must
        // run only once on a dictionary, since a second pass would not find "3" among the words
        // and would turn it into "0".
        const int slot = FindStringIndexNoCase(kFontWords, font->second.c_str());
        font->second = std::to_string(slot < 0 ? 0 : slot);
    }
}

std::shared_ptr<UI_View> UI_Loader::BuildInclude(const std::string& currentFile, UI_OrvWindow* window,
                                                 const std::vector<LRV_TreeNode>& elements)
{
    std::string path = elements.size() > 1 ? elements[1].GetText() : std::string();
    // Nested includes start from the directory of the file that names them, not from that of the
    // top file.
    PrependDirectory(path, GetDirectoryPart(currentFile));
    std::vector<char> text;
    // The depth limit alone would not bound the work: when each file includes the next one twice,
    // the tenth level down is read 1024 times. The count over the whole load stops that, and the
    // search of the chain stops cycles.
    const bool refused = path.empty() || int(m_includeChain.size()) > kMaxIncludeDepth ||
                         m_includeCount >= kMaxIncludeCount ||
                         std::find(m_includeChain.begin(), m_includeChain.end(), path) != m_includeChain.end();
    if (refused || !ReadText(path, &text)) {
        LogError("failed to load ui: %s", EscapeLineBreaks(currentFile).c_str());
        return nullptr;
    }
    ++m_includeCount;
    LRV_TreeDoc doc;
    doc.Parse(text.data());
    text.clear();
    m_includeChain.push_back(path);
    std::shared_ptr<UI_View> view = BuildView(path, window, FirstEntry(doc));
    // The chain holds only the files being built now, so a sibling entry may include the same file
    // again.
    m_includeChain.pop_back();
    return view;
}

std::shared_ptr<UI_View> UI_Loader::BuildView(const std::string& currentFile, UI_OrvWindow* window,
                                              const LRV_TreeNode& entry)
{
    if (entry.IsNil())
        return nullptr;
    const std::vector<LRV_TreeNode> elements = UI_Elements(entry);
    if (elements.empty())
        return nullptr;
    if (m_viewCount >= kMaxViewCount) {
        // Counting one past the limit makes the message appear once per load; later entries find
        // the count above kMaxViewCount and return quietly.
        if (m_viewCount == kMaxViewCount) {
            LogError("ui: more than %d views, the rest are not built: %s", kMaxViewCount,
                     EscapeLineBreaks(currentFile).c_str());
            ++m_viewCount;
        }
        return nullptr;
    }
    if (elements[0].IsValue() && EqualsNoCaseASCII(elements[0].GetText(), "ui"))
        return BuildInclude(currentFile, window, elements);
    ++m_viewCount;

    // Merging from 0 makes the entry's first word a style name as well as the default widget type.
    // A "class" attribute, which may come from a style, replaces that type below.
    LRV_Dict attributes = MergeAttributes(elements, 0);
    LocalizeTextAttributes(attributes);
    std::string type;
    if (!TryGetDictValue(attributes, "class", &type) || type.empty())
        type = elements[0].GetText();

    auto it = widgetTypes.find(type);
    if (it == widgetTypes.end() || !it->second.create) {
        LogError("UI : view type is not registered : %s : %s", type.c_str(),
                 EscapeLineBreaks(currentFile).c_str());
        entry.Print(0);
        std::fputs("\n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    const UI_WidgetType widget = it->second; // a factory may register further types
    UI_Object* object = widget.create();
    UI_View* raw = dynamic_cast<UI_View*>(object);
    if (!raw) {
        delete object;
        return nullptr;
    }
    std::shared_ptr<UI_View> view(raw);
    // Set before the attributes, because a view may need its window while reading them: a visible
    // UI_Layer with "temp" takes the popup focus there.
    view->window = window;
    if (widget.setSubclass) {
        std::string subclass;
        TryGetDictValue(attributes, "subclass", &subclass);
        widget.setSubclass(view.get(), subclass);
    }
    view->SetAttributes(attributes);

    // A child that cannot be built is left out, and its siblings are still built.
    for (const LRV_TreeNode& e : elements) {
        if (!IsBraceList(e))
            continue;
        for (LRV_TreeNode childEntry : e)
            if (std::shared_ptr<UI_View> child = BuildView(currentFile, window, childEntry))
                view->AddChild(child);
    }
    return view;
}
