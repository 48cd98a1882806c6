// The damage object: its phase cycle, its victims handed to and taken back
// from the damage-over-time manager (a recorder here) for the zone kind and
// the body kind, the web hits that jam it, its travel on a spline, its
// effect lists and its state across a checkpoint.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseGameplay/Objects/DamageObject.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/FX/FXEmitter.h"
#include "PlacedObjFixture.h"

namespace DamageObjectTest_cpp {

namespace {

using DO = DamageObject;

constexpr uint32_t kDotName = 0xD07, kHeroName = 0x4E0, kFxName = 0xF00, kSplineName = 0x5B1;
constexpr uint32_t kDamagePrimName = 0x9000, kWebPrimName = 0x9001;
// No resource is set up under this name, so looking it up fails.
constexpr uint32_t kMissingResource = 0x3E5;
// Actions each list fires at the target.
constexpr uint32_t kAntStart = 0x20, kAntEnd = 0x21, kHeroEnter = 0x22, kOnHit = 0x23, kOnStuck = 0x24, kQuarter = 0x25,
                   kHalf = 0x26, kThreeQuarter = 0x27;
// The zone covers x in [kZoneMin, kZoneMax].
constexpr float kZoneMin = 10.0f, kZoneMax = 20.0f;
constexpr int32_t kDamage = 7;
// A half has an exact float value, so it passes through the block's words unchanged.
constexpr float kTick = 0.5f;

class DamageObjectTest : public PlacedObjFixture {
protected:
    // One flat form for three different messages. Fields that a message does not carry hold no
    // handle or zero.
    struct DotMessage {
        uint32_t id;
        GameObjHandle target;
        GameObjHandle source;
        int32_t damage;
    };

