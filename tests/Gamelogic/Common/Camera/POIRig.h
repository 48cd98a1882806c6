// The camera rig with points of interest: a manager with one scripted
// active camera, a camera family whose WorldToScreen puts every point on
// screen except those the test moves off or behind, and a ray query that
// hits only the points the test hides.
#pragma once

#include <set>

#include "CameraRig.h"
#include "Gamelogic/Common/Camera/CamProperties.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Engine/GameLogic/GLAPICamera.h"

// Swaps one function in each of two engine call tables and drives the camera manager through whole
// frames. SetUp copies each live table, replaces a function in the copy and points the global at
// it, so the remaining calls keep their behaviour; TearDown puts the old pointers back. The
// replacements cannot capture, so they reach the fixture through sPOIRig and read its point lists
// at the time of each call. A test fills those lists, registers points, calls Step, and then looks
// at Current, CamGot, PointFov or mRays.
class POIRig : public CameraRig {
protected:
    static constexpr float kStep = 0.25f;
    static constexpr uint32_t kPanKeep = 0xEAC7FC21;
    static constexpr uint32_t kPanInstant = 0x889767A8;
    static constexpr uint32_t kStopPan = 0x30207D49;
    static constexpr uint32_t kAutoRotation = 0x378A4E10;
    static constexpr uint32_t kSetCameraProperties = 0xA699A776;

