#pragma once

// QD_AutoBoundBrush: box brushes whose box is derived from the model (the
// source box) and changed only with the gizmo's handles; the gizmo is always
// shown and a release never commits. What the change from the source box to
// the box does is the subclass's:
//   QD_ResizeBrush ("resize")  the edit volume resized and shifted through a
//                              size command (box within the world box, each
//                              extent 1..256);
//   QD_WrapBrush ("wrap")      the content of the edited layer (the selection
//                              when it holds voxels, else the base) repeated
//                              over the box, spaced and mirrored by settings;
//   QD_ScaleBrush ("scale")    that content rescaled into the box.
// ESC goes back to the source box (itself an undoable box change).

#include "brushes/box_edit_brush.h"

#include "platform/gl_entry.h"

class QD_AutoBoundBrush : public QD_BoxEditBrush {
public:
    QD_AutoBoundBrush() : QD_BoxEditBrush(0, true) {}

    void OnDraw(const LRV_Rect& rect, const R_View& view) override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;

    // The box differs from the source box: there is a change to commit.
    bool Changed() const { return !m_box.IsEmpty() && !(m_box == m_sourceBox); }
    bool HasPendingEdit() const override { return Changed(); }

    QD_IntBox m_sourceBox;
};

class QD_ResizeBrush : public QD_AutoBoundBrush {
public:
    void Activate(QD_Env* env) override;
    void Deactivate() override;

protected:
    void OnVolumeChanged() override;
    void OnBoxChanged() override;
    void OnCommit() override;

private:
    // The model renderer's outline of the pending size (empty: none).
    void ShowResizeBox(const QD_IntBox& box);
};

class QD_TransformBrush : public QD_AutoBoundBrush {
public:
    void Activate(QD_Env* env) override;
    void Deactivate() override;
    // The new content of the edited layer into the model editor's preview.
    void UpdateRegionPreview();

    GLuint m_program = 0;

protected:
    void OnVolumeChanged() override;
    void OnBoxChanged() override;
    void OnCommit() override;
    // The map snippet and its uniforms (the program is current).
    virtual const char* MapSource() const = 0;
    virtual void SetUniforms(GLuint program) const = 0;
};

class QD_WrapBrush : public QD_TransformBrush {
protected:
    const char* MapSource() const override;
    void SetUniforms(GLuint program) const override;
};

class QD_ScaleBrush : public QD_TransformBrush {
protected:
    const char* MapSource() const override;
    void SetUniforms(GLuint program) const override;
};
