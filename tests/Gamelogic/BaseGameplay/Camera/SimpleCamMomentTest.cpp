/*
 * Runs SimpleCamMoment through its states: idle until triggered, active while its camera, timer
 * and hero hold run, and inactive afterwards until a respawn notice. Moment builds the parameter
 * block and the object and runs the first frame. The tests then send a trigger or zone notice and
 * step a frame, because the state change shows only in the next frame. Results are read from the
 * camera slot, the hero's pause count and messages, and the zone copies counted by the rig.
 */
#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Camera/SimpleCamMoment.h"
#include "MomentRig.h"

namespace SimpleCamMomentTest_cpp {

namespace {

constexpr uint32_t kTriggerZoneName = 0x20AE0001;
constexpr uint32_t kBlockName = 0x20AE0100;
// More than the number of blocking zones a moment keeps, so that the cap can be tested.
constexpr uint32_t kMaxArgZones = 7;

struct MomentArgs {
    BaseArgs header;
    uint32_t muiCamera;
    float mfDuration;
    uint16_t muiZonesOffset;
    uint16_t muiZonesCount;
    uint32_t muiTriggerZone;
    uint32_t muiPriority;
    uint32_t muiLayer;
    uint32_t muiHold;
    struct Zone {
        BaseArgs header;
        uint32_t muiName;
    } maZones[kMaxArgZones];
};
static_assert(offsetof(MomentArgs, muiHold) == SimpleCamMoment::kArgHeroHold);

class SimpleCamMomentTest : public MomentRig {
protected:
    // Builds a moment that is ready to be triggered. Zones and a replacement camera must be set up
    // before the call, because the object looks them up by name.
    GOGameObj* Moment(uint32_t zoneCount, uint32_t triggerZone, uint32_t hold, float duration = 1.0f)
    {
        mArgs = MomentArgs{};
        mArgs.header = {sizeof(MomentArgs), 0x3, 1};
        mArgs.muiCamera = kMomentCameraName;
        mArgs.mfDuration = duration;
        // Counted from the offset field itself: maZones begins at byte 40 and the field lies at
        // 20, so the value is 20.
        mArgs.muiZonesOffset = offsetof(MomentArgs, maZones) - offsetof(MomentArgs, muiZonesOffset);
        mArgs.muiZonesCount = static_cast<uint16_t>(zoneCount);
        // All seven elements are filled whatever zoneCount is; the count alone decides how many
        // the moment sees.
        for (uint32_t i = 0; i < kMaxArgZones; ++i)
            mArgs.maZones[i] = {{16, 0x4, 1}, kBlockName + i};
        mArgs.muiTriggerZone = triggerZone;
        // Priority 6 and layer 2 are the slot that MomentSlot reads, so the two places must change
        // together.
        mArgs.muiPriority = 6;
        mArgs.muiLayer = 2;
        mArgs.muiHold = hold;
        GOGameObj* object = Object("SimpleCamMoment");
        gpParamBlockMgrPtr->Create(&mArgs.header, Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        // The first frame brings the moment into idle. Triggers are ignored in other states, so
        // without it a test's first trigger could be lost.
        StepWith(object);
        return object;
    }

    GameObjHandle MomentSlot() { return TheManager(mManager)->GetSlot(6, 2); }

    // Plays the zone manager's part: the rig's watcher sends nothing by itself, so the test
    // chooses the zone and the frame of the notice.
    void ZoneNotice(GOGameObj* moment, GameObjHandle zone)
    {
        ZoneManager::ZoneReport_MsgData report{0, zone};
        Send(moment, ZoneManager::kMsgZoneEntered, &report);
    }

    MomentArgs mArgs{};
};

// Entered through the trigger zone; smooth pause; a respawn notice in the
// middle ends the hold and the camera (hold count back to 0, camera gone).
TEST_F(SimpleCamMomentTest, LifecycleWithRespawnInTheMiddle)
{
    Zone(kTriggerZoneName);
    GOGameObj* moment = Moment(0, kTriggerZoneName, SimpleCamMoment::HERO_HOLD_SMOOTH_PAUSE);
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_IDLE);
    EXPECT_EQ(As<SimpleCamMoment>(moment)->GetWatcher(), mWatcher->GetHandle());
    EXPECT_EQ(Received("Watcher", ZoneManager::kMsgActivate), 1u);
    EXPECT_EQ(Received("Watcher", ZoneManager::kMsgSetListener), 1u);

