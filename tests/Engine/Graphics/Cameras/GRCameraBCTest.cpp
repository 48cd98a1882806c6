// Render-camera geometry with no renderer: the view matrix's epsilon, the
// six planes against the projection, and the texture camera's sizes.
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "Engine/Graphics/Cameras/3ds/GRTextureCamera.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"

namespace GRCameraBCTest_cpp {

namespace {

// Hands hand-made matrices to cameras and compares what they store with values worked out
// separately. Placed supplies turned world matrices with the position in row 3, so points multiply
// as row vectors from the left. The two projection tests place the camera, write mProjection, set
// the planes and end in ExpectPlanesMatchProjection, which reads all three together and so must
// run last. The texture sizes need no camera object.
BUMatrix Placed(float yaw, float pitch, const BUVector3& position)
{
    BUMatrix m;
    m.SetIdentity();
    m.SetYawPitchRoll(yaw, pitch, 0.3f);
    m.SetRow(3, position);
    return m;
}

TEST(GRCameraBCTest, SmallMovesKeepTheViewMatrixAndLargerOnesCopyOnlyTheRowsThatMoved)
{
    GRCameraBC camera;
    const BUMatrix start = Placed(0.4f, 0.2f, BUVector3(1, 2, 3));
    camera.SetViewMatrix(start, true);

    BUMatrix nudged = start;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            nudged.m[row][col] += 0.00003f; // 0.00009 per row in all
    camera.SetViewMatrix(nudged, false);
    // Compared byte for byte, since the nudge must leave no trace in the stored matrix.
    EXPECT_EQ(std::memcmp(&camera.mWorld, &start, sizeof(BUMatrix)), 0);

    BUMatrix moved = nudged;
    moved.SetRow(3, BUVector3(5, 2, 3));
    camera.SetViewMatrix(moved, false);
    // Rows 0 to 2 of moved still carry the nudge, yet the camera keeps start's values there; row 3
    // alone is taken over.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(camera.mWorld.GetRow(row), start.GetRow(row)) << row;
    EXPECT_EQ(camera.mWorld.GetRow(3), moved.GetRow(3));
}

// Inside by the planes: every plane gives at most 0; by the projection:
// -w <= x, y <= w and 0 <= z <= w. Points near a face are left out.
void ExpectPlanesMatchProjection(const GRCameraBC& camera)
{
    BUMatrix view, m;
    camera.mWorld.Invert(view);
    view.Multiply(m, camera.mProjection);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-30.0f, 30.0f);
    unsigned inside = 0, compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const BUVector3 p(coord(rng), coord(rng), coord(rng));
        float clip[4];
        for (int c = 0; c < 4; ++c)
            clip[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
        const float w = clip[3];
        // Distances to the six faces, negative outside. With w = 10, x = 4 gives 6 and 14; x = 12
        // gives -2 and 22, so that point is out.
        const float margins[] = {w - clip[0], w + clip[0], w - clip[1], w + clip[1], clip[2], w - clip[2]};
        bool projected = true, nearFace = false;
        for (float margin : margins) {
            projected = projected && margin >= 0.0f;
            // This close to a face, rounding could tip the two tests to different sides.
            nearFace = nearFace || std::fabs(margin) < 1e-2f;
        }
        if (nearFace)
            continue;
        bool byPlanes = true;
        for (unsigned k = 0; k < camera.muiPlaneCount; ++k)
            byPlanes = byPlanes && camera.maPlanes[k].mNormal.Dot(p) + camera.maPlanes[k].mD <= 0.0f;
        EXPECT_EQ(byPlanes, projected) << p.x << " " << p.y << " " << p.z;
        inside += projected;
        ++compared;
    }
    // Both kinds must turn up in number, or the comparison could pass without having tested one of
    // them.
    EXPECT_GT(inside, 100u);
    EXPECT_GT(compared - inside, 100u);
}

TEST(GRCameraBCTest, PerspectivePlanesClassifyPointsAsTheProjectionDoes)
{
    GRCameraBC camera;
    camera.SetViewMatrix(Placed(0.7f, -0.3f, BUVector3(2, -1, 4)), true);
    const float fov = 1.1f, aspect = 400.0f / 240.0f, n = 0.5f, f = 25.0f;
    const float c = 1.0f / std::tan(fov * 0.5f);
    BUMatrix& p = camera.mProjection;
    p.SetIdentity();
    p.m[0][0] = c / aspect;
    p.m[1][1] = c;
    // Depth runs from 0 at n to w at f: z = 0.5 gives 0.51 - 0.51 = 0, z = 25 gives 25.51 - 0.51 =
    // 25 = w.
    p.m[2][2] = f / (f - n);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -n * f / (f - n);
    // Clears the 1 left by SetIdentity; with it, w would be z + 1 instead of z.
    p.m[3][3] = 0.0f;
    camera.SetPerspective(fov, aspect, n, f);
    EXPECT_EQ(camera.muiPlaneCount, GRCameraBC::kFrustumPlanes);
    EXPECT_TRUE(camera.muiFlags & GRCameraBC::kFlagPerspective);
    ExpectPlanesMatchProjection(camera);
}

TEST(GRCameraBCTest, OrthographicPlanesClassifyPointsAsTheProjectionDoes)
{
    GRCameraBC camera;
    camera.SetViewMatrix(Placed(-0.5f, 0.6f, BUVector3(-3, 2, 1)), true);
    const float w = 30.0f, h = 18.0f, n = 1.0f, f = 20.0f;
    BUMatrix& p = camera.mProjection;
    p.SetIdentity();
    p.m[0][0] = 2.0f / w;
    p.m[1][1] = 2.0f / h;
    // w stays 1 from the identity, and depth goes from 1/19 - 1/19 = 0 at n to 20/19 - 1/19 = 1 at
    // f.
    p.m[2][2] = 1.0f / (f - n);
    p.m[3][2] = n / (n - f);
    // Set beforehand so that the check below shows SetOrtho clearing it.
    camera.muiFlags = GRCameraBC::kFlagPerspective;
    camera.SetOrtho(BURect(0, 0, w, h), n, f);
    EXPECT_FALSE(camera.muiFlags & GRCameraBC::kFlagPerspective);
    ExpectPlanesMatchProjection(camera);
}

TEST(GRCameraBCTest, TextureCameraSizesStayBetweenEightAndTheTextureAndAreDrawnInStepsOfEight)
{
    const struct {
        const char* what;
        BURect share;
        float textureWidth, textureHeight;
        float width, height;           // the viewport
        float drawnWidth, drawnHeight; // as drawn
    } cases[] = {
        {"tiny share", BURect(0, 0, 5.0f / 400.0f, 3.0f / 240.0f), 128, 128, 8, 8, 8, 8},
        {"larger than the texture", BURect(0, 0, 1, 1), 100, 60, 100, 60, 104, 64},
        {"inside the texture", BURect(0.5f, 0.5f, 0.5f, 0.5f), 256, 256, 200, 120, 200, 120},
        {"not a multiple of 8", BURect(0, 0, 0.11f, 0.11f), 256, 256, 44, 26.4f, 48, 32},
    };
    for (const auto& c : cases) {
        // The share is scaled by the 400 x 240 screen, then limited: the tiny share's 5 x 3 is
        // raised to 8 x 8, the full share is cut to 100 x 60.
        const BURect viewport = GRTextureCamera::ViewportFor(&c.share, 400.0f, 240.0f, c.textureWidth, c.textureHeight);
        EXPECT_EQ(viewport.mX, 0.0f) << c.what;
        EXPECT_FLOAT_EQ(viewport.mWidth, c.width) << c.what;
        EXPECT_FLOAT_EQ(viewport.mHeight, c.height) << c.what;
        // Rounded up to a multiple of 8: 44 becomes 48, and 100 becomes 104 even though the
        // texture is 100 wide.
        EXPECT_FLOAT_EQ(GRTextureCamera::DrawnSize(viewport.mWidth, c.textureWidth), c.drawnWidth) << c.what;
        EXPECT_FLOAT_EQ(GRTextureCamera::DrawnSize(viewport.mHeight, c.textureHeight), c.drawnHeight) << c.what;
    }
    const BURect whole = GRTextureCamera::ViewportFor(nullptr, 400.0f, 240.0f, 512, 512);
    EXPECT_EQ(whole.mWidth, 400.0f);
    EXPECT_EQ(whole.mHeight, 240.0f);
}

} // namespace

} // namespace GRCameraBCTest_cpp
