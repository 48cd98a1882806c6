// The damage surface: its materials marked damaging and registered with the
// damage-surface manager (a recorder here) as it switches on through its
// anticipation, unregistered as it switches off, its lists fired when the
// manager reports a victim, and whether it is on kept across a checkpoint.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"
#include "Gamelogic/BaseGameplay/Objects/DamageSurface.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"

namespace DamageSurfaceTest_cpp {

namespace {

using DS = DamageSurface;

// The names below are keys the replaced lookups compare against; the handles and indexes are what
// those lookups return for them.
constexpr uint32_t kEnvName = 0xE0;
constexpr EnvironmentHandle kEnv = 0x00030002;
constexpr uint32_t kMaterialName = 0x3A;
constexpr uint32_t kPlainMaterialName = 0x3B;
constexpr int32_t kMaterial = 4;
constexpr int32_t kPlainMaterial = 6;
constexpr uint32_t kDamageName = 0xDA;
// No lookup knows this name: as an environment it gives kNoEnvironment, as a damage block
// kNoResourceHandle. One value therefore serves both failure cases in Surface.
constexpr uint32_t kMissingName = 0x99;
constexpr uint32_t kManagerName = 0x5A;
constexpr uint32_t kHeroName = 0x4E0;
constexpr uint32_t kOtherName = 0x4E1;
// The actions each list fires at the target.
constexpr uint32_t kEnabled = 0x10, kDisabled = 0x11, kOtherHit = 0x12, kHeroHit = 0x13, kAnticipationStart = 0x14,
                   kAnticipationEnd = 0x15;
// A quarter second is exact in binary, so an anticipation of 0.5 is reached in two steps without
// rounding.
constexpr float kStep = 0.25f;

// Runs a surface against copies of the environment, physics and resource tables in which only the
// lookups and flag calls it needs are replaced. Results are read from mFlags, mRegistered,
// mUnregistered and the list of fired actions.
class DamageSurfaceTest : public TriggerFixture {
protected:
    // The replaced API functions capture nothing, so they reach the running fixture through this
    // static pointer. It must be set before a surface is built and stay set until the last call
    // into those functions.
    static DamageSurfaceTest*& Current()
    {
        static DamageSurfaceTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        InstallEnvironment();
        InstallPhysic();
        InstallResource();
        mpManager = Recorder("manager", kManagerName);
        // Payloads are copied by value, so a test can compare them later without relying on the
        // sender's message data. Every message is answered with 1, including those not recorded.
        Logic(mpManager)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == DamageSurfaceManager::kMsgRegister)
                mRegistered.push_back(*static_cast<const DamageSurfaceManager::Registration_MsgData*>(data));
            if (id == DamageSurfaceManager::kMsgUnregisterAll)
                mUnregistered.push_back(*static_cast<const GameObjHandle*>(data));
            return 1u;
        };
        // The manager handle is static and outlives the test, so the old one is kept for TearDown
        // to put back.
        mSavedManager = DamageSurfaceManager::smhMgrHandle;
        DamageSurfaceManager::smhMgrHandle = mpManager->GetHandle();
        mpHero = Recorder("hero", kHeroName);
        mpOther = Recorder("other", kOtherName);
        // Hero and other are the same kind of recorder; this handle alone decides which of them
        // counts as the hero.
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        mpPersistence = Persistence();
        // Header, type 6, element 0, level 1, scale 1, no setting 3, damage
        // offset (from byte 32), leave delay, tick, a spare word, code, then
        // the damage at each difficulty.
        mDamage = {0, 0x51, 1, 6, 0, 1, FloatBits(1.0f), 0, 20, FloatBits(0.3f), FloatBits(0.5f), 0, 0x21, 8, 8, 8};
        // The first word holds the block's size in bytes: 16 words make 64. The damage offset is
        // relative to its own place, so 20 at byte 32 leads to byte 52, the first of the three 8s.
        // These are equal so that the expected damage does not depend on the difficulty.
        mDamage[0] = static_cast<uint32_t>(mDamage.size() * 4);
        // The block only points into the vector's storage, so mDamage must not be resized after
        // this.
        mBlock.mpData = reinterpret_cast<BaseArgs*>(mDamage.data());
    }

