// The 3D view's own overlays: the view cube (hover, hit test, batches and its
// GL pass) and the yaw and pitch ruler.

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "ui/rect.h"
#include "ui/render_command.h"
#include "ui/view_3d.h"

namespace {

// Turns the camera into two corner overlays, and the pointer into a highlighted part of the cube.
// Drawing and picking both use MakeCubeView on the CubeRect square, so a hit matches the picture.
// UpdateCubeHover stores hoverFace and hoverPart, and BuildCubeBatches reads hoverPart at the next
// collection. CollectRenderCommands fills the batch members and queues callbacks that draw from
// them later, so the view must outlive the list's execution.
constexpr float kDegToRad = 0.017453292f;

float RectAspect(const LRV_Rect& r)
{
    return r.Width() > 0 && r.Height() > 0 ? r.Width() / r.Height() : 0.0f;
}

void SetColour(R_VertexBatch& b, int r, int g, int bl, int a)
{
    b.SetColour(float(r) / 255.0f, float(g) / 255.0f, float(bl) / 255.0f, float(a) / 255.0f);
}

// The six faces of [-1, 1]^3 by corner index (x from bit 0, y bit 1, z bit 2).
const int kCubeFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

} // namespace

LRV_Rect UI_3DView::CubeRect() const
{
    // With the ruler on, the margin equals the strip width, so the cube fits inside both strips.
    const float m = rulerShown ? rulerWidth : cubeMargin;
    return LRV_Rect{frame.x1 - cubeSize - m, frame.y0 + m, frame.x1 - m, frame.y0 + cubeSize + m};
}

LRV_Rect UI_3DView::RulerRect() const
{
    return LRV_Rect{frame.x1 - cubeSize - rulerWidth, frame.y0, frame.x1, frame.y0 + cubeSize + rulerWidth};
}

R_View UI_3DView::MakeCubeView(const LRV_Rect& cubeRect, const R_OrbitCamera& cam, float scale)
{
    R_View v;
    v.axisX = cam.axisX;
    v.axisY = cam.axisY;
    v.axisZ = cam.axisZ;
    v.orthographic = cam.orthographic;
    v.centre = LRV_Vec3f(0, 0, 5.0005f);
    const float inverse = 1.0f / scale;
    float vertical;
    if (cam.orthographic) {
        v.position = cam.axisZ * 2.0f;
        vertical = inverse;
    } else {
        // The eye distance makes half the view's height at the cube's centre 1 / scale, as in the
        // orthographic case, so both projections show a like size. At scale 1 it is 1 / 0.414 =
        // 2.414.
        vertical = std::tan(22.5f * kDegToRad);
        v.position = cam.axisZ * (inverse / vertical);
    }
    v.halfExtent = LRV_Vec3f(vertical * RectAspect(cubeRect), vertical, 4.9995f);
    return v;
}

void UI_3DView::HitTestCube(const LRV_Rect& cubeRect, const R_OrbitCamera& cam, const LRV_Vec2f& position,
                            int* face, int part[3])
{
    *face = -1;
    // Both outputs are reset first, so each early return below reports no hit.
    part[0] = part[1] = part[2] = 0;
    if (UI_RectIsEmpty(cubeRect))
        return;
    const LRV_Vec2f uv((position.x() - cubeRect.x0) / cubeRect.Width(),
                       (position.y() - cubeRect.y0) / cubeRect.Height());
    LRV_Ray ray;
    MakeCubeView(cubeRect, cam).GetRay(ray, uv);
    static const float kBox[6] = {-1, -1, -1, 1, 1, 1};
    float t = -1;
    LRV_Vec3f hit;
    int f = -1;
    if (!ray.EnterBox(kBox, t, hit, f) || f < 0 || f > 5)
        return;
    *face = f;
    // Faces pair up by axis, the odd one on the positive side: face 3 gives part[1] = 1.
    const int axis = f / 2;
    part[axis] = (f & 1) ? 1 : -1;
    // The other two coordinates count only beyond 0.5 or below -0.5. One nonzero part means a
    // face, two an edge, three a corner: (0.7, -0.2, 1) on face 5 gives {1, 0, 1}, an edge.
    for (int k = 1; k <= 2; ++k) {
        const int other = (axis + k) % 3;
        const float q = hit[other];
        if (1.0f - q < 0.5f)
            part[other] = 1;
        else if (q + 1.0f < 0.5f)
            part[other] = -1;
    }
}

void UI_3DView::UpdateCubeHover(const LRV_Vec2f& position)
{
    int face = -1;
    int part[3] = {0, 0, 0};
    const LRV_Rect cube = CubeRect();
    if (cubeShown && UI_RectContains(cube, position))
        HitTestCube(cube, camera, position, &face, part);
    // Both are compared because one edge can be reached from two faces: {1, 0, 1} comes from face
    // 1 or face 5.
    if (face == hoverFace && std::equal(part, part + 3, hoverPart))
        return;
    hoverFace = face;
    std::copy(part, part + 3, hoverPart);
    SetNeedsOverlay();
}

