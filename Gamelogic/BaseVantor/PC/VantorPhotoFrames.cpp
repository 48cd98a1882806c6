// Photo judging, the view's side: where each photo subject lies on the
// screen, whether it is in reach, and how much of it the camera sees.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <iterator>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectBaseData.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectManager.h"
#include "Gamelogic/BaseVantor/Camera/CameraPhoto.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorPhoto.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

using Subject = PhotoSubjectBaseData;

// The view's depth range: the far plane is as far as a float goes.
constexpr float kfFarPlane = FLT_MAX;
// Rays per frame: about this many for a subject that fills its wanted size.
constexpr float kfGridRays = 24.0f;
// Columns for a subject far smaller than its wanted size.
constexpr float kfGridSmallColumns = 2.0f;
// Puts each ray through the middle of its grid cell instead of its corner, so no ray runs exactly
// along the frame's origin edges.
constexpr float kfHalfCell = 0.5f;
// A visibility ray to a zone point goes this far past the point, so the far
// side of the zone is in its reach.
constexpr float kfZoneRayStretch = 2.0f;
// The words of a visibility ray: first contact, objects of group 2, the
// environment's first mask, bodies with flag 0x8000000 skipped, exclusion 64.
constexpr uint32_t kRayFlags = 64;
constexpr uint32_t kRayObjectMask = 2;
constexpr uint32_t kRayEnvironmentMask = 1;
constexpr uint32_t kRayDisableMask = 0x8000000;
constexpr uint32_t kRayExclusionMask = 64;

float Width(const float* frame)
{
    return std::fabs(frame[2] - frame[0]);
}

float Height(const float* frame)
{
    return std::fabs(frame[3] - frame[1]);
}

} // namespace

// --- The camera ------------------------------------------------------------------------------

void VantorPhoto::InitCamera()
{
    // Takes a snapshot of the lens that the whole pass works with. Projection, inverse view and
    // lens position have to come from the same moment, otherwise frames and rays would not agree.
    mhLensHandle = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    mLensMatrix = GOUtil::GetWorldMatrix(mhLensHandle);
    float nearPlane = 0.0f;
    if (gpAPICamera != nullptr) {
        mfLensFOV = gpAPICamera->GetFOVAngle(mhLensHandle, nullptr);
        mfLensAspect = gpAPICamera->GetAspectRatio(mhLensHandle, nullptr);
        nearPlane = gpAPICamera->GetNearClipping(mhLensHandle, nullptr);
    }
    // Built from the lens's own values, so that a point projected here lands where the player sees
    // it.
    mProjection.ComputePerspectiveProjection(mfLensFOV, mfLensAspect, nearPlane, kfFarPlane);
    // The inverse is made in place, so the matrix is copied first; ScreenToWorld still needs the
    // original for its axes.
    mInverseView = mLensMatrix;
    mInverseView.Inverse(kfLensEpsilon);
    svCameraLensPos = mLensMatrix.GetTranslation();
}

// Screen x grows to the right and y downwards, both 0 to 1 across the view.
void VantorPhoto::WorldToScreen(const BXVector3& world, BXVector3& screen) const
{
    // World to lens space first, then through the projection. On the next line a clip x of -1
    // gives 0, the left edge, and a clip y of 1 gives 0, the top; y is subtracted because clip
    // space grows upwards.
    const BXVector3 clip = mProjection.TransformPoint(mInverseView.TransformPoint(world));
    screen = BXVector3(kfScreenCentre + kfScreenCentre * clip.x, kfScreenCentre - kfScreenCentre * clip.y, clip.z);
}

