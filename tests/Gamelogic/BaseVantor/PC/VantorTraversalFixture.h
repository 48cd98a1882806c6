// A level for the hero's traversal modules: FakeHeroWorld and FakeHero,
// with box geometry that answers rays (environment boxes and boxes owned by
// game objects, swept rays meeting boxes grown by their radius), game
// objects placed by hand, a scripted stick and buttons, the hero at a
// position of the test's choice on flat ground, and splines followed by
// their node-to-node polyline.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/Common/Util/PlayerData.h"

class VantorTraversalFixture : public ::testing::Test {
public:
    // An axis-aligned box; object -1 is the environment.
    struct Box {
        BXVector3 mMin;
        BXVector3 mMax;
        GameObjHandle mhObject = kNoGameObjHandle;
    };

    static VantorTraversalFixture*& Current()
    {
        static VantorTraversalFixture* current = nullptr;
        return current;
    }

protected:
    static constexpr uint32_t kInputMoveX = 51;
    static constexpr uint32_t kInputMoveY = 52;
    static constexpr float kfFar = 100.0f;

    void SetUp() override
    {
        Current() = this;
        mWorld.mRayFn = [this](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) { return Cast(in, out); };
        InstallInput();
        InstallPhysic();
        InstallAnimation();
        PlaceHero(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
        SetGround(BXVector3(0.0f, 1.0f, 0.0f), kNoGameObjHandle);
    }

    void TearDown() override
    {
        gpAPIInput = mpPreviousInput;
        gpAPICamera = mpPreviousCamera;
        Current() = nullptr;
    }

    // The hero stands at pos facing forward (horizontal).
    void PlaceHero(const BXVector3& pos, const BXVector3& forward)
    {
        mHeroPos = pos;
        BXMatrix4 m;
        m.SetIdentity();
        const BXVector3 up(0.0f, 1.0f, 0.0f);
        m.SetRow(0, BXVector3(forward.z, 0.0f, -forward.x));
        m.SetRow(1, up);
        m.SetRow(2, forward);
        m.SetRow(3, pos);
        PlayerData::smHeroPos = m;
    }

    // What ground detection finds under the hero this frame.
    void SetGround(const BXVector3& normal, GameObjHandle object, float distance = 0.0f)
    {
        GroundDetectionResult ground;
        ground.mfDistance = distance;
        ground.mbWalkable = 1;
        ground.mNormal = normal;
        ground.mhGroundObj = object;
        VantorModule::smCachedGroundDetection = ground;
        VantorModule::smuiCachedGroundDetectFrame = 0;
    }

    // The stick's world direction with the default (identity) reference,
    // pushed at magnitude m along the stick's +y.
    void SetStick(float x, float y)
    {
        mafStick[0] = x;
        mafStick[1] = y;
    }
    BXVector3 StickDirection(VantorModule& module)
    {
        float magnitude = 0.0f;
        return module.GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    }

    // A box from `from` to `to` metres along dir (horizontal, axis-aligned),
    // halfWidth to each side, between heights bottom and top.
    Box Ahead(const BXVector3& dir, float from, float to, float halfWidth, float bottom, float top,
              GameObjHandle object = kNoGameObjHandle) const
    {
        const BXVector3 side(dir.z, 0.0f, -dir.x);
        const BXVector3 a = mHeroPos + dir * from + side * halfWidth;
        const BXVector3 b = mHeroPos + dir * to - side * halfWidth;
        Box box;
        box.mMin = BXVector3(std::min(a.x, b.x), bottom, std::min(a.z, b.z));
        box.mMax = BXVector3(std::max(a.x, b.x), top, std::max(a.z, b.z));
        box.mhObject = object;
        return box;
    }
    void AddBox(const Box& box) { mBoxes.push_back(box); }
    // Flat ground at height y from `from` to `to` metres along dir.
    void AddFloor(const BXVector3& dir, float from, float to, float y = 0.0f)
    {
        AddBox(Ahead(dir, from, to, kfFar, y - 1.0f, y));
    }

    // A listed, active 3D object at pos in the group.
    GOGameObj* AddObject(const BXVector3& pos, uint32_t group)
    {
        auto* object = new GOGameObj(0, GAMEOBJ_3DOBJ);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->groupId = group;
        object->worldMatrix.SetRow(3, pos);
        gpGameObjMgrPtr->Register(object);
        return object;
    }
    // The object answers the float query with the value.
    void AnswerFloat(GameObjHandle object, uint32_t id, float value)
    {
        mWorld.mAnswers[object] = [id, value](uint32_t asked, void* data) -> uint32_t {
            if (asked != id || data == nullptr)
                return 0;
            *static_cast<float*>(data) = value;
            return 1;
        };
    }

    FakeHeroWorld mWorld;
    FakeHero mHero;
    std::vector<Box> mBoxes;
    BXVector3 mHeroPos;
    float mafStick[2] = {0.0f, 0.0f};
    std::vector<uint32_t> mPressed;
    std::vector<uint32_t> mNoCREnvAdded;
    std::vector<uint32_t> mNoCREnvRemoved;
    BXVector3 mLastPathPoint;
    // The hero's position record follows the path as he is placed on it.
    bool mbHeroFollowsPath = false;
    uint32_t muiPathQueries = 0;

private:
    // The nearest box face the segment enters; starts inside a box skip it.
    bool Cast(const PSRayIntersectionIn& in, PSRayIntersectionOut& out) const
    {
        const BXVector3 start = in.start;
        const BXVector3 ray = in.rayVector;
        float best = 2.0f;
        const Box* hit = nullptr;
        BXVector3 normal;
        for (const Box& box : mBoxes) {
            const bool environment = box.mhObject == kNoGameObjHandle;
            if ((environment && in.environmentMask == 0) || (!environment && in.objectMask == 0))
                continue;
            BXVector3 n;
            const float t = Enter(box, std::max(in.radius, 0.0f), start, ray, n);
            if (t >= 0.0f && t <= 1.0f && t < best) {
                best = t;
                hit = &box;
                normal = n;
            }
        }
        if (hit == nullptr)
            return false;
        out.point = start + ray * best;
        out.normal = normal;
        out.fraction = best;
        out.object = hit->mhObject;
        out.result = hit->mhObject == kNoGameObjHandle ? PSRayIntersectionOut::kResultEnvironment
                                                       : PSRayIntersectionOut::kResultObject;
        return true;
    }
    static float Enter(const Box& box, float radius, const BXVector3& start, const BXVector3& ray, BXVector3& normal)
    {
        const float lo[3] = {box.mMin.x - radius, box.mMin.y - radius, box.mMin.z - radius};
        const float hi[3] = {box.mMax.x + radius, box.mMax.y + radius, box.mMax.z + radius};
        const float s[3] = {start.x, start.y, start.z};
        const float d[3] = {ray.x, ray.y, ray.z};
        float enter = -1.0f;
        float leave = 2.0f;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-9f) {
                if (s[i] < lo[i] || s[i] > hi[i])
                    return -1.0f;
                continue;
            }
            float t0 = (lo[i] - s[i]) / d[i];
            float t1 = (hi[i] - s[i]) / d[i];
            if (t0 > t1)
                std::swap(t0, t1);
            if (t0 > enter) {
                enter = t0;
                axis = i;
            }
            leave = std::min(leave, t1);
        }
        if (axis < 0 || enter < 0.0f || enter > leave)
            return -1.0f;
        float n[3] = {0.0f, 0.0f, 0.0f};
        n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
        normal = BXVector3(n[0], n[1], n[2]);
        return enter;
    }

    void InstallInput()
    {
        mInput = {};
        mInput.FillNotInit();
        mInput.GetInput = [](uint32_t index, uint32_t) -> float {
            const VantorTraversalFixture* world = Current();
            return index == kInputMoveX ? world->mafStick[0] : index == kInputMoveY ? world->mafStick[1] : 0.0f;
        };
        mInput.IsInputDown = [](uint32_t index, uint32_t) -> bool {
            const std::vector<uint32_t>& pressed = Current()->mPressed;
            return std::find(pressed.begin(), pressed.end(), index) != pressed.end();
        };
        mpPreviousInput = gpAPIInput;
        gpAPIInput = &mInput;
        // No render camera: the stick is read against the world axes.
        mCamera = {};
        mCamera.FillNotInit();
        mCamera.GetRenderCam = [](uint32_t) -> GameObjHandle { return kNoGameObjHandle; };
        mpPreviousCamera = gpAPICamera;
        gpAPICamera = &mCamera;
    }

    void InstallPhysic()
    {
        gpAPIPhysic->GetPhysicTransform = [](GameObjHandle, GetObjParams*, BUMatrix& out) {
            out.SetIdentity();
            out.SetRow(3, Current()->mHeroPos);
            return true;
        };
        gpAPIPhysic->GetCenterOfMassLocal = [](GameObjHandle, GetObjParams*, BUVector3& out) {
            out = BUVector3(0.0f, 0.0f, 0.0f);
        };
        gpAPIPhysic->ColPrimNoCRFlagsEnvAdd = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int flags) {
            Current()->mNoCREnvAdded.push_back(flags);
        };
        gpAPIPhysic->ColPrimNoCRFlagsEnvRemove = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int flags) {
            Current()->mNoCREnvRemoved.push_back(flags);
        };
    }

    // A cue's one animation is the cue itself.
    void InstallAnimation()
    {
        gpAPIAnimation->AnimCueResourceGetAnimsCount = [](ResourceHandle cue) -> unsigned int {
            return cue != kNoResourceHandle ? 1u : 0u;
        };
        gpAPIAnimation->AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int max, ResourceHandle* out) {
            if (max == 0 || cue == kNoResourceHandle)
                return 0u;
            out[0] = cue;
            return 1u;
        };
        gpAPIBSpline->GetPos = [](GameObjHandle, GetObjParams*, float t, BUVector3* pos, BUVector3* dir,
                                  BSplineCursor*) {
            VantorTraversalFixture* world = Current();
            const std::vector<BSplinePoint>& points = world->mWorld.mSplinePoints;
            ++world->muiPathQueries;
            if (points.size() < 2)
                return;
            const BXVector3 from = points.front().position;
            const BXVector3 step = BXVector3(points.back().position) - from;
            world->mLastPathPoint = from + step * t;
            if (world->mbHeroFollowsPath)
                world->PlaceHero(world->mLastPathPoint, PlayerData::smHeroPos.GetRow(2));
            if (pos != nullptr)
                *pos = world->mLastPathPoint;
            if (dir != nullptr) {
                BXVector3 tangent = step;
                tangent.Normalize();
                *dir = tangent;
            }
        };
    }

    APIInput mInput;
    APIInput* mpPreviousInput = nullptr;
    APICamera mCamera;
    APICamera* mpPreviousCamera = nullptr;
};
