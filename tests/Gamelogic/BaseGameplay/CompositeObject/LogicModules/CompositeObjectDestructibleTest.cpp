/*
 * Checks how a destructible composite object loses hit points, breaks stage by stage, explodes and
 * saves its destroyed flag. A test fills Fields, Block turns them into the binary argument record
 * the module reads, and MakeDestructible builds the object and runs its first frame. Hits and
 * actions then go in as messages. Replaced engine entries lead back to the running test, which
 * records geometry changes, impulses and sounds, while mFired collects the codes of fired actions.
 * An explosion is posted, not run at once, so a test that wants its results must send, flush and
 * then run a frame.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectDestructible.h"

#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/Resources/SubModelInfo.h"
#include "Gamelogic/BaseGameplay/Debris/ChunkHelper.h"
#include "Gamelogic/BaseGameplay/Debris/DestructibleChunkManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CompositeObjectDestructibleTest_cpp {

namespace {

using Destructible = CompositeObjectDestructible;
// Stage i fires the code kStageCode + i, so mFired tells which stage broke: 0x70 is the first
// entry of Fields::stages, 0x71 the second, whatever their hit points are.
constexpr uint32_t kStageCode = 0x70;
constexpr uint32_t kStageType = 0x57A6;
// Three geometries, each naming the next through its second sub-model.
constexpr ResourceHandle kGeometries[] = {0x900, 0x901, 0x902};
constexpr uint32_t kSoundEvent = 0x50E0;
constexpr float kStep = 1.0f / 30.0f;

// Argument values for one destructible, in the order Block writes them. The defaults give 100 hit
// points, no immune types and no stages, and leave the owner on after the explosion.
struct Fields {
    uint32_t deactivateOwner = 0;
    std::vector<uint32_t> immune;
    uint32_t childrenFollow = 0;
    float debris = 2.5f;
    // Hit point levels at which a stage breaks. They need not be sorted: {0, 20} breaks at 20
    // first and at 0 afterwards.
    std::vector<uint32_t> stages;
    uint32_t hitPoints = 100;
    uint32_t combatTarget = 0;
    uint32_t heroDamage = 1;
    uint32_t collisionsOff = 0;
    uint32_t reminder = 0;
};

class CompositeObjectDestructibleTest : public CompositeObjectFixture, public AudioUtilStandIn::Hooks {
protected:
    // The replaced API entries are lambdas without captures and cannot hold a this pointer. They
    // reach the running test through this one, which is valid from SetUp to TearDown.
    static CompositeObjectDestructibleTest*& Current()
    {
        static CompositeObjectDestructibleTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Current() = this;
        // One test writes a hero handle into this shared record, so the old contents are kept for
        // TearDown to put back.
        mSavedPlayer = PlayerData::smPlayerInfo;
        ResetChunks();
        AudioUtilStandIn::SetHooks(this);
        mhGeometry = kGeometries[0];
        // Each geometry gets two sub-models, the second naming its successor: 0x900 leads to 0x901
        // and 0x901 to 0x902. The last names 0x1234, which the resource lookup below does not
        // know, so the chain ends there.
        for (size_t i = 0; i < std::size(kGeometries); ++i) {
            SubModelInfo piece;
            SubModelInfo next;
            next.muiWord = ChunkHelper::kSubModelSkip;
            next.muiGeometryCRC = i + 1 < std::size(kGeometries) ? kGeometries[i + 1] : 0x1234;
            mSubModels[kGeometries[i]] = {piece, next};
        }
        // operator[] gives an unknown geometry an empty list, so its count is 0 and
        // GetSubModelInfo then returns false for any index.
        m3dObj.GetNbSubModel = [](ResourceHandle geometry) {
            return static_cast<uint32_t>(Current()->mSubModels[geometry].size());
        };
        m3dObj.GetSubModelInfo = [](ResourceHandle geometry, uint32_t index, SubModelInfo& out) {
            const std::vector<SubModelInfo>& list = Current()->mSubModels[geometry];
            if (index >= list.size())
                return false;
            out = list[index];
            return true;
        };
        // Besides recording the change, this moves mhGeometry on, so the fixture's current
        // geometry matches the one put on last.
        m3dObj.SetGeometry = [](GameObjHandle, GetObjParams*, ResourceHandle geometry) {
            Current()->mGeometrySets.push_back(geometry);
            Current()->mhGeometry = geometry;
        };
        m3dObj.GetObjectLightGridEnable = [](GameObjHandle, GetObjParams*) { return false; };
        // Taken after the base SetUp, because the replacement answers only for geometries and
        // audio events and hands other types to this earlier lookup. The pointer is static so that
        // the lambda can use it without a capture.
        smBaseFind = mResource.FindResourceFromCRC;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_GEOMETRY)
                return std::find(std::begin(kGeometries), std::end(kGeometries), crc) != std::end(kGeometries)
                           ? crc
                           : kNoResourceHandle;
            if (type == CM_RESOURCE_AUDIO_EVENT)
                return crc == kSoundEvent ? 0x77 : kNoResourceHandle;
            return smBaseFind(type, crc);
        };
        // The mass is 0 until a test sets mfBodyMass, and a body without mass gets no impulse.
        mPhysic.GetMass = [](GameObjHandle, GetObjParams*) { return Current()->mfBodyMass; };
        mPhysic.ApplyImpulse = [](GameObjHandle, GetObjParams*, const BUVector3& impulse, unsigned int mode,
                                  const BUVector3*, unsigned int) {
            Current()->mImpulses.push_back(impulse);
            Current()->muiImpulseMode = mode;
        };
    }

    // GoogleTest builds a new fixture object for each test, so the hooks must stop pointing at
    // this one before it is destroyed. Lambdas that use Current() must not be called once it is
    // null.
    void TearDown() override
    {
        AudioUtilStandIn::SetHooks(nullptr);
        PlayerData::smPlayerInfo = mSavedPlayer;
        ResetChunks();
        Current() = nullptr;
        CompositeObjectFixture::TearDown();
    }

    // The chunk lists and counters are static and outlive a test. Clearing them before and after
    // lets Debris() count from 0 and leaves no chunks behind for the next test.
    static void ResetChunks()
    {
        DestructibleChunkManager::ClearLists();
        DestructibleChunkManager::smuiChunkAddFrame = 0;
        DestructibleChunkManager::smuiRenderedChunkCount = 0;
    }

    uint32_t TriggerNamedAudioEvent(uint32_t event, GameObjHandle object, uint32_t priority) override
    {
        mSounds.push_back({event, object, priority});
        return 1;
    }

    // Writes the fixed arguments first, then appends the lists and patches the places that refer
    // to them. A reference is a pair of 16-bit values, offset and count, with the offset measured
    // from the pair itself. Without immune types the fixed part ends at byte 52, so the pair at 16
    // gets offset 36 and the one at 28 gets 24.
    std::vector<uint8_t> Block(const Fields& f)
    {
        constexpr uint32_t kImmuneList = 16;
        constexpr uint32_t kStageList = 28;
        // Four 32-bit words and one offset and count pair, 16 + 4 bytes. It has to change together
        // with the entry written in the loop below.
        constexpr uint32_t kEntrySize = 20;
        romwriter::ArgsRecordWriter w(Gameplay::kDestructibleBlock);
        w.U32(f.deactivateOwner);
        w.U16(0).U16(static_cast<uint16_t>(f.immune.size()));
        w.U32(f.childrenFollow).F32(f.debris);
        w.U16(0).U16(static_cast<uint16_t>(f.stages.size()));
        w.U32(f.hitPoints).U32(f.combatTarget).U32(f.heroDamage).U32(f.collisionsOff).U32(f.reminder);
        w.PatchU16(kImmuneList, static_cast<uint16_t>(w.Pos() - kImmuneList));
        for (uint32_t type : f.immune)
            w.U32(type);
        w.PatchU16(kStageList, static_cast<uint16_t>(w.Pos() - kStageList));
        std::vector<std::pair<uint32_t, uint32_t>> lists;
        // Stage entries must lie side by side, so the action lists they refer to cannot be written
        // in between. Each entry's pair is remembered here and patched once the last entry is out.
        for (size_t i = 0; i < f.stages.size(); ++i) {
            w.U32(kEntrySize).U32(kStageType).U32(1).U32(f.stages[i]);
            // The position is read before the pair is written, which makes it both the place to
            // patch and the base of the offset.
            lists.push_back({w.Pos(), kStageCode + static_cast<uint32_t>(i)});
            w.U16(0).U16(1);
        }
        std::vector<std::pair<uint32_t, uint32_t>> links;
        // Second pass: each stage gets a list of one GLActionArgs addressed to the listener. Its
        // own reference to the action stays open until the last pass.
        for (const auto& [at, code] : lists) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.U32(sizeof(GLActionArgs)).U32(kArgsType).U32(1).U32(kListenerHash);
            links.push_back({w.Pos(), code});
            w.U16(0).U16(0);
        }
        // Last pass: the actions are bare headers without arguments. The stage's code travels in
        // the second word, joined with kActionTag, and mFired later shows the code alone.
        for (const auto& [at, code] : links) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.U32(BaseArgs::kHeaderSize).U32(kActionTag | code).U32(1);
        }
        return w.Build();
    }

    static std::vector<uint8_t> SoundBlock(uint32_t event)
    {
        return romwriter::ArgsRecordWriter(Destructible::kSoundBlock).U32(event).Build();
    }

    // A switched-on destructible object (with the extra blocks given).
    GOGameObj* MakeDestructible(const Fields& fields, uint32_t nameHash = 0,
                                const std::vector<std::vector<uint8_t>>& extra = {})
    {
        // A deque does not move its elements when another is appended, so the reference given to
        // Make stays valid in tests that build several objects. The extra blocks go in before
        // Make, since growing the inner vector afterwards could move its contents.
        mBlockLists.push_back({Block(fields)});
        for (const std::vector<uint8_t>& block : extra)
            mBlockLists.back().push_back(block);
        GOGameObj* object = Make(mBlockLists.back(), nameHash);
        // Activation and the first frame run here. Codes fired up to this point are dropped, so a
        // test sees only what its own steps cause.
        FlushAll();
        Frame(object, kStep);
        mFired.clear();
        return object;
    }

    static Destructible* Module(GOGameObj* object) { return static_cast<Destructible*>(Modules(object).mapModules[0]); }

    static bool Exploded(GOGameObj* object)
    {
        return Module(object)->GetCurrentState(0) == Destructible::STATE_EXPLODED;
    }

    // Sends the hit without flushing, so a caller can look at the object before a posted explosion
    // runs. The direction has length 5 rather than 1, and the impulses expected below show that it
    // gets normalised.
    static void Hit(GOGameObj* object, int32_t damage, uint32_t type = 0, GameObjHandle attacker = kNoGameObjHandle)
    {
        HitData hit;
        hit.damage = damage;
        hit.type = type;
        hit.attacker = attacker;
        hit.flags = HitData::kFlagDirectionValid;
        hit.direction = BXVector3(0.0f, 3.0f, 4.0f);
        Send(object, HitData::kMsgHit, &hit);
    }

    // The hit, then the posts it made and the frame that follows.
    void HitAndRun(GOGameObj* object, int32_t damage)
    {
        Hit(object, damage);
        FlushAll();
        Frame(object, kStep);
    }

    static uint32_t Debris() { return DestructibleChunkManager::smuiRenderedChunkCount; }

    static inline decltype(APIResource::FindResourceFromCRC) smBaseFind = nullptr;
    struct Sound {
        uint32_t event;
        GameObjHandle object;
        uint32_t priority;
    };
    PlayerDataInfo mSavedPlayer;
    std::map<ResourceHandle, std::vector<SubModelInfo>> mSubModels;
    std::vector<ResourceHandle> mGeometrySets;
    std::vector<BUVector3> mImpulses;
    uint32_t muiImpulseMode = 0;
    float mfBodyMass = 0.0f;
    std::vector<Sound> mSounds;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

// The first hit would take 100 down to 20, but the stage at 50 holds it there. The second starts
// from 50, would go below 0 and is held at the stage at 0, where the object explodes.
TEST_F(CompositeObjectDestructibleTest, AHitBreaksOneStageAndTheNextExplodes)
{
    Fields fields;
    fields.stages = {50, 0};
    GOGameObj* object = MakeDestructible(fields);
    HitAndRun(object, 80);
    // Damage beyond the stage is lost: one stage per hit.
    EXPECT_EQ(Module(object)->GetHitPoints(), 50u);
    // Breaking one geometry adds two to the count.
    EXPECT_EQ(Debris(), 2u);
    EXPECT_EQ(mFired, std::vector<uint32_t>{kStageCode});
    EXPECT_EQ(mGeometrySets, std::vector<ResourceHandle>{kGeometries[1]});
    EXPECT_FALSE(Exploded(object));

    mFired.clear();
    HitAndRun(object, 80);
    EXPECT_EQ(Module(object)->GetHitPoints(), 0u);
    EXPECT_EQ(mFired, std::vector<uint32_t>{kStageCode + 1});
    EXPECT_TRUE(Exploded(object));
    EXPECT_EQ(GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr) & HitData::kGroupCanBeHit, 0u);
}

// From 30 hit points the action passes both stages on its way to 0: first 20, the second entry,
// then 0, the first entry. That is why kStageCode + 1 comes before kStageCode.
TEST_F(CompositeObjectDestructibleTest, TheExplodeActionBreaksEveryStageInTurn)
{
    Fields fields;
    fields.stages = {0, 20};
    fields.hitPoints = 30;
    fields.deactivateOwner = 1;
    GOGameObj* object = MakeDestructible(fields, 0, {SoundBlock(kSoundEvent)});
    // The context only points to the action, so both are kept in one object that lives to the end
    // of the test and can be sent again.
    struct {
        ActionContext context{kNoGameObjHandle, 0};
        BaseArgs action{BaseArgs::kHeaderSize, Destructible::kActionExplode, 1};
    } fired;
    fired.context.mpAction = &fired.action;
    Send(object, BaseLogic::kMsgDoAction, &fired.context);
    EXPECT_EQ(Module(object)->GetHitPoints(), 30u) << "the explosion is posted";
    FlushAll();
    Frame(object, kStep);
    EXPECT_EQ(Module(object)->GetHitPoints(), 0u);
    // Both geometries break, the last one found is put on, the lists fire
    // from 20 down; then the owner is switched off (its deactivation list).
    EXPECT_EQ(Debris(), 4u);
    EXPECT_EQ(mGeometrySets, std::vector<ResourceHandle>{kGeometries[2]});
    EXPECT_EQ(mFired, (std::vector<uint32_t>{kStageCode + 1, kStageCode, CompositeObject::kArgDeactivateList}));
    EXPECT_TRUE(Exploded(object));
    EXPECT_FALSE(Active(object));
    ASSERT_EQ(mSounds.size(), 1u);
    EXPECT_EQ(mSounds[0].event, kSoundEvent);
    EXPECT_EQ(mSounds[0].object, object->GetHandle());
    EXPECT_EQ(mSounds[0].priority, 255u);

    // Once exploded, the action posts nothing more.
    mFired.clear();
    Send(object, BaseLogic::kMsgDoAction, &fired.context);
    FlushAll();
    EXPECT_TRUE(mFired.empty());
}

// With no stages only 0 matters: 30 - 10 leaves 20 and the object stands, then 25 more would go
// below 0 and it explodes.
TEST_F(CompositeObjectDestructibleTest, WithoutStagesTheObjectExplodesAtZeroWithoutDebris)
{
    Fields fields;
    fields.hitPoints = 30;
    GOGameObj* object = MakeDestructible(fields);
    HitAndRun(object, 10);
    EXPECT_FALSE(Exploded(object));
    HitAndRun(object, 25);
    EXPECT_TRUE(Exploded(object));
    EXPECT_EQ(Debris(), 0u);
    EXPECT_TRUE(Active(object)) << "the owner stays on without argument 1";
}

TEST_F(CompositeObjectDestructibleTest, HitsThatCostNothing)
{
    const GameObjHandle hero = 0x4E40;
    PlayerData::smPlayerInfo.mhHero = hero;
    struct Case {
        const char* what;
        int32_t damage;
        uint32_t type;
        GameObjHandle attacker;
        uint32_t heroDamage;
        size_t impulses;
    };
    // The body has mass in these cases, so a push is possible. Only the hero's hit with heroDamage
    // 0 is dropped before the push; the others push once and still leave all 100 hit points.
    const Case cases[] = {
        {"no damage still pushes", 0, 0, kNoGameObjHandle, 1, 1},
        {"an immune type still pushes", 40, 7, kNoGameObjHandle, 1, 1},
        {"the hero's hit is ignored", 40, 0, hero, 0, 0},
        {"negative damage", -40, 0, kNoGameObjHandle, 1, 1},
    };
    mfBodyMass = 2.0f;
    for (const Case& c : cases) {
        mImpulses.clear();
        Fields fields;
        fields.immune = {3, 7};
        fields.heroDamage = c.heroDamage;
        GOGameObj* object = MakeDestructible(fields);
        Hit(object, c.damage, c.type, c.attacker);
        EXPECT_EQ(Module(object)->GetHitPoints(), 100u) << c.what;
        EXPECT_EQ(mImpulses.size(), c.impulses) << c.what;
    }
}

TEST_F(CompositeObjectDestructibleTest, AHitPushesABodyWithMass)
{
    Fields fields;
    GOGameObj* object = MakeDestructible(fields);
    Hit(object, 10);
    EXPECT_TRUE(mImpulses.empty()) << "no mass";
    mfBodyMass = 1.0f;
    Hit(object, 10);
    // 10 points give a strength of 150, and (0, 3, 4) normalises to (0, 0.6, 0.8), so y is 90 and
    // z is 120.
    ASSERT_EQ(mImpulses.size(), 1u);
    // Along the hit's direction (0, 3, 4) with 15 per damage point.
    EXPECT_FLOAT_EQ(mImpulses[0].y, 90.0f);
    EXPECT_FLOAT_EQ(mImpulses[0].z, 120.0f);
    EXPECT_EQ(muiImpulseMode, Destructible::kImpulseMode);
    // 5000 points would give 75000. The cap brings that down to 30000, of which z gets 0.8, or
    // 24000.
    Hit(object, 5000);
    EXPECT_FLOAT_EQ(mImpulses.back().z, 24000.0f) << "capped at 30000";
}

TEST_F(CompositeObjectDestructibleTest, TheDestroyedFlagIsSavedAndARestoredOneKills)
{
    Fields fields;
    fields.hitPoints = 10;
    GOGameObj* object = MakeDestructible(fields);
    // Filled with 9 so that a save that writes nothing cannot pass for a 0. Checking the first and
    // last byte covers both ends of the four-byte flag.
    uint8_t bytes[4] = {9, 9, 9, 9};
    uint8_t* cursor = bytes;
    EXPECT_EQ(Send(object, CompositeObject::kMsgSaveCursor, &cursor), 2u);
    EXPECT_EQ(cursor, bytes + 4);
    EXPECT_EQ(bytes[0], 0u);
    EXPECT_EQ(bytes[3], 0u);

    // No flush follows, so the hit points are used up while the explosion is still only posted.
    // The flag must already say destroyed, or a save made in this gap would bring the object back
    // whole.
    Hit(object, 10);
    cursor = bytes;
    Send(object, CompositeObject::kMsgSaveCursor, &cursor);
    EXPECT_EQ(bytes[0], 0xFFu) << "about to explode";
    EXPECT_EQ(bytes[3], 0xFFu);

    // A second object takes the restore: four zero bytes leave it alone, the bytes saved above
    // kill it. The cursor has to move on by four, so that the next reader starts behind the flag.
    GOGameObj* standing = MakeDestructible(fields);
    const uint8_t zero[4] = {};
    cursor = const_cast<uint8_t*>(zero);
    Send(standing, CompositeObject::kMsgRestoreCursor, &cursor);
    EXPECT_FALSE(GLAPIGameObj::IsKilled(standing->GetHandle(), nullptr));
    cursor = bytes;
    Send(standing, CompositeObject::kMsgRestoreCursor, &cursor);
    EXPECT_EQ(cursor, bytes + 4);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(standing->GetHandle(), nullptr));
}

TEST_F(CompositeObjectDestructibleTest, ARegisteredCombatTargetIsReleasedWhenItExplodes)
{
    Fields fields;
    fields.hitPoints = 10;
    fields.combatTarget = 1;
    fields.reminder = 1;
    GOGameObj* object = MakeDestructible(fields);
    EXPECT_EQ(Module(object)->GetReminder().GetTextCRC(), Destructible::kReminderMessage);
    EXPECT_EQ(Module(object)->GetReminder().GetSecondTextCRC(), Destructible::kReminderObject);
    // The distance is kept squared, so 49 means 7.
    EXPECT_FLOAT_EQ(Module(object)->GetReminder().GetShowDistanceSq(), 49.0f);
    EXPECT_EQ(Module(object)->GetNextModule(1), &Module(object)->GetReminder());
    EXPECT_EQ(Module(object)->GetCurrentModule(1), &Module(object)->GetReminder());
    // While the object stands, the reminder is the current module in slot 1. The explosion has to
    // empty that slot, or the reminder would go on running for a destroyed object.
    HitAndRun(object, 10);
    EXPECT_TRUE(Exploded(object));
    EXPECT_EQ(Module(object)->GetCurrentModule(1), nullptr);
}

} // namespace

} // namespace CompositeObjectDestructibleTest_cpp
