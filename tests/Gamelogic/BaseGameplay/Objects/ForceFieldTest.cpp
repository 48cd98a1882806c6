// The force field: switching on and off through its material animations,
// the lists each step fires (silent after a restore), the end reports it
// takes as its own, a model without animations, the primitive cache and a
// checkpoint restore.
#include <gtest/gtest.h>

#include <vector>

#include "Gamelogic/BaseGameplay/Objects/ForceField.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "PlacedObjFixture.h"

namespace ForceFieldTest_cpp {

namespace {

using FF = ForceField;

// The name of the material, followed by the names of its three animations. There is none for the
// disabled state.
constexpr uint32_t kMaterialName = 0xAA0;
constexpr uint32_t kEnablingName = 0xAA1, kEnabledName = 0xAA2, kDisablingName = 0xAA3;
constexpr uint32_t kEnabling = 0x31, kEnabled = 0x32, kDisabling = 0x33, kDisabled = 0x34, kEnabledAlways = 0x35,
                   kDisabledAlways = 0x36;

// Drives a field by switch actions and by the end reports of its material animations. A field with
// a model block stays in enabling or disabling until EndMaterialAnim is called, since the tests
// send those reports themselves.
class ForceFieldTest : public PlacedObjFixture {
protected:
    // Makes the material and the animation names known but adds no model block, because some tests
    // need a field without one.
    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        Persistence();
        for (uint32_t name : {kMaterialName, kEnablingName, kEnabledName, kDisablingName})
            mMaterials.insert(name);
    }

    // Must be called before MakeField, as the tests below do, for the field to find its material
    // and animations when it is created.
    void WithModel()
    {
        TriggerArgs block(28);
        block.U32(4, FF::kModelBlockType)
            .U32(FF::kModelMaterialOffset, kMaterialName)
            .U32(FF::kModelEnablingOffset, kEnablingName)
            .U32(FF::kModelEnabledOffset, kEnabledName)
            .U32(FF::kModelDisablingOffset, kDisablingName);
        ModelBlock(block);
    }

    // Each list has its own code. The two Always lists also fire when a state is entered silently,
    // at the start or after a restore, while the other four need a real switch.
    static TriggerArgs Args(bool startEnabled)
    {
        TriggerArgs args(40);
        args.U32(FF::kStartEnabledOffset, startEnabled ? 1 : 0)
            .List(FF::kOnEnablingOffset, {{kTarget, kEnabling}})
            .List(FF::kOnEnabledOffset, {{kTarget, kEnabled}})
            .List(FF::kOnDisablingOffset, {{kTarget, kDisabling}})
            .List(FF::kOnDisabledOffset, {{kTarget, kDisabled}})
            .List(FF::kOnEnabledAlwaysOffset, {{kTarget, kEnabledAlways}})
            .List(FF::kOnDisabledAlwaysOffset, {{kTarget, kDisabledAlways}});
        return args;
    }

    GOGameObj* MakeField(bool startEnabled, bool physic = false, uint32_t name = kTriggerName)
    {
        GOGameObj* field = MakeObject("ForceField", Args(startEnabled), physic, name);
        Step(field);
        return field;
    }

    void Do(GOGameObj* field, uint32_t action)
    {
        Act(field, action);
        Step(field);
    }

