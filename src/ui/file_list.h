#pragma once

// A one-column browser of one folder (layout word "fileList"): a breadcrumb
// of the folders from the list's root down to the current folder, then the
// current folder's sub-folders, then its files with a given extension (shown
// without it). A click on a breadcrumb row goes back up, on a folder row goes
// into it, on a file selects it and runs "onSelect" with the file's full path
// in a long block. The folder is scanned again lazily, before the next draw,
// after a new root or extension or navigation; at once on "update" and when
// the main window becomes active, asking for a frame only when the lists
// changed. A folder dropped on the list becomes its root. The user cannot go
// above the root folder.
//
// Attribute words: "root" (a path; a first component "$" is the program's
// folder), "ext" (without dot), "selected" (a file path: marks that file),
// "update", "textSize", "bgColor-s" (selected row), "textColor",
// "textColor-s", "onSelect", "reselect" (a click on the selected file runs
// the command again).

#include <string>
#include <vector>

#include "ui/view.h"

class UI_FileList : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    void SetAttributes(const LRV_Dict& attributes) override;
    void OnEvent(UI_Event* event) override;
    void OnBeforeDraw() override;
    void OnWindowActivated() override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftDrag(const OS_MouseState& m) override;
    bool OnLeftUp(const OS_MouseState& m) override;
    void Measure() override;
    LRV_Vec2f GetMinSize() override;
    UI_View* HitTest(const LRV_Vec2f& point) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    void SetRoot(const std::string& path);
    void Rescan();
    // Marks the file `name` (no extension) of `folder` ("" for the current one).
    void Select(const std::string& folder, const std::string& name);
    // A click on row i (0 at the top).
    void ClickRow(int i);

    int PathRowCount() const { return int(separators.size()) - 1; }
    int RowCount() const { return PathRowCount() + int(folders.size()) + int(files.size()); }
    // The text of path row k.
    std::string PathComponent(int k) const;

    bool dirty = true;
    std::string base; // the part above the root folder, ending with '/'
    std::string root; // the current folder below base, ending with '/'
    std::string ext;
    std::vector<std::string> folders;
    std::vector<std::string> files; // without extension
    int selected = -1;
    std::string selectedFolder;
    std::string selectedName;
    float rowHeight = 20;
    LRV_Vec2f textSize{8.5f, 8.5f};
    LRV_Vec2f contentSize;
    bool pressed = false;
    OS_MouseState pressRecord;
    std::string onSelect;
    int reselect = 0;
    LRV_RGBA8 selectedBackground; // "bgColor-s"
    LRV_RGBA8 textColour;         // "textColor"
    LRV_RGBA8 selectedTextColour; // "textColor-s"
    std::vector<int> separators;  // -1, then the position of every separator in root
};
