/*
 * Tests a sentry module that picks an enemy in reach, waits, fires one laser shot and goes back to
 * idle. The fixture replaces API entries so that handles listed in mFakes answer from a Fake,
 * while most calls for other handles go on to the base fixture's functions. Messages, kills, bone
 * writes, redirects and rays are recorded in vectors, and the ray answer is set by the test
 * beforehand. Enemy puts a target into the shared combat table, Block and MakeSentry create the
 * sentry, and frames then move it from acquiring to shooting.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHunterSewers.h"

#include <cmath>
#include <deque>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace CompositeObjectHunterSewersTest_cpp {

namespace {

using Sewers = CompositeObjectHunterSewers;
constexpr GameObjHandle kLaser = 0x7A00;
constexpr GameObjHandle kHero = 0x7A01;
constexpr uint32_t kPartName0 = 0x9A10;
constexpr uint32_t kPartName4 = 0x9A14;
constexpr GameObjHandle kPart0 = 0x7B00;
constexpr GameObjHandle kPart4 = 0x7B04;
constexpr float kStep = 0.1f;
// The fake reports this position for every bone, so a shot starts at height 2 whichever bone the
// module asks for.
const BUVector3 kEye(0.0f, 2.0f, 0.0f);

// A fake object of the test: where it is and how it answers.
struct Fake {
    BUVector3 position{0.0f, 0.0f, 0.0f};
    bool active = true;
    bool killed = false;
    uint8_t enemy = 1;
    // The answers are written through an untyped pointer, so this field has 32 bits to match its
    // query, while the enemy and untargetable answers are single bytes.
    uint32_t immune = 0;
    uint8_t untargetable = 0;
    uint32_t groupMask = HitData::kGroupCanBeHit;
};

// One message to a fake, in the order it was sent. The hit is filled in for posted hit messages
// and keeps its defaults otherwise.
struct Sent {
    GameObjHandle target;
    uint32_t id;
    bool posted;
    HitData hit;
};

class CompositeObjectHunterSewersTest : public CompositeObjectFixture {
protected:
    static CompositeObjectHunterSewersTest*& Current()
    {
        static CompositeObjectHunterSewersTest* current = nullptr;
        return current;
    }

    static bool IsFake(GameObjHandle handle) { return Current()->mFakes.count(handle) != 0; }
    // The map's index operator adds a default entry for an unknown handle, so callers check IsFake
    // first or pass a handle they registered.
    static Fake& FakeOf(GameObjHandle handle) { return Current()->mFakes[handle]; }

    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Current() = this;
        mSavedPlayer = PlayerData::smPlayerInfo;
        mSavedSeed = MathUtil::smRandGen;
        // The generator is shared global state. A fixed seed makes the choice among several
        // enemies repeatable, and TearDown puts the saved generator back.
        MathUtil::smRandGen.SetSeed(7);
        PlayerData::smPlayerInfo.mhHero = kHero;
        CombatTableManager::smEnemiesArray.Clear();
        mFakes[kLaser] = Fake{};
        mFakes[kPart0] = Fake{};
        mFakes[kPart4] = Fake{};
        InstallGameObj();
        InstallOthers();
    }

    void TearDown() override
    {
        // The table entries point at knowledge banks owned by this fixture, so they must be gone
        // before the banks are destroyed.
        CombatTableManager::smEnemiesArray.Clear();
        PlayerData::smPlayerInfo = mSavedPlayer;
        MathUtil::smRandGen = mSavedSeed;
        gpAPIGameObj = mpSavedGameObj;
        Current() = nullptr;
        CompositeObjectFixture::TearDown();
    }

    void InstallGameObj()
    {
        mpSavedGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        // The lambdas forward to this saved table. Calling through gpAPIGameObj instead would lead
        // back into the replaced entries without end.
        smBase = mpSavedGameObj;
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int crc) -> GameObjHandle {
            auto it = Current()->mNamed.find(crc);
            if (type == GAMEOBJ_3DOBJ && it != Current()->mNamed.end())
                return it->second;
            return smBase->FindGameObjFromCRC(type, crc);
        };
        mGameObj.GetPos = [](GameObjHandle handle, GetObjParams* params, BUVector3* right, BUVector3* up, BUVector3* at,
                             BUVector3* position) {
            if (!IsFake(handle)) {
                smBase->GetPos(handle, params, right, up, at, position);
                return;
            }
            if (right != nullptr)
                *right = BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (position != nullptr)
                *position = FakeOf(handle).position;
        };
        mGameObj.IsActive = [](GameObjHandle handle, GetObjParams* params) {
            return IsFake(handle) ? FakeOf(handle).active : smBase->IsActive(handle, params);
        };
        mGameObj.IsKilled = [](GameObjHandle handle, GetObjParams* params) {
            return IsFake(handle) ? FakeOf(handle).killed : smBase->IsKilled(handle, params);
        };
        mGameObj.GetGroupMask = [](GameObjHandle handle, GetObjParams* params) {
            return IsFake(handle) ? FakeOf(handle).groupMask : smBase->GetGroupMask(handle, params);
        };
        // The kill is recorded and also carried out, so a test can check both the handle used and
        // the object's fate.
        mGameObj.Kill = [](GameObjHandle handle, GetObjParams* params) {
            Current()->mKills.push_back(handle);
            smBase->Kill(handle, params);
        };
        gpAPIGameObj = &mGameObj;
    }

    void InstallOthers()
    {
        // A bone's index is simply the low six bits of its name, which is why the tests compare
        // with a name masked by 0x3F.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t { return crc & 0x3F; };
        m3dObj.AddChild = [](GameObjHandle, GetObjParams*, GameObjHandle child, GetObjParams*, uint32_t bone) {
            Current()->mChildren.push_back({child, bone});
            return 1u;
        };
        m3dObj.BeginMultiBoneUpdate = [](GameObjHandle part, GetObjParams*) { Current()->mRefreshed.push_back(part); };
        m3dObj.EndMultiBoneUpdate = [](GameObjHandle, GetObjParams*) {};
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            if (right != nullptr)
                *right = BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (position != nullptr)
                *position = kEye;
        };
        m3dObj.BoneSetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, const BUVector3*,
                                    const BUVector3*, const BUVector3* position) {
            Current()->mBeam.push_back({object, bone, *position});
        };
        mLogic.RedirectMessageHandler = [](GameObjHandle from, GetObjParams*, GameObjHandle to, GetObjParams*) {
            Current()->mRedirects.push_back({from, to});
        };
        smBaseSend = mLogic.SendMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            // Messages to real objects are delivered as usual. For a fake the call is recorded and
            // the three queries write their answer into the caller's data.
            if (!IsFake(target))
                return smBaseSend(target, params, id, data);
            Current()->mSent.push_back({target, id, false, HitData{}});
            const Fake& fake = FakeOf(target);
            if (id == Sewers::kMsgAskUntargetable)
                *static_cast<uint8_t*>(data) = fake.untargetable;
            if (id == Sewers::kMsgAskEnemy)
                *static_cast<uint8_t*>(data) = fake.enemy;
            if (id == Sewers::kMsgAskImmune)
                *static_cast<uint32_t*>(data) = fake.immune;
            return 1;
        };
        smBasePost = mLogic.PostMessage;
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data,
                                uint32_t size, EngineStates_e phase) {
            if (!IsFake(target)) {
                smBasePost(target, params, id, data, size, phase);
                return;
            }
            HitData hit;
            // The size is checked as well as the id, so a message with other contents is not
            // copied into the hit.
            if (id == HitData::kMsgHit && size == sizeof(HitData))
                std::memcpy(&hit, data, sizeof(hit));
            Current()->mSent.push_back({target, id, true, hit});
        };
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            // The ray is recorded but not traced: point, object and result are whatever the test
            // stored, so they must be set before the sentry shoots.
            Current()->mRays.push_back(in);
            out.point = Current()->mRayPoint;
            out.object = Current()->mhRayObject;
            out.result = static_cast<uint8_t>(Current()->muiRayResult);
            return Current()->muiRayResult;
        };
    }

    // An enemy of the combat table at the position.
    GameObjHandle Enemy(GameObjHandle handle, const BUVector3& position)
    {
        Fake fake;
        fake.position = position;
        mFakes[handle] = fake;
        // The table keeps a pointer to the bank. A deque does not move its elements when it grows
        // at the end, so earlier entries stay valid when another enemy is added.
        AIBaseKnowledgeBank& bank = mBanks.emplace_back();
        bank.mvPosition = position;
        bank.mhOwner = handle;
        // The position is stored both in the fake and in the bank, so it must be the same in the
        // two whichever one the module reads.
        CombatTableManager::smEnemiesArray.PushBack(
            {&bank, handle, CombatTableManager::kStateTargetable, CombatTableManager::kFullMask});
        return handle;
    }

    // Five part names come first, and the two parameters fill the first and the last; 0xFFFFFFFF
    // leaves a slot without a part.
    std::vector<uint8_t> Block(float idleTime, uint32_t part0 = 0xFFFFFFFFu, uint32_t part4 = 0xFFFFFFFFu)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kHunterSewersBlock);
        w.U16(0).U16(0);
        w.U32(part0).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).U32(part4);
        w.F32(idleTime);
        // The hit settings: type 3, element 4, settings 5, 1.5 and true, damage 10/20/30.
        w.PatchU16(Sewers::kArgHitDamage, static_cast<uint16_t>(w.Pos() - Sewers::kArgHitDamage));
        // The record's size adds up as eight 32-bit values (32), the offset and count (4) and
        // three damage values (12), 48 bytes in all. The offset counts from its own field, so 4
        // leads to the damage values right behind it.
        w.U32(48).U32(0xD4A6).U32(1).U32(3).U32(4).U32(5).F32(1.5f).U32(1).U16(4).U16(0).U32(10).U32(20).U32(30);
        return w.Build();
    }

    GOGameObj* MakeSentry(const std::vector<uint8_t>& block)
    {
        mBlockLists.push_back({block});
        GOGameObj* object = Make(mBlockLists.back());
        // The sentry becomes a fake too, at the origin and facing +z, which the distances and
        // angles in the tests rely on. This comes before FlushAll, so the work done there already
        // sees it.
        mFakes[object->GetHandle()] = Fake{};
        FlushAll();
        return object;
    }

    static Sewers* Module(GOGameObj* object) { return static_cast<Sewers*>(Modules(object).mapModules[0]); }
    static uint32_t State(GOGameObj* object) { return Module(object)->GetCurrentState(0); }

    std::vector<uint32_t> IdsTo(GameObjHandle target) const
    {
        std::vector<uint32_t> ids;
        for (const Sent& s : mSent)
            if (s.target == target)
                ids.push_back(s.id);
        return ids;
    }

    struct BeamBone {
        GameObjHandle object;
        uint32_t bone;
        BUVector3 position;
    };

    static inline APIGameObj* smBase = nullptr;
    static inline decltype(APILogic::SendMessage) smBaseSend = nullptr;
    static inline decltype(APILogic::PostMessage) smBasePost = nullptr;
    APIGameObj mGameObj{};
    APIGameObj* mpSavedGameObj = nullptr;
    PlayerDataInfo mSavedPlayer;
    RandGen mSavedSeed;
    std::map<GameObjHandle, Fake> mFakes;
    // Objects that can be found by name. A test takes an entry out to play a level that lacks that
    // object.
    std::map<uint32_t, GameObjHandle> mNamed{{Sewers::kLaserName, kLaser}, {kPartName0, kPart0}, {kPartName4, kPart4}};
    std::deque<AIBaseKnowledgeBank> mBanks;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
    std::vector<GameObjHandle> mKills;
    std::vector<std::pair<GameObjHandle, uint32_t>> mChildren;
    std::vector<GameObjHandle> mRefreshed;
    std::vector<BeamBone> mBeam;
    std::vector<std::pair<GameObjHandle, GameObjHandle>> mRedirects;
    std::vector<Sent> mSent;
    std::vector<PSRayIntersectionIn> mRays;
    BUVector3 mRayPoint{0.0f, 0.0f, 0.0f};
    GameObjHandle mhRayObject = kNoGameObjHandle;
    unsigned int muiRayResult = PSRayIntersectionOut::kResultNone;
};

TEST_F(CompositeObjectHunterSewersTest, BodyPartsArePinnedToTheSentry)
{
    // Just the first and last slots are named, so the three empty ones in between must add no
    // redirect and no child.
    GOGameObj* object = MakeSentry(Block(1.0f, kPartName0, kPartName4));
    const GameObjHandle own = object->GetHandle();
    EXPECT_EQ(Module(object)->GetLaser(), kLaser);
    EXPECT_EQ(mRedirects, (std::vector<std::pair<GameObjHandle, GameObjHandle>>{{kPart0, own}, {kPart4, own}}));
    // Hung at the own bone of each part's first pair.
    EXPECT_EQ(mChildren, (std::vector<std::pair<GameObjHandle, uint32_t>>{{kPart0, 0x5F38C05B & 0x3F},
                                                                          {kPart4, 0x61F42BBE & 0x3F}}));
    EXPECT_EQ(Module(object)->GetBodyPart(0).mHelpers.GetCount(), 1u);
    EXPECT_EQ(Module(object)->GetBodyPart(1).mHelpers.GetCount(), 0u);
    // 0x35 is below 0x40, so the masked index is 0x35, or 53.
    EXPECT_EQ(Module(object)->GetBodyPart(0).mHelpers[0].muiTargetBone, 0x49E9FB35u & 0x3F);
    EXPECT_EQ(Module(object)->GetBodyPart(0).mHelpers[0].mhReference, own);
    Frame(object, kStep);
    EXPECT_EQ(State(object), Sewers::STATE_IDLE);
    // A single frame refreshes each part once, in slot order.
    EXPECT_EQ(mRefreshed, (std::vector<GameObjHandle>{kPart0, kPart4}));
}

TEST_F(CompositeObjectHunterSewersTest, WithoutALaserTheSentryKillsItself)
{
    // The name has to go before the sentry is made, because the laser is looked up during set-up.
    mNamed.erase(Sewers::kLaserName);
    GOGameObj* object = MakeSentry(Block(1.0f));
    // The kill uses the handle that stands for the current logic, not the sentry's own. The fake
    // for the sentry keeps its killed flag at false, so the next check asks GLAPIGameObj and not
    // the replaced table entry.
    EXPECT_EQ(mKills, std::vector<GameObjHandle>{GOGameObjMgrBC::kHandleCurrentLogic});
    EXPECT_TRUE(GLAPIGameObj::IsKilled(object->GetHandle(), nullptr));
}

TEST_F(CompositeObjectHunterSewersTest, AnEnemyInReachIsAcquiredAndShotAtOnce)
{
    struct Case {
        float distance;
        bool acquired;
    };
    const Case cases[] = {{4.9f, true}, {5.1f, false}};
    for (const Case& c : cases) {
        // The enemy of the previous case would otherwise still be in reach and could be chosen.
        CombatTableManager::smEnemiesArray.Clear();
        const GameObjHandle enemy = Enemy(0x7C00, BUVector3(0.0f, 0.0f, c.distance));
        GOGameObj* object = MakeSentry(Block(0.0f));
        Frame(object, kStep);
        Frame(object, kStep);
        EXPECT_EQ(Module(object)->GetTarget(), c.acquired ? enemy : kNoGameObjHandle) << c.distance;
        // Acquiring and shooting are separate steps: with an idle time of 0 the target is known
        // after two frames, and the state is checked after a third.
        Frame(object, kStep);
        EXPECT_EQ(State(object), c.acquired ? Sewers::STATE_SHOOTING : Sewers::STATE_IDLE) << c.distance;
    }
}

TEST_F(CompositeObjectHunterSewersTest, OneDrawOfTheSharedGeneratorPicksAmongEnemiesInReach)
{
    const GameObjHandle enemies[] = {Enemy(0x7C00, BUVector3(0.0f, 0.0f, 3.0f)),
                                     Enemy(0x7C01, BUVector3(1.0f, 0.0f, 3.0f))};
    // A second generator with the seed from SetUp predicts the draw. An even value picks the first
    // enemy, an odd one the second.
    RandGen expected;
    expected.SetSeed(7);
    const uint32_t draw = expected.Rand();
    GOGameObj* object = MakeSentry(Block(10.0f));
    Frame(object, kStep);
    EXPECT_EQ(Module(object)->GetTarget(), enemies[draw % 2]);
    // The two generators give the same next value if the sentry has drawn once; an extra draw
    // would put them out of step.
    EXPECT_EQ(MathUtil::smRandGen.Rand(), expected.Rand()) << "one step only";
}

TEST_F(CompositeObjectHunterSewersTest, OneShotHitsTheEnemyInTheHerosName)
{
    const GameObjHandle enemy = Enemy(0x7C00, BUVector3(0.0f, 0.0f, 4.0f));
    // The answer for the coming ray: it meets the enemy itself, 1 m above its position.
    muiRayResult = PSRayIntersectionOut::kResultObject;
    mhRayObject = enemy;
    mRayPoint = BUVector3(0.0f, 1.0f, 4.0f);
    // Quarter-second frames keep the timer exact.
    constexpr float kQuarter = 0.25f;
    GOGameObj* object = MakeSentry(Block(0.0f));
    Frame(object, kQuarter);
    Frame(object, kQuarter);
    ASSERT_EQ(State(object), Sewers::STATE_SHOOTING);
    for (int i = 0; i < 5; ++i)
        Frame(object, kQuarter);
    EXPECT_TRUE(mRays.empty()) << "no shot until past 1.5 s";
    Frame(object, kQuarter);
    ASSERT_EQ(mRays.size(), 1u);
    // From the eye to 1 m above the target.
    EXPECT_EQ(mRays[0].start.y, 2.0f);
    // The vector is the full way to the aim point and not a unit direction: (0, 1, 4) - (0, 2, 0)
    // = (0, -1, 4).
    EXPECT_FLOAT_EQ(mRays[0].rayVector.y, -1.0f);
    EXPECT_FLOAT_EQ(mRays[0].rayVector.z, 4.0f);
    EXPECT_EQ(mRays[0].flags, 64u);
    EXPECT_EQ(mRays[0].objectMask, 0xFFFFFFFFu);
    EXPECT_EQ(mRays[0].environmentMask, 1u);
    // The ray starts at the sentry, which must not block its own shot.
    EXPECT_EQ(mRays[0].ignoredObject, object->GetHandle());
    ASSERT_EQ(mBeam.size(), 2u);
    EXPECT_EQ(mBeam[0].object, kLaser);
    EXPECT_EQ(mBeam[0].bone, Sewers::kBeamStartBone & 0x3F);
    EXPECT_EQ(mBeam[0].position.y, 2.0f);
    EXPECT_EQ(mBeam[1].bone, Sewers::kBeamEndBone & 0x3F);
    // The beam ends where the ray landed, taken from mRayPoint.
    EXPECT_EQ(mBeam[1].position.z, 4.0f);

    std::vector<HitData> hits;
    for (const Sent& s : mSent)
        if (s.target == enemy && s.id == HitData::kMsgHit && s.posted)
            hits.push_back(s.hit);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].flags, Sewers::kHitFlags);
    // The hero set in SetUp is named as the attacker, while the source stays empty.
    EXPECT_EQ(hits[0].attacker, kHero);
    EXPECT_EQ(hits[0].source, kNoGameObjHandle);
    EXPECT_EQ(hits[0].type, 3u);
    EXPECT_EQ(hits[0].damage, 20) << "middle difficulty";
    EXPECT_EQ(IdsTo(kLaser), std::vector<uint32_t>{Sewers::kMsgActivate});

    // The beam stays until past 3 s, then Idle and the laser off.
    for (int i = 0; i < 5; ++i)
        Frame(object, kQuarter);
    EXPECT_EQ(State(object), Sewers::STATE_SHOOTING);
    Frame(object, kQuarter);
    Frame(object, kQuarter);
    // Staying in the shooting state after the shot does not fire a second one.
    EXPECT_EQ(mRays.size(), 1u);
    EXPECT_EQ(State(object), Sewers::STATE_IDLE);
    EXPECT_EQ(IdsTo(kLaser), (std::vector<uint32_t>{Sewers::kMsgActivate, Sewers::kMsgDeActivate}));
}

TEST_F(CompositeObjectHunterSewersTest, AWallTakesTheBeamAndNoOneIsHit)
{
    const GameObjHandle enemy = Enemy(0x7C00, BUVector3(0.0f, 0.0f, 4.0f));
    muiRayResult = PSRayIntersectionOut::kResultEnvironment;
    mRayPoint = BUVector3(0.0f, 1.5f, 2.0f);
    GOGameObj* object = MakeSentry(Block(0.0f));
    // 20 frames of 0.1 s make 2 s, past the shot at 1.5 s. The wall is met at z = 2, halfway to
    // the enemy at z = 4, so the beam has to end there.
    for (int i = 0; i < 20; ++i)
        Frame(object, kStep);
    ASSERT_EQ(mBeam.size(), 2u);
    EXPECT_EQ(mBeam[1].position.z, 2.0f);
    for (const Sent& s : mSent)
        EXPECT_FALSE(s.target == enemy && s.id == HitData::kMsgHit);
}

TEST_F(CompositeObjectHunterSewersTest, ATargetBehindTheSentryIsDropped)
{
    struct Case {
        const char* what;
        BUVector3 position;
        bool kept;
    };
    // 91 degrees in radians. The cosine is about -0.0175, so at 4 m the enemy stands about 0.07 m
    // behind the line through the sentry's sides, while the first case lies exactly on it. The
    // last case has no direction at all and must still be kept.
    const float a = 91.0f * 0.017453292f;
    const Case cases[] = {
        {"exactly to the side", BUVector3(4.0f, 0.0f, 0.0f), true},
        {"91 degrees off", BUVector3(4.0f * std::sin(a), 0.0f, 4.0f * std::cos(a)), false},
        {"on top of the sentry", BUVector3(0.0f, 0.0f, 0.0f), true},
    };
    for (const Case& c : cases) {
        CombatTableManager::smEnemiesArray.Clear();
        const GameObjHandle enemy = Enemy(0x7C00, c.position);
        GOGameObj* object = MakeSentry(Block(10.0f));
        Frame(object, kStep);
        // Facing plays no part in acquiring: the enemy at 91 degrees is taken first and dropped on
        // the next frame. The idle time of 10 s keeps shooting out of the way.
        ASSERT_EQ(Module(object)->GetTarget(), enemy) << c.what;
        Frame(object, kStep);
        EXPECT_EQ(Module(object)->GetTarget() == enemy, c.kept) << c.what;
    }
}

TEST_F(CompositeObjectHunterSewersTest, LosingTheTargetEndsShootingWithoutAShot)
{
    const GameObjHandle enemy = Enemy(0x7C00, BUVector3(0.0f, 0.0f, 4.0f));
    GOGameObj* object = MakeSentry(Block(0.0f));
    Frame(object, kStep);
    Frame(object, kStep);
    Frame(object, kStep);
    ASSERT_EQ(State(object), Sewers::STATE_SHOOTING);
    // From now on the enemy answers the targeting query with yes, as if it could no longer be
    // aimed at.
    FakeOf(enemy).untargetable = 1;
    Frame(object, kStep);
    Frame(object, kStep);
    Frame(object, kStep);
    EXPECT_EQ(State(object), Sewers::STATE_IDLE);
    EXPECT_TRUE(mRays.empty());
    // The laser is switched on with the shot, so ending early sends the switch-off message without
    // one to switch it on.
    EXPECT_EQ(IdsTo(kLaser), std::vector<uint32_t>{Sewers::kMsgDeActivate});
}

} // namespace

} // namespace CompositeObjectHunterSewersTest_cpp