    // Gives the captureless physics hooks a way to the running fixture; it is set in SetUp and
    // null again after TearDown.
    static DamageObjectTest*& Current()
    {
        static DamageObjectTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        Current() = this;
        Primitives(2);
        mpDot = Recorder("dot", kDotName);
        // The data pointer has a different type for each message, so it is cast only after the id
        // is known. Other messages are left out of mDot but still answered with 1.
        Logic(mpDot)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == DoTManager::kMsgAdd) {
                const auto* add = static_cast<const DoTDataIn*>(data);
                mDot.push_back({id, add->mhTarget, add->mhSource, add->mHit.damage});
                // The whole message is kept as well, for checks on the hit and the interval that
                // the flat record leaves out.
                mLastAdd = *add;
            } else if (id == DoTManager::kMsgRemoveTargetSource) {
                const auto* remove = static_cast<const DoTManager::RemoveTarget_MsgData*>(data);
                mDot.push_back({id, remove->mhTarget, remove->mhSource, 0});
            } else if (id == DoTManager::kMsgRemoveSource) {
                mDot.push_back({id, kNoGameObjHandle, *static_cast<const GameObjHandle*>(data), 0});
            }
            return 1u;
        };
        mSavedDot = DoTManager::smhMyHandle;
        DoTManager::smhMyHandle = mpDot->GetHandle();
        mpHero = Recorder("hero", kHeroName);
        // Only x counts, and both ends belong to the zone: 15 is inside, 0 and 30 are outside.
        mZone.IsPointInZone = [](GameObjHandle, GetObjParams*, const BUVector3& p) {
            return p.x >= kZoneMin && p.x <= kZoneMax;
        };
        // The hero's bones stand a little above it.
        mObject3d.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t, BUVector3*, BUVector3*,
                                       BUVector3*, BUVector3* pos) {
            GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, pos);
            pos->y += 1.0f;
        };
        // With a single contact point, the hook below needs to fill only element 0.
        mPhysic.ManifoldGetNbContactPoints = [](void*) -> unsigned int { return 1; };
        // The height comes from a member, so a test can change it between contacts.
        mPhysic.ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
            out[0].worldPointA = BUVector3(0.0f, Current()->mfContactHeight, 0.0f);
        };
        mPhysic.ColPrimCollisionFlagsObjGet = [](GameObjHandle, GetObjParams*, unsigned int p) -> unsigned int {
            // Uses at, so a primitive index out of range throws instead of reading past the end.
            return Current()->mPrimObjFlags.at(p);
        };
        mPersistence = Persistence();
        mSavedEnemies = CombatTableManager::smEnemiesArray;
        // An empty enemy table leaves the hero as the one candidate for the zone, unless a test
        // adds a row.
        CombatTableManager::smEnemiesArray.Clear();
        // Damage block: a reference to the hit's damage record, the tick,
        // then the record (header, type, element, level, scale, flag, the
        // reference to the damage at each difficulty, and those values).
        mBlockWords = {0, 0xDB, 1,       8,       FloatBits(kTick), 12 * 4, 0x51, 1, 4, 0, 1, FloatBits(1.0f),
                       0, 4,    kDamage, kDamage, kDamage};
        // The size is filled in once the words are counted: 17 * 4 = 68 bytes. References count
        // from their own position: word 3 sits at byte 12 and holds 8, leading to byte 20, where
        // the hit record starts; word 13 sits at byte 52 and holds 4, leading to the first damage
        // value at byte 56. Adding or removing a word means correcting these distances.
        mBlockWords[0] = static_cast<uint32_t>(mBlockWords.size() * 4);
        // Tells the hazard which object is the hero, so its contacts are handled apart from those
        // of others.
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        PlayerData::smPlayerInfo.mauiBoneIndices[1] = 1;
        PlayerData::smPlayerInfo.mauiBoneIndices[2] = 2;
    }

    void TearDown() override
    {
        CombatTableManager::smEnemiesArray = mSavedEnemies;
        DoTManager::smhMyHandle = mSavedDot;
        Current() = nullptr;
        PlacedObjFixture::TearDown();
    }

    // The record of a hazard with the inline damage block.
    TriggerArgs Args(float anticipation, float enabled, float disabled, bool startEnabled = true)
    {
        // The defaults name no spline, no damage resource and no web target, so the inline block
        // supplies the damage. Jamming takes more than 10 hits within 5 s and lasts 3 s. Tests
        // override single fields on the returned record.
        TriggerArgs args(156);
        args.F32(DO::kAnticipationTimeOffset, anticipation)
            .F32(DO::kEnabledTimeOffset, enabled)
            .F32(DO::kDisabledTimeOffset, disabled)
            .U32(DO::kStartEnabledOffset, startEnabled ? 1 : 0)
            .U32(DO::kSplineOffset, TriggerHelper::kNoName)
            .U32(DO::kDamageResourceOffset, TriggerHelper::kNoName)
            .U32(DO::kWebTargetPrimOffset, TriggerHelper::kNoName)
            .U32(DO::kDamagePrimNameOffset, kDamagePrimName)
            .U32(DO::kHitsToStickOffset, 10)
            .F32(DO::kHitWindowOffset, 5.0f)
            .F32(DO::kStuckTimeOffset, 3.0f)
            .List(DO::kOnAnticipationStartOffset, {{kTarget, kAntStart}})
            .List(DO::kOnAnticipationEndOffset, {{kTarget, kAntEnd}})
            .List(DO::kOnHeroEnterOffset, {{kTarget, kHeroEnter}})
            .List(DO::kOnHitOffset, {{kTarget, kOnHit}})
            .List(DO::kOnStuckOffset, {{kTarget, kOnStuck}})
            .List(DO::kOnQuarterHitsOffset, {{kTarget, kQuarter}})
            .List(DO::kOnHalfHitsOffset, {{kTarget, kHalf}})
            .List(DO::kOnThreeQuarterHitsOffset, {{kTarget, kThreeQuarter}});
        args.Values(DO::kDamageOffset, mBlockWords);
        return args;
    }

    // Assembles the object by hand: the object, its logic instance, its registration and name,
    // then its body. Only then is the parameter block filled and the logic started.
    GOGameObj* Make(const TriggerArgs& args, GameObjectTypes_e type, uint32_t name = kTriggerName)
    {
        // Keeps a copy for the rest of the test, since callers often pass a temporary and the
        // parameter block is created from this record.
        mRecords.push_back(args);
        // A body kind is a real model (without geometry): effects parent to it.
        GOGameObj* object = nullptr;
        if (type == GAMEOBJ_3DOBJ) {
            auto* model = new GO3dObj(0);
            model->AllocateGeometryHierarchy(nullptr, nullptr, 0);
            object = model;
        } else {
            object = new GOGameObj(0, type);
        }
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("DamageObject")->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        Name(object, name, "hazard");
        if (type == GAMEOBJ_3DOBJ)
            object->physicBody = new PSRigidBodyGO;
        // The block is created before the constructor runs, and Constructor, Init and PostInit
        // follow in that order; the flush then delivers what they posted.
        gpParamBlockMgrPtr->Create(mRecords.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        Flush();
        return object;
    }

    // The cast is unchecked, so it is valid only for objects that Make has built.
    static DO* Hazard(GOGameObj* object) { return static_cast<DO*>(Instance(object)->GetLogic()); }
    static uint32_t State(GOGameObj* object) { return Hazard(object)->GetCurrentState(DO::SLOT_STATES); }

    // One frame: the pending change, the update, then what it posted.
    void Tick(GOGameObj* object, float dt)
    {
        Frame(object, dt);
        Flush();
    }

    void Place(GOGameObj* object, float x)
    {
        // Only x varies, as it is the only coordinate that the zone hook looks at.
        const BUVector3 p(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &p);
    }

    // A body contact reported by the physics between the hazard and other.
    uint8_t Contact(GOGameObj* hazard, GameObjHandle other)
    {
        PSRedirector_Update_MsgData update;
        // The hazard is always side A here and the other object side B.
        update.ownerA = hazard->GetHandle();
        update.ownerB = other;
        update.side = PSRedirector_Update_MsgData::kSideA;
        // Both manifold hooks ignore their argument, so any address will do to fill this field.
        update.manifold = reinterpret_cast<PSManifold*>(&mfContactHeight);
        Send(hazard, DO::kMsgPhysicUpdate, &update);
        // The hazard writes its verdict into the message: the tests expect 0 from a solid one and
        // 1 from one that is not solid.
        return update.result;
    }

    static void WebHit(GOGameObj* hazard)
    {
        HitData hit;
        // The type is what makes this hit count towards jamming; the other fields keep their
        // defaults.
        hit.type = DO::kWebHitType;
        Send(hazard, HitData::kMsgHit, &hit);
    }

    std::vector<uint32_t> DotIds() const
    {
        std::vector<uint32_t> ids;
        for (const DotMessage& m : mDot)
            ids.push_back(m.id);
        return ids;
    }

    // A placed object of the type without logic.
    GOGameObj* Plain(GameObjectTypes_e type, uint32_t name, const std::string& label)
    {
        // Registered and named so that it can be found by name, which is all the spline in the
        // travel test needs.
        auto* object = new GOGameObj(0, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        Name(object, name, label);
        return object;
    }

    GOGameObj* mpDot = nullptr;
    GOGameObj* mpHero = nullptr;
    GOGameObj* mPersistence = nullptr;
    GameObjHandle mSavedDot = kNoGameObjHandle;
    StaticArray<CombatTableManager::CombatTableInfo, CombatTableManager::kMaxEnemies> mSavedEnemies;
    std::vector<uint32_t> mBlockWords;
    std::vector<DotMessage> mDot;
    DoTDataIn mLastAdd;
    // 1.5 is the height reported until a test changes it.
    float mfContactHeight = 1.5f;
};

TEST_F(DamageObjectTest, AZoneHurtsTheHeroWhileTheHeroWalksThrough)
{
    // No anticipation and a negative enabled time: the hazard becomes active at once and stays so
    // for the whole test.
    GOGameObj* hazard = Make(Args(0.0f, -1.0f, 1.0f), GAMEOBJ_ZONE);
    Place(mpHero, 0.0f);
    // The first frame enters the anticipation phase and the second carries out the change to the
    // enabled one.
    Tick(hazard, 0.1f);
    Tick(hazard, 0.1f);
    ASSERT_EQ(State(hazard), DO::STATE_ENABLED_ZONE);
    // No anticipation: its start list stays quiet; leaving it clears every
    // effect of the object.
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kAntEnd});
    EXPECT_EQ(DotIds(), std::vector<uint32_t>{DoTManager::kMsgRemoveSource});
    mDot.clear();

    Place(mpHero, 15.0f);
    Tick(hazard, 0.1f);
    ASSERT_EQ(DotIds(), std::vector<uint32_t>{DoTManager::kMsgAdd});
    EXPECT_EQ(mDot[0].target, mpHero->GetHandle());
    EXPECT_EQ(mDot[0].source, hazard->GetHandle());
    // The block holds 7 for each difficulty, so the check does not depend on the difficulty in
    // force.
    EXPECT_EQ(mLastAdd.mHit.damage, kDamage);
    EXPECT_EQ(mLastAdd.mHit.type, 0u);
    EXPECT_EQ(mLastAdd.mHit.flags, DO::kDotHitFlags);
    EXPECT_FLOAT_EQ(mLastAdd.mfInterval, kTick);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kHeroEnter});
    // Still inside: nothing more.
    Tick(hazard, 0.1f);
    Tick(hazard, 0.1f);
    EXPECT_EQ(mDot.size(), 1u);

    // Leaving takes back the effect of this one target, where a change of phase clears everything
    // the hazard has caused.
    Place(mpHero, 30.0f);
    Tick(hazard, 0.1f);
    EXPECT_EQ(DotIds(), (std::vector<uint32_t>{DoTManager::kMsgAdd, DoTManager::kMsgRemoveTargetSource}));
    EXPECT_EQ(mDot[1].target, mpHero->GetHandle());
    // The hero's entry is emptied as well, so that coming back would count as a new entry.
    EXPECT_EQ(Hazard(hazard)->GetCollidable(DO::kHeroEntry).Handle, kNoGameObjHandle);
}