    // Another zone's notice does nothing.
    ZoneNotice(moment, 0x7FFF0001);
    // A full frame is run before the check, since a wrongly accepted notice would show only then.
    StepWith(moment);
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_IDLE);

    ZoneNotice(moment, mWatcher->GetHandle());
    StepWith(moment);
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_ACTIVE);
    // The watcher is given up on activation. That is why the return to idle at the end needs a
    // second zone copy.
    EXPECT_EQ(As<SimpleCamMoment>(moment)->GetWatcher(), kNoGameObjHandle);
    EXPECT_EQ(MomentSlot(), mMomentCamera->GetHandle());
    EXPECT_EQ(miHeroPauseCount, 1);

    Send(moment, SimpleCamMoment::kMsgRespawnNotice, nullptr);
    StepWith(moment);
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_IDLE);
    EXPECT_EQ(miHeroPauseCount, 0);
    EXPECT_EQ(MomentSlot(), kNoGameObjHandle);
    // Idle again: a new watcher listens for the next entry.
    EXPECT_EQ(muiZoneCopies, 2u);
}

TEST_F(SimpleCamMomentTest, TimerEndsTheMomentWithHoldReleaseUnregistrationAndReset)
{
    // With no trigger zone named there is nothing to watch, so no zone copy is made and the moment
    // waits for a trigger message.
    GOGameObj* moment = Moment(0, 0xFFFFFFFFu, SimpleCamMoment::HERO_HOLD_UNATTACKABLE, 1.0f);
    EXPECT_EQ(muiZoneCopies, 0u);
    CameraTrace().clear();
    Send(moment, SimpleCamMoment::kMsgTriggerB, nullptr);
    StepWith(moment);
    EXPECT_EQ(MomentSlot(), mMomentCamera->GetHandle());
    EXPECT_EQ(Received("Hero", SimpleCamMoment::kMsgHeroHold), 1u);
    // Set to 0 by hand so that the 1 expected at the end proves the manager was reset.
    BaseCameraController::smbManualControlActivated = 0;
    std::string states;
    // The frame that entered the active state counts towards the time: with the three 2s here it
    // makes 4 x 0.25 s = 1 s, and the next frame is inactive.
    for (int i = 0; i < 5; ++i) {
        StepWith(moment);
        states += char('0' + CurrentState(moment));
    }
    // 1 s at 0.25 s a frame: ends in the fourth frame after entering.
    EXPECT_EQ(states, "22200");
    // The same message both takes and releases the hold, hence two in all.
    EXPECT_EQ(Received("Hero", SimpleCamMoment::kMsgHeroHold), 2u);
    EXPECT_EQ(MomentSlot(), kNoGameObjHandle);
    // The manager's reset gives manual control back.
    EXPECT_EQ(BaseCameraController::smbManualControlActivated, 1);
    // Triggers outside idle do nothing.
    Send(moment, SimpleCamMoment::kMsgTriggerA, nullptr);
    StepWith(moment);
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_INACTIVE);
}

TEST_F(SimpleCamMomentTest, BlockedMomentStaysInactiveUntilRespawn)
{
    // The hero will stand in the second zone of the list, so the check has to go on past a first
    // zone that does not block.
    GOGameObj* block = Zone(kBlockName + 1);
    Zone(kBlockName);
    GOGameObj* moment = Moment(2, 0xFFFFFFFFu, SimpleCamMoment::HERO_HOLD_SMOOTH_PAUSE);
    mHeroInZones.insert(block->GetHandle());
    CameraTrace().clear();
    Send(moment, SimpleCamMoment::kMsgActivate, nullptr);
    StepWith(moment);
    // A blocked trigger uses the moment up: it goes to inactive instead of staying idle, without
    // pausing the hero.
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_INACTIVE);
    EXPECT_TRUE(TraceOf("MomentCam").empty());
    EXPECT_EQ(muiHeroPauseMessages, 0u);
    // Leaving the zone is not enough. The trigger below is still ignored, because only a respawn
    // notice makes the moment idle again.
    mHeroInZones.clear();
    Send(moment, SimpleCamMoment::kMsgTriggerC, nullptr);
    StepWith(moment);
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_INACTIVE);

    Send(moment, SimpleCamMoment::kMsgRespawnNotice, nullptr);
    // This frame completes the return to idle; a trigger sent before it would still meet the
    // inactive state.
    StepWith(moment);
    Send(moment, SimpleCamMoment::kMsgTriggerC, nullptr);
    StepWith(moment);
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_ACTIVE);
    EXPECT_EQ(MomentSlot(), mMomentCamera->GetHandle());
}

