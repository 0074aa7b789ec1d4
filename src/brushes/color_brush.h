#pragma once

// QD_ColorBrush (operation "pick"; also the temporary brush while ALT is
// held): a click makes the colour index under the cursor the current one
// and shows "index:%d" (the palette's inverse-map entry of that index).
// Nothing under the cursor changes nothing.

#include "brushes/model_editor_brush.h"

class QD_ColorBrush : public QD_ModelEditorBrush {
public:
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
};