void UI_3DView::BuildCubeBatches()
{
    cubeEdges.Clear();
    cubeEdges.mode = GL_LINES;
    SetColour(cubeEdges, 180, 180, 180, 255);
    cubeEdges.AddViewCubeEdges(hoverPart, 1.0f);

    cubeFaces.Clear();
    cubeFaces.mode = GL_QUADS;
    SetColour(cubeFaces, 70, 70, 70, 100);
    // The bits of k pick the signs: corner 6 is (-1, 1, 1). Each face winds counter-clockwise seen
    // from outside, which the culled passes in CollectRenderCommands need.
    for (const auto& quad : kCubeFaces)
        for (int k : quad)
            cubeFaces.AddVertex(LRV_Vec3f((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f));
}

int UI_3DView::YawLabelValue(float yaw)
{
    if (!std::isfinite(yaw))
        return 0;
    // Wrapping with floor brings negative angles into 0..359 too, and the label ends up in
    // -179..180 with the sign turned: yaw 90 wraps to 270 and gives -90, yaw -180 wraps to 0 and
    // gives 180.
    const double g = std::floor(double(yaw) + 180.0);
    const int wrapped = int(g - std::floor(g / 360.0) * 360.0); // 0..359
    return 180 - std::clamp(wrapped, 0, 359);
}

std::string UI_3DView::RulerLabel(int value)
{
    return FormatString("%s%d", value > 0 ? "+" : "", value);
}

void UI_3DView::BuildRuler()
{
    rulerBatch.Clear();
    const LRV_Rect yawStrip{frame.x1 - (cubeSize + rulerWidth), frame.y0, frame.x1, frame.y0 + rulerWidth};
    const LRV_Rect pitchStrip{frame.x1 - rulerWidth, frame.y0, frame.x1, frame.y0 + cubeSize + rulerWidth};
    const uint32_t fill = LRV_RGBA8(90, 90, 90, 140).ToWord();
    rulerBatch.FillRect(fill, yawStrip, 4, 4);
    rulerBatch.FillRect(fill, pitchStrip, 4, 4);

    UI_TextStyle style;
    style.size = LRV_Vec2f(8, 8);
    style.halign = 2;
    style.valign = 2;
    style.color = LRV_RGBA8(255, 255, 255, 220);
    style.font = 0;
    // The limits keep a huge angle within int for the cast below. Unlike yaw, pitch is neither
    // wrapped nor negated.
    const double pitch = std::clamp(double(camera.angles[0]), -1e9, 1e9);
    rulerBatch.DrawWideText(style, yawStrip, Utf8ToWide(RulerLabel(YawLabelValue(camera.angles[1]))));
    rulerBatch.DrawWideText(style, pitchStrip, Utf8ToWide(RulerLabel(int(std::floor(pitch)))));
}

void UI_3DView::CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clip)
{
    if (hidden)
        return;
    const LRV_Rect visible = UI_IntersectRect(clip, frame);
    if (UI_RectIsEmpty(visible))
        return;
    if (rulerShown) {
        const LRV_Rect ruler = RulerRect();
        BuildRuler();
        const LRV_Rect rect = UI_IntersectRect(ruler, visible);
        if (!UI_RectIsEmpty(rect)) {
            R_View view;
            view.InitFromRect(rect);
            list.Add(rect, view, [this](const LRV_Rect&, const R_View&) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                rulerBatch.triangles.Draw();
                rulerBatch.DrawGlyphs();
                glDisable(GL_BLEND);
            });
        }
    }
    if (cubeShown) {
        BuildCubeBatches();
        const LRV_Rect cube = CubeRect();
        const LRV_Rect rect = UI_IntersectRect(cube, visible);
        if (!UI_RectIsEmpty(rect) && !UI_RectIsEmpty(cube)) {
            R_View view = MakeCubeView(cube, camera);
            // A clipped cube keeps its projection: the view narrows to the
            // visible part.
            LRV_Rect part{(rect.x0 - cube.x0) / cube.Width(), (rect.y0 - cube.y0) / cube.Height(),
                          (rect.x1 - cube.x0) / cube.Width(), (rect.y1 - cube.y0) / cube.Height()};
            view.ZoomToRect(part);
            list.Add(rect, view, [this](const LRV_Rect&, const R_View&) {
                glEnable(GL_MULTISAMPLE);
                glEnable(GL_DEPTH_TEST);
                glClear(GL_DEPTH_BUFFER_BIT);
                glLineWidth(2);
                cubeEdges.Draw();
                glLineWidth(1);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glEnable(GL_CULL_FACE);
                // With GL's default back-face culling this pass draws the far faces, and the next
                // blends the near ones over them. In reverse order the depth test would reject the
                // far faces.
                glFrontFace(GL_CW); // the inner faces first
                cubeFaces.Draw();
                glFrontFace(GL_CCW);
                cubeFaces.Draw();
                // These go back off, as OnInitGraphics left them, so later commands do not inherit
                // them.
                glDisable(GL_CULL_FACE);
                glDisable(GL_BLEND);
                glDisable(GL_MULTISAMPLE);
                glDisable(GL_DEPTH_TEST);
            });
        }
    }
}