    void TearDown() override
    {
        // Dropped first, while the vector it points into still exists.
        mBlock.mpData = nullptr;
        DamageSurfaceManager::smhMgrHandle = mSavedManager;
        // The previous tables return before the base TearDown, so the base fixture ends with the
        // tables it had when its own SetUp finished.
        gpAPIEnvironment = mpPreviousEnv;
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIResource = mpPreviousResource;
        Current() = nullptr;
        TriggerFixture::TearDown();
    }

    void InstallEnvironment()
    {
        mEnvFamily.Init();
        // The table is a copy, so replacing a function leaves the family's own table as it was.
        // This one comes from a family initialised here, while the physics and resource copies
        // start from the tables already installed.
        mEnv = *mEnvFamily.GetAPI();
        mEnv.FindEnvironmentFromCRC = [](uint32_t crc) {
            return crc == kEnvName ? kEnv : GLAPIEnvironment::kNoEnvironment;
        };
        mpPreviousEnv = gpAPIEnvironment;
        gpAPIEnvironment = &mEnv;
    }

    void InstallPhysic()
    {
        mPhysic = *gpAPIPhysic;
        // Materials exist in kEnv only. -1 means not found, and an entry with an unknown
        // environment must not reach a valid index.
        mPhysic.ColMaterialFindIndexFromCRC = [](EnvironmentHandle env, unsigned int crc) -> int32_t {
            if (env != kEnv)
                return -1;
            return crc == kMaterialName ? kMaterial : crc == kPlainMaterialName ? kPlainMaterial : -1;
        };
        // The flags change as a mask, so bits the surface does not name survive. Indexing the map
        // with a material it lacks would create an entry starting at 0.
        mPhysic.ColMaterialAddCollisionFlags = [](EnvironmentHandle, unsigned int material, unsigned int flags) {
            Current()->mFlags[material] |= flags;
        };
        mPhysic.ColMaterialRemoveCollisionFlags = [](EnvironmentHandle, unsigned int material, unsigned int flags) {
            Current()->mFlags[material] &= ~flags;
        };
        mpPreviousPhysic = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
    }

    void InstallResource()
    {
        mResource = *gpAPIResource;
        // The handle returned is the name itself, which lets GetParamBlock recognise the resource
        // by comparing it with kDamageName. Both the type and the name must match.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && crc == kDamageName ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            return resource == kDamageName && index == 0 ? &Current()->mBlock : nullptr;
        };
        mpPreviousResource = gpAPIResource;
        gpAPIResource = &mResource;
    }

    // Lays out one 28-byte surface record from three names. The names are not checked here, so an
    // entry that cannot be resolved is made simply by passing kMissingName.
    static SubRecordLayout Entry(uint32_t material, uint32_t environment, uint32_t damage)
    {
        constexpr uint32_t kEntrySize = 28;
        return {kEntrySize,
                {{DS::kMaterialOffset, material}, {DS::kEnvironmentOffset, environment}, {DS::kDamageOffset, damage}},
                {}};
    }

    // Surfaces: the damaging material, one in an unknown environment, and a
    // material found without a damage block.
    GOGameObj* Surface(uint32_t startEnabled, float anticipation, uint32_t name = kTriggerName)
    {
        // Of the three entries, two resolve to a material and one of those also has a damage
        // block. The tests count on this: two materials are flagged, one registration is sent and
        // two unregister messages follow.
        const std::vector<SubRecordLayout> entries = {Entry(kMaterialName, kEnvName, kDamageName),
                                                      Entry(kMaterialName, kMissingName, kDamageName),
                                                      Entry(kPlainMaterialName, kEnvName, kMissingName)};
        // Each list sends a different action to the same target, so the order of the fired actions
        // shows which lists ran and when.
        return MakeTrigger("DamageSurface",
                           TriggerArgs(52)
                               .Records(DS::kSurfacesOffset, entries)
                               .List(DS::kOnEnabledOffset, {{kTarget, kEnabled}})
                               .List(DS::kOnDisabledOffset, {{kTarget, kDisabled}})
                               .U32(DS::kStartEnabledOffset, startEnabled)
                               .List(DS::kOnOtherDamagedOffset, {{kTarget, kOtherHit}})
                               .List(DS::kOnHeroDamagedOffset, {{kTarget, kHeroHit}})
                               .List(DS::kOnAnticipationStartOffset, {{kTarget, kAnticipationStart}})
                               .List(DS::kOnAnticipationEndOffset, {{kTarget, kAnticipationEnd}})
                               .F32(DS::kAnticipationTimeOffset, anticipation),
                           name);
    }

    // Flushes before each frame and once more after the last, so what the final frame sends has
    // been delivered before a test looks. Two frames advance the surface by 0.5 seconds.
    void Frames(GOGameObj* surface, int count)
    {
        for (int i = 0; i < count; ++i) {
            Flush();
            Frame(surface, kStep);
        }
        Flush();
    }

    static bool Registered(GOGameObj* surface) { return As<DS>(surface)->IsRegistered(); }

    APIEnvironment mEnv{};
    GLAPIEnvironment mEnvFamily;
    APIEnvironment* mpPreviousEnv = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
    GLParamBlock mBlock;
    std::vector<uint32_t> mDamage;
    // The damaging material also carries an unrelated bit, 0x1, which has to survive both
    // switching on and switching off.
    std::map<unsigned int, uint32_t> mFlags = {{kMaterial, DS::kCollisionFlagCleared | 0x1},
                                               {kPlainMaterial, DS::kCollisionFlagCleared}};
    std::vector<DamageSurfaceManager::Registration_MsgData> mRegistered;
    std::vector<GameObjHandle> mUnregistered;
    GameObjHandle mSavedManager = kNoGameObjHandle;
    GOGameObj* mpManager = nullptr;
    GOGameObj* mpHero = nullptr;
    GOGameObj* mpOther = nullptr;
    GOGameObj* mpPersistence = nullptr;
};