// The way back from the screen: places the rectangle between a and b on a plane facing the lens,
// depth units in front of it. The three corners stored span the rectangle, and the grid derives
// the rest from them.
void VantorPhoto::ScreenToWorld(float depth, const BXVector2& a, const BXVector2& b, PhotoSubjectBoxFrame& frame) const
{
    const BXVector3 right = mLensMatrix.GetRow(0);
    const BXVector3 up = mLensMatrix.GetRow(1);
    const BXVector3 centre = svCameraLensPos + mLensMatrix.GetRow(2) * depth;
    // Full height of the view at that depth, with the angle in radians. For a right angle the
    // tangent of the half is 1, so a depth of 10 gives a height of 20, and an aspect of 1.5 a
    // width of 30.
    const float height = 2.0f * depth * std::tan(mfLensFOV * 0.5f);
    const float width = height * mfLensAspect;
    auto corner = [&](float x, float y) {
        return centre + right * ((x - kfScreenCentre) * width) + up * ((kfScreenCentre - y) * height);
    };
    frame.mOrigin = corner(a.x, a.y);
    frame.mCorner1 = corner(b.x, a.y);
    frame.mCorner2 = corner(a.x, b.y);
    // The frame object is reused between subjects and zones, and points left from its last use do
    // not belong to the new corners.
    frame.mPoints.Clear();
}

// --- Screen frames ---------------------------------------------------------------------------

// The frame over the points' projections, their nearest squared distance
// from the lens and the frame centre's squared distance from the screen's.
void VantorPhoto::FrameFromPoints(const BXVector3* points, uint32_t count, Subject& subject) const
{
    // Words 0 to 3 are the rectangle and word 4 the nearest squared distance. Edges are not cut at
    // the screen's border: points at x 0.9 and 1.3 give a frame from 0.9 to 1.3.
    float* frame = subject.mafFrame;
    frame[0] = 1.0f;
    frame[1] = 1.0f;
    frame[2] = 0.0f;
    frame[3] = 0.0f;
    float nearest = FLT_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        BXVector3 screen;
        WorldToScreen(points[i], screen);
        frame[0] = std::min(frame[0], screen.x);
        frame[1] = std::min(frame[1], screen.y);
        frame[2] = std::max(frame[2], screen.x);
        frame[3] = std::max(frame[3], screen.y);
        nearest = std::min(nearest, (points[i] - svCameraLensPos).SquaredLength());
    }
    // Without points this stays FLT_MAX. That matters, because the untouched rectangle still
    // measures 1 by 1 and would pass a size test; it is the reach test in
    // CheckIsSubjectFrameInsideScreen that turns such a subject away.
    frame[4] = nearest;
    const float cx = frame[0] + Width(frame) * 0.5f - kfScreenCentre;
    const float cy = frame[1] + Height(frame) * 0.5f - kfScreenCentre;
    subject.mfCentreDistance = cx * cx + cy * cy;
}

