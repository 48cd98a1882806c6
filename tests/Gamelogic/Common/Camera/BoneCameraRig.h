// The rig of the level cameras: the orbit camera rig with a bone stand-in.
// Bones are scripted per object through the 3D-object family: a name CRC
// gives an index, an index a world frame (moved by the test, as an
// animation would). A missing object or bone answers the identity at the
// origin, as the engine does. Objects with bones are real 3D objects
// without a skeleton, so that engine reads that bypass the family (the
// anchor tracker's) find no bone and answer the origin. One object
// stands in for the cutscene camera rig with its camera bone, and a camera
// manager stand-in answers slot queries and counts what it is sent.
#pragma once

#include <cstring>
#include <map>
#include <utility>

#include "Engine/GameObj/GO3dObj.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "OrbitCameraRig.h"

class BoneCameraRig : public OrbitCameraRig {
protected:
    static constexpr uint32_t kRigName = 0x27D4B1BB;
    static constexpr uint32_t kCameraBoneName = 0xC2B2E5BF;
    static constexpr uint32_t kRigCameraBone = 7;
    static constexpr uint32_t kNoName = 0xFFFFFFFF;
    static constexpr float kEps = 1e-5f;

    struct BoneFrame {
        BXVector3 mPos;
        BXMatrix3 mAxes = BXMatrix3::sIdentity;
    };

    void SetUp() override
    {
        static const bool pools = (GO3dObj::StaticInit(), true);
        (void)pools;
        OrbitCameraRig::SetUp();
        sBones = this;
        mPrevious3dObj = gpAPI3dObj;
        m3dObjApi = *gpAPI3dObj;
        m3dObjApi.FindBoneIndexFromCRC = [](GameObjHandle object, GetObjParams*, uint32_t crc) -> uint32_t {
            const auto found = sBones->mBoneNames.find({object, crc});
            return found != sBones->mBoneNames.end() ? found->second : 255u;
        };
        m3dObjApi.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* right,
                                       BUVector3* up, BUVector3* at, BUVector3* pos) {
            BoneFrame frame;
            const auto found = sBones->mBones.find({object, bone});
            if (found != sBones->mBones.end())
                frame = found->second;
            if (right != nullptr)
                *right = frame.mAxes.GetRight();
            if (up != nullptr)
                *up = frame.mAxes.GetUp();
            if (at != nullptr)
                *at = frame.mAxes.GetAt();
            if (pos != nullptr)
                *pos = frame.mPos;
        };
        gpAPI3dObj = &m3dObjApi;
        mManagerStandIn = Traced("Manager", GAMEOBJ_3DOBJ, 0);
        Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetCameraSlot && data != nullptr)
                static_cast<CameraManager::SlotQuery*>(data)->muiPriority = sBones->muiManagerPriority;
            return 1;
        };
        CameraManager::smhMyHandle = mManagerStandIn->GetHandle();
        mRecord.mhManager = mManagerStandIn->GetHandle();
    }

    void TearDown() override
    {
        gpAPI3dObj = mPrevious3dObj;
        sBones = nullptr;
        OrbitCameraRig::TearDown();
    }

    // Every field after the header zero: the common head of a plain camera.
    void ClearArgs() { std::memset(mArgs.mauiWords, 0, sizeof(mArgs.mauiWords)); }

    void Bone(GOGameObj* object, uint32_t crc, uint32_t index) { mBoneNames[{object->GetHandle(), crc}] = index; }

    void MoveBone(GOGameObj* object, uint32_t index, const BXVector3& pos, const BXVector3& front,
                  const BXVector3& wantedUp = BXVector3(0, 1, 0))
    {
        BoneFrame frame;
        frame.mPos = pos;
        frame.mAxes.FromAtAndWantedUp(front, wantedUp);
        mBones[{object->GetHandle(), index}] = frame;
    }

    // A listed 3D object of the name, without a skeleton.
    GOGameObj* Model(uint32_t nameCrc)
    {
        GOGameObj* object = new GO3dObj(nameCrc);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        if (nameCrc != 0)
            mGameObjMgr->SetObjectHandle(GAMEOBJ_3DOBJ, nameCrc, object->GetHandle());
        return object;
    }

    // The cutscene camera rig with its camera bone.
    GOGameObj* CutsceneRig()
    {
        GOGameObj* rig = Model(kRigName);
        Bone(rig, kCameraBoneName, kRigCameraBone);
        return rig;
    }

    static void Place(GOGameObj* object, const BXVector3& pos, const BXVector3& front,
                      const BXVector3& up = BXVector3(0, 1, 0))
    {
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &front, &pos);
    }

    static BXVector3 PosOf(GOGameObj* object)
    {
        BXVector3 pos;
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, nullptr, &pos);
        return pos;
    }

    static BXMatrix3 AxesOf(GOGameObj* object)
    {
        BXVector3 right, up, front;
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, &right, &up, &front, nullptr);
        BXMatrix3 axes;
        axes.SetRow(BXMatrix3::kRightRow, right);
        axes.SetRow(BXMatrix3::kUpRow, up);
        axes.SetRow(BXMatrix3::kAtRow, front);
        return axes;
    }

    // A blend from the view at pos looking along front, of the kind.
    static CamTransition Transition(const BXVector3& pos, const BXVector3& front, uint8_t kind)
    {
        BXMatrix3 axes;
        axes.FromAtAndWantedUp(front, BXVector3(0, 1, 0));
        CamTransition transition{};
        transition.mhSource = kNoGameObjHandle;
        transition.mSourcePos = pos;
        transition.mSourceRight = axes.GetRight();
        transition.mSourceUp = axes.GetUp();
        transition.mSourceFront = axes.GetAt();
        transition.muiTransitionType = kind;
        return transition;
    }

    static void ExpectNear(const BXVector3& a, const BXVector3& b, float eps = kEps)
    {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }

    static inline BoneCameraRig* sBones = nullptr;
    API3dObj m3dObjApi{};
    API3dObj* mPrevious3dObj = nullptr;
    std::map<std::pair<GameObjHandle, uint32_t>, uint32_t> mBoneNames;
    std::map<std::pair<GameObjHandle, uint32_t>, BoneFrame> mBones;
    GOGameObj* mManagerStandIn = nullptr;
    uint32_t muiManagerPriority = 5;
};