TEST_F(DamageObjectTest, AZoneEnemyKilledInsideLosesItsEffectThatFrame)
{
    GOGameObj* hazard = Make(Args(0.0f, -1.0f, 1.0f), GAMEOBJ_ZONE);
    Place(mpHero, 0.0f);
    GOGameObj* enemy = Recorder("enemy", 0xE1);
    Place(enemy, 12.0f);
    // The zone finds enemies through the combat table, so the enemy needs a row there and not just
    // a position inside.
    CombatTableManager::CombatTableInfo row;
    row.mhEnemy = enemy->GetHandle();
    CombatTableManager::smEnemiesArray.PushBack(row);
    Tick(hazard, 0.1f);
    Tick(hazard, 0.1f);
    ASSERT_EQ(Hazard(hazard)->GetCollidableCount(), 1u);
    // The removal comes from leaving the anticipation phase, before the zone has looked for
    // victims; the add follows in the enabled phase.
    EXPECT_EQ(DotIds(), (std::vector<uint32_t>{DoTManager::kMsgRemoveSource, DoTManager::kMsgAdd}));
    mDot.erase(mDot.begin());
    // The enemy still stands inside the zone, so its death is the only reason for the effect to be
    // taken back.
    GLAPIGameObj::Kill(enemy->GetHandle(), nullptr);
    Tick(hazard, 0.1f);
    EXPECT_EQ(DotIds(), (std::vector<uint32_t>{DoTManager::kMsgAdd, DoTManager::kMsgRemoveTargetSource}));
    EXPECT_EQ(mDot[1].target, enemy->GetHandle());
    EXPECT_EQ(Hazard(hazard)->GetCollidableCount(), 0u);
}