TEST_F(DamageSurfaceTest, OnAtStartItMarksItsMaterialsAndRegistersThoseWithDamage)
{
    GOGameObj* surface = Surface(1, 0.0f);
    // Membership of the checkpoint group is tested straight after creation, before any frame has
    // run.
    EXPECT_NE(Groups(surface) & TriggerHelper::kGroupCheckpoint, 0u);
    Frames(surface, 2);
    // No anticipation time: its end still fires, right before the surfaces
    // register.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kAnticipationEnd, kEnabled}));
    EXPECT_EQ(CurrentState(surface), DS::STATE_ENABLED);
    EXPECT_TRUE(Registered(surface));
    EXPECT_TRUE(IsOn(surface));
    // An exact comparison: the damaging flag is added, the cleared flag is gone and 0x1 is
    // untouched.
    EXPECT_EQ(mFlags[kMaterial], DS::kCollisionFlagDamaging | 0x1);
    // Marked without a block to damage by: registered with nothing.
    EXPECT_EQ(mFlags[kPlainMaterial], DS::kCollisionFlagDamaging);
    // An assert and not an expect, because the next line indexes the vector and would read past
    // its end if it were empty.
    ASSERT_EQ(mRegistered.size(), 1u);
    const DamageSurfaceManager::Registration_MsgData& registration = mRegistered[0];
    EXPECT_EQ(registration.mhOwner, surface->GetHandle());
    EXPECT_EQ(registration.mhEnvironment, kEnv);
    // The surface is identified to the manager by the material's index, not by its name.
    EXPECT_EQ(registration.muiSurfaceId, static_cast<uint32_t>(kMaterial));
    // Tick and delay sit next to each other in the block, delay first; their different values
    // would expose a swap.
    EXPECT_FLOAT_EQ(registration.mDamage.mfTickInterval, 0.5f);
    EXPECT_FLOAT_EQ(registration.mDamage.mfLeaveDelay, 0.3f);
    EXPECT_EQ(registration.mDamage.muiCode, 0x21u);
    EXPECT_EQ(registration.mDamage.mDamage.type, 6u);
    EXPECT_EQ(registration.mDamage.mDamage.damage, 8);
}

