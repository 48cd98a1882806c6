#pragma once

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/RGBA.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "Gamelogic/Main/Util/Swap.h"

class BXMatrix4;
struct CircleIntersectInfo;
struct VirtualCamData;

// The game's static geometric queries, approach functions, numeric helpers
// and random draws. Angles are radians, dt the frame step in seconds and
// speeds per second.
class MathUtil {
public:
    // RayCastTriangle results.
    enum RayCastTriangleResult_e {
        kRayTriangleMiss = 0,
        kRayTriangleDegenerate = 1,
        kRayTriangleInPlane = 2,
        kRayTriangleHit = 3,
    };
    // The bone argument that means the object's own frame.
    static constexpr unsigned int kuiNoBone = 0xFF;

    // a + (b - a) t, t not clamped; a matrix element by element (not
    // re-orthonormalised).
    template <class T>
    static T Interpolate(const T& a, const T& b, float t)
    {
        return a + (b - a) * t;
    }
    template <class T>
    static void Interpolate(const T& a, const T& b, float t, T& out)
    {
        out = Interpolate(a, b, t);
    }

    // Angles between directions.
    // Unsigned, in [0, pi]; 0 for a zero vector.
    static float Get3DVectorAngle(const BXVector3& a, const BXVector3& b);
    // Signed, seen along the unit axis: positive when axis . (a x b) >= 0.
    static float Get2DVectorAngle(const BXVector3& a, const BXVector3& b, const BXVector3& axis);
    // Signed, between the X-Z projections: forward to right is +pi/2.
    static float GetHorizontalAngle(const BXVector3& a, const BXVector3& b);

    // Containment.
    // Faces included.
    static bool IsInBox(const BXVector3& center, const BXVector3& point, const BXVector3& halfExtents,
                        const BXVector3& axisX, const BXVector3& axisY, const BXVector3& axisZ);
    // Surface and caps excluded.
    static bool IsInEllipticCylinder(const BXVector3& base, const BXVector3& point, float radiusA, float radiusB,
                                     float halfHeight, const BXVector3& axisA, const BXVector3& axisB,
                                     const BXVector3& axisH);
    // Even-odd rule; no vertices: false.
    static bool IsInPoly(const BXVector2& point, const BXVector2* vertices, unsigned int count);
    // The viewer's frame and the camera's field of view and aspect.
    static bool IsInFrustum(GameObjHandle viewer, GameObjHandle camera, const BXVector3& point);
    static bool IsInFrustumOptimize(const BXVector3& right, const BXVector3& up, const BXVector3& at,
                                    const BXVector3& position, const BXVector3& point, float cosVertical,
                                    float cosHorizontal);
    // The frame of the viewer, or of its bone unless bone is kuiNoBone.
    static bool IsInFrustumOptimize(GameObjHandle viewer, const BXVector3& point, float cosVertical,
                                    float cosHorizontal, unsigned int bone);
    // The position, or the point of the cone's surface at the same distance
    // from the apex when it lies outside. The axis is unit.
    static BXVector3 ClampPosInCone(const BXVector3& position, const BXVector3& apex, const BXVector3& axis,
                                    float cosHalfAngle, float sinHalfAngle);

    // Intersections.
    // Entry point of the ray into a box given in the frame's local space;
    // from inside, the origin. A miss leaves hit at origin + direction.
    static bool RayCastBox(const BXVector3& origin, const BXVector3& direction, const BXMatrix4& boxFrame,
                           const BXVector3& boxMin, const BXVector3& boxMax, BXVector3& hit);
    // A RayCastTriangleResult_e; hit is start + segment unless it hits.
    static int RayCastTriangle(const BXVector3& start, const BXVector3& segment, const BXVector3& corner0,
                               const BXVector3& corner1, const BXVector3& corner2, BXVector3& hit);
    // 2D segments, ends included; parallel segments never meet.
    static bool SegmentSegmentIntersect(const BXVector2& a0, const BXVector2& a1, const BXVector2& b0,
                                        const BXVector2& b1, BXVector2* point, float* ta, float* tb);
    // True for two crossing points; info, when given, gets the result code.
    static bool CircleCircleIntersect(const BXVector2& c0, float r0, const BXVector2& c1, float r1,
                                      CircleIntersectInfo* info);
    // Weights of a, b and c; a degenerate triangle gives the largest float.
    static BXVector3 GetTriangleBarycentricCoordinate(const BXVector2& a, const BXVector2& b, const BXVector2& c,
                                                      const BXVector2& p);

    // Vectors.
    // v with its height dropped.
    static BXVector3 Flat(const BXVector3& v);
    // v moved up by `by`.
    static BXVector3 Raised(const BXVector3& v, float by);
    // v's direction; zero for a zero vector.
    static BXVector3 UnitOrZero(const BXVector3& v);

    // Distances.
    // From the closest point of the segment to p; t its parameter.
    static BXVector3 GetDistanceVectorBetweenSegmentAndPoint(const BXVector3& s0, const BXVector3& s1,
                                                             const BXVector3& p, float* t);
    static BXVector2 GetDistanceVectorBetweenSegmentAndPoint(const BXVector2& s0, const BXVector2& s1,
                                                             const BXVector2& p, float* t);
    static float GetShortestSquaredDistanceBetweenSegments(const BXVector2& a0, const BXVector2& a1,
                                                           const BXVector2& b0, const BXVector2& b1);

