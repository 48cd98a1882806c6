/*
 * Drives the camera manager's lens properties module through the same messages and static calls
 * the game uses, then compares the lens values on screen with what the module has stored. Each
 * test calls Start, which puts the lens defaults in place, creates the manager and runs one frame.
 * Set, Clear and Query then file, withdraw and read requests, and further frames let the blends
 * run. Requests sit in one record per lens, with an entry per property and priority; the highest
 * one set is what the lens moves toward. The expected frame counts rest on 60 frames a second, so
 * 15 frames are 0.25 s.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CameraRig.h"
#include "Engine/Animation/AnimType/ANCamera.h"
#include "Gamelogic/Common/Camera/CamProperties.h"
#include "Gamelogic/Common/Camera/CamPropertyGetValue.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CameraManagerCameraProperties.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraManagerCameraPropertiesTest_cpp {

namespace {

// A request with this duration stays until it is cleared.
constexpr float kNoLimit = CamPropertyData::kNoDuration;
constexpr float kDefaultFovDegrees = 60.0f;

class CameraManagerCameraPropertiesTest : public CameraRig {
protected:
    void SetUp() override
    {
        // The rig is set up first and the lens values are overwritten after it. They match the
        // defaults that Start puts in place, so an untouched lens shows no movement in the first
        // frames.
        CameraRig::SetUp();
        mfFov = kDefaultFovDegrees * skfDegToRad;
        mfNear = 0.1f;
        mfFar = 100.0f;
    }

    // The manager with its property module switched on and quiet; the lens
    // defaults are 60 degrees, 0.1 and 100 unless the test removed them.
    GOGameObj* Start(bool defaults = true)
    {
        // The block is in place before the manager exists and runs its first frame, so the
        // defaults are there whenever the module reads them. It holds the field of view in
        // degrees, while the lens works in radians.
        if (defaults)
            ParamBlock(CameraManagerCameraProperties::kLensDefaultsName, kDefaultFovDegrees, 0.1f, 100.0f);
        GOGameObj* manager = Manager();
        RunFrame(manager);
        return manager;
    }

    // Const on purpose of use: the tests look at records and states here, but change them through
    // messages and static calls.
    const CameraManagerCameraProperties& Module(GOGameObj* manager) { return TheManager(manager)->GetProperties(); }

    // The defaults give a request that stays until cleared and has no blend-out time. Tests that
    // check a slow return have to pass blendOut themselves.
    static void Set(GameObjHandle lens, CamProperties_e property, float value, uint32_t priority, float blendIn,
                    float blendOut = 0.0f, float duration = kNoLimit)
    {
        CameraManager::CameraPropertiesSetValue(lens, property, value, static_cast<Enums::CameraPriority_e>(priority),
                                                blendIn, blendOut, duration);
    }

    void Clear(GameObjHandle lens, CamProperties_e property, uint32_t priority)
    {
        // No value travels with a clear: property, priority and lens name the entry, and the
        // module falls back to what is left in the record.
        CamPropertySet set{property, priority, lens};
        SendToManager(CameraMsg::kPropertyClear, &set);
    }

    float Query(GameObjHandle lens, uint8_t property)
    {
        // The handler writes its answer into the struct. Starting at -1 keeps an unanswered query
        // apart from the 0 that is answered for an unknown property or a lens without a record.
        CamPropertyGetValue query{property, 0, lens, -1.0f};
        SendToManager(CameraMsg::kPropertyGetValue, &query);
        return query.mfValue;
    }

    void Frames(GOGameObj* manager, int count)
    {
        for (int i = 0; i < count; ++i)
            RunFrame(manager);
    }

    GameObjHandle MainLens() const { return mLens->GetHandle(); }
};

TEST_F(CameraManagerCameraPropertiesTest, HigherPriorityWinsAndHandsBackOverItsBlendOut)
{
    GOGameObj* manager = Start();
    const GameObjHandle lens = MainLens();
    // Values are in radians. This entry stays set under the later one of priority 7 and is what
    // the lens returns to.
    Set(lens, CAMPROPERTY_FOV, 0.9f, 3, 0.0f);
    RunFrame(manager);
    EXPECT_FLOAT_EQ(mfFov, 0.9f) << "blend-in 0 jumps";

    Set(lens, CAMPROPERTY_FOV, 1.2f, 7, 0.5f, 0.35f);
    // 15 frames are 0.25 s of the 0.5 s blend-in: 0.9 + (1.2 - 0.9) * 0.5 = 1.05.
    Frames(manager, 15);
    EXPECT_NEAR(mfFov, 1.05f, 1e-4f) << "half way after half the blend-in";
    Frames(manager, 15);
    EXPECT_NEAR(mfFov, 1.2f, 1e-5f);

    // Stored for later: nothing moves on screen.
    Set(lens, CAMPROPERTY_FOV, 0.8f, 3, 0.0f);
    Frames(manager, 2);
    EXPECT_FLOAT_EQ(mfFov, 1.2f);
    // A query answers with the value of the highest priority set, not with the one stored last.
    EXPECT_FLOAT_EQ(Query(lens, CAMPROPERTY_FOV), 1.2f);

    // The cleared entry's own blend-out of 0.35 s, or 21 frames, governs the way back, although
    // the entry below has a blend-in of 0. After 20 frames a linear blend stands at about 1.2 -
    // 0.4 * 20 / 21 = 0.819, still above 0.801; two more frames finish it.
    Clear(lens, CAMPROPERTY_FOV, 7);
    Frames(manager, 20);
    EXPECT_GT(mfFov, 0.8f + 1e-3f) << "0.35 s not yet over";
    Frames(manager, 2);
    EXPECT_FLOAT_EQ(mfFov, 0.8f);
    EXPECT_FLOAT_EQ(Query(lens, CAMPROPERTY_FOV), 0.8f);
    // The state is checked a little after the blend has ended, to leave the module frames in which
    // to settle.
    Frames(manager, 2);
    EXPECT_EQ(Module(manager).GetCurrentState(0), CameraManagerCameraProperties::kStateQuiet);
}

TEST_F(CameraManagerCameraPropertiesTest, TimedRequestWithdrawsItself)
{
    GOGameObj* manager = Start();
    const GameObjHandle lens = MainLens();
    // No blend-in, 0.5 s blend-out and a life of 2 s, which is 120 frames.
    Set(lens, CAMPROPERTY_FAR, 50.0f, 1, 0.0f, 0.5f, 2.0f);
    RunFrame(manager);
    EXPECT_FLOAT_EQ(mfFar, 50.0f);
    EXPECT_EQ(Module(manager).GetRecord(0)->GetTimedCount(), 1);
    // 119 frames have now run since the request, one short of its 2 s, so the value still holds in
    // full.
    Frames(manager, 118);
    EXPECT_FLOAT_EQ(mfFar, 50.0f);
    EXPECT_EQ(Module(manager).GetCurrentState(0), CameraManagerCameraProperties::kStateUpdating)
        << "a timed entry keeps the module busy";
    // With 122 frames the time is over: the entry has left the timed count and the blend-out is
    // under way, but the far plane is not back at 100 yet.
    Frames(manager, 3);
    EXPECT_EQ(Module(manager).GetRecord(0)->GetTimedCount(), 0);
    EXPECT_LT(mfFar, 100.0f);
    // The blend-out of 0.5 s takes 30 frames; 31 more are sure to pass its end.
    Frames(manager, 31);
    EXPECT_FLOAT_EQ(mfFar, 100.0f) << "back to the default over the blend-out";
    Frames(manager, 2);
    EXPECT_EQ(Module(manager).GetCurrentState(0), CameraManagerCameraProperties::kStateQuiet);
}

TEST_F(CameraManagerCameraPropertiesTest, RequestsOutsideTheTableOrAtTheDefaultAreIgnored)
{
    GOGameObj* manager = Start();
    const GameObjHandle lens = MainLens();
    struct Case {
        uint8_t property;
        uint32_t priority;
    };
    // Priority 0 is the place of the default and cannot be requested. Properties 3 and 9 are not
    // known to the module, and priorities 14 and 0xFFFFFFFF lie past the end of the table.
    const Case refused[] = {
        {CAMPROPERTY_FOV, 0}, {3, 5}, {9, 5}, {CAMPROPERTY_NEAR, 14}, {CAMPROPERTY_FAR, 0xFFFFFFFF}};
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << int{c.property} << " " << c.priority);
        // 7.0 differs from all three defaults, so a request that was stored after all would show
        // in the checks below.
        CamPropertySetData request{0.0f, 0.0f, 7.0f, 0.0f, kNoLimit, c.property, c.priority, lens};
        // The answer is 1 even for a refused request, so it says nothing about whether a value was
        // stored.
        EXPECT_EQ(SendToManager(CameraMsg::kPropertySet, &request), 1u);
        CamPropertySet clear{c.property, c.priority, lens};
        EXPECT_EQ(SendToManager(CameraMsg::kPropertyClear, &clear), 1u);
        RunFrame(manager);
    }
    EXPECT_FLOAT_EQ(mfFov, kDefaultFovDegrees * skfDegToRad);
    EXPECT_FLOAT_EQ(mfNear, 0.1f);
    EXPECT_FLOAT_EQ(mfFar, 100.0f);
    CamPropertyGetValue query{9, 0, lens, -1.0f};
    SendToManager(CameraMsg::kPropertyGetValue, &query);
    // An unknown property is answered with 0, which overwrites the -1 put in beforehand.
    EXPECT_EQ(query.mfValue, 0.0f);

    // Clearing an entry that holds nothing leaves the lens alone.
    Clear(lens, CAMPROPERTY_NEAR, 4);
    RunFrame(manager);
    EXPECT_FLOAT_EQ(mfNear, 0.1f);
}

TEST_F(CameraManagerCameraPropertiesTest, RestoreWithoutTimeJumpsToTheActiveValues)
{
    GOGameObj* manager = Start();
    const GameObjHandle lens = MainLens();
    // With a blend-in of 10 s, one frame covers 1/600 of the way from 0.1 to 0.5, so the near
    // plane has barely moved when the restore comes.
    Set(lens, CAMPROPERTY_NEAR, 0.5f, 4, 10.0f);
    RunFrame(manager);
    EXPECT_LT(mfNear, 0.5f);
    mfFov = 2.0f; // moved behind the module's back
    CameraManagerCameraProperties::RestoreData restore{lens, 0.0f};
    SendToManager(CameraMsg::kPropertyRestore, &restore);
    RunFrame(manager);
    EXPECT_FLOAT_EQ(mfNear, 0.5f);
    // The restore also writes a property nobody has requested: the field of view goes back to its
    // default.
    EXPECT_FLOAT_EQ(mfFov, kDefaultFovDegrees * skfDegToRad);
}

TEST_F(CameraManagerCameraPropertiesTest, FiveLensesAtMostAndKilledLensesCompact)
{
    GOGameObj* manager = Start();
    std::vector<GOGameObj*> lenses;
    for (int i = 0; i < 5; ++i) {
        lenses.push_back(NewLens(0));
        // These values differ from the defaults and from the 0.5 requested below, so each check
        // can tell where a number came from.
        mOtherLenses[lenses.back()->GetHandle()] = {1.0f, 0.2f, 50.0f};
    }
    for (int i = 0; i < 5; ++i)
        Set(lenses[i]->GetHandle(), CAMPROPERTY_FOV, 0.5f, 2, 0.0f);
    // The main lens took the first place at start: the fifth extra lens is
    // the sixth and gets nothing.
    EXPECT_EQ(Query(lenses[4]->GetHandle(), CAMPROPERTY_FOV), 0.0f);
    RunFrame(manager);
    EXPECT_FLOAT_EQ(mOtherLenses[lenses[3]->GetHandle()].mfFov, 0.5f);
    EXPECT_FLOAT_EQ(mOtherLenses[lenses[4]->GetHandle()].mfFov, 1.0f);
    // The lens itself has a near plane of 0.2; the answer of 0.1 shows that the defaults take
    // precedence when a record is made.
    EXPECT_FLOAT_EQ(Query(lenses[0]->GetHandle(), CAMPROPERTY_NEAR), 0.1f) << "made from the defaults";

    lenses[0]->Kill();
    // Sent before the next frame, while the dead lens still has its record. The pending change has
    // to survive the move to a lower place.
    Set(lenses[1]->GetHandle(), CAMPROPERTY_FOV, 0.7f, 2, 0.0f);
    RunFrame(manager);
    // The records behind the dead one move down and keep their order: main lens, then extra lenses
    // 1, 2 and 3. That leaves the fifth place empty.
    EXPECT_EQ(Module(manager).GetRecord(0)->GetLens(), MainLens());
    EXPECT_EQ(Module(manager).GetRecord(1)->GetLens(), lenses[1]->GetHandle());
    EXPECT_EQ(Module(manager).GetRecord(3)->GetLens(), lenses[3]->GetHandle());
    EXPECT_EQ(Module(manager).GetRecord(4), nullptr);
    EXPECT_FLOAT_EQ(mOtherLenses[lenses[1]->GetHandle()].mfFov, 0.7f) << "the moved record still updates";
}

// A package without the lens defaults: records start from the lens's own
// values and the default field of view is the main lens's.
TEST_F(CameraManagerCameraPropertiesTest, WithoutLensDefaultsTheLensValuesStandIn)
{
    // Set before Start, because without the block the module takes its default from the lens as it
    // finds it.
    mfFov = 0.75f;
    GOGameObj* manager = Start(false);
    float fov = 0.0f;
    SendToManager(CameraMsg::kPropertyDefaultFOV, &fov);
    EXPECT_FLOAT_EQ(fov, 0.75f);
    RunFrame(manager);
    EXPECT_FLOAT_EQ(mfFov, 0.75f);
    EXPECT_FLOAT_EQ(Query(MainLens(), CAMPROPERTY_FAR), 100.0f);
}

TEST_F(CameraManagerCameraPropertiesTest, DefaultFieldOfViewInRadians)
{
    Start();
    float fov = 0.0f;
    SendToManager(CameraMsg::kPropertyDefaultFOV, &fov);
    // The block says 60 degrees, the message answers about 1.0472 radians.
    EXPECT_FLOAT_EQ(fov, kDefaultFovDegrees * skfDegToRad);
}

TEST_F(CameraManagerCameraPropertiesTest, AnimatedFieldOfViewHoldsItsPriority)
{
    GOGameObj* manager = Start();
    // The animation update names no lens; it goes to the camera entered for the player here.
    PlayerData::smPlayerInfo.mahCameras[0] = MainLens();
    CameraAnimUpdate_MsgData update{};
    update.mfFov = 0.5f;
    CameraManager::HandleCameraAnimUpdate(update);
    RunFrame(manager);
    EXPECT_FLOAT_EQ(mfFov, kDefaultFovDegrees * skfDegToRad) << "without the flag nothing happens";

    update.muiFlags = CameraManager::kAnimFlagFov;
    CameraManager::HandleCameraAnimUpdate(update);
    // The entry of priority 10 is filled during the call, before another frame runs.
    const CamPropertyData& entry = Module(manager).GetRecord(0)->GetEntry(CAMPROPERTY_FOV, 10);
    EXPECT_FLOAT_EQ(entry.mfValue, 0.5f);
    EXPECT_FLOAT_EQ(entry.mfBlendIn, 0.1f);
    EXPECT_FLOAT_EQ(entry.mfBlendOut, 0.5f);
    // The blend-in of 0.1 s is 6 frames, so 7 complete it.
    Frames(manager, 7);
    EXPECT_FLOAT_EQ(mfFov, 0.5f);

    // A field of view of 0 with the flag still set withdraws the entry instead of storing a zero.
    update.mfFov = 0.0f;
    CameraManager::HandleCameraAnimUpdate(update);
    EXPECT_FALSE(Module(manager).GetRecord(0)->GetEntry(CAMPROPERTY_FOV, 10).IsSet());
}

// A camera with lens values in its arguments asks for them at its own
// priority while active and withdraws them when it leaves its slot.
TEST_F(CameraManagerCameraPropertiesTest, CameraArgumentsRequestTheLensAtTheCameraPriority)
{
    GOGameObj* manager = Start();
    PlayerData::smPlayerInfo.mahCameras[0] = MainLens();
    // The hook has to be in place before Camera builds the object whose arguments it edits. The
    // near plane is left alone, which is why no request for it may appear later.
    mEditArgs = [](CameraArgs& args) {
        args.mfFov = 90.0f;
        args.mfFar = 40.0f;
    };
    GOGameObj* camera = Camera("A", {0, 0, -5});
    Register(camera, 5, 0);
    RunFrame(manager);
    RunFrame(manager);
    const CamProperties* record = Module(manager).GetRecord(0);
    // Camera arguments give the angle in degrees; the record keeps radians.
    EXPECT_FLOAT_EQ(record->GetEntry(CAMPROPERTY_FOV, 5).mfValue, 90.0f * skfDegToRad);
    EXPECT_FLOAT_EQ(record->GetEntry(CAMPROPERTY_FAR, 5).mfValue, 40.0f);
    EXPECT_FALSE(record->GetEntry(CAMPROPERTY_NEAR, 5).IsSet());
    EXPECT_FLOAT_EQ(mfFov, 90.0f * skfDegToRad);

    // The camera sits at priority 5, layer 0. The values 14 and 3 match any priority and layer, so
    // the handle alone picks it out, and its requests are gone before another frame runs.
    Unregister(14, 3, camera->GetHandle());
    EXPECT_FALSE(record->GetEntry(CAMPROPERTY_FOV, 5).IsSet());
    EXPECT_FALSE(record->GetEntry(CAMPROPERTY_FAR, 5).IsSet());
}

} // namespace

} // namespace CameraManagerCameraPropertiesTest_cpp