TEST_F(DamageObjectTest, ABodyTracksTenOthersAndIgnoresAnEleventh)
{
    GOGameObj* hazard = Make(Args(0.0f, -1.0f, 1.0f), GAMEOBJ_3DOBJ);
    Tick(hazard, 0.1f);
    Tick(hazard, 0.1f);
    ASSERT_EQ(State(hazard), DO::STATE_ENABLED_PHYSIC);
    // Drops the messages and actions of starting up, so the counts below concern contacts alone.
    mDot.clear();
    Fired();
    std::vector<GOGameObj*> others;
    for (uint32_t i = 0; i < 11; ++i)
        others.push_back(Recorder("other", 0x700 + i));
    for (GOGameObj* other : others)
        Contact(hazard, other->GetHandle());
    EXPECT_EQ(Hazard(hazard)->GetCollidableCount(), DO::kMaxOthers);
    // One add for each tracked body; the eleventh gets neither an entry nor an effect.
    EXPECT_EQ(mDot.size(), 10u);
    for (const DotMessage& m : mDot)
        EXPECT_NE(m.target, others.back()->GetHandle());

    // The hero's contact height is kept for its effects.
    mfContactHeight = 2.5f;
    // Accepted although ten others are tracked, because the hero has an entry of its own.
    Contact(hazard, mpHero->GetHandle());
    EXPECT_FLOAT_EQ(Hazard(hazard)->GetHeroContactHeight(), 2.5f);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kHeroEnter});

    // From the next frame only the first other still touches: the hero goes
    // at once, the others as they are examined (one moved into a freed
    // entry waits for the next frame).
    mDot.clear();
    std::vector<uint32_t> counts;
    for (int frame = 0; frame < 5; ++frame) {
        // Tick is split up here: the contact has to arrive after the update and before the posted
        // messages are delivered.
        Frame(hazard, 0.1f);
        Contact(hazard, others[0]->GetHandle());
        Flush();
        counts.push_back(Hazard(hazard)->GetCollidableCount());
    }
    // These counts fit a walk that fills a freed entry from the end of the list. From ten, the
    // first body stays and the next five entries are freed, leaving 5; four of those were refilled
    // with bodies not yet examined. The following frames go from 5 to 3, to 2 and to 1, where the
    // touching body remains.
    EXPECT_EQ(counts, (std::vector<uint32_t>{5, 3, 2, 1, 1}));
    EXPECT_EQ(Hazard(hazard)->GetCollidable(1).Handle, others[0]->GetHandle());
    // Nine others and the hero make ten removals, one for each.
    ASSERT_EQ(mDot.size(), 10u);
    for (const DotMessage& m : mDot) {
        EXPECT_EQ(m.id, DoTManager::kMsgRemoveTargetSource);
        EXPECT_NE(m.target, others[0]->GetHandle());
    }
    EXPECT_EQ(Hazard(hazard)->GetCollidable(DO::kHeroEntry).Handle, kNoGameObjHandle);
}

