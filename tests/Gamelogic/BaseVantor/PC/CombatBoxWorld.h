// The environment of the combat tests: axis-aligned boxes and unbounded
// slanted planes that answer rays. A ray meets the faces it enters, and with
// the two-sided flag also the faces it leaves; swept rays meet boxes grown
// by their radius. With the notify-triangles flag every face met is told to
// the hero as message 132 (the request's first user word echoed) during the
// call, as the engine does, and the last one is the result; otherwise the
// nearest face is the result. Only rays with an environment mask meet it.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class CombatBoxWorld {
public:
    static constexpr uint32_t kMsgRayTriangleHit = 132;

    struct Box {
        BXVector3 mMin;
        BXVector3 mMax;
    };
    // The plane through mPoint with the unit normal mNormal.
    struct Plane {
        BXVector3 mPoint;
        BXVector3 mNormal;
    };
    struct Crossing {
        float mfFraction;
        BXVector3 mNormal;
    };
    // Tells a notified hit to the ray's requester.
    using NotifyFn = std::function<void(PSRayIntersectionOut&)>;

    void AddBox(const BXVector3& min, const BXVector3& max) { mBoxes.push_back({min, max}); }
    void AddPlane(const BXVector3& point, const BXVector3& normal) { mPlanes.push_back({point, normal}); }
    void Clear()
    {
        mBoxes.clear();
        mPlanes.clear();
        mRays.clear();
    }

    unsigned int Cast(const PSRayIntersectionIn& in, PSRayIntersectionOut& out, const NotifyFn& notify)
    {
        mRays.push_back(in);
        out.result = PSRayIntersectionOut::kResultNone;
        if (in.environmentMask == 0)
            return out.result;
        const bool twoSided = (in.flags & PSRayIntersectionIn::kFlagTwoSided) != 0;
        std::vector<Crossing> crossings;
        for (const Box& box : mBoxes)
            CrossBox(box, in, twoSided, crossings);
        for (const Plane& plane : mPlanes)
            CrossPlane(plane, in, twoSided, crossings);
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& a, const Crossing& b) { return a.mfFraction < b.mfFraction; });
        if (crossings.empty())
            return out.result;
        if ((in.flags & PSRayIntersectionIn::kFlagNotifyTriangles) == 0) {
            Fill(in, crossings.front(), out);
            return out.result;
        }
        for (const Crossing& crossing : crossings) {
            Fill(in, crossing, out);
            notify(out);
        }
        return out.result;
    }

    std::vector<PSRayIntersectionIn> mRays;

private:
    static void Fill(const PSRayIntersectionIn& in, const Crossing& crossing, PSRayIntersectionOut& out)
    {
        const BXVector3 ray = in.rayVector;
        BXVector3 normal = crossing.mNormal;
        if (normal * ray > 0.0f)
            normal = -normal;
        out.point = BXVector3(in.start) + ray * crossing.mfFraction;
        out.normal = normal;
        out.fraction = crossing.mfFraction;
        out.object = PSRayIntersectionOut::kNoObject;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        out.userWord0 = in.userWord0;
        out.userWord1 = in.userWord1;
    }

    static void CrossBox(const Box& box, const PSRayIntersectionIn& in, bool twoSided, std::vector<Crossing>& out)
    {
        const float r = std::max(in.radius, 0.0f);
        const float lo[3] = {box.mMin.x - r, box.mMin.y - r, box.mMin.z - r};
        const float hi[3] = {box.mMax.x + r, box.mMax.y + r, box.mMax.z + r};
        const float s[3] = {in.start.x, in.start.y, in.start.z};
        const float d[3] = {in.rayVector.x, in.rayVector.y, in.rayVector.z};
        float enter = -1e30f;
        float leave = 1e30f;
        int enterAxis = -1;
        int leaveAxis = -1;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-9f) {
                if (s[i] < lo[i] || s[i] > hi[i])
                    return;
                continue;
            }
            float a = (lo[i] - s[i]) / d[i];
            float b = (hi[i] - s[i]) / d[i];
            if (a > b)
                std::swap(a, b);
            if (a > enter) {
                enter = a;
                enterAxis = i;
            }
            if (b < leave) {
                leave = b;
                leaveAxis = i;
            }
        }
        if (enter > leave)
            return;
        if (enterAxis >= 0 && enter >= 0.0f && enter <= 1.0f)
            out.push_back({enter, Axis(enterAxis)});
        if (twoSided && leaveAxis >= 0 && leave >= 0.0f && leave <= 1.0f)
            out.push_back({leave, Axis(leaveAxis)});
    }

    static void CrossPlane(const Plane& plane, const PSRayIntersectionIn& in, bool twoSided, std::vector<Crossing>& out)
    {
        const BXVector3 ray = in.rayVector;
        const float facing = ray * plane.mNormal;
        if (std::fabs(facing) < 1e-9f || (!twoSided && facing > 0.0f))
            return;
        const float t = ((plane.mPoint - BXVector3(in.start)) * plane.mNormal) / facing;
        if (t >= 0.0f && t <= 1.0f)
            out.push_back({t, plane.mNormal});
    }

    static BXVector3 Axis(int axis)
    {
        return BXVector3(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
    }

    std::vector<Box> mBoxes;
    std::vector<Plane> mPlanes;
};
