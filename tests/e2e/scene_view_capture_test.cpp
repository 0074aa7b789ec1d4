// The scene view as a user sees it: the program opens a scene and the window
// is captured. Each pixel of the view is traced with the view's own
// camera (printed by the driver): where the ray meets the model, the pixel
// shows the model's palette colour lit by the face formula of its face; where
// it misses, the background, the ground or a grid line.

#include "e2e_run.h"

#include "base/image.h"
#include "base/png.h"
#include "platform/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace {

// The fixture's models (tests/e2e/data/two_models.vox, written by the scene
// writer), each centred on its node's translation: 12^3 voxels of colour 80
// at (0, 60, 0) and 4^3 at (0, -200, 0); colour 80 of its palette is
// (200, 120, 40).
const float kModelBoxes[2][6] = {{-6, 54, -6, 6, 66, 6}, {-2, -202, -2, 2, -198, 2}};
const float kModelColour[3] = {200, 120, 40};
// The view settings of the shipped config.txt.
const float kAmbient[3] = {0.19f, 0.18f, 0.26f};
const int kBackground = 38;
const int kGround = 51; // ground_color 60, 60, 60, 150 over the background
const int kLine = 26;   // the ground's grid and axis lines, 0.1

// "e2e: <word> <view> numbers..." from the driver's output.
bool ReadNumbers(const std::string& output, const std::string& prefix, std::vector<float>& out)
{
    const size_t at = output.find(prefix);
    if (at == std::string::npos)
        return false;
    std::istringstream line(output.substr(at + prefix.size(), output.find('\n', at) - at - prefix.size()));
    out.clear();
    for (float v; line >> v;)
        out.push_back(v);
    return true;
}

// The face of a box that a ray enters: its normal, the hit point and the
// distance along the ray; false for a miss.
bool EnteredFace(const LRV_Ray& ray, const float box[6], LRV_Vec3f& normal, LRV_Vec3f& hit, float& t)
{
    float tNear = -INFINITY, tFar = INFINITY;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (ray.dir[i] == 0) {
            if (ray.origin[i] < box[i] || ray.origin[i] > box[3 + i])
                return false;
            continue;
        }
        float t0 = (box[i] - ray.origin[i]) / ray.dir[i];
        float t1 = (box[3 + i] - ray.origin[i]) / ray.dir[i];
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > tNear) {
            tNear = t0;
            axis = i;
        }
        tFar = std::min(tFar, t1);
    }
    if (axis < 0 || tNear > tFar || tNear <= 0)
        return false;
    normal = LRV_Vec3f();
    normal[axis] = ray.dir[axis] > 0 ? -1.0f : 1.0f;
    hit = ray.origin + ray.dir * tNear;
    t = tNear;
    return true;
}

// The nearest model face on the ray: its normal and hit point; false when
// the ray meets no model.
bool FirstModelFace(const LRV_Ray& ray, LRV_Vec3f& normal, LRV_Vec3f& hit)
{
    float best = INFINITY;
    for (const auto& box : kModelBoxes) {
        LRV_Vec3f n, h;
        float t;
        if (EnteredFace(ray, box, n, h, t) && t < best) {
            best = t;
            normal = n;
            hit = h;
        }
    }
    return best < INFINITY;
}

// The model's colour lit on a face: colour * (ambient + 1.3 * (max(d, 0) +
// 0.8 * max(-d, 0))), d the light along the face normal.
void LitColour(const LRV_Vec3f& normal, int out[3])
{
    const float d = LRV_Vec3f(1.3f, -1.5f, 1.7f).Normalized().Dot(normal);
    const float diffuse = (std::max(d, 0.0f) + 0.8f * std::max(-d, 0.0f)) * 1.3f;
    for (int i = 0; i < 3; ++i)
        out[i] = int(std::lround(std::min(kModelColour[i] * (kAmbient[i] + diffuse), 255.0f)));
}

} // namespace