TEST_F(DamageSurfaceTest, SwitchedOnItAnticipatesOnceAndSwitchedOffItUnregisters)
{
    GOGameObj* surface = Surface(0, 0.5f);
    Frames(surface, 1);
    // One frame is enough for a surface that does not start on to settle in the disabled state.
    EXPECT_EQ(CurrentState(surface), DS::STATE_DISABLED);
    EXPECT_FALSE(IsOn(surface));
    EXPECT_TRUE(mRegistered.empty());
    // Never registered: switching off fires nothing.
    EXPECT_TRUE(Fired().empty());

    EXPECT_EQ(Act(surface, DS::kActionSwitchOn), 1u);
    // IsOn already answers true before a frame has run, while IsRegistered stays false until the
    // anticipation is over.
    EXPECT_TRUE(IsOn(surface));
    Frames(surface, 1);
    // Fired() hands over only what came since it was last read, so each check covers just the step
    // before it.
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kAnticipationStart});
    // A second switch-on during the anticipation does not restart it.
    EXPECT_EQ(Act(surface, DS::kActionSwitchOn), 1u);
    Frames(surface, 1);
    EXPECT_EQ(CurrentState(surface), DS::STATE_ANTICIPATION);
    EXPECT_FALSE(Registered(surface));
    Frames(surface, 2);
    // A restart would have put a second kAnticipationStart ahead of these two.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kAnticipationEnd, kEnabled}));
    EXPECT_EQ(mRegistered.size(), 1u);
    // Switching on while on does nothing.
    EXPECT_EQ(Act(surface, DS::kActionSwitchOn), 1u);
    Frames(surface, 2);
    EXPECT_TRUE(Fired().empty());

    EXPECT_EQ(Act(surface, DS::kActionSwitchOff), 1u);
    Frames(surface, 1);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kDisabled});
    EXPECT_FALSE(Registered(surface));
    EXPECT_FALSE(IsOn(surface));
    // The manager is told once for each entry found; the cleared flag is
    // not given back.
    EXPECT_EQ(mUnregistered, std::vector<GameObjHandle>(2, surface->GetHandle()));
    EXPECT_EQ(mFlags[kMaterial], 0x1u);
    EXPECT_EQ(mFlags[kPlainMaterial], 0u);
    // Other actions are not its own.
    EXPECT_EQ(Act(surface, 0x1234), 0u);
}

TEST_F(DamageSurfaceTest, TheManagersReportFiresTheHerosOrTheOthersList)
{
    GOGameObj* surface = Surface(1, 0.0f);
    Frames(surface, 2);
    // Discards the actions fired while starting up, so the checks below see only those caused by
    // the reports.
    Fired();
    GameObjHandle hero = mpHero->GetHandle();
    GameObjHandle other = mpOther->GetHandle();
    EXPECT_EQ(Send(surface, DamageSurfaceManager::kMsgObjectDamaged, &hero), 1u);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kHeroHit});
    EXPECT_EQ(Send(surface, DamageSurfaceManager::kMsgObjectDamaged, &other), 1u);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kOtherHit});
    // A report without a victim is still answered with 1, but it fires neither list.
    EXPECT_EQ(Send(surface, DamageSurfaceManager::kMsgObjectDamaged, nullptr), 1u);
    EXPECT_TRUE(Fired().empty());
}

TEST_F(DamageSurfaceTest, ACheckpointKeepsItOn)
{
    GOGameObj* on = Surface(1, 0.0f, kTriggerName);
    // The second surface has its own name, and the rebuilt pair reuses the same two names, so each
    // can be matched with its own saved state.
    GOGameObj* off = Surface(0, 0.0f, kTriggerName + 1);
    Frames(on, 2);
    Frames(off, 1);
    // Both surfaces must answer the checkpoint message, including the one that is off.
    EXPECT_NE(Send(on, TriggerHelper::kMsgCheckpointReached, nullptr), 0u);
    EXPECT_NE(Send(off, TriggerHelper::kMsgCheckpointReached, nullptr), 0u);
    // Committed to the slot, and loaded back into a cleared arena.
    PersistanceSaveData block;
    // The request points at the local block and is used for both the commit and the load. With the
    // memory cleared in between, a restored state can only have come through that block.
    PersistanceManager::CommittedBlock_MsgData request{&block};
    Send(mpPersistence, PersistanceManager::kMsgCommitMemory, &request);
    Send(mpPersistence, PersistanceManager::kMsgClearMemory, nullptr);
    Send(mpPersistence, PersistanceManager::kMsgLoadCommittedMemory, &request);

    // Built again from records that do not ask to start on: the one saved on
    // comes back on, the other stays off.
    GOGameObj* restoredOn = Surface(0, 0.0f, kTriggerName);
    GOGameObj* restoredOff = Surface(0, 0.0f, kTriggerName + 1);
    // Forgets the first surface's registration, so the count at the end covers the rebuilt ones
    // alone.
    mRegistered.clear();
    Frames(restoredOn, 2);
    Frames(restoredOff, 2);
    EXPECT_TRUE(Registered(restoredOn));
    EXPECT_FALSE(Registered(restoredOff));
    EXPECT_EQ(mRegistered.size(), 1u);
}

} // namespace

} // namespace DamageSurfaceTest_cpp