// The 8 corners of one of the subject's collision boxes, turned into the
// world and measured along the world axes around the subject's bone (or its
// position raised by half the box height).
bool VantorPhoto::BoxCorners(const Subject& subject, uint8_t part, BXVector3 (&corners)[kZonePoints],
                             BXMatrix4* transform, BXVector3* halfExtents) const
{
    // On failure the corners and the optional outputs are left unwritten, so callers must look at
    // the result before using them.
    if (gpAPIPhysic == nullptr || part == Subject::kNoIndex)
        return false;
    BUVector3 dim(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ColPrimGetDim(subject.mhSubject, nullptr, part, dim);
    BUMatrix primitive;
    if (!gpAPIPhysic->ColPrimCalculateTransform(subject.mhSubject, nullptr, part, primitive))
        return false;
    const BXMatrix4 box(primitive);
    const BXVector3 turned = box.GetRow(0) * dim.x + box.GetRow(1) * dim.y + box.GetRow(2) * dim.z;
    const BXVector3 extents(std::fabs(turned.x), std::fabs(turned.y), std::fabs(turned.z));
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    if (subject.muiBone == Subject::kNoIndex) {
        GLAPIGameObj::GetPos(subject.mhSubject, nullptr, nullptr, nullptr, nullptr, &centre);
        // Without a bone the object's position is taken as the foot of the box, so the centre lies
        // half a height above it. A bone's position is used as the centre directly.
        centre.y += extents.y;
    } else {
        GLAPI3dObj::BoneGetWorldPos(subject.mhSubject, nullptr, subject.muiBone, nullptr, nullptr, nullptr, &centre);
    }
    // The three low bits of i choose the side on each axis, which yields every combination once: i
    // = 5 is binary 101 and gives +x, -y, +z.
    for (uint32_t i = 0; i < kZonePoints; ++i) {
        const float sx = (i & 1) != 0 ? 1.0f : -1.0f;
        const float sy = (i & 2) != 0 ? 1.0f : -1.0f;
        const float sz = (i & 4) != 0 ? 1.0f : -1.0f;
        corners[i] = BXVector3(centre) + BXVector3(sx * extents.x, sy * extents.y, sz * extents.z);
    }
    // The outputs describe the box in its own turned space, while the corners are aligned to the
    // world's axes. The ray test against the box needs the former, the screen frame the latter.
    if (transform != nullptr)
        *transform = box;
    if (halfExtents != nullptr)
        *halfExtents = dim;
    return true;
}

void VantorPhoto::ComputeSubjectFrameFromBBoxes(Subject& subject) const
{
    BXVector3 corners[kZonePoints];
    // If there is no box the count is 0 and the corners are not read. This frame uses muiBox2,
    // while the visibility rays use muiBox1, so the two can cover different parts of the subject.
    FrameFromPoints(corners, BoxCorners(subject, subject.muiBox2, corners, nullptr, nullptr) ? kZonePoints : 0,
                    subject);
}

// A zone's outline (at most 4 points) and the outline raised by its height,
// in the world; the number of outline points.
uint32_t VantorPhoto::ZonePoints(GameObjHandle zone, BXVector3 (&points)[kZonePoints]) const
{
    if (gpAPIZone == nullptr)
        return 0;
    unsigned int count = 0;
    const BUVector3* local = nullptr;
    gpAPIZone->GetLocalSpacePoints(zone, nullptr, count, &local);
    if (local == nullptr)
        return 0;
    // Further outline points are dropped, since the caller's array has room for kZoneOutlinePoints
    // below and as many above.
    count = std::min<unsigned int>(count, kZoneOutlinePoints);
    const float height = gpAPIZone->GetHeight(zone, nullptr);
    const BXMatrix4 matrix = GOUtil::GetWorldMatrix(zone);
    for (unsigned int i = 0; i < count; ++i) {
        points[i] = matrix.TransformPoint(local[i]);
        // Upper points always start at slot kZoneOutlinePoints, whatever the count. An outline of
        // 3 points fills slots 0 to 2 and 4 to 6 and leaves 3 and 7 unwritten, so readers must go
        // by the count. The height is added before the transform and thus follows a tilted zone.
        points[kZoneOutlinePoints + i] = matrix.TransformPoint(MathUtil::Raised(local[i], height));
    }
    return count;
}

// Points are stored lower outline first, then upper; the frame covers both.
void VantorPhoto::ComputeSubjectFrameFromZones(Subject& subject) const
{
    // Room for every zone at its largest, so the loop needs no check beyond the assertion.
    BXVector3 all[PhotoSubjectBaseData::kMaxZones * kZonePoints];
    uint32_t total = 0;
    for (GameObjHandle zone : subject.mZones) {
        BXVector3 points[kZonePoints];
        const uint32_t count = ZonePoints(zone, points);
        BU_ASSERT(count <= kZoneOutlinePoints && total + 2 * count <= std::size(all), "zone points beyond the frame's list");
        for (uint32_t i = 0; i < count; ++i) {
            all[total++] = points[i];
            all[total++] = points[kZoneOutlinePoints + i];
        }
    }
    // All zones of the subject share one frame, which also covers the gaps between them;
    // visibility, by contrast, is measured zone by zone.
    FrameFromPoints(all, total, subject);
}

// Decides by activity, distance and frame size whether the subject is worth the rays. JudgeSubject
// computes visibility only if this holds.
bool VantorPhoto::CheckIsSubjectFrameInsideScreen(const Subject& subject) const
{
    if (subject.muiKind == kSubjectKindActiveOnly && !GLAPIGameObj::IsActive(subject.mhSubject, nullptr))
        return false;
    const float zoom = (1.0f - mfLensFOV) * CameraPhoto::smfFullZoomDistance;
    // Zooming in is credited against the distance, in squares. With a nearest point at 50 and a
    // zoom of 30 this leaves 2500 - 900 = 1600, so a reach of 40 is just enough.
    const float distanceSq = std::max(0.0f, subject.mafFrame[4] - zoom * zoom);
    // Another float stored as raw bits in an integer field; a numeric conversion would give a
    // meaningless reach.
    const float reach = std::bit_cast<float>(subject.muiValueB);
    if (reach * reach < distanceSq)
        return false;
    // Both sides must reach their minimum, unlike the well-framed test in JudgeSubject, where one
    // large side is enough.
    return Width(subject.mafFrame) >= kfMinFrameWidth && Height(subject.mafFrame) >= kfMinFrameHeight;
}

// --- Visibility ------------------------------------------------------------------------------

bool VantorPhoto::BuildSubjectVisibilityBBoxFrame(const Subject& subject, PhotoSubjectBoxFrame& frame) const
{
    BXVector3 corners[kZonePoints];
    // Also fills the box's transform and half sizes in the frame, which
    // AdjustVisibilityBBoxRaycastPoint needs for every point later on.
    if (!BoxCorners(subject, subject.muiBox1, corners, &frame.mBoxTransform, &frame.mBoxHalfExtents))
        return false;
    BXVector2 low(1.0f, 1.0f);
    BXVector2 high(0.0f, 0.0f);
    float farthest = 0.0f;
    for (const BXVector3& corner : corners) {
        BXVector3 screen;
        WorldToScreen(corner, screen);
        low = BXVector2(std::min(low.x, screen.x), std::min(low.y, screen.y));
        high = BXVector2(std::max(high.x, screen.x), std::max(high.y, screen.y));
        farthest = std::max(farthest, (corner - svCameraLensPos).SquaredLength());
    }
    // Placing the plane at the distance of the farthest corner leaves no corner behind it, so the
    // rays towards the grid points run through the depth of the box instead of ending inside it.
    ScreenToWorld(std::sqrt(farthest), low, high, frame);
    return true;
}

// The zone's frame at the distance of its centre, and its triangles.
bool VantorPhoto::BuildSubjectVisibilityZoneFrame(GameObjHandle zone, PhotoSubjectBoxFrame& frame,
                                                  ZoneTriangles& triangles, uint32_t& triangleCount) const
{
    // Set before the first return, so that a failed call leaves no old count with the caller.
    triangleCount = 0;
    BXVector3 points[kZonePoints];
    const uint32_t count = ZonePoints(zone, points);
    if (count == 0)
        return false;
    BXVector2 low(1.0f, 1.0f);
    BXVector2 high(0.0f, 0.0f);
    BXVector3 centre;
    for (uint32_t i = 0; i < count; ++i) {
        // Each outline point is taken together with its raised twin, so the rectangle and the
        // centre cover the full height of the zone.
        for (const BXVector3& point : {points[i], points[kZoneOutlinePoints + i]}) {
            BXVector3 screen;
            WorldToScreen(point, screen);
            low = BXVector2(std::min(low.x, screen.x), std::min(low.y, screen.y));
            high = BXVector2(std::max(high.x, screen.x), std::max(high.y, screen.y));
            centre = centre + point;
        }
    }
    // Both outlines were added up, hence twice the count: an outline of 4 is averaged over 8
    // points.
    centre = centre * (1.0f / static_cast<float>(2 * count));
    // This plane cuts through the zone's middle, so the far half lies beyond the grid points.
    // AdjustVisibilityZoneRaycastPoint makes up for that by stretching its rays.
    ScreenToWorld((centre - svCameraLensPos).Length(), low, high, frame);
    // May give 0 triangles while the method still succeeds, namely for an outline of 1 or 2
    // points. The caller checks the count separately.
    triangleCount = BuildSubjectVisibilityZoneTriangles(points, count, triangles);
    return true;
}

// Closes the zone into a solid: two triangles per side, then the bottom and the top. An outline of
// 4 gives 8 + 2 + 2 = 12 triangles and one of 3 gives 6 + 1 + 1 = 8, so the output needs room for
// 12.
uint32_t VantorPhoto::BuildSubjectVisibilityZoneTriangles(const BXVector3 (&points)[kZonePoints], uint32_t outline,
                                                          ZoneTriangles& out)
{
    // Fewer than 3 outline points enclose nothing.
    if (outline < 3 || outline > kZoneOutlinePoints)
        return 0;
    const BXVector3* lower = points;
    const BXVector3* upper = points + kZoneOutlinePoints;
    uint32_t count = 0;
    auto add = [&](const BXVector3& a, const BXVector3& b, const BXVector3& c) {
        out[count++] = PhotoSubjectZoneTriangle{{a, b, c}};
    };
    for (uint32_t i = 0; i < outline; ++i) {
        // Wraps around, so the last side joins the last point to the first.
        const uint32_t next = (i + 1) % outline;
        // The two halves of a side are wound in opposite directions, so the ray test must accept
        // hits from both faces; a one-sided test would lose one half of each side.
        add(lower[i], upper[i], upper[next]);
        add(lower[i], lower[next], upper[next]);
    }
    // A fan from point 0: an outline of 4 gives the triangles 0-1-2 and 0-2-3. This covers a
    // convex outline exactly.
    for (uint32_t i = 1; i + 1 < outline; ++i)
        add(lower[0], lower[i], lower[i + 1]);
    for (uint32_t i = 1; i + 1 < outline; ++i)
        add(upper[0], upper[i], upper[i + 1]);
    return count;
}

uint32_t VantorPhoto::BuildSubjectVisibilityRaycastGrid(const Subject& subject, PhotoSubjectBoxFrame& frame)
{
    frame.mPoints.Clear();
    // How near the subject comes to its wanted size, by the better of its two sides. It uses the
    // subject's whole screen frame, so all zones of one subject get the same share.
    const float share = std::max(Width(subject.mafFrame) / subject.mfRatioX, Height(subject.mafFrame) / subject.mfRatioY);
    const float s = std::clamp(share, 0.0f, 1.0f);
    const BXVector3 edge1 = frame.mCorner1 - frame.mOrigin;
    const BXVector3 edge2 = frame.mCorner2 - frame.mOrigin;
    const float length1 = edge1.Length();
    const float length2 = edge2.Length();
    // A flat or broken frame has no samples: a ratio of zero or infinity
    // would give no cells or an endless run of rays.
    if (!(length1 > kfLensEpsilon) || !(length2 > kfLensEpsilon))
        return 0;
    const float a = length1 / length2;
    // At full share, columns times rows is kfGridRays: with a = 1.5, m is the root of 36, so 6
    // columns, and t is 6 / 1.5, so 4 rows, 24 rays. At share 0 there are 2 columns and 2 / 1.5 =
    // 1.33, so 1 row. In between the columns are blended.
    float m = s * std::sqrt(kfGridRays * a) + (1.0f - s) * kfGridSmallColumns;
    float t = m / a;
    if (!std::isfinite(m) || !std::isfinite(t))
        return 0;
    const float maxSide = static_cast<float>(PhotoSubjectBoxFrame::kMaxSide);
    // Limits a very long or very flat frame to kMaxSide cells each way, so at most kMaxSide times
    // kMaxSide points are pushed.
    m = std::min(m, maxSide);
    t = std::min(t, maxSide);
    // Steps use the unrounded counts, the loops the rounded ones. With 1.33 rows a step is 0.75 of
    // the edge, so the single row lies at 0.375 of it.
    const BXVector3 step1 = edge1 * (1.0f / m);
    const BXVector3 step2 = edge2 * (1.0f / t);
    const auto columns = static_cast<uint32_t>(m);
    const auto rows = static_cast<uint32_t>(t);
    for (uint32_t j = 0; j < rows; ++j)
        for (uint32_t i = 0; i < columns; ++i)
            frame.mPoints.PushBack(frame.mOrigin + step1 * (static_cast<float>(i) + kfHalfCell) +
                                   step2 * (static_cast<float>(j) + kfHalfCell));
    return frame.mPoints.GetCount();
}

// A point out of view becomes zero; a ray that misses the box, or starts in
// it, makes it invalid; else it moves to where the ray enters the box.
void VantorPhoto::AdjustVisibilityBBoxRaycastPoint(const PhotoSubjectBoxFrame& frame, BXVector3& point) const
{
    // Zero and invalid are not the same to FrameVisibility: a zero point counts as tested but
    // unseen and lowers the share, an invalid one is left out altogether. Part of a subject
    // outside the view thus costs visibility, while grid corners beside it do not.
    if (!MathUtil::IsInFrustum(mhLensHandle, mhLensHandle, point)) {
        point = BXVector3::sZero;
        return;
    }
    BXVector3 hit;
    const BXVector3 low = -frame.mBoxHalfExtents;
    // The box is given by its transform and symmetrical half sizes, so the test follows its real
    // orientation and not the world-aligned corners that made the grid.
    if (!MathUtil::RayCastBox(svCameraLensPos, point - svCameraLensPos, frame.mBoxTransform, low,
                              frame.mBoxHalfExtents, hit)) {
        point = BXVector3::sInvalid;
        return;
    }
    const BXVector3 d = hit - svCameraLensPos;
    // An entry point at the lens itself leaves no ray to cast, as its length would be zero.
    const bool atLens =
        std::fabs(d.x) <= kfLensEpsilon && std::fabs(d.y) <= kfLensEpsilon && std::fabs(d.z) <= kfLensEpsilon;
    point = atLens ? BXVector3::sInvalid : hit;
}

void VantorPhoto::AdjustVisibilityZoneRaycastPoint(const ZoneTriangles& triangles, uint32_t count,
                                                   BXVector3& point) const
{
    if (!MathUtil::IsInFrustum(mhLensHandle, mhLensHandle, point)) {
        point = BXVector3::sZero;
        return;
    }
    // The grid lies at the distance of the zone's centre, so a factor of 2 makes the ray end at
    // twice that depth: with the centre at 10 it reaches 20.
    const BXVector3 segment = (point - svCameraLensPos) * kfZoneRayStretch;
    // Stays invalid if no triangle is hit, so grid points beside the zone's real shape are not
    // counted.
    BXVector3 found = BXVector3::sInvalid;
    for (uint32_t i = 0; i < count; ++i) {
        const PhotoSubjectZoneTriangle& triangle = triangles[i];
        BXVector3 hit;
        if (MathUtil::RayCastTriangle(svCameraLensPos, segment, triangle.maCorners[0], triangle.maCorners[1],
                                      triangle.maCorners[2], hit) == MathUtil::kRayTriangleHit)
            found = hit;
    }
    point = found;
}

// The share of a frame's tested points that a ray from the lens reaches
// unblocked (a box subject may block its own rays).
float VantorPhoto::FrameVisibility(const Subject& subject, const PhotoSubjectBoxFrame& frame, bool box) const
{
    // Of 24 points, let 4 be invalid, 5 zero and 12 of the other 15 unblocked: 20 are tested, 12
    // are visible, and the share is 0.6.
    uint32_t tested = 0;
    uint32_t visible = 0;
    const Vantor* hero = GetVantor();
    for (const BXVector3& point : frame.mPoints) {
        if (point == BXVector3::sInvalid)
            continue;
        ++tested;
        // Counted as tested above but not as visible. Without physics every point ends here, and
        // the subject is judged unseen.
        if (point == BXVector3::sZero || gpAPIPhysic == nullptr)
            continue;
        PSRayIntersectionIn ray;
        ray.start = svCameraLensPos;
        ray.rayVector = point - svCameraLensPos;
        ray.flags = kRayFlags;
        ray.objectMask = kRayObjectMask;
        ray.environmentMask = kRayEnvironmentMask;
        ray.objectDisableMask = kRayDisableMask;
        ray.objectExclusionMask = kRayExclusionMask;
        // The player's own body stands close to the lens and must not block the view of the
        // subject.
        ray.ignoredObject = hero != nullptr ? hero->GetHandle() : kNoGameObjHandle;
        PSRayIntersectionOut out;
        // A ray that hits nothing has a clear way to the point. For a box the point lies on the
        // subject, so the ray may strike the subject's own body, and that counts as seen; for
        // zones any hit blocks.
        if (gpAPIPhysic->RayIntersect(ray, out) == 0 ||
            (box && out.result == PSRayIntersectionOut::kResultObject && out.object == subject.mhSubject))
            ++visible;
    }
    // Frames with no tested point, for example from an empty grid, give 0 and avoid a division by
    // zero.
    return tested == 0 || visible == 0 ? 0.0f : static_cast<float>(visible) / static_cast<float>(tested);
}

// The mean of the subject's frames (one box, or one per zone).
float VantorPhoto::ComputeSubjectVisibility(const Subject& subject)
{
    // One frame kept as a member serves all subjects and zones, so each one must be built,
    // adjusted and measured before the next is begun.
    PhotoSubjectBoxFrame& frame = mScratchFrame;
    if (subject.muiKind != Subject::kKindZone) {
        if (!BuildSubjectVisibilityBBoxFrame(subject, frame))
            return 0.0f;
        // The order matters: the grid needs the corners just built, and its points must be moved
        // onto the box before rays are cast at them.
        BuildSubjectVisibilityRaycastGrid(subject, frame);
        for (BXVector3& point : frame.mPoints)
            AdjustVisibilityBBoxRaycastPoint(frame, point);
        return FrameVisibility(subject, frame, true);
    }
    if (subject.mZones.GetCount() == 0)
        return 0.0f;
    float sum = 0.0f;
    for (GameObjHandle zone : subject.mZones) {
        ZoneTriangles triangles;
        uint32_t count = 0;
        // A zone that cannot be built adds nothing but still counts in the mean: one zone fully
        // seen and one failed give 0.5.
        if (!BuildSubjectVisibilityZoneFrame(zone, frame, triangles, count))
            continue;
        BuildSubjectVisibilityRaycastGrid(subject, frame);
        for (BXVector3& point : frame.mPoints) {
            // Without triangles nothing can be hit. Marking the points invalid makes this zone's
            // share 0.
            if (count == 0)
                point = BXVector3::sInvalid;
            else
                AdjustVisibilityZoneRaycastPoint(triangles, count, point);
        }
        sum += FrameVisibility(subject, frame, false);
    }
    return sum / static_cast<float>(subject.mZones.GetCount());
}

// --- The pass --------------------------------------------------------------------------------

void VantorPhoto::JudgeSubject(Subject& subject)
{
    // Keeps the previous verdict, so it has to be read before the flag is cleared on the next
    // line.
    subject.mbWasFullyVisible = (subject.mbFlag & Subject::kFlagFullyVisible) != 0 ? 1 : 0;
    // Clears only this pass's findings. The reported flag must survive, because it is compared
    // with the new verdict below.
    subject.mbFlag &= ~(Subject::kFlagInFrame | Subject::kFlagFullyVisible | Subject::kFlagWellFramed);
    subject.mfVisibility = 0.0f;
    if (subject.muiKind == Subject::kKindZone)
        ComputeSubjectFrameFromZones(subject);
    else
        ComputeSubjectFrameFromBBoxes(subject);
    // The frame just computed decides whether rays are cast at all. A subject that fails keeps
    // visibility 0 and none of the three flags.
    if (CheckIsSubjectFrameInsideScreen(subject)) {
        subject.mbFlag |= Subject::kFlagInFrame;
        subject.mfVisibility = ComputeSubjectVisibility(subject);
        if (subject.mfVisibility >= std::bit_cast<float>(subject.muiValueA)) {
            subject.mbFlag |= Subject::kFlagFullyVisible;
            ++muiFullyVisibleCount;
        }
        const float width = Width(subject.mafFrame);
        const float height = Height(subject.mafFrame);
        // Either side may reach the subject's wanted size, but both must stay within the maximum,
        // so a subject that overfills the view is not well framed.
        if ((width >= subject.mfRatioX || height >= subject.mfRatioY) && width <= kfMaxFramedWidth &&
            height <= kfMaxFramedHeight)
            subject.mbFlag |= Subject::kFlagWellFramed;
    }
    const bool visible = (subject.mbFlag & Subject::kFlagFullyVisible) != 0;
    const bool reported = (subject.mbFlag & Subject::kFlagReported) != 0;
    // Tells the subject only when the verdict differs from what was reported. The flag is not set
    // here, so the message is sent again in every pass in which the two still differ.
    if (visible != reported && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(subject.mhSubject, nullptr, visible ? kMsgSubjectVisible : kMsgSubjectHidden,
                                nullptr);
    // Being partly visible is enough for the challenges; full visibility is not asked. The list
    // holds pointers to the manager's subjects, and once it is full further ones are left out.
    if ((subject.mbFlag & Subject::kFlagInFrame) != 0 && subject.mfVisibility > 0.0f && !mFrameSubjects.IsFull())
        mFrameSubjects.PushBack(&subject);
}

void VantorPhoto::AnalyzeFrame()
{
    // Has to come first, since every frame and ray below uses the lens values it stores.
    InitCamera();
    muiFullyVisibleCount = 0;
    muiBestScore = 0;
    // Drops the pointers gathered in the last pass before JudgeSubject adds the new ones.
    mFrameSubjects.Clear();
    mucPictureFlags = 0;
    mpBestChallenge = nullptr;
    if (PhotoSubjectManager::SubjectList* subjects = PhotoSubjectManager::GetSubjectList())
        for (Subject& subject : *subjects)
            JudgeSubject(subject);
    // These three build on each other: the scores choose the challenge, the challenge gives the
    // picture frame, and the frame gives the flags. With no subject in view they are skipped, and
    // the resets above leave no best challenge and no flags.
    if (mFrameSubjects.GetCount() != 0) {
        CheckChallenges();
        BuildPictureFrame();
        CheckPictureFrame();
    }
    // Called in every pass, also with nothing in view, so that the indicator is told when the
    // picture no longer meets anything.
    DrawPictureFrame();
}

void VantorPhoto::DrawPictureFrame()
{
    const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    const uint8_t flags = mucPictureFlags & kPictureMeets;
    // The first condition says that at least one of the required bits is set, the second that all
    // of them are, so the indicator can tell a partly good picture from a complete one.
    mPhotoHUD.UpdateVisibilityIndicator(dt, flags != 0, flags == kPictureMeets);
}