TEST(SceneViewCapture, ModelsShowTheirLitColourWhereTheCameraSeesThem)
{
    const std::string file = std::string(QD_E2E_CAPTURES_DIR) + "/two_model_scene.txt";
    const E2E_Outcome outcome = RunCheckedE2ECase("two_model_scene", file);
    ASSERT_FALSE(HasFailure()) << outcome.output;

    std::vector<float> c, f;
    ASSERT_TRUE(ReadNumbers(outcome.output, "e2e: camera scene", c) && c.size() == 19) << outcome.output;
    ASSERT_TRUE(ReadNumbers(outcome.output, "e2e: frame scene", f) && f.size() == 4) << outcome.output;
    R_View view;
    LRV_Vec3f* fields[6] = {&view.position, &view.axisX, &view.axisY, &view.axisZ, &view.centre, &view.halfExtent};
    for (int k = 0; k < 6; ++k)
        *fields[k] = LRV_Vec3f(c[size_t(3 * k)], c[size_t(3 * k + 1)], c[size_t(3 * k + 2)]);
    view.orthographic = c[18] != 0;
    const LRV_Rect frame{f[0], f[1], f[2], f[3]};

    LRV_Image image;
    ASSERT_TRUE(ReadPNG((outcome.folder + "capture.png").c_str(), &image));
    ASSERT_GE(image.bytesPerPixel, 3);
    // Pixel (x, y) counted from the bottom-left, as the view's frame.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = image.pixels + (size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)) *
                                              size_t(image.bytesPerPixel);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto rayAt = [&](float x, float y) {
        LRV_Ray ray;
        view.GetRay(ray, LRV_Vec2f((x - frame.x0) / frame.Width(), (y - frame.y0) / frame.Height()));
        return ray;
    };

    int inside = 0, outside = 0;
    for (int y = int(frame.y0) + 4; y < int(frame.y1) - 4; ++y) {
        for (int x = int(frame.x0) + 4; x < int(frame.x1) - 4; ++x) {
            // The view cube sits in the bottom-right corner.
            if (x > frame.x1 - 130 && y < frame.y0 + 130)
                continue;
            LRV_Vec3f normal, hit;
            const bool onModel = FirstModelFace(rayAt(x + 0.5f, y + 0.5f), normal, hit);
            // Pixels near a model's outline (its edges and the child box
            // lines around it) are left out: three pixels around must agree.
            bool same = true;
            for (const auto& d : {std::array<int, 2>{3, 0}, {-3, 0}, {0, 3}, {0, -3}}) {
                LRV_Vec3f n2, h2;
                const bool near = FirstModelFace(rayAt(x + d[0] + 0.5f, y + d[1] + 0.5f), n2, h2);
                same = same && near == onModel && (!onModel || n2 == normal);
            }
            if (!same)
                continue;
            const std::array<int, 3> p = pixel(x, y);
            if (onModel) {
                // Only where nothing on the ground plane can lie between the
                // eye and the face.
                if (std::fabs(hit[2]) < 1 || (hit[2] > 0) != (view.position[2] > 0))
                    continue;
                int expected[3];
                LitColour(normal, expected);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(p[size_t(i)], expected[i], 2) << "model pixel " << x << ", " << y << " channel " << i;
                ++inside;
            } else {
                const bool grey = p[0] == p[1] && p[1] == p[2];
                const int v = p[0];
                EXPECT_TRUE(grey && (v == kBackground || std::abs(v - kGround) <= 1 || std::abs(v - kLine) <= 1))
                    << "pixel " << x << ", " << y << ": " << p[0] << " " << p[1] << " " << p[2];
                ++outside;
            }
            if (HasFailure())
                return;
        }
    }
    EXPECT_GE(inside, 20) << "the models cover too few pixels to check";
    EXPECT_GE(outside, 20);
}

// A model opened in the model editor looks the same whether or not a copy of
// it stands at the same place: where the lone model's picture is even (away
// from edges), the picture with the copy matches it.
TEST(SceneViewCapture, ACopyInPlaceDoesNotDimTheOpenModel)
{
    const std::string file = std::string(QD_E2E_CAPTURES_DIR) + "/model_copy_in_place.txt";
    const E2E_Outcome outcome = RunCheckedE2ECase("model_copy_in_place", file);
    ASSERT_FALSE(HasFailure()) << outcome.output;

    LRV_Image alone, pair;
    ASSERT_TRUE(ReadPNG((outcome.folder + "alone.png").c_str(), &alone));
    ASSERT_TRUE(ReadPNG((outcome.folder + "pair.png").c_str(), &pair));
    ASSERT_EQ(alone.width, pair.width);
    ASSERT_EQ(alone.height, pair.height);
    ASSERT_GE(alone.bytesPerPixel, 3);
    ASSERT_EQ(alone.bytesPerPixel, pair.bytesPerPixel);
    auto at = [](const LRV_Image& image, int x, int y, int c) {
        return int(image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.bytesPerPixel) +
                                size_t(c)]);
    };
    // The scene view's part of the window: its left, right and lower edges
    // as the layout places them; pixel rows count from the top here.
    const int x0 = 240, x1 = 930, y0 = 40, y1 = 510;
    int model = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            bool even = true;
            for (int dy = -2; dy <= 2 && even; ++dy)
                for (int dx = -2; dx <= 2 && even; ++dx)
                    for (int c = 0; c < 3 && even; ++c)
                        even = std::abs(at(alone, x + dx, y + dy, c) - at(alone, x, y, c)) <= 2;
            if (!even)
                continue;
            const bool grey = at(alone, x, y, 0) == at(alone, x, y, 1) && at(alone, x, y, 1) == at(alone, x, y, 2);
            if (!grey)
                ++model;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(at(pair, x, y, c), at(alone, x, y, c), 3) << "pixel " << x << ", " << y;
        }
    }
    EXPECT_GE(model, 20) << "the model covers too few pixels to check";
}