    void SetUp() override
    {
        CameraRig::SetUp();
        // Must be set before the tables are swapped: the replacement functions dereference it, and
        // the Step at the end of this method may already reach them.
        sPOIRig = this;
        mPrevCamera = gpAPICamera;
        mCameraAPI = *gpAPICamera;
        mCameraAPI.WorldToScreen = [](GameObjHandle, GetObjParams*, const BUVector3& world, uint32_t,
                                      BUVector3& out) {
            // The default answer is the middle of the screen with positive depth. The behind list
            // is searched last, so a point in both lists comes out as behind.
            out = BUVector3(0.5f, 0.5f, 1.0f);
            for (const BUVector3& p : sPOIRig->mOffScreen)
                if (Same(p, world))
                    out = BUVector3(-0.5f, 0.5f, 1.0f);
            for (const BUVector3& p : sPOIRig->mBehind)
                if (Same(p, world))
                    out = BUVector3(0.5f, 0.5f, -1.0f);
        };
        gpAPICamera = &mCameraAPI;
        mPrevPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut&) -> unsigned int {
            sPOIRig->mRays.push_back(in);
            // The query carries a start and a vector, so the tested point is their sum. From (1,
            // 0, 0) with vector (4, 0, 0) the end is (5, 0, 0), which is hit when mHidden holds
            // that point.
            const BUVector3 end = BXVector3(in.start) + BXVector3(in.rayVector);
            for (const BUVector3& p : sPOIRig->mHidden)
                if (Same(p, end))
                    return 1;
            return 0;
        };
        gpAPIPhysic = &mPhysic;
        mManager = Manager();
        mCamera = Camera("Cam", BXVector3(0.0f, 0.0f, 0.0f));
        Register(mCamera, 2, 0);
        Step();
        // Drops the lines left by registering the camera and running the first frame, so that
        // CamGot counts from zero in the test body.
        CameraTrace().clear();
    }

    void TearDown() override
    {
        // The swapped tables are members of this fixture, so the globals must leave them before it
        // is destroyed.
        gpAPIPhysic = mPrevPhysic;
        gpAPICamera = mPrevCamera;
        sPOIRig = nullptr;
        BaseCameraController::smbAdaptDistanceToFOV = 0;
        CameraRig::TearDown();
    }

    static bool Same(const BUVector3& a, const BUVector3& b)
    {
        // Compares squared lengths, so the tolerance is 0.001 units: points 0.0005 apart match
        // (2.5e-7), points 0.002 apart do not (4e-6).
        return (BXVector3(a) - BXVector3(b)).SquaredLength() < 1e-6f;
    }

    // One frame of the given step: the logic update and the flush points.
    void Step(float dt = kStep)
    {
        Frame(mManager, dt);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    // A plain object at pos.
    GOGameObj* Point(const BXVector3& pos, uint32_t name = 0)
    {
        GOGameObj* object = Plain(GAMEOBJ_3DOBJ, name);
        GLAPIGameObj::SetPosAt(object->GetHandle(), nullptr, nullptr, nullptr, &pos);
        return object;
    }

    static void MoveTo(GOGameObj* object, const BXVector3& pos)
    {
        GLAPIGameObj::SetPosAt(object->GetHandle(), nullptr, nullptr, nullptr, &pos);
    }

    static CameraManagerPOIDetails Details(GOGameObj* object, float maxDistance, float lockTime = 0.0f)
    {
        CameraManagerPOIDetails details{};
        // A null object gives the empty handle, the same value Current returns when no point is
        // current.
        details.mhObject = object != nullptr ? object->GetHandle() : kNoGameObjHandle;
        details.muiBone = CameraManagerPOIDetails::kNoBone;
        details.mfLockTime = lockTime;
        details.mfPanSpeed = 1.0f;
        details.mfFov = 0.8f;
        details.mfFovBlendIn = 0.5f;
        details.mfFovBlendOut = 0.5f;
        // The record holds the square of the limit, so callers pass plain units: 10 is stored as
        // 100.
        details.mfMaxDistanceSq = maxDistance * maxDistance;
        details.mhHeightCurve = kNoResourceHandle;
        return details;
    }

    void RegisterPoint(const CameraManagerPOIDetails& details)
    {
        SendToManager(CameraManagerPOI::kMsgRegister, &details);
    }

    void UnregisterPoint(GOGameObj* object)
    {
        // The message carries the address of this local, which is valid only until the method
        // returns.
        GameObjHandle handle = object->GetHandle();
        SendToManager(CameraManagerPOI::kMsgUnregister, &handle);
    }

    const CameraManagerPOI& POI() { return TheManager(mManager)->GetPOI(); }

    GameObjHandle Current()
    {
        const CameraManagerPOIDetails* current = POI().GetCurrent();
        return current != nullptr ? current->mhObject : kNoGameObjHandle;
    }

    // Lines the scripted camera got with this message since the last clear.
    static size_t CamGot(uint32_t id)
    {
        // Matches whole lines, so the prefix has to agree with the name given to the camera in
        // SetUp.
        const std::string line = "Cam " + CameraMessageName(id);
        size_t count = 0;
        for (const std::string& it : CameraTrace())
            count += it == line;
        return count;
    }

    // The point-of-interest entry of the main lens's field of view.
    CamPropertyData PointFov()
    {
        // Walks all lens places and skips empty ones. With no record for the main lens the result
        // is a zeroed entry, so a test can read its fields without a null check.
        const CamProperties* record = nullptr;
        for (uint32_t place = 0; place < CameraManagerCameraProperties::kMaxLenses; ++place) {
            const CamProperties* it = TheManager(mManager)->GetProperties().GetRecord(place);
            if (it != nullptr && it->GetLens() == mLens->GetHandle())
                record = it;
        }
        return record != nullptr ? record->GetEntry(CAMPROPERTY_FOV, CameraManagerPOI::kFovPriority)
                                 : CamPropertyData{};
    }

    GOGameObj* mManager = nullptr;
    GOGameObj* mCamera = nullptr;
    std::vector<BUVector3> mOffScreen;
    std::vector<BUVector3> mBehind;
    std::vector<BUVector3> mHidden;
    // Every ray asked for since SetUp, hit or not; the rig does not empty it between steps.
    std::vector<PSRayIntersectionIn> mRays;

private:
    static inline POIRig* sPOIRig = nullptr;
    APIPhysic* mPrevPhysic = nullptr;
    APICamera mCameraAPI{};
    APICamera* mPrevCamera = nullptr;
    APIPhysic mPhysic{};
};