TEST_F(DamageObjectTest, AContactWithANonSolidBodyGetsNoResponse)
{
    TriggerArgs solid = Args(0.0f, -1.0f, 1.0f);
    solid.U32(DO::kSolidOffset, 1);
    GOGameObj* hard = Make(solid, GAMEOBJ_3DOBJ, kTriggerName);
    // A different name keeps the two hazards apart; this one leaves the solid field as Args made
    // it.
    GOGameObj* soft = Make(Args(0.0f, -1.0f, 1.0f), GAMEOBJ_3DOBJ, kTriggerName + 1);
    EXPECT_EQ(Contact(hard, mpHero->GetHandle()), 0u);
    EXPECT_EQ(Contact(soft, mpHero->GetHandle()), 1u);
    EXPECT_NE(mPrimObjFlags[0] & DO::kObjColSolid, 0u);
}

// A named damage resource that is not found leaves no damage block; the
// object still reaches its enabled phase and marks its victims affected
// without handing the manager anything.
TEST_F(DamageObjectTest, WithoutItsDamageBlockItMarksVictimsAndSendsNothing)
{
    TriggerArgs args = Args(0.0f, -1.0f, 1.0f);
    // Replaces the "no name" default, so a resource is asked for and the inline block is not used
    // in its place.
    args.U32(DO::kDamageResourceOffset, kMissingResource);
    GOGameObj* hazard = Make(args, GAMEOBJ_3DOBJ);
    Tick(hazard, 0.1f);
    Tick(hazard, 0.1f);
    ASSERT_EQ(State(hazard), DO::STATE_ENABLED_PHYSIC);
    mDot.clear();
    Fired();
    Contact(hazard, mpHero->GetHandle());
    EXPECT_TRUE(mDot.empty());
    // The flag is set even though nothing was sent, so it records that the victim was handled, not
    // that the manager knows about it.
    EXPECT_NE(Hazard(hazard)->GetCollidable(DO::kHeroEntry).Flags & DO::Collidable::kFlagApplied, 0u);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kHeroEnter});
}

