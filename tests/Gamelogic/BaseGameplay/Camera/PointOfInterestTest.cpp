/*
 * Checks the two ways a point of interest gets into the camera manager's list and out again. A
 * PointOfInterest object registers itself from its parameter block and withdraws when terminated,
 * while data actions sent to the manager add, remove or clear entries. Both read the same record,
 * which MakeArgs fills, and the tests compare it with the manager's converted entries.
 */
#include <gtest/gtest.h>

#include "../../Common/Camera/POIRig.h"
#include "Gamelogic/BaseGameplay/Camera/PointOfInterest.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace PointOfInterestTest_cpp {

namespace {

// The registration record of a point object and of the data action.
struct POIArgs {
    BaseArgs header;
    uint32_t muiObject;
    uint32_t muiBone;
    float mfFov;
    float mfFovBlendIn;
    float mfFovBlendOut;
    float mfPanSpeed;
    float mfLockTime;
    uint32_t muiExclusive;
    float mfMaxDistance;
    uint32_t muiInstant;
    float mfVerticalFraming;
    uint32_t muiAdapt;
    uint32_t muiCurve;
    uint32_t muiKeepSelector;
    uint32_t muiKeepHeroStates;
};
static_assert(offsetof(POIArgs, muiKeepHeroStates) == CameraManagerPOI::kFieldKeepInHeroStates);

// Fills the record in data units, which registration converts: angles in degrees (45 becomes
// 0.7853982 radians) and a plain distance (20 is stored squared as 400). 0xFFFFFFFF stands for no
// object, bone or curve.
POIArgs MakeArgs(uint32_t type)
{
    return POIArgs{{sizeof(POIArgs), type, 1}, 0xFFFFFFFFu, 0xFFFFFFFFu, 45.0f, 0.25f, 0.5f, 90.0f, 1.5f, 0,
                   20.0f, 0, 0.1f, 1, 0xFFFFFFFFu, 1, 0};
}

class PointOfInterestTest : public POIRig {
protected:
    // The parameter block has to exist before the life-cycle calls, since the object takes its
    // values from it. The result is looked at only after PostInit, the last of the three.
    GOGameObj* PointObject(const POIArgs& args)
    {
        mArgs = args;
        GOGameObj* object = Object("PointOfInterest");
        gpParamBlockMgrPtr->Create(&mArgs.header, Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        return object;
    }

    POIArgs mArgs{};
};

TEST_F(PointOfInterestTest, RegistersItsOwnPlaceWithConvertedFieldsAndWithdrawsOnDestruction)
{
    GOGameObj* object = PointObject(MakeArgs(0x1));
    ASSERT_EQ(POI().GetCount(), 1u);
    const CameraManagerPOIDetails& entry = POI().GetEntry(0);
    EXPECT_EQ(entry.mhObject, object->GetHandle());
    EXPECT_EQ(entry.muiBone, CameraManagerPOIDetails::kNoBone);
    EXPECT_NEAR(entry.mfFov, 0.7853982f, 1e-6f);
    EXPECT_NEAR(entry.mfPanSpeed, 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(entry.mfLockTime, 1.5f);
    EXPECT_FLOAT_EQ(entry.mfMaxDistanceSq, 400.0f);
    EXPECT_FLOAT_EQ(entry.mfVerticalFraming, 0.1f);
    EXPECT_EQ(entry.mbAdaptDistanceToFOV, 1);
    EXPECT_EQ(entry.mbKeepWhileSelector, 1);
    EXPECT_EQ(entry.mbKeepInHeroStates, 0);
    EXPECT_EQ(entry.mhHeightCurve, kNoResourceHandle);
    EXPECT_TRUE(As<PointOfInterest>(object)->IsRegistered());

    Instance(object)->Terminate();
    // The entry is expected to be gone only after the posted messages have been processed, so the
    // count is not checked straight after Terminate.
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
    EXPECT_EQ(POI().GetCount(), 0u);
}

TEST_F(PointOfInterestTest, InactiveObjectDoesNotRegister)
{
    POIArgs args = MakeArgs(0x1);
    mArgs = args;
    GOGameObj* object = Object("PointOfInterest");
    // The steps of PointObject are written out here because the active flags must be cleared after
    // the object is made but before its life-cycle calls.
    object->flags &= ~GOGameObj::kFlagsFullyActive;
    gpParamBlockMgrPtr->Create(&mArgs.header, Instance(object)->mpParamBlock);
    Instance(object)->Constructor();
    Instance(object)->Init();
    Instance(object)->PostInit();
    EXPECT_EQ(POI().GetCount(), 0u);
}

// The data action: the named object, or the firing object when the name
// finds nothing; the unregistration action by name or by the sender.
TEST_F(PointOfInterestTest, DataActionsRegisterAndUnregister)
{
    GOGameObj* named = Point(BXVector3(0, 0, 10), 0x4E4D0001);
    GOGameObj* sender = Point(BXVector3(0, 0, 12));
    POIArgs action = MakeArgs(CameraManagerPOI::kActionRegister);
    action.muiObject = 0x4E4D0001;
    ActionContext context(sender->GetHandle(), 0);
    context.mpAction = &action.header;
    SendToManager(BaseModule::kMsgDoAction, &context);
    // No object has this name, so the second registration falls back to the sender. The context
    // points at the same record, so changing the field is enough to change what is sent.
    action.muiObject = 0x0BADBAD0;
    SendToManager(BaseModule::kMsgDoAction, &context);
    ASSERT_EQ(POI().GetCount(), 2u);
    EXPECT_EQ(POI().GetEntry(0).mhObject, named->GetHandle());
    EXPECT_EQ(POI().GetEntry(1).mhObject, sender->GetHandle());

    // 12 bytes of header and one 4-byte name make the 16 given as the size. The name 0xFFFFFFFF
    // selects no object, so the sender's entry is removed and the named one stays.
    struct {
        BaseArgs header;
        uint32_t muiObject;
    } unregister{{16, CameraManagerPOI::kActionUnregister, 1}, 0xFFFFFFFFu};
    context.mpAction = &unregister.header;
    SendToManager(BaseModule::kMsgDoAction, &context);
    ASSERT_EQ(POI().GetCount(), 1u);
    EXPECT_EQ(POI().GetEntry(0).mhObject, named->GetHandle());

    // A bare 12-byte header: clearing takes no name. One entry is still registered at this point,
    // so the final 0 is the work of this action.
    struct {
        BaseArgs header;
    } clear{{12, CameraManagerPOI::kActionClear, 1}};
    context.mpAction = &clear.header;
    SendToManager(BaseModule::kMsgDoAction, &context);
    EXPECT_EQ(POI().GetCount(), 0u);
}

} // namespace

} // namespace PointOfInterestTest_cpp