TEST_F(SimpleCamMomentTest, RefusedCameraStillRunsTimerHoldAndEnd)
{
    Rig(mMomentCamera)->mbTraced = true;
    // A registration probability of 0: the camera refuses.
    mEditArgs = [](CameraArgs& args) { args.mfProbability = 0.0f; };
    GOGameObj* refusing = Camera("Refusing", BXVector3(0, 0, 0), 1.0f, 1.0f, -1.0f, GAMEOBJ_BASE);
    // Gives the camera name to the refusing camera before the moment is made, so the moment finds
    // this one.
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kMomentCameraName, refusing->GetHandle());
    GOGameObj* moment = Moment(0, 0xFFFFFFFFu, SimpleCamMoment::HERO_HOLD_SMOOTH_PAUSE, 0.5f);
    Send(moment, SimpleCamMoment::kMsgTriggerA, nullptr);
    StepWith(moment);
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_ACTIVE);
    // The slot stays empty, yet the moment is active and the hero paused: the refusal does not
    // cancel the rest.
    EXPECT_EQ(MomentSlot(), kNoGameObjHandle);
    EXPECT_EQ(miHeroPauseCount, 1);
    BaseCameraController::smbManualControlActivated = 0;
    // 0.5 s is two frames including the entering one, so the moment is over within these three and
    // stays inactive.
    for (int i = 0; i < 3; ++i)
        StepWith(moment);
    EXPECT_EQ(CurrentState(moment), SimpleCamMoment::STATE_INACTIVE);
    EXPECT_EQ(miHeroPauseCount, 0);
    EXPECT_EQ(BaseCameraController::smbManualControlActivated, 1);
}

TEST_F(SimpleCamMomentTest, KeepsFiveBlockingZonesAndAnswersDuration)
{
    for (uint32_t i = 0; i < kMaxArgZones; ++i)
        Zone(kBlockName + i);
    GOGameObj* moment = Moment(kMaxArgZones, 0xFFFFFFFFu, SimpleCamMoment::HERO_HOLD_NONE, 2.0f);
    // Seven zones exist and are listed, but the moment stops at its limit.
    EXPECT_EQ(As<SimpleCamMoment>(moment)->GetBlockingZoneCount(), SimpleCamMoment::kMaxBlockingZones);
    float duration = 0.0f;
    Send(moment, SimpleCamMoment::kMsgGetDuration, &duration);
    EXPECT_FLOAT_EQ(duration, 2.0f);
    float longer = 3.0f;
    Send(moment, SimpleCamMoment::kMsgSetDuration, &longer);
    EXPECT_FLOAT_EQ(As<SimpleCamMoment>(moment)->GetDuration(), 3.0f);
}

TEST_F(SimpleCamMomentTest, ZoneArrayWithShortElementsCountsAsEmpty)
{
    mArgs = MomentArgs{};
    // The counterpart with full 16-byte elements: the same array counts as 3, so the 0 below comes
    // from the element size alone.
    GOGameObj* moment = Moment(3, 0xFFFFFFFFu, SimpleCamMoment::HERO_HOLD_NONE);
    EXPECT_EQ(As<SimpleCamMoment>(moment)->GetBlockingZoneCount(), 3u);
    // Elements of 12 bytes hold no name.
    for (auto& zone : mArgs.maZones)
        zone.header.muiSize = 12;
    // Built by hand because Moment would fill mArgs again and undo the shortened sizes. No frame
    // is needed, as the zones are counted by the end of Init.
    GOGameObj* shortZones = Object("SimpleCamMoment");
    gpParamBlockMgrPtr->Create(&mArgs.header, Instance(shortZones)->mpParamBlock);
    Instance(shortZones)->Constructor();
    Instance(shortZones)->Init();
    EXPECT_EQ(As<SimpleCamMoment>(shortZones)->GetBlockingZoneCount(), 0u);
}

} // namespace

} // namespace SimpleCamMomentTest_cpp
