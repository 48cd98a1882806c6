// The interactive object module on a composite object: when it offers the
// hero its interaction (in reach, in his state, facing it for state 7), the
// type its block's name gives, what it tells the hero's interaction module,
// how the start message, the end and a cancel move it on.
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"

#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "../CompositeObject/CompositeObjectFixture.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectInteractive.h"
#include "Gamelogic/BaseGameplay/Objects/InteractionParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace InteractiveObjectModuleTest_cpp {

namespace {

using ObjModule = InteractiveObjectModule;
constexpr float kStep = 0.1f;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kPickUpBlock = 0x4BB1FF66;
constexpr uint32_t kObjectOnlyBlock = 0x7958AE84;
constexpr uint32_t kUnknownBlock = 0x0B10C;
constexpr float kRadius = 2.0f;
constexpr uint32_t kOnGround = 0;
constexpr uint32_t kFacing = 7;
constexpr float kfDegree = 3.14159265f / 180.0f;

struct BlockFields {
    uint32_t name = kPickUpBlock;
    float radius = kRadius;
    uint32_t heroState = kOnGround;
};

struct ArgsFields {
    uint32_t block = kPickUpBlock;
    uint32_t confirm = 0;
};

class InteractiveObjectModuleTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        mSavedInfo = PlayerData::smPlayerInfo;
        mSavedFlags = PlayerData::smuiHeroStateFlags;
        mSavedPos = PlayerData::smHeroPos;
        mpHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        smBlocks.clear();
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && smBlocks.count(name) != 0 ? name : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle handle, uint32_t index) -> GLParamBlock* {
            const auto found = smBlocks.find(handle);
            return found != smBlocks.end() && index == 0 ? &found->second.block : nullptr;
        };
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo = mSavedInfo;
        PlayerData::smuiHeroStateFlags = mSavedFlags;
        PlayerData::smHeroPos = mSavedPos;
        smBlocks.clear();
        CompositeObjectFixture::TearDown();
    }

    // The interaction block: no hero cues, the reach, the hero state, no
    // look object, cues, extra, rope points or text.
    static void AddBlock(const BlockFields& f)
    {
        romwriter::ArgsRecordWriter w(0xB10C);
        w.U32(kNone).U32(kNone).U32(kNone).F32(f.radius).U32(f.heroState).U32(kNone);
        w.U32(kNone).U32(kNone).U32(0).U32(0).U32(0).U32(kNone);
        Block& block = smBlocks[f.name];
        block.bytes = w.Build();
        block.block.SetParamBlock(reinterpret_cast<const BaseArgs*>(block.bytes.data()));
    }

    // An object of the interactive composite module, enabled, set up.
    GOGameObj* MakeInteractive(const ArgsFields& f)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kInteractiveBlock);
        w.U32(f.block).U32(kNone).U32(0).F32(0.0f);
        while (w.Pos() < ObjModule::kArgHaloObject)
            w.U32(0);
        w.U32(kNone);
        while (w.Pos() < ObjModule::kArgStartEnabled)
            w.U32(0);
        w.U32(1).U32(f.confirm).U32(kNone).U32(kNone).U32(0).U32(kNone);
        mBlockLists.push_back({w.Build()});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        Frame(object, kStep);
        return object;
    }

    static const ObjModule& Obj(GOGameObj* object)
    {
        return static_cast<CompositeObjectInteractive*>(Modules(object).mapModules[0])->GetObjModule();
    }

    // The hero where the player record has him, standing on the ground or
    // not, facing along at.
    void HeroAt(const BXVector3& position, bool onGround, const BXVector3& at = BXVector3(0.0f, 0.0f, 1.0f))
    {
        PlayerData::smHeroPos.SetTranslation(position);
        PlayerData::smuiHeroStateFlags = onGround ? 1u << kOnGround | 1u << kFacing : 0;
        const BXVector3 up(0.0f, 1.0f, 0.0f);
        GLAPIGameObj::SetPos(mpHero->GetHandle(), nullptr, &up, &at, &position);
    }

    uint8_t CanInteract(GOGameObj* object)
    {
        uint8_t answer = 7;
        Send(object, ObjModule::kMsgCanInteract, &answer);
        return answer;
    }

    void Frames(GOGameObj* object, int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame(object, kStep);
            FlushAll();
        }
    }

    struct Block {
        std::vector<uint8_t> bytes;
        GLParamBlock block;
    };
    static inline std::map<uint32_t, Block> smBlocks;
    PlayerData::PlayerInfo mSavedInfo;
    uint32_t mSavedFlags = 0;
    BXMatrix4 mSavedPos;
    GOGameObj* mpHero = nullptr;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

} // namespace

// Offered to the hero in reach standing on the ground, and taken back when
// he walks off; not offered to him in the air.
TEST_F(InteractiveObjectModuleTest, OfferedToTheHeroInReachOnTheGround)
{
    AddBlock({});
    struct Case {
        BXVector3 at;
        bool onGround;
        bool offered;
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 1.0f}, true, true},
        {{0.0f, 0.0f, 2.0f}, true, true},
        {{0.0f, 0.0f, 2.1f}, true, false},
        {{1.0f, 0.0f, 1.0f}, false, false},
    };
    for (const Case& c : cases) {
        GOGameObj* object = MakeInteractive({});
        HeroAt(c.at, c.onGround);
        Frames(object, 2);
        const uint32_t state = c.offered ? ObjModule::STATE_CAN_INTERACT : ObjModule::STATE_CANNOT_INTERACT;
        EXPECT_EQ(Obj(object).GetState(), state) << c.at.z;
        EXPECT_EQ(CanInteract(object), c.offered ? 1 : 0) << c.at.z;
        HeroAt(BXVector3(0.0f, 0.0f, 5.0f), true);
        Frames(object, 2);
        EXPECT_EQ(Obj(object).GetState(), ObjModule::STATE_CANNOT_INTERACT);
    }
}

