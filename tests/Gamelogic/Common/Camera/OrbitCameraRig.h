// The rig of the orbit camera and the cameras built on it: the camera rig
// with a hero stand-in on a scripted path (velocity, gravity and the answers
// to the hero queries the cameras send are rig fields), curves found by
// name as plain functions, a render camera placed by the test, the
// engine's frame counter advanced by each update, a requester object that
// counts pan notices, and one argument record long enough for every
// orbit-derived camera.
#pragma once

#include <cstring>
#include <functional>
#include <map>

#include "CameraRig.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManagerRecord.h"

// The argument record: the orbit camera's 352 bytes and the fields of the
// cameras built on it.
struct OrbitArgs {
    BaseArgs header;
    uint32_t mauiWords[97];
};
static_assert(sizeof(OrbitArgs) == 400);

// An object that stands in for any requester of a pan: counts the arrival
// and interruption notices.
struct Notices {
    int miArrived = 0;
    int miInterrupted = 0;
};

class OrbitCameraRig : public CameraRig {
protected:
    static constexpr float kDt = 1.0f / 30.0f;
    // Hero queries the orbit-derived cameras send.
    static constexpr uint32_t kMsgHeroAlternateState = 0x9763B1AF;

    void SetUp() override
    {
        CameraRig::SetUp();
        sOrbit = this;
        // Hero stand-in on a scripted path: its velocity and gravity are rig
        // fields.
        mPreviousPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& out) { out = sOrbit->mHeroVelocity; };
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& out) {
            if (sOrbit->mbHeroHasBody)
                out.gravity.y = sOrbit->mfHeroGravity;
        };
        gpAPIPhysic = &mPhysic;
        // Curves found by name: the linear pan-speed curve stand-in and the
        // curves the tests list.
        mPreviousResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_CURVE)
                return sOrbit->mCurves.count(crc) != 0 ? crc : kNoResourceHandle;
            return sOrbit->mPreviousResource->FindResourceFromCRC(type, crc);
        };
        gpAPIResource = &mResource;
        mPreviousCurve = gpAPICurve;
        mCurveFamily.Init();
        mCurve = *mCurveFamily.GetAPI();
        mCurve.GetYFromXAbs = [](ResourceHandle curve, float x) { return sOrbit->mCurves.at(curve)(x); };
        mCurve.GetYFromXPercent = [](ResourceHandle curve, float t) { return sOrbit->mCurves.at(curve)(t); };
        gpAPICurve = &mCurve;
        mPreviousCamera = gpAPICamera;
        mCameraApi = *gpAPICamera;
        mCameraApi.GetRenderCam = [](uint32_t screen) { return screen == 0 ? sOrbit->mhRenderCam : kNoGameObjHandle; };
        gpAPICamera = &mCameraApi;
        mPreviousEngine = gpAPIEngine;
        mEngineApi = *gpAPIEngine;
        mEngineApi.GetFrameCount = [] { return sOrbit->muiEngineFrame; };
        gpAPIEngine = &mEngineApi;

        mRecord = CameraManagerRecord{};
        mRecord.mhManager = kNoGameObjHandle;
        mRecord.mfNear = 0.1f;
        mRecord.mfNearPlaneRadius = 0.2f;
        mRequester = Traced("Requester", GAMEOBJ_3DOBJ, 0);
        Logic(mRequester)->mOnMessage = [](TestLogic&, uint32_t id, void*) -> uint32_t {
            if (id == Camera3rd::kMsgPanArrived)
                ++sOrbit->mNotices.miArrived;
            if (id == Camera3rd::kMsgPanInterrupted)
                ++sOrbit->mNotices.miInterrupted;
            return 1;
        };
        // The hero also answers the alternate-state and stick-direction
        // queries, and counts them.
        mRigHero = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == kMsgHeroAlternateState && data != nullptr) {
                ++sOrbit->muiAlternateStateQueries;
                *static_cast<uint32_t*>(data) = sOrbit->muiHeroAlternateState;
            }
            if (id == Camera3rd::kMsgGetStickDirection && data != nullptr) {
                ++sOrbit->muiStickQueries;
                float* out = static_cast<float*>(data);
                out[0] = sOrbit->mHeroStickDirection.x;
                out[1] = sOrbit->mHeroStickDirection.y;
                out[2] = sOrbit->mHeroStickDirection.z;
            }
            return sOrbit->mRigHero(logic, id, data);
        };
        std::memset(&mArgs, 0, sizeof(mArgs));
        mArgs.header = {sizeof(OrbitArgs), 0x3D, 1};
        F(Camera3rd::kArgRestDistance, 4.0f);
        F(Camera3rd::kArgHeight, 1.0f);
        F(Camera3rd::kArgUpperPitch, -30.0f); // upper limit +30 deg
        F(Camera3rd::kArgLowerPitch, 60.0f);  // lower limit -60 deg
        F(Camera3rd::kArgRestPitch, 15.0f);
        F(Camera3rd::kArgMaxYawSpeed, 180.0f);
        F(Camera3rd::kArgMaxPitchSpeed, 90.0f);
        F(Camera3rd::kArgRecoveryRate, 1.0f);
        for (size_t offset : {Camera3rd::kArgDistanceCurve, Camera3rd::kArgSideCurve, Camera3rd::kArgHeightCurve,
                              Camera3rd::kArgRaycastBone, Camera3rd::kArgAnchorBone, Camera3rd::kArgAnchorName})
            U(offset, Camera3rd::kNoName);
        PlaceHero(BXVector3(0, 0, 0), BXVector3(0, 0, 1));
        PlaceHolder(BXVector3(0, 0, 1));
    }

    void TearDown() override
    {
        gpAPIPhysic = mPreviousPhysic;
        gpAPIResource = mPreviousResource;
        gpAPICurve = mPreviousCurve;
        gpAPICamera = mPreviousCamera;
        gpAPIEngine = mPreviousEngine;
        Camera3rd::mbIsInPhotoMode = false;
        BaseCameraController::smbAdaptDistanceToFOV = 0;
        sOrbit = nullptr;
        CameraRig::TearDown();
    }

    void F(size_t offset, float value) { std::memcpy(reinterpret_cast<char*>(&mArgs) + offset, &value, 4); }
    void U(size_t offset, uint32_t value) { std::memcpy(reinterpret_cast<char*>(&mArgs) + offset, &value, 4); }

    void PlaceHero(const BXVector3& pos, const BXVector3& front)
    {
        const BXVector3 up(0, 1, 0);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &front, &pos);
    }

    void PlaceHolder(const BXVector3& front)
    {
        BXVector3 up = BXVector3(0, 1, 0) - front * front.y;
        up.Normalize();
        const BXVector3 pos(0, 2, -4);
        GLAPIGameObj::SetPos(mHolder->GetHandle(), nullptr, &up, &front, &pos);
    }

    // The camera of the class built from the current arguments, without
    // activating it.
    template <class T>
    T* Build(const char* className)
    {
        GOGameObj* object = Object(className);
        gpParamBlockMgrPtr->Create(&mArgs.header, Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        mObject = object;
        return As<T>(object);
    }

    // The camera built and activated as the manager does it.
    template <class T>
    T* MakeCamera(const char* className)
    {
        T* camera = Build<T>(className);
        Send(mObject, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    // Updates as the manager does, one engine frame each.
    void Update(Camera3rd* camera, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            ++muiEngineFrame;
            camera->UpdateActive(kDt);
        }
    }

    void Stick(float x, float y)
    {
        mInputs[BaseCameraController::kInputCamMoveX] = x;
        mInputs[BaseCameraController::kInputCamMoveY] = y;
    }

    void MoveStick(float x, float y)
    {
        mInputs[BaseCameraController::smuiJoystickInputs[0]] = x;
        mInputs[BaseCameraController::smuiJoystickInputs[1]] = y;
    }

    // Turns the camera at once to the yaw, pitch kept.
    static void Look(Camera3rd* camera, float yaw)
    {
        BXVector3 d;
        d.Rotate(camera->GetReferenceFrame().GetAt(), camera->GetReferenceFrame().GetUp(), yaw);
        camera->SetWantedAt(d, Camera3rd::kLookKeepPitch, 0.0f, kNoGameObjHandle);
    }

    static BXVector3 YawDirection(float yaw)
    {
        BXVector3 d;
        d.Rotate(BXVector3(0, 0, 1), BXVector3(0, 1, 0), yaw);
        return d;
    }

    GameObjHandle Requester() const { return mRequester->GetHandle(); }

    static inline OrbitCameraRig* sOrbit = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mPreviousPhysic = nullptr;
    APIResource mResource{};
    APIResource* mPreviousResource = nullptr;
    GLAPICurve mCurveFamily;
    APICurve mCurve{};
    APICurve* mPreviousCurve = nullptr;
    APICamera mCameraApi{};
    APICamera* mPreviousCamera = nullptr;
    APIEngine mEngineApi{};
    APIEngine* mPreviousEngine = nullptr;
    std::map<uint32_t, float (*)(float)> mCurves;
    BXVector3 mHeroVelocity;
    bool mbHeroHasBody = true;
    float mfHeroGravity = -10.0f;
    uint32_t muiHeroAlternateState = 0;
    uint32_t muiAlternateStateQueries = 0;
    BXVector3 mHeroStickDirection;
    uint32_t muiStickQueries = 0;
    GameObjHandle mhRenderCam = kNoGameObjHandle;
    uint32_t muiEngineFrame = 1;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mRigHero;
    CameraManagerRecord mRecord{};
    OrbitArgs mArgs{};
    GOGameObj* mObject = nullptr;
    GOGameObj* mRequester = nullptr;
    Notices mNotices;
};
