/*
 * Checks that a follower object hands the position of a named target, plus an offset, to its
 * physics module every frame while it is following. Block writes the arguments with a position
 * helper, MakeFollower adds a physics block, and MoveTarget shifts the target between frames.
 * LastParams then decodes the record the physics module received last. Following begins at
 * activation or through the start action and ends with the stop message, and the tests run a frame
 * after each before they look at the result.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectFollowPos.h"

#include <cstring>
#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"

namespace CompositeObjectFollowPosTest_cpp {

namespace {

using FollowPos = CompositeObjectFollowPos;
constexpr uint32_t kTargetName = 0x7A9;

class CompositeObjectFollowPosTest : public CompositeObjectFixture {
protected:
    // Follow at activation as given; the helper names the target with an
    // offset of 1 up.
    static std::vector<uint8_t> Block(uint32_t followAtActivation)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kFollowPosBlock);
        w.U32(followAtActivation).U16(0).U16(0).U32(0);
        // The helper record is appended behind the fixed arguments, and its offset is measured
        // from the field that holds it. The patch must therefore come before the helper is
        // written, while Pos() still marks its start.
        w.PatchU16(FollowPos::kArgPositionHelper, static_cast<uint16_t>(w.Pos() - FollowPos::kArgPositionHelper));
        w.U32(sizeof(ParamDescBlocks::PositionHelperArgs)).U32(0x9E1).U32(1);
        w.U32(kTargetName).U32(Bits(0.0f)).U32(Bits(1.0f)).U32(Bits(0.0f)).U32(0xFFFFFFFF).U32(0);
        return w.Build();
    }

    GOGameObj* MakeFollower(uint32_t followAtActivation)
    {
        mBlockLists.push_back({Block(followAtActivation), PhysicsBlock(PhysicsFields{})});
        GOGameObj* object = Make(mBlockLists.back(), 0xF0, Args(), true, true);
        FlushAll();
        return object;
    }

    // Needs mpTarget, so a test has to build the target before it calls this.
    void MoveTarget(float x, float y, float z)
    {
        const BUVector3 position(x, y, z);
        GLAPIGameObj::SetPos(mpTarget->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    // The follow-position module's last record: tag, size, then x, y, z.
    std::vector<float> LastParams(GOGameObj* object)
    {
        const uint32_t module =
            AsComposite(object)->GetPhysicHelper().GetModuleId(CompositeObjectPhysicHelper::kFollowPositionModule);
        const std::vector<uint8_t>& bytes = mModuleParams[module];
        // Without a record of the right size the result is empty, so a comparison fails instead of
        // decoding too few bytes.
        if (bytes.size() != FollowPos::kParamsSize)
            return {};
        uint32_t words[8];
        std::memcpy(words, bytes.data(), sizeof(words));
        EXPECT_EQ(words[0], FollowPos::kParamsTag);
        // The position fills words 2 to 4, right behind tag and size; the remaining three words
        // must be 0.
        EXPECT_EQ(words[5] | words[6] | words[7], 0u);
        float xyz[3];
        std::memcpy(xyz, bytes.data() + 8, sizeof(xyz));
        return {xyz[0], xyz[1], xyz[2]};
    }

    GOGameObj* mpTarget = nullptr;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectFollowPosTest, DragsTheBodyToTheMovingTargetEveryFrame)
{
    // The target gets its name and position before the follower exists, so the first frame can
    // already find it.
    mpTarget = Built("target");
    Named(mpTarget, kTargetName);
    MoveTarget(1.0f, 0.0f, 2.0f);
    GOGameObj* object = MakeFollower(1);
    uint32_t mask = 0;
    EXPECT_EQ(Send(object, CompositeObject::kMsgPhysicsMask, &mask), 2u);
    EXPECT_EQ(mask, CompositeObjectPhysicHelper::kNeedFollowPosition);
    ASSERT_NE(AsComposite(object)->GetPhysicHelper().GetModuleId(CompositeObjectPhysicHelper::kFollowPositionModule),
              CompositeObjectPhysicHelper::kNone);

    // While it follows, the body is kept awake and the follow context has one user. The target at
    // (1, 0, 2) gives (1, 1, 2) because of the offset of 1 up.
    Frame(object, 0.1f);
    EXPECT_EQ(Modules(object).mapModules[0]->GetCurrentState(0), FollowPos::STATE_FOLLOWING_POSITION);
    EXPECT_EQ(miActivationState, PSBody::kStateActive);
    EXPECT_EQ(AsComposite(object)->GetPhysicHelper().GetContextCount(FollowPos::kFollowContext), 1u);
    EXPECT_EQ(muiContext & 8u, 8u);
    EXPECT_EQ(LastParams(object), (std::vector<float>{1.0f, 1.0f, 2.0f}));
    for (float x : {2.0f, 3.5f, -1.0f}) {
        MoveTarget(x, 4.0f, 0.0f);
        Frame(object, 0.1f);
        EXPECT_EQ(LastParams(object), (std::vector<float>{x, 5.0f, 0.0f}));
    }

    // Stop: the body sleeps again and the last user clears the context bit.
    Send(object, FollowPos::kMsgStop, nullptr);
    Frame(object, 0.1f);
    EXPECT_EQ(miActivationState, PSBody::kStateSleeping);
    EXPECT_EQ(AsComposite(object)->GetPhysicHelper().GetContextCount(FollowPos::kFollowContext), 0u);
    EXPECT_EQ(muiContext & 8u, 0u);
    // The target moves on after the stop, but the last record must stay at (-1, 5, 0), left from
    // the final step of the loop above.
    MoveTarget(9.0f, 0.0f, 0.0f);
    Frame(object, 0.1f);
    EXPECT_EQ(LastParams(object), (std::vector<float>{-1.0f, 5.0f, 0.0f}));
}

// Without following at activation a frame leaves the module in no state. After the start action
// one frame is enough to enter the following state and send (2, 1, 0), the target's position plus
// 1 up.
TEST_F(CompositeObjectFollowPosTest, WaitsForTheStartWhenNotFollowingAtActivation)
{
    mpTarget = Built("target");
    Named(mpTarget, kTargetName);
    MoveTarget(2.0f, 0.0f, 0.0f);
    GOGameObj* object = MakeFollower(0);
    Frame(object, 0.1f);
    EXPECT_EQ(Modules(object).mapModules[0]->GetCurrentState(0), BaseObject::kNoState);
    ActionContext context{kNoGameObjHandle, 0};
    BaseArgs start{BaseArgs::kHeaderSize, FollowPos::kActionStart, 1};
    context.mpAction = &start;
    Send(object, BaseLogic::kMsgDoAction, &context);
    Frame(object, 0.1f);
    EXPECT_EQ(Modules(object).mapModules[0]->GetCurrentState(0), FollowPos::STATE_FOLLOWING_POSITION);
    EXPECT_EQ(LastParams(object), (std::vector<float>{2.0f, 1.0f, 0.0f}));
}

} // namespace

} // namespace CompositeObjectFollowPosTest_cpp