    // Sends an end report and runs the transition it causes. An owner of kNoGameObjHandle stands
    // for the field itself, so a test changes just the part that should not match. The answer is
    // nonzero when the field takes the report as its own.
    uint32_t EndMaterialAnim(GOGameObj* field, MaterialAnimHandle anim, uint32_t material = kMaterialIndex,
                             GameObjHandle owner = kNoGameObjHandle)
    {
        ANMaterialAnimEnd_MsgData end{anim, material, owner == kNoGameObjHandle ? field->GetHandle() : owner,
                                      kNoMaterialAnimHandle};
        const uint32_t answer = Send(field, FF::kMsgMaterialAnimEnd, &end);
        Step(field);
        return answer;
    }
};

TEST_F(ForceFieldTest, SwitchesThroughItsAnimations)
{
    WithModel();
    GOGameObj* field = MakeField(false);
    EXPECT_EQ(CurrentState(field), FF::STATE_DISABLED);
    EXPECT_FALSE(IsOn(field));
    // Starting disabled counts as silent, so kDisabled itself does not fire.
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kDisabledAlways});

    Do(field, FF::kActionSwitchOn);
    EXPECT_TRUE(IsOn(field));
    EXPECT_EQ(CurrentState(field), FF::STATE_ENABLING);
    ASSERT_EQ(mMaterialPlays.size(), 1u);
    EXPECT_EQ(mMaterialPlays[0].anim, kEnablingName);
    EXPECT_EQ(mMaterialPlays[0].mode, FF::kPlayOnceReported);
    // The enabling animation plays once and reports its end to the field. The loop played later
    // has no target, because no end of it is awaited.
    EXPECT_EQ(mMaterialPlays[0].target, field->GetHandle());
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kEnabling});
    // Switching on again while enabling does nothing.
    Do(field, FF::kActionSwitchOn);
    EXPECT_EQ(mMaterialPlays.size(), 1u);

    EXPECT_NE(EndMaterialAnim(field, kEnablingName), 0u);
    EXPECT_EQ(CurrentState(field), FF::STATE_ENABLED);
    ASSERT_EQ(mMaterialPlays.size(), 2u);
    EXPECT_EQ(mMaterialPlays[1].anim, kEnabledName);
    EXPECT_EQ(mMaterialPlays[1].mode, FF::kPlayLoop);
    EXPECT_EQ(mMaterialPlays[1].target, kNoGameObjHandle);
    // The end report leads into the enabled state, where the plain list fires before the Always
    // one. A further switch on finds the field enabled and fires nothing.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kEnabled, kEnabledAlways}));
    Do(field, FF::kActionSwitchOn);
    EXPECT_TRUE(Fired().empty());

    Do(field, FF::kActionSwitchOff);
    EXPECT_EQ(CurrentState(field), FF::STATE_DISABLING);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kDisabling});
    // A second switch off must neither restart the disabling nor fire its list again.
    Do(field, FF::kActionSwitchOff);
    EXPECT_EQ(CurrentState(field), FF::STATE_DISABLING);
    EXPECT_TRUE(Fired().empty());
    // Switched on while disabling: enabling starts at once.
    Do(field, FF::kActionSwitchOn);
    EXPECT_EQ(CurrentState(field), FF::STATE_ENABLING);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kEnabling});
    EXPECT_EQ(mMaterialPlays.back().anim, kEnablingName);
}

TEST_F(ForceFieldTest, EndReportsOfOthersAreNotItsOwn)
{
    WithModel();
    GOGameObj* field = MakeField(false);
    Do(field, FF::kActionSwitchOn);
    // Each report differs from the awaited one in a single part: the material, then the owner,
    // then the animation. The message without data is refused as well, and the field is still
    // enabling afterwards.
    EXPECT_EQ(EndMaterialAnim(field, kEnablingName, kMaterialIndex + 1), 0u);
    EXPECT_EQ(EndMaterialAnim(field, kEnablingName, kMaterialIndex, mpTarget->GetHandle()), 0u);
    EXPECT_EQ(EndMaterialAnim(field, kEnabledName), 0u);
    EXPECT_EQ(Send(field, FF::kMsgMaterialAnimEnd, nullptr), 0u);
    EXPECT_EQ(CurrentState(field), FF::STATE_ENABLING);
}

TEST_F(ForceFieldTest, WithoutAModelBlockItSwitchesAtOnce)
{
    GOGameObj* field = MakeField(false);
    // Without a model block there is no material to animate, so the field has no end to wait for.
    EXPECT_EQ(As<FF>(field)->GetMaterial(), GLAPI3dObj::kNoIndex);
    Fired();
    Do(field, FF::kActionSwitchOn);
    EXPECT_EQ(CurrentState(field), FF::STATE_ENABLED);
    // One switch passes through enabling into enabled within the same Step, firing the lists in
    // the order of an animated switch.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kEnabling, kEnabled, kEnabledAlways}));
    Do(field, FF::kActionSwitchOff);
    EXPECT_EQ(CurrentState(field), FF::STATE_DISABLED);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kDisabling, kDisabled, kDisabledAlways}));
    EXPECT_TRUE(mMaterialPlays.empty());
}