TEST_F(DamageObjectTest, PhasesFollowTheirTimesAndANegativeTimeHolds)
{
    GOGameObj* hazard = Make(Args(1.0f, 0.5f, -1.0f), GAMEOBJ_ZONE);
    // A frame of zero length carries out a pending change of phase without using up any of its
    // time.
    Tick(hazard, 0.0f);
    EXPECT_EQ(State(hazard), DO::STATE_ANTICIPATION);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kAntStart});
    Tick(hazard, 0.6f);
    EXPECT_EQ(State(hazard), DO::STATE_ANTICIPATION);
    // 0.6 + 0.6 = 1.2 s is past the anticipation time of 1.0 s; the change then takes effect in
    // the empty frame that follows.
    Tick(hazard, 0.6f);
    Tick(hazard, 0.0f);
    EXPECT_EQ(State(hazard), DO::STATE_ENABLED_ZONE);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kAntEnd});
    // 0.6 s is past the enabled time of 0.5 s.
    Tick(hazard, 0.6f);
    Tick(hazard, 0.0f);
    EXPECT_EQ(State(hazard), DO::STATE_DISABLED);
    // 500 s in all, yet the negative time keeps the phase from ending by itself.
    for (int i = 0; i < 5; ++i)
        Tick(hazard, 100.0f);
    EXPECT_EQ(State(hazard), DO::STATE_DISABLED);
    // Switched on, the cycle goes on.
    Act(hazard, DO::kActionSwitchOn);
    Tick(hazard, 0.0f);
    EXPECT_EQ(State(hazard), DO::STATE_ANTICIPATION);
}

