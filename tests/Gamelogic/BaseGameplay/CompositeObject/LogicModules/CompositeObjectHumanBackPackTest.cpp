// The backpack module on a composite object: placed from level data alone,
// it runs the human backpack in its layer 1, set up from its own block, and
// the object's messages reach it.
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHumanBackPack.h"

#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CompositeObjectHumanBackPackTest_cpp {

namespace {

using BackPack = CompositeObjectHumanBackPack;
using Module = HumanBackPackModule;
constexpr float kStep = 0.1f;
constexpr uint32_t kGround = 0x6A0D;
constexpr uint32_t kPickUp = 0x71C0;
// Resources of the test answer their CRC with this bit set.
constexpr uint32_t kHandleBit = 0x40000000;

class CompositeObjectHumanBackPackTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        mSavedInfo = PlayerData::smPlayerInfo;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) {
            return type == CM_RESOURCE_ANIMATION_CUE ? static_cast<ResourceHandle>(crc | kHandleBit)
                                                     : kNoResourceHandle;
        };
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo = mSavedInfo;
        CompositeObjectFixture::TearDown();
    }

    // A backpack block: its anims, and whether it starts on the ground.
    GOGameObj* MakeBackPack(uint32_t startOnGround)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kHumanBackpackBlock);
        w.U32(kGround).U32(kPickUp);
        while (w.Pos() < Module::kArgStartOnGround)
            w.U32(0xFFFFFFFF);
        w.U32(startOnGround);
        mBlockLists.push_back({w.Build()});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        Frame(object, kStep);
        return object;
    }

    static BackPack* ModuleOf(GOGameObj* object) { return static_cast<BackPack*>(Modules(object).mapModules[0]); }

    PlayerData::PlayerInfo mSavedInfo;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectHumanBackPackTest, RunsTheBackpackInLayerOneSetUpFromItsBlock)
{
    GOGameObj* object = MakeBackPack(1);
    BackPack* module = ModuleOf(object);
    Module& backpack = module->GetModule();
    EXPECT_EQ(backpack.GetOwner(), module);
    EXPECT_EQ(module->GetCurrentModule(BackPack::kModuleLayer), &backpack);
    EXPECT_EQ(backpack.GetCurrentModule(Module::kInteractionLayer), &backpack.GetInteraction());
    // Without an interaction resource the body offers none.
    EXPECT_EQ(backpack.GetInteraction().GetArgs(), nullptr);
    EXPECT_EQ(backpack.GetInteraction().GetState(), BaseObject::kNoState);
    EXPECT_EQ(backpack.GetAnim(Module::ANIM_GROUND), kGround | kHandleBit);
    EXPECT_EQ(backpack.GetState(), Module::STATE_GROUND);

    // The hero's interaction reaches it through the composite object.
    Instance(object)->SendMessageFromGL(Module::kMsgPickUp, nullptr);
    Frame(object, kStep);
    EXPECT_EQ(backpack.GetState(), Module::STATE_PICK_UP);
}

TEST_F(CompositeObjectHumanBackPackTest, WithoutTheGroundFlagItWaitsInNoState)
{
    GOGameObj* object = MakeBackPack(0);
    Module& backpack = ModuleOf(object)->GetModule();
    EXPECT_EQ(backpack.GetState(), BaseObject::kNoState);
}

} // namespace

} // namespace CompositeObjectHumanBackPackTest_cpp