// A silent restore skips the state lists; the next explicit switches fire
// them again.
TEST_F(ForceFieldTest, StartEnabledIsSilentUntilTheNextSwitch)
{
    WithModel();
    GOGameObj* field = MakeField(true);
    EXPECT_EQ(CurrentState(field), FF::STATE_ENABLED);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kEnabledAlways});
    ASSERT_EQ(mMaterialPlays.size(), 1u);
    // The loop of the enabled state starts directly, without the enabling animation before it.
    EXPECT_EQ(mMaterialPlays[0].anim, kEnabledName);
    Do(field, FF::kActionSwitchOff);
    EndMaterialAnim(field, kDisablingName);
    // The silence covered the start alone: kDisabled now fires along with its Always list, and the
    // switch back on fires kEnabled too.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kDisabling, kDisabled, kDisabledAlways}));
    Do(field, FF::kActionSwitchOn);
    EndMaterialAnim(field, kEnablingName);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kEnabling, kEnabled, kEnabledAlways}));
}

// The record starts the field disabled, so coming back enabled can only be due to the save. A
// field saved halfway is restored to the state it was heading for.
TEST_F(ForceFieldTest, SavedWhileEnablingComesBackEnabled)
{
    WithModel();
    GOGameObj* field = MakeField(false);
    Do(field, FF::kActionSwitchOn);
    Send(field, TriggerHelper::kMsgCheckpointReached, nullptr);
    // The save goes through the block: commit, clear, then load. Clearing in between makes sure
    // that the state comes back from the block and not from memory left over.
    PersistanceSaveData block;
    PersistanceManager::CommittedBlock_MsgData request{&block};
    GOGameObj* persistence = Game("PersistanceManager");
    Send(persistence, PersistanceManager::kMsgCommitMemory, &request);
    Send(persistence, PersistanceManager::kMsgClearMemory, nullptr);
    Send(persistence, PersistanceManager::kMsgLoadCommittedMemory, &request);

    // Drops the lists and plays of the first field, which is still there, so the checks below see
    // the restored one alone.
    Fired();
    mMaterialPlays.clear();
    // Has the same default name as the saved field, which lets it pick up that save. It enters
    // enabled silently: kEnabled is skipped and the loop is the one animation played.
    GOGameObj* restored = MakeField(false);
    EXPECT_EQ(CurrentState(restored), FF::STATE_ENABLED);
    EXPECT_TRUE(IsOn(restored));
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kEnabledAlways});
    ASSERT_EQ(mMaterialPlays.size(), 1u);
    EXPECT_EQ(mMaterialPlays[0].anim, kEnabledName);
}

// The field has a body and two primitives but no model block, so the switch off below reaches
// disabled in a single step.
TEST_F(ForceFieldTest, VisibleFieldIsInThePrimitiveCache)
{
    Primitives(2);
    GOGameObj* field = MakeField(true, true);
    // The cache flag follows the state: set while the field is enabled and gone once it is
    // disabled.
    EXPECT_NE(As<FF>(field)->GetFlags() & FF::kFlagInPrimCache, 0);
    // Both primitives get the same values, so the settings apply to the whole body and not just to
    // its first primitive.
    EXPECT_EQ(mPrimFlags, (std::vector<uint32_t>{FF::kPrimFlagCollide, FF::kPrimFlagCollide}));
    EXPECT_EQ(mPrimObjFlags, (std::vector<uint32_t>{FF::kObjColFlags, FF::kObjColFlags}));
    EXPECT_EQ(mPrimDisableFlags, (std::vector<uint32_t>{FF::kDisableColFlags, FF::kDisableColFlags}));
    EXPECT_FLOAT_EQ(mfMass, 0.0f);
    Do(field, FF::kActionSwitchOff);
    EXPECT_EQ(CurrentState(field), FF::STATE_DISABLED);
    EXPECT_EQ(As<FF>(field)->GetFlags() & FF::kFlagInPrimCache, 0);
}

} // namespace

} // namespace ForceFieldTest_cpp