// The block's name gives the type; an object that reads the button itself
// is never offered through the hero's interaction module.
TEST_F(InteractiveObjectModuleTest, TheBlocksNameGivesTheType)
{
    struct Case {
        uint32_t block;
        uint8_t type;
        uint8_t answer;
    };
    const Case cases[] = {{kPickUpBlock, 1, 1}, {kObjectOnlyBlock, 4, 0}, {kUnknownBlock, ObjModule::kTypeUnset, 1}};
    for (const Case& c : cases) {
        AddBlock({.name = c.block});
        GOGameObj* object = MakeInteractive({.block = c.block});
        EXPECT_EQ(Obj(object).GetInteractionType(), c.type) << c.block;
        HeroAt(BXVector3(0.0f, 0.0f, 1.0f), true);
        Frames(object, 2);
        EXPECT_EQ(CanInteract(object), c.answer) << c.block;
    }
}

// Facing the object matters only for hero state 7, from beyond the facing
// distance: within 60 degrees of it he is offered the interaction.
TEST_F(InteractiveObjectModuleTest, InStateSevenTheHeroMustFaceTheObject)
{
    AddBlock({.radius = 4.0f, .heroState = kFacing});
    for (const float off : {50.0f, 70.0f}) {
        GOGameObj* object = MakeInteractive({});
        // Three units in front of it, looking back at it turned by off.
        const float turn = off * kfDegree;
        HeroAt(BXVector3(0.0f, 0.0f, 3.0f), true, BXVector3(std::sin(turn), 0.0f, -std::cos(turn)));
        Frames(object, 2);
        const uint32_t state = off < 60.0f ? ObjModule::STATE_CAN_INTERACT : ObjModule::STATE_CANNOT_INTERACT;
        EXPECT_EQ(Obj(object).GetState(), state) << off;
    }
}

// What the hero's interaction module is told: the object, no animations of
// its own here, the hero state as the placement, the loop count of no loop,
// the object as the rope target, the type and the confirmation flag.
TEST_F(InteractiveObjectModuleTest, DescribesTheInteractionToTheHero)
{
    AddBlock({.heroState = 3});
    GOGameObj* object = MakeInteractive({.confirm = 1});
    InteractionParams params;
    Send(object, ObjModule::kMsgDescribe, &params);
    EXPECT_EQ(params.mhObject, object->GetHandle());
    EXPECT_EQ(params.mhIntroAnim, kNoResourceHandle);
    EXPECT_EQ(params.mhLoopAnim, kNoResourceHandle);
    EXPECT_EQ(params.muiPlacementKind, 3u);
    EXPECT_EQ(params.mfDistance, 0.0f);
    EXPECT_EQ(params.muiLoopCount, InteractionParams::kEndlessLoop);
    EXPECT_EQ(params.mhRopeTarget, object->GetHandle());
    EXPECT_EQ(params.mucType, InteractionParams::kTypeAnimDriven);
    EXPECT_EQ(params.muiFlags, InteractionParams::kFlagWaitForGo);
}

// The start message: at once without a confirmation to ask for, else the
// confirmation first; the hero's confirmation (byte 0) ends it at once.
TEST_F(InteractiveObjectModuleTest, TheStartMessageAsksForAConfirmationWhenWanted)
{
    AddBlock({});
    struct Case {
        uint32_t confirm;
        bool payload;
        uint8_t keep;
        uint32_t state;
    };
    const Case cases[] = {{0, false, 0, ObjModule::STATE_INTERACTING},
                          {1, false, 0, ObjModule::STATE_CONFIRMATION},
                          {1, true, 1, ObjModule::STATE_CONFIRMATION},
                          {1, true, 0, ObjModule::STATE_DONE}};
    for (const Case& c : cases) {
        GOGameObj* object = MakeInteractive({.confirm = c.confirm});
        uint8_t keep = c.keep;
        Send(object, ObjModule::kMsgStartInteraction, c.payload ? &keep : nullptr);
        EXPECT_EQ(Obj(object).GetState(), c.state) << c.confirm << c.payload;
        EXPECT_EQ(Obj(object).IsEnabled(), c.state == ObjModule::STATE_CONFIRMATION) << c.confirm << c.payload;
    }
}

// Ended by the hero it is done for good; cancelled while interacting (the
// hero was hit) it is ready again at once without a return cue, and a
// cancel once done changes nothing.
TEST_F(InteractiveObjectModuleTest, EndedItIsDoneCancelledItIsReadyAgain)
{
    AddBlock({});
    GOGameObj* cancelled = MakeInteractive({});
    Send(cancelled, ObjModule::kMsgStartInteraction, nullptr);
    Frames(cancelled, 1);
    Send(cancelled, ObjModule::kMsgCancel, nullptr);
    Frames(cancelled, 1);
    EXPECT_EQ(Obj(cancelled).GetState(), ObjModule::STATE_CANNOT_INTERACT);
    EXPECT_TRUE(Obj(cancelled).IsEnabled());

    GOGameObj* ended = MakeInteractive({});
    Send(ended, ObjModule::kMsgStartInteraction, nullptr);
    Send(ended, ObjModule::kMsgEndedWithoutOutro, nullptr);
    Frames(ended, 1);
    Send(ended, ObjModule::kMsgCancel, nullptr);
    Frames(ended, 1);
    EXPECT_EQ(Obj(ended).GetState(), ObjModule::STATE_DONE);
}

} // namespace InteractiveObjectModuleTest_cpp
