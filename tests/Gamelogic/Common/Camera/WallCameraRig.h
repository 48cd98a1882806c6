// The rig of the wall cameras: the orbit rig with
// - a box world: axis-aligned boxes that rays meet (the first one crossed,
//   fraction along the ray); by default one wall, its face the plane z = 0,
//   filling z 0 to 2 up to its top edge at y = 10;
// - the hero placed with any frame, also as the hero position the game
//   keeps (PlayerData), standing on the wall face by default;
// - a wall-idle module stand-in on the hero: it answers the wall cameras'
//   bone query, keeps the last view report and counts the reports and the
//   target-reached notices, and sends the wall record and set-up messages;
// - a camera manager stand-in that names the active camera.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraWallIdle.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "OrbitCameraRig.h"

struct WorldBox {
    BXVector3 mMin;
    BXVector3 mMax;
};

class WallCameraRig : public OrbitCameraRig {
protected:
    static constexpr float kWallTop = 10.0f;
    static constexpr uint32_t kWallCameraBone = 7;

    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        sWall = this;
        mBoxes = {{BXVector3(-20, -20, 0), BXVector3(20, kWallTop, 2)}};
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            return sWall->CastRay(in, out) ? 1u : 0u;
        };
        mRigWallHero = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == CameraWallIdle::kMsgHeroGetWallCameraBone && data != nullptr)
                *static_cast<uint32_t*>(data) = kWallCameraBone;
            if (id == CameraWallIdle::kMsgHeroWallView && data != nullptr) {
                ++sWall->muiViewReports;
                sWall->mLastReport = *static_cast<const WallIdleViewData*>(data);
            }
            if (id == CameraWallIdle::kMsgHeroTargetReached)
                ++sWall->muiTargetsReached;
            return sWall->mRigWallHero(logic, id, data);
        };
        PlayerData::smPlayerInfo.mauiBoneIndices[2] = kWallCameraBone;
        // On the wall face, up out of the wall, forward up the wall.
        PlaceHeroFrame(BXVector3(0, 5, -0.3f), BXVector3(0, 0, -1), BXVector3(0, 1, 0));
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = BXMatrix4();
        PlayerData::smPlayerInfo.mauiBoneIndices[2] = PlayerData::kNoBone;
        CameraManager::smhMyHandle = kNoGameObjHandle;
        sWall = nullptr;
        OrbitCameraRig::TearDown();
    }

    void PlaceHeroFrame(const BXVector3& pos, const BXVector3& up, const BXVector3& front)
    {
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &front, &pos);
        BXVector3 right, u, f;
        GLAPIGameObj::GetPos(mHero->GetHandle(), nullptr, &right, &u, &f, nullptr);
        BXMatrix4 m;
        m.SetRow(0, right);
        m.SetRow(1, u);
        m.SetRow(2, f);
        m.SetTranslation(pos);
        PlayerData::smHeroPos = m;
    }

    void PlaceLens(const BXVector3& pos, BXVector3 front)
    {
        front.Normalize();
        BXVector3 up = BXVector3(0, 1, 0) - front * front.y;
        up.Normalize();
        GLAPIGameObj::SetPos(mLens->GetHandle(), nullptr, &up, &front, &pos);
    }

    // The wall-idle module stand-in preparing its camera: the wall record,
    // the yaw limits (when asked) and the start-at-wall-view flag.
    void PrepareWallIdle(GOGameObj* camera, const BXMatrix4& record, bool limits, uint8_t startAtWallView)
    {
        Send(camera, CameraWallIdle::kMsgWallRecord, const_cast<BXMatrix4*>(&record));
        if (limits)
            Send(camera, CameraWallIdle::kMsgSetYawLimits, nullptr);
        Send(camera, CameraWallIdle::kMsgStartAtWallView, &startAtWallView);
    }

    static BXMatrix4 Record(const BXMatrix3& frame, const BXVector3& pos)
    {
        BXMatrix4 m;
        m.SetRotation(frame);
        m.SetTranslation(pos);
        return m;
    }

    // A camera manager stand-in naming the active camera.
    void ManagerStandIn()
    {
        mManagerStandIn = Traced("Manager", GAMEOBJ_3DOBJ, 0);
        Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle && data != nullptr)
                *static_cast<GameObjHandle*>(data) = sWall->mhActiveCamera;
            return 1;
        };
        CameraManager::smhMyHandle = mManagerStandIn->GetHandle();
    }

    static BXVector3 PosOf(GameObjHandle object)
    {
        BXVector3 pos;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
        return pos;
    }

    static BXMatrix3 AxesOf(GameObjHandle object)
    {
        BXVector3 right, up, at;
        GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, nullptr);
        BXMatrix3 m;
        m.SetRow(0, right);
        m.SetRow(1, up);
        m.SetRow(2, at);
        return m;
    }

    // The box world: the nearest box the ray crosses.
    bool CastRay(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
    {
        ++muiRayQueries;
        mRays.push_back(in);
        const BXVector3 s = in.start;
        const BXVector3 d = in.rayVector;
        float best = 2.0f;
        for (const WorldBox& box : mBoxes) {
            float t0 = 0.0f;
            float t1 = 1.0f;
            bool miss = false;
            const float so[3] = {s.x, s.y, s.z};
            const float dv[3] = {d.x, d.y, d.z};
            const float lo[3] = {box.mMin.x, box.mMin.y, box.mMin.z};
            const float hi[3] = {box.mMax.x, box.mMax.y, box.mMax.z};
            for (int i = 0; i < 3 && !miss; ++i) {
                if (std::fabs(dv[i]) < 1e-9f) {
                    miss = so[i] < lo[i] || so[i] > hi[i];
                    continue;
                }
                float a = (lo[i] - so[i]) / dv[i];
                float b = (hi[i] - so[i]) / dv[i];
                if (a > b)
                    std::swap(a, b);
                t0 = std::max(t0, a);
                t1 = std::min(t1, b);
                miss = t0 > t1;
            }
            if (!miss)
                best = std::min(best, t0);
        }
        if (best > 1.0f)
            return false;
        out.fraction = best;
        out.point = s + d * best;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return true;
    }

    // Queries made with the environment mask.
    size_t RaysWithMask(uint32_t mask) const
    {
        return static_cast<size_t>(std::count_if(mRays.begin(), mRays.end(), [mask](const PSRayIntersectionIn& in) {
            return in.environmentMask == mask;
        }));
    }

    static inline WallCameraRig* sWall = nullptr;
    std::vector<WorldBox> mBoxes;
    std::vector<PSRayIntersectionIn> mRays;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mRigWallHero;
    uint32_t muiViewReports = 0;
    uint32_t muiTargetsReached = 0;
    WallIdleViewData mLastReport{};
    GOGameObj* mManagerStandIn = nullptr;
    GameObjHandle mhActiveCamera = kNoGameObjHandle;
};
