#pragma once

// QD_ModelEditorBrush: the base of the brushes that work on the voxels of the
// open model. It keeps the hover cell (the voxel or edit-box cell under the
// cursor, its face and colour), shows it in the command bar as
// "x:%-3d y:%-3d z:%-3d i:%-3d" (i the palette's inverse-map entry of the
// colour) or "x:-   y:-   z:-   i:-" over nothing, and draws the hovered face
// as a red overlay. It also turns screen points into edit-volume rays and
// offers the two screen-to-voxel samplings of the stroking brushes.
//
// Cursor points are window points (y up) inside the owning scene view's
// frame; rays and cells are in edit-volume cells (QD_ModelEditor).

#include "base/array.h"
#include "base/vec.h"
#include "editor/brush.h"
#include "editor/model_editor.h"
#include "scene/transform.h"

#include <cstdint>

class QD_ModelEditorBrush : public QD_Brush {
public:
    void Activate(QD_Env* env) override;
    void Deactivate() override;
    void OnTick(double now, double previous) override;
    void OnBeforeDraw() override;
    void OnDraw(const LRV_Rect& rect, const R_View& view) override;
    bool OnMouseEnter(const OS_MouseState& mouse) override;
    bool OnMouseLeave(const OS_MouseState& mouse) override;

    // The model editor of the environment (the brush must be active).
    QD_ModelEditor& Editor() const;
    // Edit cells to world.
    QD_Transform ModelTransform() const;
    // The ray through a cursor point, in edit cells; false without a view or
    // with an empty frame.
    bool ModelRay(const LRV_Vec2f& cursor, LRV_Ray& ray) const;
    // The editor's pick along the ray through a cursor point.
    bool PickAt(const LRV_Vec2f& cursor, QD_VoxelHit& hit) const;
    // The window's current mouse position; false without one.
    bool MousePosition(LRV_Vec2f& out) const;
    // The window's mouse state (press position included); null without a window.
    const OS_MouseState* WindowMouse() const;
    // The point lies in the view's frame (edges included).
    bool InFrame(const LRV_Vec2f& p) const;
    // Asks the view for a redraw.
    void Redraw() const;
    // A frame for the brush's marks over the scene (the hovered face): the
    // scene's kept picture still serves.
    void RedrawMarks() const;

    // Picks under the window's mouse into the hover record; a change redraws
    // the marks and, outside a stroke with the pointer in the view, shows
    // the record in the command bar.
    void UpdateHoverCell();
    // The hover record in the command bar.
    void ShowCursorStatus() const;
    // Forgets the hover cell.
    void ResetHover();

    // The solid surface cells (and wall cells just outside the box) swept by
    // the screen segment from a to b, each with the face it was hit through.
    void TraceStrokeCells(const LRV_Vec2f& a, const LRV_Vec2f& b, LRV_Array<LRV_Vec3i>& cells,
                          LRV_Array<uint8_t>& faces) const;
    // The first and last cells that the segment hits (with inFront the empty
    // cells in front of their faces); false when either is missing.
    bool PickSegmentEnds(const LRV_Vec2f& a, const LRV_Vec2f& b, bool inFront, LRV_Vec3i& first,
                         LRV_Vec3i& last) const;

    int m_hoverColor = 0;
    int m_hoverFace = -1;
    LRV_Vec3i m_hoverCell{-1, -1, -1};

protected:
    // The view is moving its camera with the mouse (a camera drag is running).
    bool Navigating() const;
    // Cursor window point to 0..1 across the view's frame; false without a
    // view or with an empty frame.
    bool ViewPoint(const LRV_Vec2f& cursor, LRV_Vec2f& uv) const;
    // The floored, clipped and rasterised segment; false when nothing remains.
    bool SegmentPixels(const LRV_Vec2f& a, const LRV_Vec2f& b, LRV_Array<LRV_Vec2i>& pixels) const;
};

// Face codes: axis * 2 + side (1 the maximum face). The cell in front of face f
// of cell c is c + FaceOffset(f).
LRV_Vec3i FaceOffset(int face);
// The plane {n, d} of face f of cell c (n the face offset).
void FacePlane(const LRV_Vec3i& cell, int face, float plane[4]);
