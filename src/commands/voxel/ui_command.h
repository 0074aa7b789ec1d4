#pragma once

// "ui <word> <number>": the main window's UI scale and layout. The word is
// matched ignoring case; every word needs a number (refresh and reset too,
// where reset does not use it).
//
//   ui scale v     the UI scale v, held to the configured range
//                  ("ui_scale_range") and rounded to eighths; the layout
//                  follows
//   ui inc v       the same with the current scale plus v
//   ui refresh v   with v nonzero the window redraws on every tick, else only
//                  when something changed
//   ui dpi v       with v nonzero the UI scale follows the display the
//                  window is on (held to the configured range and rounded
//                  like "ui scale"); with 0 the scale from before comes
//                  back; the layout follows
//   ui reset v     the layout "editor.ui" is loaded again (a layout that
//                  cannot be read leaves the views as they are); the
//                  environment takes its views and shows the editor's state
//                  in them (QD_Env::OnRootChanged)

#include "editor/command_bases.h"

class QD_CMD_UI : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    enum Op { kScale = 1, kInc = 2, kRefresh = 3, kDpi = 4, kReset = 5 };

    bool ParseArgs(const char* args) override;
    bool Execute() override;

    int m_op = 0;
    float m_value = 0.0f;
};

// The UI scale "ui scale" sets for a wanted value: held to [lo, hi], then the
// nearest multiple of 1/8.
float UiScaleStep(float value, float lo, float hi);