TEST_F(DamageObjectTest, SwitchedOffItStaysOffAcrossACheckpoint)
{
    GOGameObj* hazard = Make(Args(1.0f, 1.0f, 1.0f), GAMEOBJ_ZONE);
    Tick(hazard, 0.0f);
    Act(hazard, DO::kActionSwitchOff);
    Tick(hazard, 0.0f);
    ASSERT_EQ(State(hazard), DO::STATE_DISABLED);
    EXPECT_TRUE(Hazard(hazard)->IsHeldDisabled());
    // Five times the disabled time of 1 s: a hazard that was switched off does not start its cycle
    // again when the time is up.
    Tick(hazard, 5.0f);
    EXPECT_EQ(State(hazard), DO::STATE_DISABLED);
    // The checkpoint message is what makes the hazard store its state.
    EXPECT_EQ(Send(hazard, TriggerHelper::kMsgCheckpointReached, nullptr), 1u);
    PersistanceSaveData block;
    // One request serves both the commit and the load, so both use the same block.
    PersistanceManager::CommittedBlock_MsgData request{&block};
    Send(mPersistence, PersistanceManager::kMsgCommitMemory, &request);
    // Memory is wiped between commit and load, so the restored state can come only from the
    // committed block.
    Send(mPersistence, PersistanceManager::kMsgClearMemory, nullptr);
    Send(mPersistence, PersistanceManager::kMsgLoadCommittedMemory, &request);

    // Built again from a record that starts enabled: the save wins.
    GOGameObj* restored = Make(Args(1.0f, 1.0f, 1.0f), GAMEOBJ_ZONE);
    Tick(restored, 0.0f);
    EXPECT_EQ(State(restored), DO::STATE_DISABLED);
    EXPECT_TRUE(Hazard(restored)->IsHeldDisabled());
    Tick(restored, 5.0f);
    EXPECT_EQ(State(restored), DO::STATE_DISABLED);
}

TEST_F(DamageObjectTest, MoreHitsThanItsLimitWithinTheWindowJamIt)
{
    GOGameObj* hazard = Make(Args(0.0f, -1.0f, 1.0f), GAMEOBJ_ZONE);
    Tick(hazard, 0.0f);
    Tick(hazard, 0.0f);
    ASSERT_EQ(State(hazard), DO::STATE_ENABLED_ZONE);
    Fired();
    WebHit(hazard);
    // The first hit only starts the window.
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kOnHit});
    // Moves the window on by 0.1 s, far short of its 5 s, so the hits that follow fall into the
    // same window.
    GOTimer::Get(Hazard(hazard)->GetHitWindowTimer())->Update(0.1f);
    std::vector<uint32_t> thresholds;
    // Nine more hits bring the total to ten. Each threshold list must fire exactly once on the
    // way, in rising order.
    for (int i = 0; i < 9; ++i) {
        WebHit(hazard);
        for (uint32_t action : Fired())
            if (action != kOnHit)
                thresholds.push_back(action);
    }
    EXPECT_EQ(thresholds, (std::vector<uint32_t>{kQuarter, kHalf, kThreeQuarter}));
    Tick(hazard, 0.0f);
    EXPECT_EQ(State(hazard), DO::STATE_ENABLED_ZONE);
    // Ten hits equal the limit without exceeding it, so the hazard is still enabled.
    EXPECT_EQ(Hazard(hazard)->GetHitCount(), 10u);
    // The eleventh hit goes over the limit. The state changes in the next frame, which is why the
    // stuck list is not among the actions yet.
    WebHit(hazard);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnHit}));
    Tick(hazard, 0.0f);
    EXPECT_EQ(State(hazard), DO::STATE_STUCK);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kOnStuck});
    // Jamming starts the count afresh, so the next jam needs the full number of hits again.
    EXPECT_EQ(Hazard(hazard)->GetHitCount(), 0u);
    // After the stuck time it warns again.
    Tick(hazard, 3.5f);
    Tick(hazard, 0.0f);
    EXPECT_EQ(State(hazard), DO::STATE_ENABLED_ZONE);
}