    // Screen and input.
    // (0, 0) top-left of the view, (1, 1) bottom-right. direction, when
    // given, replaces camera position - point.
    static void WorldToVirtualScreen(const VirtualCamData& camera, const BXVector3& point, BXVector2& screen,
                                     const BXVector3* direction);
    // Stick input (right, forward) as a unit direction on the surface of
    // the given normal, relative to the camera; zero without input.
    static BXVector3 GetDirectionFromCamera(const BXMatrix3& camera, const BXVector3& normal, float inputX,
                                            float inputY);

    // Approach functions: move toward the target without passing it.
    static float DoLinearInterpolation(float dt, float current, float target, float speed);
    static float DoLinearInterpolation(float dt, float current, float target, float speedUp, float speedDown);
    static float DoProportionalInterpolation(float dt, float current, float target, float factor, float minSpeed,
                                             float maxSpeed);
    static float DoZoneInterpolation(float dt, float current, float target, float innerDistance, float outerDistance,
                                     float innerSpeed, float outerSpeed);
    static BXVector3 DoZoneInterpolation(float dt, const BXVector3& current, const BXVector3& target,
                                         float innerDistance, float outerDistance, float innerSpeed, float outerSpeed);
    // Angle results lie in (-pi, pi].
    static float DoLinearAngleInterpolation(float dt, float current, float target, float speed);
    static float DoProportionalAngleInterpolation(float dt, float current, float target, float factor, float minSpeed,
                                                  float maxSpeed);
    static BXVector3 DoLinearVector3Interpolation(float dt, const BXVector3& current, const BXVector3& target,
                                                  float speed);
    static BXVector3 DoProportionalVector3Interpolation(float dt, const BXVector3& current, const BXVector3& target,
                                                        float factor);
    static BXVector3 DoZoneAngleInterpolation(float dt, const BXVector3& currentDir, const BXVector3& targetDir,
                                              float innerAngle, float outerAngle, float innerSpeed, float outerSpeed);
    static BXVector3 DoProportionalInterpolationNormal(float dt, const BXVector3& currentDir,
                                                       const BXVector3& targetDir, float factor, float minSpeed,
                                                       float maxSpeed);
    // from turned toward to by at most speed dt, keeping its length.
    static BXVector3 InterpolateVectorByRotation(float dt, float speed, const BXVector3& from, const BXVector3& to);
    static BXMatrix3 DoLinearInterpolationOri(float dt, BXMatrix3 current, BXMatrix3 target, float speed);
    static BXMatrix3 DoProportionalInterpolationOri(float dt, const BXMatrix3& current, const BXMatrix3& target,
                                                    float factor);

    // Numeric helpers.
    // Channel by channel; t is expected in [0, 1].
    static void InterpolateColor(RGBA a, RGBA b, float t, RGBA& out);
    // A 1D cubic Bezier whose control values come before its end values.
    static float DoCubicSmoothing(float t, float control1, float control2, float start, float end);
    template <class T>
    static T CalculatePosOnCubicBezier(float t, const T& p0, const T& p1, const T& p2, const T& p3)
    {
        const float u = 1.0f - t;
        return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
    }
    // The maximum is tested first.
    template <class T>
    static T Clamp(const T& value, const T& min, const T& max)
    {
        if (value > max)
            return max;
        return value < min ? min : value;
    }
    // Brings the value back into [min, max] by one period at most.
    static float CycleValue(float value, float min, float max);
    // Halves away from zero; saturates at the int range, NaN gives 0.
    static int Round(float x);
    // The fraction (sign of x) and the integer part, also beyond the int
    // range.
    static float ModF(float x, float* integerPart);
    template <class T>
    static void Swap(T& a, T& b)
    {
        Swap::Swap(a, b);
    }
    // Into (-pi, pi].
    static float WrapAngle(float angle);

    // Random numbers: every draw steps the one shared generator.
    static float RandNbrf(float min, float max);
    // Based on the smaller bound: in [min(a, b), max(a, b)).
    static float SafeRandNbrf(float a, float b);
    // The box functions take the box's full size along each unit axis.
    static BXVector3 RandPositionInBoxVolume(const BXVector3& center, const BXVector3& axisX, const BXVector3& axisY,
                                             const BXVector3& axisZ, const BXVector3& size);
    static BXVector3 RandPositionOnBoxSurface(const BXVector3& center, const BXVector3& axisX, const BXVector3& axisY,
                                              const BXVector3& axisZ, const BXVector3& size);
    static BXVector3 RandPositionInSphereVolume(const BXVector3& center, float radius);
    static BXVector3 RandPositionOnSphereSurface(const BXVector3& center, float radius);
    static BXVector3 RandPositionOnCircleSurface(const BXVector3& center, const BXVector3& axisU,
                                                 const BXVector3& axisV, float radius);
    static BXVector3 RandPositionOnCircleSurface(const BXVector3& center, const BXVector3& normal, float radius);

    // The shared generator: 0 at start, seeded once at boot.
    static RandGen smRandGen;
};

template <>
BXMatrix3 MathUtil::Interpolate<BXMatrix3>(const BXMatrix3& a, const BXMatrix3& b, float t);
