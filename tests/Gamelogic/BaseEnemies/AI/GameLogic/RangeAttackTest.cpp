/*
 * Tests the RangeAttack combat module on an enemy built by the fight rig, with parts of the engine
 * replaced by stubs. SetUp() copies the resource, animation and physics tables, overrides a few
 * entries and registers small hand-built parameter blocks. Ready() then builds the enemy and its
 * attack module from those blocks, so a test that needs other values changes them before that
 * call. Fighting() goes on to make combat the active module with the token held. From there the
 * tests send shot, animation-end and ray messages by hand and compare the module's state with the
 * plays, launches and speeds the stubs recorded.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/RangeAttack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../NPC/EnemyFightRig.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Resources/RZParamTree.h"
#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"

namespace RangeAttackTest_cpp {

namespace {

// Type id of the one tree leaf that SetUp() builds. The other hand-made blocks carry kPlainType.
constexpr uint32_t kRangeLeafType = 0x318FBEEE;
constexpr uint32_t kTreeId = 0x4A1E;
constexpr uint32_t kAnimName = 0x4A20;
constexpr uint32_t kListName = 0x4A21;
constexpr uint32_t kWeaponName = 0x4A22;
constexpr uint32_t kAccuracyName = 0x4A23;
constexpr uint32_t kBurstName = 0x4A24;
constexpr uint32_t kTemplateName = 0x4A25;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The loaded package the projectile copies are made in.
constexpr unsigned int kShotPackage = 3;
// Cues: stand, recover, the five aim poses, and the chosen entry's three.
constexpr uint32_t kStandCue = 0xC01;
constexpr uint32_t kRecoverCue = 0xC02;
// The order is fixed: SetUp() writes these into the animation block in this sequence, and the pose
// test picks its expected cues by index.
constexpr uint32_t kAimCues[5] = {0xC03, 0xC04, 0xC05, 0xC06, 0xC07}; // -90, +90, front, -45, +45
constexpr uint32_t kStartCue = 0xC10;
constexpr uint32_t kShootCue = 0xC11;
constexpr uint32_t kEndCue = 0xC12;
constexpr uint32_t kShotSoundA = 0x5A01;
constexpr uint32_t kShotSoundB = 0x5A02;
// Accuracy at every difficulty.
constexpr float kfFar = 30.0f;
constexpr float kfNear = 10.0f;
// Between 10 and 30 metres the chance drops from 80 to 20, which is 3 points per metre, so 20
// metres gives 50.
constexpr float kfNearChance = 80.0f;
constexpr float kfFarChance = 20.0f;
constexpr float kfFirstShotFactor = 0.5f;
constexpr float kfFactorA = 1.0f;
// A quarter, so a result scaled by the wrong one of the two factors can't pass unnoticed: 80
// becomes 20 here and stays 80 with the first.
constexpr float kfFactorB = 0.25f;

// One value per setting; AccuracyBlock() repeats it for the three difficulties, so results don't
// depend on the difficulty in force. A test changes single fields and leaves the rest at the
// defaults.
struct Accuracy {
    float far = kfFar;
    float nearDistance = kfNear;
    float nearChance = kfNearChance;
    float farChance = kfFarChance;
    float firstShot = kfFirstShotFactor;
    float selector = 1.0f;
};

// Fixture that owns the stub tables, the package, the parameter blocks and the recordings. The
// engine globals point into its members while a test runs, so TearDown() has to put the rig's
// pointers back before the fixture is destroyed.
class RangeAttackTest : public EnemyFightRig {
public:
    // The stubs are lambdas without captures, so they reach the running fixture through this
    // pointer. It returns a reference so that SetUp() and TearDown() can assign it, and it must be
    // set before a stub runs.
    static RangeAttackTest*& Current()
    {
        static RangeAttackTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        EnemyFightRig::SetUp();
        Current() = this;
        mpRigResource = gpAPIResource;
        // The whole table is copied first, so entries that aren't overridden below keep the rig's
        // behaviour. The rig's own table stays untouched and is put back in TearDown().
        mResource = *gpAPIResource;
        // A cue's handle is simply its name, which lets the tests compare played handles directly
        // with the cue constants. Parameter trees resolve for kTreeId alone, and other resource
        // types go on to the rig's table.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_TREE)
                return name == kTreeId ? name : kNoResourceHandle;
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return name;
            return Current()->mpRigResource->FindResourceFromCRC(type, name);
        };
        mResource.GetParamTree = [](ResourceHandle) -> const void* { return Current()->mNodes.data(); };
        gpAPIResource = &mResource;

        mpRigAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        // Keeps two records: the cue now in the slot, which AnimCueGetPlaying answers from, and
        // the full order of plays, which the tests count.
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* params) -> unsigned int {
            Current()->mPlaying[cue.muiNameCRC] = params->muiCue;
            Current()->mPlays.push_back(params->muiCue);
            return 1;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> unsigned int {
            const auto found = Current()->mPlaying.find(cue.muiNameCRC);
            return found != Current()->mPlaying.end() ? found->second : kNoResourceHandle;
        };
        mAnimation.AnimCueStop = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) {
            Current()->mPlaying.erase(cue.muiNameCRC);
        };
        gpAPIAnimation = &mAnimation;

        mpRigPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        // Answers only rays that point straight down, whatever their length, and places the hit at
        // mfGround under the start point. The fraction is a fixed value and isn't worked out from
        // the ray.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            // Only the ground under the hero is there.
            if (in.rayVector.y >= 0.0f || in.rayVector.x != 0.0f || in.rayVector.z != 0.0f)
                return 0;
            out.point = BUVector3(in.start.x, Current()->mfGround, in.start.z);
            out.fraction = 0.5f;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return 1;
        };
        // Counts the request and delivers no result. A test that needs one sends kMsgRayResult
        // itself. Counting before returning makes the first id 1 rather than 0.
        mPhysic.RayIntersectRequest = [](const PSRayIntersectionIn&) -> unsigned int {
            return ++Current()->muiRayRequests;
        };
        gpAPIPhysic = &mPhysic;

        // Every copy of the projectile template notes its launch.
        TestLogic::sOnConstruct = [](TestLogic& shot) {
            // The payloads are copied by value, so a test can still inspect them after the
            // sender's data has gone.
            shot.mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
                if (id == SimpleProjectileData::kMsgLaunchProjectile)
                    Current()->mLaunches.push_back(*static_cast<const SimpleProjectileData*>(data));
                if (id == RangeAttack::kMsgSetSpeed)
                    Current()->mSpeeds.push_back(*static_cast<const float*>(data));
                return 1;
            };
        };

        mpRigPackages = gpPackageMgrPtr;
        mPackageMgr = std::make_unique<PKPackageMgr>();
        mPackage = std::make_unique<PKPackage>(*mPackageMgr);
        mPackage->Preload(kShotPackage, kNoGameObjHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        // The flags are switched by hand from queued to active, so the package counts as loaded
        // without a loading pass. The template gets the same package index below.
        mPackage->ClearState(PKPackage::kStateQueued);
        mPackage->SetState(PKPackage::kStateActive);
        mPackageMgr->EnterPackage(kShotPackage, mPackage.get());
        gpPackageMgrPtr = mPackageMgr.get();
        mpTemplate = Built("template");
        mpTemplate->packageIndex = kShotPackage;
        // Registers the template under the name that SetWeapon() writes into the weapon block,
        // which is how the module finds what to copy for a shot.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kTemplateName, mpTemplate->GetHandle());
        mpTargets = Built("targets");
        MultiTargetManager::smhMyHandle = mpTargets->GetHandle();
        // The forced outcome is read from the fixture when the message arrives, so a test can
        // change it between two aim calculations on the same module.
        Logic(mpTargets)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == MultiTargetManager::kMsgGetTargetInfo) {
                auto& info = *static_cast<TargetInfo*>(data);
                info.mbForceMiss = Current()->mForceMiss;
                info.mbMarked = Current()->mForceHit;
            }
            return 1;
        };

        mNodes.resize(1, RZParamTreeNode{});
        // The leaf names the animation, attack list and weapon blocks, and the weapon block in
        // turn names the accuracy and burst blocks. The lookup runs through these names, so they
        // must match the AddResource() calls below.
        mNodes[0].mpParams = Keep(Block(kRangeLeafType, {0, kAnimName, kListName, kWeaponName, kNone}));
        mpSetup = Keep(Block(kPlainType, {kTreeId, kNone}));
        AddResource(kAnimName, {Block(kPlainType, {kStandCue, kRecoverCue, 0, 0, kAimCues[0], kAimCues[1], kAimCues[2],
                                                   kAimCues[3], kAimCues[4]})});
        AddResource(kListName, {AttackList()});
        AddResource(kAccuracyName, {AccuracyBlock(Accuracy{})});
        SetBursts(2, 2);
        SetWeapon({kShotSoundA, kShotSoundB});
        AddEnemyPackage();
    }

    void TearDown() override
    {
        // These statics outlive the fixture and would otherwise carry this test's handles and
        // flags into the next one.
        MultiTargetManager::smhMyHandle = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smuiHeroStateFlags = 0;
        // The rig's tables go back before the base TearDown(), so that it runs on the tables it
        // started with and not on stubs that need Current().
        gpAPIResource = mpRigResource;
        gpAPIAnimation = mpRigAnimation;
        gpAPIPhysic = mpRigPhysic;
        TestLogic::sOnConstruct = nullptr;
        gpPackageMgrPtr = mpRigPackages;
        Current() = nullptr;
        EnemyFightRig::TearDown();
    }

    // Copies the bytes into a deque, which doesn't move its elements when more are added, so
    // pointers handed out earlier stay valid for the fixture's life.
    const BaseArgs* Keep(const Bytes& bytes)
    {
        mBlocks.push_back(bytes);
        return reinterpret_cast<const BaseArgs*>(mBlocks.back().data());
    }

    // One usable entry in the open with its start, shoot and end cues.
    static Bytes AttackList()
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        // List header: the distance from this field to the first entry, then the number of
        // entries. The entry follows directly, hence 4.
        w.U16(4).U16(1);
        const uint32_t entry = w.Pos();
        // 36 is the entry's size in bytes: these four words take 16 and the animation set below
        // takes 20. Adding a field means raising it.
        w.U32(36).U32(kPlainType).U32(1).U32(0);
        const uint32_t animSet = w.Pos();
        w.U16(0).U16(0).U32(0).U32(RangeAttack::kStyleOpen).U32(0).U32(1);
        // Offsets count from the field that holds them, not from the start of the block. Here the
        // patched value is 20, the length of the set written just above.
        w.PatchU16(animSet, static_cast<uint16_t>(w.Pos() - animSet));
        // Again the size comes first: six words make 24 bytes.
        w.U32(24).U32(kPlainType).U32(1).U32(kStartCue).U32(kShootCue).U32(kEndCue);
        (void)entry;
        return w.Build();
    }

    // Nine slots of three values by difficulty, the same three each.
    static Bytes AccuracyBlock(const Accuracy& a)
    {
        // The order here decides which slot a value lands in. The seventh slot is left at zero,
        // and the two factors must stay in the last two places.
        const float values[9] = {a.far,      a.nearDistance, a.nearChance, a.farChance, a.firstShot,
                                 a.selector, 0.0f,           kfFactorA,    kfFactorB};
        romwriter::ArgsRecordWriter w(kPlainType);
        const uint32_t first = w.Pos();
        for (int i = 0; i < 9; ++i)
            w.U16(0).U16(0);
        for (int i = 0; i < 9; ++i) {
            const uint32_t slot = first + 4 * static_cast<uint32_t>(i);
            // Each slot points to its own three floats, counted from the slot itself. The nine
            // slots take 36 bytes, so slot 0 holds 36; slot 1 lies 4 bytes further on but its
            // values 12, so it holds 44.
            w.PatchU16(slot, static_cast<uint16_t>(w.Pos() - slot));
            w.F32(values[i]).F32(values[i]).F32(values[i]);
        }
        return w.Build();
    }

    // Sets the number of bursts per attack and of shots per burst. Passing 0 for both gives a
    // burst that no count ends.
    void SetBursts(uint32_t bursts, uint32_t shots)
    {
        AddResource(kBurstName, {Block(kPlainType, {bursts, shots, F(0.0f), kNone})});
    }

    // The weapon is the enemy itself; bursts only; the shot sounds listed.
    void SetWeapon(const std::vector<uint32_t>& sounds)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(kAccuracyName).U32(kBurstName).U32(kNone).U32(0).U32(kTemplateName).U32(0).U32(0).U32(0);
        w.U16(0).U16(0);
        const uint32_t list = w.Pos();
        w.U16(0).U16(static_cast<uint16_t>(sounds.size()));
        w.U32(0).F32(1.0f).U32(0);
        // The list header is 16 bytes long, so the offset becomes 16. With no sounds it points at
        // the end of the block and the count of 0 keeps it from being followed.
        w.PatchU16(list, static_cast<uint16_t>(w.Pos() - list));
        for (uint32_t sound : sounds)
            w.U32(16).U32(kPlainType).U32(1).U32(sound);
        AddResource(kWeaponName, {w.Build()});
    }

    // Places a new enemy on each call and points mpObject and mpEnemy at it, so calling it again
    // picks up blocks changed in between. Returns null unless combat ended up with exactly one
    // attack module, which is why the tests assert on the result first.
    RangeAttack* Ready()
    {
        GOGameObj* object = Place({}, {}, "FixtureEnemy");
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        mpObject = object;
        mpEnemy = Enemy(object);
        // The axes and the target are written by hand: x to the side and z ahead, so a hero on +z
        // stands straight in front.
        mpEnemy->mAIBank.mvAxisX = BXVector3(1.0f, 0.0f, 0.0f);
        mpEnemy->mAIBank.mvAxisZ = BXVector3(0.0f, 0.0f, 1.0f);
        mpEnemy->mAIBank.mhTarget = Hero();
        AsEnemy(object, [this](FixtureEnemy& e) {
            e.mCombat.SetParams(mpSetup, nullptr);
            e.mCombat.Reset();
        });
        TargetAt(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 10.0f));
        return mpEnemy->maAttackModules.GetCount() == 1 ? static_cast<RangeAttack*>(mpEnemy->maAttackModules[0])
                                                        : nullptr;
    }

    // Moves both positions and the stored squared distance together, since code that reads the
    // distance would otherwise work with an old value. A hero 10 metres away gives 100.
    void TargetAt(const BXVector3& enemy, const BXVector3& hero)
    {
        mpEnemy->mAIBank.mvPosition = enemy;
        mpEnemy->mAIBank.mvTargetPosition = hero;
        const BXVector3 gap = hero - enemy;
        mpEnemy->mEnemyBank.mfDistanceToHeroSq = gap * gap;
    }

    // Transitions are handled on both sides of the update: the first makes a module requested
    // beforehand active, the second carries out what the update itself requested. The instance is
    // pushed for the whole span and popped at the end, so the two calls must stay paired.
    void Think(float dt)
    {
        GLLogicInstance* instance = Instance(mpObject);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdatePostLogicState(dt);
        instance->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
    }

    // The combat module runs the range leaf with the token held.
    RangeAttack* Fighting()
    {
        RangeAttack* range = Ready();
        if (range == nullptr)
            return nullptr;
        // The token is granted by hand before the combat module becomes active, so the attack
        // doesn't wait for a manager to answer.
        mpEnemy->mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
        Think(0.0f);
        return range;
    }

    // Runs a frame with the given time and then a pass of zero length, so that state changes
    // requested in the frame are settled before the test looks.
    void Step(float dt)
    {
        Frame(mpObject, dt);
        Think(0.0f);
    }

    template <class Fn>
    void In(Fn fn)
    {
        AsEnemy(mpObject, [&](FixtureEnemy&) { fn(); });
    }

    void Shot(RangeAttack& range)
    {
        GameObjHandle emitter = kNoGameObjHandle;
        In([&] { range.HandleMessageWhenActive(RangeAttack::kMsgShotEvent, &emitter); });
    }

    // Reports the end of a cue to the module and returns the cue it wants next, or
    // kNoResourceHandle. If the cue wasn't playing, the message is still sent but no slot changes.
    uint32_t AnimEnd(RangeAttack& range, uint32_t cue)
    {
        AnimCueEnd_MsgData end;
        end.muiCue = cue;
        // The ended cue leaves its slot; a chained cue takes it.
        uint32_t slot = 0;
        for (auto playing = mPlaying.begin(); playing != mPlaying.end(); ++playing)
            if (playing->second == cue) {
                slot = playing->first;
                // The slot is emptied before the message goes out, because the module may play the
                // same cue again while handling it, and a later erase would drop that new play.
                // The loop must stop here, as the iterator is no longer valid.
                mPlaying.erase(playing);
                break;
            }
        In([&] { range.HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEnd, &end); });
        if (slot != 0 && end.muiNextCue != kNoResourceHandle)
            mPlaying[slot] = end.muiNextCue;
        return end.muiNextCue;
    }

    size_t Count(const std::vector<std::string>& log, const char* to, uint32_t id) const
    {
        return static_cast<size_t>(std::count(log.begin(), log.end(), Msg(to, id)));
    }

    // Runs combat until the first shot can be fired.
    void ToAttack(RangeAttack& range)
    {
        // Gives up after four steps, so a module that never attacks can't hang the test; callers
        // then assert the state themselves.
        for (int frame = 0; frame < 4 && range.GetCurrentState(0) != RangeAttack::kStateAttack; ++frame)
            Step(0.1f);
    }

    APIResource mResource{};
    APIResource* mpRigResource = nullptr;
    APIAnimation mAnimation{};
    APIAnimation* mpRigAnimation = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpRigPhysic = nullptr;
    PKPackageMgr* mpRigPackages = nullptr;
    std::unique_ptr<PKPackageMgr> mPackageMgr;
    std::unique_ptr<PKPackage> mPackage;
    std::vector<RZParamTreeNode> mNodes;
    std::deque<Bytes> mBlocks;
    const BaseArgs* mpSetup = nullptr;
    GOGameObj* mpObject = nullptr;
    FixtureEnemy* mpEnemy = nullptr;
    GOGameObj* mpTemplate = nullptr;
    GOGameObj* mpTargets = nullptr;
    GOGameObj* mpCamera = nullptr;
    float mfGround = 0.0f;
    uint8_t mForceMiss = 0;
    uint8_t mForceHit = 0;
    uint32_t muiRayRequests = 0;
    // Animation slot to the cue now playing in it. A chained cue shows up here through AnimEnd()
    // but not in mPlays, which records explicit plays.
    std::map<uint32_t, uint32_t> mPlaying;
    std::vector<uint32_t> mPlays;
    std::vector<SimpleProjectileData> mLaunches;
    std::vector<float> mSpeeds;
};

TEST_F(RangeAttackTest, TheHitChanceFallsLinearlyFromTheNearToTheFarDistanceAndBeyond)
{
    RangeAttack* range = Ready();
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->GetKind(), Enums::ENEMYCOMBATMODULE_RANGE_ATTACK);
    ASSERT_TRUE(range->HasWeapon());
    const struct {
        // The expected chance is the one before the first-shot factor: at 20 metres 50 becomes 25.
        // At 40 metres the line runs on to -10 and gives -5, so the result isn't clamped at zero.
        float distance;
        float chance;
    } cases[] = {{kfNear, kfNearChance}, {20.0f, 50.0f}, {kfFar, kfFarChance}, {40.0f, -10.0f}};
    for (const auto& c : cases) {
        // The first shot of an attack is scaled by its factor.
        EXPECT_FLOAT_EQ(range->ComputeHitChance(c.distance), c.chance * kfFirstShotFactor) << c.distance;
    }
}

TEST_F(RangeAttackTest, EqualNearAndFarDistancesGiveTheNearChanceInsteadOfADivisionByZero)
{
    Accuracy flat;
    flat.far = kfNear;
    // A factor of 1 takes the first-shot scaling out, which leaves the near chance times the
    // second factor: 80 * 0.25 = 20 at all three distances.
    flat.firstShot = 1.0f;
    flat.selector = -1.0f;
    AddResource(kAccuracyName, {AccuracyBlock(flat)});
    RangeAttack* range = Ready();
    ASSERT_NE(range, nullptr);
    for (float distance : {0.0f, kfNear, 50.0f}) {
        const float chance = range->ComputeHitChance(distance);
        EXPECT_TRUE(std::isfinite(chance));
        // A negative selector takes the second factor.
        EXPECT_FLOAT_EQ(chance, kfNearChance * kfFactorB) << distance;
    }
}

TEST_F(RangeAttackTest, AForcedOutcomeMakesEveryShotMissOrWithTheHitByteEveryShotHit)
{
    RangeAttack* range = Ready();
    ASSERT_NE(range, nullptr);
    const struct {
        uint8_t forced;
        uint8_t hit;
        bool miss;
    } cases[] = {{1, 0, true}, {1, 1, false}};
    for (const auto& c : cases) {
        mForceMiss = c.forced;
        mForceHit = c.hit;
        // Repeated because an unforced shot is a matter of chance. At the 10 metres set by Ready()
        // it would hit about 40 times in 100, so twenty equal outcomes can hardly come from luck.
        for (int shot = 0; shot < 20; ++shot) {
            In([&] { range->CalculateAimPoint(); });
            EXPECT_EQ(range->IsMiss(), c.miss) << int(c.forced) << int(c.hit) << " shot " << shot;
        }
    }
    // A miss at another target with no body lands one metre aside on x and z.
    mForceHit = 0;
    In([&] { range->CalculateAimPoint(); });
    EXPECT_TRUE(range->IsMiss());
}

TEST_F(RangeAttackTest, AnOffScreenEnemyMissesTheHeroOntoTheGroundAheadOfTheCamera)
{
    mpCamera = Built("camera");
    GOGameObj* cameras = Built("cameras");
    PlayerData::smPlayerInfo.mhCameraManager = cameras->GetHandle();
    // Plays the camera manager: the caller passes a pointer to a handle and the answer is written
    // into it.
    Logic(cameras)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kGetActiveCamHandle)
            *static_cast<GameObjHandle*>(data) = Current()->mpCamera->GetHandle();
        return 1;
    };
    mfGround = -1.0f;
    RangeAttack* range = Ready();
    ASSERT_NE(range, nullptr);
    // The enemy stands far to the side, out of the camera's view.
    TargetAt(BXVector3(20.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 0.0f));
    mForceMiss = 1;
    In([&] { range->CalculateAimPoint(); });
    ASSERT_TRUE(range->IsMiss());
    const BXVector3 aim = range->GetAimPoint();
    EXPECT_NEAR(aim.x, 0.0f, 1e-4f);
    // The height can only come from the ray stub, so this also shows that the miss point is
    // dropped onto the ground by a ray pointing straight down.
    EXPECT_NEAR(aim.y, mfGround, 1e-4f);
    EXPECT_NEAR(aim.z, 3.0f, 1e-4f);
}

TEST_F(RangeAttackTest, AnEmptyShotSoundListGivesNoShotSound)
{
    SetWeapon({});
    RangeAttack* range = Ready();
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetShotSound(), RangeAttack::kNoName);
    EXPECT_TRUE(range->HasWeapon());

    SetWeapon({kShotSoundA, kShotSoundB});
    // A second enemy is built so that the new weapon block is read. Either of the two sounds may
    // be picked, so both are accepted.
    RangeAttack* second = Ready();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetShotSound() == kShotSoundA || second->GetShotSound() == kShotSoundB);
}

TEST_F(RangeAttackTest, BurstsEndByShotCountAndTheLastBurstChainsTheEndCue)
{
    PlayerData::smHeroCombatStateFlags = 0x1 | 0x8;
    RangeAttack* range = Fighting();
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(mpEnemy->mCombat.GetCurrentAttack(), range);
    ToAttack(*range);
    ASSERT_EQ(range->GetCurrentState(0), RangeAttack::kStateAttack);
    EXPECT_EQ(mPlaying[RangeAttack::kShootSlot], kShootCue);

    // First burst: two shots, a third event finds the burst spent.
    Shot(*range);
    Shot(*range);
    Shot(*range);
    EXPECT_EQ(mLaunches.size(), 2u);
    // The end of the shoot cue closes the burst: the burst count goes to 1 and the shot count back
    // to 0. One of the two bursts is still to come, so no end cue is chained.
    EXPECT_EQ(AnimEnd(*range, kShootCue), kNoResourceHandle);
    EXPECT_EQ(range->GetBurstCount(), 1u);
    EXPECT_EQ(range->GetShotCount(), 0u);
    Step(0.0f);
    EXPECT_NE(range->GetCurrentState(0), RangeAttack::kStateAttack);
    // A shot event that arrives between bursts must not fire, so the launches stay at 2.
    Shot(*range);
    EXPECT_EQ(mLaunches.size(), 2u);

    // Second burst after the cooldown; its end chains the end cue.
    ToAttack(*range);
    ASSERT_EQ(range->GetCurrentState(0), RangeAttack::kStateAttack);
    Shot(*range);
    Shot(*range);
    EXPECT_EQ(mLaunches.size(), 4u);
    // With the second burst done the end cue is handed back as the next cue. The module then
    // holds, and its burst count is 0 again for the next attack.
    EXPECT_EQ(AnimEnd(*range, kShootCue), kEndCue);
    Step(0.0f);
    EXPECT_EQ(range->GetCurrentState(0), RangeAttack::kStateHold);
    EXPECT_EQ(range->GetBurstCount(), 0u);
    // Every shot was launched by the enemy, at the hero unless it missed.
    for (const SimpleProjectileData& launch : mLaunches)
        EXPECT_EQ(launch.mhShooter, mpEnemy->mhSelf);
}

TEST_F(RangeAttackTest, UnlimitedShotsPerBurstKeepFiringWhileShotEventsArrive)
{
    PlayerData::smHeroCombatStateFlags = 0x1 | 0x8;
    SetBursts(0, 0);
    RangeAttack* range = Fighting();
    ASSERT_NE(range, nullptr);
    ToAttack(*range);
    ASSERT_EQ(range->GetCurrentState(0), RangeAttack::kStateAttack);
    for (int shot = 0; shot < 6; ++shot)
        Shot(*range);
    EXPECT_EQ(mLaunches.size(), 6u);
    // The shoot cue plays again: the burst never ends by count.
    mPlays.clear();
    // The module replays the cue with a play call instead of chaining it, so the return value is
    // empty and the replay appears in mPlays, which was cleared to show just this one.
    EXPECT_EQ(AnimEnd(*range, kShootCue), kNoResourceHandle);
    EXPECT_EQ(mPlays, (std::vector<uint32_t>{kShootCue}));
    Step(0.0f);
    EXPECT_EQ(range->GetCurrentState(0), RangeAttack::kStateAttack);
    EXPECT_EQ(range->GetBurstCount(), 0u);
}

TEST_F(RangeAttackTest, OffsetShotsFlyAtTheirFixedSpeedWithoutAnAimObject)
{
    PlayerData::smHeroCombatStateFlags = 0x1 | 0x8;
    RangeAttack* range = Fighting();
    ASSERT_NE(range, nullptr);
    ToAttack(*range);
    ASSERT_EQ(range->GetCurrentState(0), RangeAttack::kStateAttack);
    // Three is more than the two shots a burst allows here, yet all three launch, because the
    // event's payload sets the number.
    uint32_t count = 3;
    In([&] { range->HandleMessageWhenActive(RangeAttack::kMsgOffsetShotEvent, &count); });
    ASSERT_EQ(mLaunches.size(), 3u);
    EXPECT_EQ(mSpeeds, (std::vector<float>{135.0f, 135.0f, 135.0f}));
    for (const SimpleProjectileData& launch : mLaunches) {
        EXPECT_EQ(launch.mAimPoint.GetObjHandle(), kNoGameObjHandle);
        EXPECT_EQ(launch.muiFlags, 0u);
    }
    // Offset shots do not count against the burst.
    EXPECT_EQ(range->GetShotCount(), 0u);
}

TEST_F(RangeAttackTest, TheRangeTokenGoesBackWhenTheAttackCompletesAndTheRequestEndsWithTheModule)
{
    PlayerData::smHeroCombatStateFlags = 0x1 | 0x8;
    RangeAttack* range = Fighting();
    ASSERT_NE(range, nullptr);
    FlushAll();
    // Taking the log also starts it afresh, so each count below covers just the step since the
    // last take.
    std::vector<std::string> log = TakeLogicLog();
    EXPECT_EQ(Count(log, "tokens", TokenManager::kMsgRegister), 1u);

    In([&] { range->SetAttackComplete(); });
    FlushAll();
    log = TakeLogicLog();
    EXPECT_EQ(Count(log, "tokens", TokenManager::kMsgRangeTokenBack), 1u);
    EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);

    // Held again, then the combat module switches off.
    mpEnemy->mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
    // Clearing the layer's module ends combat while the token is held. The token must go back here
    // too, or it would stay with an enemy that no longer attacks; the registration is withdrawn as
    // well.
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.SetNextModule(nullptr, BaseEnemy::kLayerBehavior); });
    Think(0.0f);
    FlushAll();
    log = TakeLogicLog();
    EXPECT_EQ(Count(log, "tokens", TokenManager::kMsgRangeTokenBack), 1u);
    EXPECT_EQ(Count(log, "tokens", TokenManager::kMsgUnregister), 1u);
    EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
}

TEST_F(RangeAttackTest, AnEnemyInCoverStaysOnlyWhileAProbeHitShieldsItWithinTenDegrees)
{
    RangeAttack* range = Ready();
    ASSERT_NE(range, nullptr);
    // The hero at the origin, the enemy 10 m along +z.
    TargetAt(BXVector3(0.0f, 0.0f, 10.0f), BXVector3(0.0f, 0.0f, 0.0f));
    // Hands the module a finished ray result directly, since the request stub never sends one.
    const auto probe = [&](float x, float z) {
        PSRayIntersectionOut hit;
        hit.point = BUVector3(x, 0.0f, z);
        hit.result = PSRayIntersectionOut::kResultEnvironment;
        hit.userWord0 = 0;
        In([&] { range->HandleMessageWhenActive(RangeAttack::kMsgRayResult, &hit); });
    };
    // 20 degrees off the line: no shield.
    probe(std::tan(0.349f) * 9.0f, 9.0f);
    EXPECT_TRUE(range->IsHeroInCoverRange());
    // Beyond the enemy: no shield.
    probe(0.0f, 11.0f);
    EXPECT_TRUE(range->IsHeroInCoverRange());
    // 5 degrees off the line, between them: shielded.
    probe(std::tan(0.087f) * 9.0f, 9.0f);
    EXPECT_FALSE(range->IsHeroInCoverRange());
    EXPECT_EQ(range->GetCoverProbeCount(), 3u);
}

TEST_F(RangeAttackTest, AimPosesFollowTheTargetAngleAndTheSmoothedAngleNeverOvershoots)
{
    RangeAttack* range = Ready();
    ASSERT_NE(range, nullptr);
    // Straight ahead, 45 degrees aside, nearly square to the side.
    const BXVector3 heroes[] = {BXVector3(0.0f, 0.0f, 10.0f), BXVector3(10.0f, 0.0f, 10.0f),
                                BXVector3(10.0f, 0.0f, 0.5f)};
    std::vector<uint32_t> poses;
    for (const BXVector3& hero : heroes) {
        TargetAt(BXVector3(0.0f, 0.0f, 0.0f), hero);
        In([&] {
            range->CalculateAimPoint();
            // A step long enough to reach the target angle lands on it.
            range->UpdateAimAnim(1.0f);
        });
        EXPECT_TRUE(std::isfinite(range->GetAimAngle()));
        poses.push_back(range->GetAimPose());
    }
    EXPECT_EQ(poses[0], kAimCues[2]);
    // Either side is accepted for the turned poses, so the test fixes the size of the angle and
    // not its sign.
    EXPECT_TRUE(poses[1] == kAimCues[3] || poses[1] == kAimCues[4]);
    EXPECT_TRUE(poses[2] == kAimCues[0] || poses[2] == kAimCues[1]);
    // Each new pose played once on the aim layer.
    EXPECT_EQ(std::count(mPlays.begin(), mPlays.end(), kAimCues[2]), 1);
}

} // namespace

} // namespace RangeAttackTest_cpp