TEST_F(DamageObjectTest, SplineTravelByMode)
{
    struct Case {
        uint32_t mode;
        float endPause;
        std::vector<float> distances; // after each 0.5 s frame
    };
    // Length 10 in 1 s: 5 units a frame.
    const Case cases[] = {
        // A long frame reflects at the end instead of overshooting.
        {DO::MOVE_BACK_AND_FORTH, 0.0f, {5.0f, 10.0f, 5.0f, 0.0f, 5.0f}},
        {DO::MOVE_LOOP, 0.0f, {5.0f, 10.0f, 5.0f, 10.0f}},
        {DO::MOVE_ONCE, 0.0f, {5.0f, 10.0f, 10.0f}},
        // Held at the end for the pause, then back.
        {DO::MOVE_BACK_AND_FORTH_PAUSED, 0.75f, {5.0f, 10.0f, 10.0f, 10.0f, 5.0f}},
        {DO::MOVE_LOOP_PAUSED, 0.75f, {5.0f, 10.0f, 10.0f, 0.0f, 5.0f}},
    };
    // Each case gets its own name, as the hazards of earlier cases still exist.
    uint32_t name = kTriggerName;
    Plain(GAMEOBJ_SPLINE, kSplineName, "spline");
    for (const Case& c : cases) {
        // A negative anticipation time holds the hazard in that phase, so no change of phase
        // disturbs the travel.
        TriggerArgs args = Args(-1.0f, 1.0f, 1.0f);
        args.U32(DO::kSplineOffset, kSplineName)
            .U32(DO::kMoveModeOffset, c.mode)
            .F32(DO::kTravelTimeOffset, 1.0f)
            .F32(DO::kEndPauseTimeOffset, c.endPause);
        GOGameObj* hazard = Make(args, GAMEOBJ_3DOBJ, ++name);
        // Enters the phase without travelling, so the first distance recorded belongs to the first
        // half-second frame.
        Tick(hazard, 0.0f);
        ASSERT_EQ(State(hazard), DO::STATE_ANTICIPATION);
        std::vector<float> seen;
        for (size_t i = 0; i < c.distances.size(); ++i) {
            // With a pause of 0.75 s, the first frame at the end uses 0.5 s of it and the second
            // completes it. Back-and-forth mode therefore reads 10 three times before turning
            // back, while loop mode is already at 0 after that second frame.
            Tick(hazard, 0.5f);
            seen.push_back(Hazard(hazard)->GetTravelDistance());
        }
        // Exact comparison works because times and distances here all have exact float values.
        EXPECT_EQ(seen, c.distances) << "mode " << c.mode;
    }
}

// An effect list from level data may name more effects than the object
// keeps: only the first ten are started.
TEST_F(DamageObjectTest, AnEffectListStartsAtMostTenEffects)
{
    std::vector<uint32_t> names;
    std::vector<GameObjHandle> templates;
    // Twelve names against room for ten, so the last two must be left out.
    for (uint32_t i = 0; i < 12; ++i) {
        names.push_back(kFxName + i);
        templates.push_back(EffectCopies::Template(kFxName + i, GAMEOBJ_EMITTER));
    }
    TriggerArgs args = Args(0.0f, -1.0f, 1.0f);
    // The hero contact list names the first template once more. Nothing touches the hazard, so
    // that list starts no effect and template 0 still has a single copy.
    args.Values(DO::kEnabledEmittersOffset, names).Values(DO::kHeroContactEmittersOffset, {kFxName});
    GOGameObj* hazard = Make(args, GAMEOBJ_3DOBJ);
    Tick(hazard, 0.0f);
    Tick(hazard, 0.0f);
    ASSERT_EQ(State(hazard), DO::STATE_ENABLED_PHYSIC);
    for (uint32_t i = 0; i < templates.size(); ++i) {
        // Copies are counted per template, which shows both that the first ten start once each and
        // that indices 10 and 11 start none.
        const std::vector<GameObjHandle> copies = EffectCopies::Of(templates[i]);
        if (i < DO::kMaxEmitters) {
            ASSERT_EQ(copies.size(), 1u) << i;
            // The slot must hold the very copy made from the template at the same index, so the
            // order of the list is kept.
            EXPECT_EQ(Hazard(hazard)->GetEffectHandle(DO::EMITTERS_ENABLED, i), copies[0]);
        } else {
            EXPECT_TRUE(copies.empty()) << i;
        }
    }
    // The next list's storage is untouched.
    EXPECT_EQ(Hazard(hazard)->GetEffectHandle(DO::EMITTERS_DISABLED, 0), kNoGameObjHandle);
}

} // namespace

} // namespace DamageObjectTest_cpp
