/*
 * Drives CompositeObjectInteractive through whole game objects: the tests build argument blocks by
 * hand, have the fixture make an object from them, send it messages, and read back the module's
 * state and the object's group mask. The fixture also puts a hero and a small resource table into
 * globals, which TearDown restores. Each test starts from MakeInteractive, which flushes and runs
 * one frame before it returns, and then checks the set-up state, the effect of a hit, or the
 * checkpoint word passed through a cursor.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectInteractive.h"

#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CompositeObjectInteractiveTest_cpp {

namespace {

using Interactive = CompositeObjectInteractive;
using ObjModule = InteractiveObjectModule;
constexpr float kStep = 0.1f;
// The interaction block the objects name (a radius, nothing else).
constexpr uint32_t kInteractionBlock = 0x1B10C;
constexpr float kRadius = 2.0f;
constexpr uint32_t kNone = 0xFFFFFFFFu;

class CompositeObjectInteractiveTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        // Saved as a whole before the hero handle is overwritten, so that TearDown can put the
        // global back.
        mSavedInfo = PlayerData::smPlayerInfo;
        mpHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        romwriter::ArgsRecordWriter block(kInteractionBlock);
        // Zeros pad the block up to the radius offset, so the float lands at kBlockRadius whatever
        // fields come before it.
        while (block.Pos() < ObjModule::kBlockRadius)
            block.U32(0);
        block.F32(kRadius);
        smBlockBytes = block.Build();
        smBlock.SetParamBlock(reinterpret_cast<const BaseArgs*>(smBlockBytes.data()));
        mpSavedResource = gpAPIResource;
        // Starts as a copy of the current table, so entries not replaced below keep working. The
        // replacements capture nothing, which is why the block they return has to be a static
        // member.
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && name == kInteractionBlock ? name : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle handle, uint32_t index) -> GLParamBlock* {
            return handle == kInteractionBlock && index == 0 ? &smBlock : nullptr;
        };
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        // The global must stop pointing at mResource before this fixture object is destroyed.
        gpAPIResource = mpSavedResource;
        PlayerData::smPlayerInfo = mSavedInfo;
        CompositeObjectFixture::TearDown();
    }

    // An interactive block whose word at 104 says whether it can be hit.
    GOGameObj* MakeInteractive(uint32_t hittable)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kInteractiveBlock);
        // Its block, no zone, no loops, empty lists, no halo object; enabled,
        // no confirmation, mini game, prompt object, puzzle or own text.
        w.U32(kInteractionBlock).U32(kNone).U32(0).F32(0.0f);
        // Each padding loop stops at a named offset, so the next word becomes that argument: kNone
        // for the halo object, 1 for start enabled, and the parameter at kArgHittable.
        while (w.Pos() < ObjModule::kArgHaloObject)
            w.U32(0);
        w.U32(kNone);
        while (w.Pos() < ObjModule::kArgStartEnabled)
            w.U32(0);
        w.U32(1).U32(0).U32(kNone).U32(kNone).U32(0).U32(kNone);
        while (w.Pos() < Interactive::kArgHittable)
            w.U32(0);
        w.U32(hittable);
        // A deque leaves its existing elements in place on push_back, so the lists of earlier
        // objects keep their addresses when a test makes several.
        mBlockLists.push_back({w.Build()});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        // Tests rely on this frame having run: they read the module's state straight after the
        // return.
        Frame(object, kStep);
        return object;
    }

    // The cast is unchecked. It holds for objects from MakeInteractive, whose one block makes the
    // interactive module the first entry.
    static Interactive* Module(GOGameObj* object) { return static_cast<Interactive*>(Modules(object).mapModules[0]); }

    static bool CanBeHit(GOGameObj* object)
    {
        return (GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr) & Interactive::kGroupCanBeHit) != 0;
    }

    static inline std::vector<uint8_t> smBlockBytes;
    static inline GLParamBlock smBlock;
    APIResource mResource{};
    APIResource* mpSavedResource = nullptr;
    PlayerData::PlayerInfo mSavedInfo;
    GOGameObj* mpHero = nullptr;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectInteractiveTest, SetsUpItsModuleFromThePostedMessageAndRunsItInLayerOne)
{
    GOGameObj* object = MakeInteractive(1);
    Interactive* module = Module(object);
    // It is set up with the block's own arguments, waiting for the hero.
    ASSERT_NE(module->GetObjModule().GetArgs(), nullptr);
    EXPECT_EQ(module->GetObjModule().GetArgs()->muiTypeId, Gameplay::kInteractiveBlock);
    EXPECT_EQ(module->GetObjModule().GetArgs()->ReadField<uint32_t>(Interactive::kArgHittable, 0), 1u);
    EXPECT_EQ(module->GetObjModule().GetState(), ObjModule::STATE_CANNOT_INTERACT);
    // The module stores the square: a radius of 2 in the block reads back as 4.
    EXPECT_FLOAT_EQ(module->GetObjModule().GetRadiusSq(), kRadius * kRadius);
    EXPECT_TRUE(module->GetObjModule().IsEnabled());
    EXPECT_EQ(module->GetObjModule().GetOwner(), module);
    EXPECT_EQ(module->GetCurrentModule(Interactive::kModuleLayer), &module->GetObjModule());
    EXPECT_TRUE(CanBeHit(object));
    EXPECT_FALSE(CanBeHit(MakeInteractive(0)));
}

// Forcing needs both conditions at once, so the table breaks them one at a time: a missing source,
// a source one group off, and an attacker other than the hero. The last row meets both.
TEST_F(CompositeObjectInteractiveTest, OnlyAHeroHitThroughAGroup24SourceForcesTheInteraction)
{
    GOGameObj* source = Built("web ball");
    GLAPIGameObj::SetGroupId(source->GetHandle(), nullptr, Interactive::kForcingSourceGroup);
    GOGameObj* other = Built("rock");
    GLAPIGameObj::SetGroupId(other->GetHandle(), nullptr, Interactive::kForcingSourceGroup + 1);
    struct Case {
        const char* what;
        GameObjHandle attacker;
        GameObjHandle source;
        uint32_t forced;
    };
    const Case cases[] = {
        {"no source", mpHero->GetHandle(), kNoGameObjHandle, 0},
        {"other group", mpHero->GetHandle(), other->GetHandle(), 0},
        {"not the hero", other->GetHandle(), source->GetHandle(), 0},
        {"hero through group 24", mpHero->GetHandle(), source->GetHandle(), 1},
    };
    for (const Case& c : cases) {
        // A new object for each row, since a forced interaction would carry over into the next
        // one.
        GOGameObj* object = MakeInteractive(1);
        HitData hit;
        hit.attacker = c.attacker;
        hit.source = c.source;
        // The message returns 1 in every row, so the result does not tell whether the interaction
        // was forced.
        EXPECT_EQ(Send(object, HitData::kMsgHit, &hit), 1u) << c.what;
        const uint32_t state = c.forced != 0 ? ObjModule::STATE_INTERACTING : ObjModule::STATE_CANNOT_INTERACT;
        EXPECT_EQ(Module(object)->GetObjModule().GetState(), state) << c.what;
        // A forced interaction also takes away the group bit, though the block marked the object
        // as hittable.
        EXPECT_EQ(CanBeHit(object), c.forced == 0) << c.what;
    }
}

// The module keeps one checkpoint word: -1 once done, else 0; a non-zero
// word restores the done state.
TEST_F(CompositeObjectInteractiveTest, TheObjectModuleKeepsItsDoneStateInOneWord)
{
    GOGameObj* object = MakeInteractive(1);
    const ObjModule& objModule = Module(object)->GetObjModule();
    // The fill pattern shows what is written: the first word must turn to 0 and the second must
    // survive, so the save takes exactly one word.
    uint32_t words[2] = {0xA1B2C3D4u, 0xA1B2C3D4u};
    uint8_t* cursor = reinterpret_cast<uint8_t*>(words);
    // The message carries the address of the cursor, which lets the receiver move it on by the
    // four bytes it used.
    Send(object, CompositeObject::kMsgSaveCursor, &cursor);
    EXPECT_EQ(cursor, reinterpret_cast<uint8_t*>(words + 1));
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0xA1B2C3D4u);
    // 1 is not the value a save produces, so this checks that a non-zero word other than
    // kSavedDone restores the state too.
    words[0] = 1;
    cursor = reinterpret_cast<uint8_t*>(words);
    Send(object, CompositeObject::kMsgRestoreCursor, &cursor);
    EXPECT_EQ(cursor, reinterpret_cast<uint8_t*>(words + 1));
    EXPECT_EQ(objModule.GetState(), ObjModule::STATE_DONE);
    // Rewinding lets the second save overwrite the 1 with kSavedDone.
    cursor = reinterpret_cast<uint8_t*>(words);
    Send(object, CompositeObject::kMsgSaveCursor, &cursor);
    EXPECT_EQ(words[0], ObjModule::kSavedDone);
}

} // namespace

} // namespace CompositeObjectInteractiveTest_cpp
