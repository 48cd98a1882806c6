// The points-of-interest rig with what the camera moments and the
// interactive look-at talk to: a zone family whose zones hold the hero when
// the test says so, a zone-manager stand-in (the copy of the template zone
// is a traced "Watcher" object, and the test delivers its ZoneEntered
// notice on the frame it chooses), and a camera named for the level data.
#pragma once

#include <set>

#include "../../Common/Camera/POIRig.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"

class MomentRig : public POIRig {
protected:
    static constexpr uint32_t kMomentCameraName = 0x0CA11111;

    void SetUp() override
    {
        POIRig::SetUp();
        sMomentRig = this;
        mPrevZone = gpAPIZone;
        mZoneFamily.Init();
        mZone = *mZoneFamily.GetAPI();
        mZone.IsObjInZone = [](GameObjHandle zone, GetObjParams*, GameObjHandle, GetObjParams*) {
            return sMomentRig->mHeroInZones.count(zone) != 0;
        };
        gpAPIZone = &mZone;
        mPrevGameObj = gpAPIGameObj;
        mGameObjTable = *gpAPIGameObj;
        mGameObjTable.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) {
            ++sMomentRig->muiZoneCopies;
            return sMomentRig->mWatcher->GetHandle();
        };
        gpAPIGameObj = &mGameObjTable;
        mWatcher = Traced("Watcher", GAMEOBJ_3DOBJ, 0);
        // Level cameras are plain objects.
        mMomentCamera = Camera("MomentCam", BXVector3(0, 5, 0), 1.0f, 1.0f, -1.0f, GAMEOBJ_BASE);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kMomentCameraName, mMomentCamera->GetHandle());
    }

    void TearDown() override
    {
        gpAPIGameObj = mPrevGameObj;
        gpAPIZone = mPrevZone;
        sMomentRig = nullptr;
        POIRig::TearDown();
    }

    // A zone object of the level with its name.
    GOGameObj* Zone(uint32_t name) { return Plain(GAMEOBJ_ZONE, name); }

    // One frame of the object and of the manager.
    void StepWith(GOGameObj* object, float dt = kStep)
    {
        Frame(object, dt);
        Step(dt);
    }

    GOGameObj* mWatcher = nullptr;
    GOGameObj* mMomentCamera = nullptr;
    std::set<GameObjHandle> mHeroInZones;
    uint32_t muiZoneCopies = 0;
    // The object family the rig installs; tests may replace more slots.
    APIGameObj mGameObjTable{};

private:
    static inline MomentRig* sMomentRig = nullptr;
    APIZone* mPrevZone = nullptr;
    GLAPIZone mZoneFamily;
    APIZone mZone{};
    APIGameObj* mPrevGameObj = nullptr;
};
