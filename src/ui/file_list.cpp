/*
 * Lists a folder and turns clicks into navigation or a command. The current folder is base + root,
 * and separators marks where root's path rows end. A new root or extension, or navigation, just
 * edits this state and sets dirty; OnBeforeDraw then calls Rescan, which fills folders and files
 * and finds the selection again by name. A press is recorded first: it becomes a row click on
 * release or, once it moves too far, is handed to the parent as a press of its own.
 */
#include "ui/file_list.h"

#include <algorithm>
#include <cmath>

#include "base/command_text.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/file_system.h"
#include "ui/batch.h"
#include "ui/font.h"

const LRV_ClassInfo UI_FileList::classInfo{"UI_FileList", &UI_View::classInfo};

namespace {

constexpr float kDragThreshold = 4;
constexpr float kInset = 4;
const char* const kMarkOpen = "\xE2\x96\xBC";   // U+25BC, the current folder
const char* const kMarkClosed = "\xE2\x96\xB6"; // U+25B6
const LRV_RGBA8 kCurrentFolderColour(255, 200, 20, 255);
const LRV_RGBA8 kFolderColour(255, 255, 255, 90);

// Characters of UTF-8 text: its lead bytes.
int CountCharacters(const std::string& s)
{
    // Continuation bytes look like 10xxxxxx and are skipped: "é" is C3 A9, and just the C3 counts,
    // giving 1.
    return int(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

void UI_FileList::SetAttributes(const LRV_Dict& attrs)
{
    UI_View::SetAttributes(attrs);
    std::string s;
    if (TryGetDictValue(attrs, "root", &s))
        SetRoot(s);
    // Must run before "selected": a changed extension wipes the selection, which would undo a file
    // named in the same map. An empty or equal word causes no new scan.
    if (TryGetDictValue(attrs, "ext", &s) && !s.empty() && s != ext) {
        ext = s;
        selected = -1;
        selectedFolder.clear();
        selectedName.clear();
        dirty = true;
        SetNeedsDisplay();
    }
    // files may still be the old list here; Select keeps the folder and name, and the next Rescan
    // looks them up again.
    if (TryGetDictValue(attrs, "selected", &s)) {
        std::string folder = s;
        BackslashesToSlashes(s.begin(), s.end(), folder.begin());
        Select(GetDirectoryPart(folder), GetFileTitle(folder));
    }
    if (attrs.count("update"))
        Rescan();
    float size[2];
    if (TryGetDictValue(attrs, "textSize", &s) && ParseVec2(s, size))
        textSize = LRV_Vec2f(size[0], size[1]);
    GetDictColor(attrs, "bgColor-s", &selectedBackground);
    GetDictColor(attrs, "textColor", &textColour);
    GetDictColor(attrs, "textColor-s", &selectedTextColour);
    TryGetDictValue(attrs, "onSelect", &onSelect);
    GetDictInt(attrs, "reselect", &reselect);
}

void UI_FileList::SetRoot(const std::string& path)
{
    root = path;
    BackslashesToSlashes(path.begin(), path.end(), root.begin());
    AppendPathSeparator(root);
    if (root.rfind("$/", 0) == 0) {
        StripFirstPathComponent(root);
        PrependDirectory(root, GetExecutableDirectory());
    }
    // Split so that root starts with the root folder's own name: "C:/art/maps/" gives base
    // "C:/art/" and root "maps/". Navigation edits root alone and leaves base fixed.
    base = root;
    ToParentDirectory(base);
    root = root.size() > base.size() && root.compare(0, base.size(), base) == 0 ? root.substr(base.size())
                                                                               : std::string();
    if (root == "/")
        root.clear();
    // The leading -1 acts as a separator before the text, so component k lies between entries k
    // and k + 1: "maps/old/" gives -1, 4, 8 and two path rows. Code that changes root must keep
    // this list in step.
    separators.assign(1, -1);
    for (size_t i = 0; i < root.size(); ++i)
        if (IsPathSeparator(root[i]))
            separators.push_back(int(i));
    dirty = true;
    SetNeedsDisplay();
}

std::string UI_FileList::PathComponent(int k) const
{
    if (k < 0 || k + 1 >= int(separators.size()))
        return std::string();
    const int from = separators[size_t(k)] + 1, to = separators[size_t(k) + 1];
    return to > from ? root.substr(size_t(from), size_t(to - from)) : std::string();
}

void UI_FileList::Rescan()
{
    dirty = false;
    const std::string oldRoot = root;
    std::vector<std::string> oldFolders, oldFiles;
    oldFolders.swap(folders);
    oldFiles.swap(files);
    // A folder gone from disk: its nearest existing ancestor within root.
    while (!root.empty() && !DirectoryExists(base + root)) {
        ToParentDirectory(root);
        // One entry goes with each folder dropped, but the leading -1 stays, so PathRowCount
        // cannot fall below 0 here.
        if (separators.size() > 1)
            separators.pop_back();
    }
    if (!root.empty()) {
        GetSubdirectoriesAtPath(base + root, folders);
        for (std::string& f : folders)
            while (!f.empty() && IsPathSeparator(f.back()))
                f.pop_back();
        GetContentsOfDirectoryAtPath(base + root, ext, files);
        for (std::string& f : files)
            StripFileExtension(f);
    }
    // Indices may have shifted, so the selection is found again by name. If the file is gone,
    // selected becomes -1 while the name stays remembered.
    Select(selectedFolder, selectedName);
    // The same lists show as before: nothing to lay out or draw.
    if (root == oldRoot && folders == oldFolders && files == oldFiles)
        return;
    SetNeedsLayout();
    SetNeedsDisplay();
}

void UI_FileList::Select(const std::string& folder, const std::string& name)
{
    bool lookUp = true;
    if (folder.empty()) {
        selectedFolder = base + root;
    } else {
        selectedFolder = folder;
        // A row can be matched only in the current folder, and the text must equal base + root,
        // final slash included. For another folder the index is -1 until the list goes there and
        // is scanned.
        lookUp = folder == base + root;
    }
    selectedName = name;
    int index = -1;
    if (lookUp && !name.empty()) {
        const auto it = std::find(files.begin(), files.end(), name);
        if (it != files.end())
            index = int(it - files.begin());
    }
    if (index != selected) {
        selected = index;
        SetNeedsDisplay();
    }
}

void UI_FileList::ClickRow(int i)
{
    // Rows run path, folders, files: with p = 2, f = 3 and n = 4, row 1 is the current folder, 2
    // to 4 are sub-folders and 5 to 8 files.
    const int p = PathRowCount(), f = int(folders.size()), n = int(files.size());
    if (i < 0 || i >= p + f + n) {
        if (selected >= 0) {
            selected = -1;
            SetNeedsDisplay();
        }
        return;
    }
    if (i < p) {
        if (i == p - 1) {
            if (i < 1)
                return; // the root folder itself
            ToParentDirectory(root);
            separators.pop_back();
        } else {
            // Cut just after the separator that ends component i: for "maps/old/x/" and i = 0,
            // separators[1] is 4, so root becomes "maps/" and the list -1, 4.
            root.resize(size_t(separators[size_t(i) + 1] + 1));
            separators.resize(size_t(i) + 2);
        }
    } else if (i < p + f) {
        const std::string& name = folders[size_t(i - p)];
        // A folder name may bring its own leading separator; root then gives up its last one, so
        // the join does not double it.
        if (!name.empty() && IsPathSeparator(name.front()) && !root.empty() && IsPathSeparator(root.back()))
            root.pop_back();
        else
            AppendPathSeparator(root);
        root += name;
        AppendPathSeparator(root);
        separators.push_back(int(root.size()) - 1);
    } else {
        const int file = i - p - f;
        if (!reselect && file == selected)
            return;
        if (file != selected) {
            selected = file;
            selectedFolder = base + root;
            selectedName = files[size_t(file)];
            SetNeedsDisplay();
        }
        std::string path = base + root + selectedName;
        if (!ext.empty())
            path += "." + ext;
        // A long block keeps blanks, "|" and brackets in the path one argument.
        if (!onSelect.empty())
            RunCommand(onSelect + " " + QuoteAsLongBlock(path));
        return;
    }
    dirty = true;
    SetNeedsDisplay();
}

void UI_FileList::OnEvent(UI_Event* event)
{
    if (auto* drop = UI_EventCast<UI_FileEvent>(event)) {
        event->unhandled = false;
        if (DirectoryExists(drop->path))
            SetRoot(drop->path);
        return;
    }
    UI_View::OnEvent(event);
}

void UI_FileList::OnBeforeDraw()
{
    if (dirty)
        Rescan();
}

void UI_FileList::OnWindowActivated()
{
    // Files may have come or gone while the window was in the background.
    Rescan();
}

bool UI_FileList::OnLeftDown(const OS_MouseState& m)
{
    if (pressed)
        return false;
    pressed = true;
    pressRecord = m;
    return true;
}

bool UI_FileList::OnLeftDrag(const OS_MouseState& m)
{
    if (!pressed)
        return false;
    if ((m.position - pressRecord.position).Length() < kDragThreshold)
        return true;
    // A real drag belongs to whoever scrolls the list: a new press for them.
    pressed = false;
    if (parent) {
        // Replays the press with its original position, so the parent sees the drag start where
        // the button went down. Returning false then leaves the drag itself unconsumed.
        UI_MouseEvent down(UI_EventKind::LeftDown, pressRecord);
        parent->SendUp(&down);
    }
    return false;
}

bool UI_FileList::OnLeftUp(const OS_MouseState&)
{
    if (!pressed)
        return false;
    pressed = false;
    // The row comes from the press, not the release. Rows count down from frame.y1: with the top
    // at 500, a press at 455 and height 20, floor(2.25) gives row 2.
    const double row = std::floor((double(frame.y1) - pressRecord.position.y()) / rowHeight);
    // The range is tested before the cast because a huge, infinite or NaN value does not fit an
    // int. Such a row becomes -1, which ClickRow takes as a click outside the rows.
    ClickRow(row >= 0 && row < 1e9 ? int(row) : -1);
    return true;
}

void UI_FileList::Measure()
{
    if (hidden) {
        contentSize = LRV_Vec2f();
        return;
    }
    float width = 0;
    for (int k = 0; k < PathRowCount(); ++k)
        width = std::max(width, float(PathComponent(k).size() + 2) * textSize.x());
    // The width is estimated from the character count, not measured: ten characters at 8.5 give
    // (10 + 2) * 8.5 = 102.
    for (const auto* list : {&folders, &files})
        for (const std::string& name : *list)
            width = std::max(width, float(CountCharacters(name) + 2) * textSize.x());
    contentSize = LRV_Vec2f(width, float(RowCount()) * rowHeight);
}

LRV_Vec2f UI_FileList::GetMinSize()
{
    if (hidden)
        return LRV_Vec2f();
    return LRV_Vec2f(std::max(minSize.x(), contentSize.x()), std::max(minSize.y(), contentSize.y()));
}

UI_View* UI_FileList::HitTest(const LRV_Vec2f&)
{
    return !hidden && collid ? this : nullptr;
}

void UI_FileList::Draw(UI_Batch& batch, const LRV_Rect& clip)
{
    const int count = RowCount();
    if (hidden || count == 0 || !(rowHeight > 0))
        return;
    // Limits drawing to rows that meet the clip: with the top at 500, height 20 and a clip from
    // 400 to 460, first is 2 and last at most 5. A clip wholly above or below the rows leaves last
    // < first, and the loop does nothing.
    const int first = int(std::max(0.0, std::floor((double(frame.y1) - clip.y1) / rowHeight)));
    const int last = int(std::min(double(count - 1), std::floor((double(frame.y1) - clip.y0) / rowHeight)));
    const int p = PathRowCount(), f = int(folders.size());
    const auto rowRect = [&](int i, float x) {
        return LRV_Rect{x, frame.y1 - float(i + 1) * rowHeight, frame.x1, frame.y1 - float(i) * rowHeight};
    };
    const int selectedRow = selected >= 0 ? p + f + selected : -1;
    if (selectedRow >= first && selectedRow <= last && frame.x0 + kInset < clip.x1 - kInset &&
        selectedBackground.a != 0) {
        LRV_Rect r = rowRect(selectedRow, frame.x0 + kInset);
        r.x1 = clip.x1 - kInset;
        batch.FillRect(selectedBackground.ToWord(), r, 15, 2);
    }

    UI_TextStyle names;
    names.size = textSize;
    names.halign = 1;
    names.valign = 2;
    names.font = 2;
    UI_TextStyle marks = names;
    marks.font = UI_FONT_SYMBOL;
    // One indent step, 8.5 + 4 = 12.5 at the default size. Path names sit one step in, sub-folder
    // names two, files none.
    const float step = textSize.x() + kInset;
    const float x = frame.x0 + kInset;
    for (int i = first; i <= last; ++i) {
        LRV_RGBA8 colour = kFolderColour;
        if (i == p - 1)
            colour = kCurrentFolderColour;
        else if (i == selectedRow)
            colour = selectedTextColour;
        else if (i >= p + f)
            colour = textColour;
        names.color = marks.color = colour;
        if (i < p) {
            batch.DrawText(marks, rowRect(i, x), i == p - 1 ? kMarkOpen : kMarkClosed);
            batch.DrawText(names, rowRect(i, x + step), PathComponent(i));
        } else if (i < p + f) {
            batch.DrawText(marks, rowRect(i, x + step), kMarkClosed);
            batch.DrawText(names, rowRect(i, x + 2 * step), folders[size_t(i - p)]);
        } else {
            batch.DrawText(names, rowRect(i, x), files[size_t(i - p - f)]);
        }
    }
}
