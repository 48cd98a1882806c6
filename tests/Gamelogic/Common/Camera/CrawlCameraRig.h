// The rig of the crawl cameras: the wall rig with
// - a crawl stand-in on the hero: it answers the crawl normal (also the
//   crawl's camera up) and the crawl up from rig fields, answers the camera
//   animation with a fixed pose (offset and orientation) and keeps the last
//   angles asked, and keeps the pitch blend values it is told;
// - a camera manager stand-in that answers the slot query and names the
//   present point of interest;
// - the engine's camera delta fixed at the rig's step.
#pragma once

#include <vector>

#include "Gamelogic/Common/Camera/Camera3rdCrawl.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "WallCameraRig.h"

class CrawlCameraRig : public WallCameraRig {
protected:
    static constexpr uint32_t kMsgCrawlUp = 0xED3906BB;
    static constexpr uint32_t kMsgPitchBlend = 0xD0763B9A;
    static constexpr uint32_t kMsgIsMoving = 0x3FC77326;
    static constexpr uint32_t kMsgAirEntry = 0x5167A7F5;

    void SetUp() override
    {
        WallCameraRig::SetUp();
        sCrawl = this;
        mEngineApi.GetDeltaTime = [](DeltaTypes_e) { return kDt; };
        mRigCrawlHero = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (data != nullptr)
                sCrawl->Answer(id, data);
            return sCrawl->mRigCrawlHero(logic, id, data);
        };
        mCrawlManager = Traced("CrawlManager", GAMEOBJ_3DOBJ, 0);
        Logic(mCrawlManager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraManagerPOI::kMsgGetExclusive && data != nullptr)
                *static_cast<GameObjHandle*>(data) = sCrawl->mhPoi;
            if (id == CameraMsg::kGetCameraSlot && data != nullptr)
                static_cast<CameraManager::SlotQuery*>(data)->muiPriority = 5;
            return 1;
        };
        CameraManager::smhMyHandle = mCrawlManager->GetHandle();
        mRecord.mhManager = mCrawlManager->GetHandle();
        mPoseOri = BXMatrix3::sIdentity;
    }

    void TearDown() override
    {
        sCrawl = nullptr;
        WallCameraRig::TearDown();
    }

    void Answer(uint32_t id, void* data)
    {
        switch (id) {
        case Camera3rdCrawl::kMsgHeroCrawlCameraUp:
            *static_cast<BXVector3*>(data) = mCrawlNormal;
            break;
        case kMsgCrawlUp:
            *static_cast<BXVector3*>(data) = mCrawlUp;
            break;
        case Camera3rdCrawl::kMsgHeroUpdateCamAnim: {
            auto* pose = static_cast<CrawlCamUpdateData*>(data);
            mLastPoseRequest = *pose;
            pose->mOffset = mPoseOffset;
            pose->mOri = mPoseOri;
            break;
        }
        case kMsgPitchBlend:
            mPitchBlends.push_back(*static_cast<const float*>(data));
            break;
        default:
            break;
        }
    }

    static inline CrawlCameraRig* sCrawl = nullptr;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mRigCrawlHero;
    GOGameObj* mCrawlManager = nullptr;
    GameObjHandle mhPoi = kNoGameObjHandle;
    BXVector3 mCrawlNormal = BXVector3(0, 0, -1);
    BXVector3 mCrawlUp = BXVector3(0, 1, 0);
    BXVector3 mPoseOffset = BXVector3(0, 1, -3);
    BXMatrix3 mPoseOri;
    CrawlCamUpdateData mLastPoseRequest{};
    std::vector<float> mPitchBlends;
};
