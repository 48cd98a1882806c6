#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <deque>
#include <map>

#include "../../NPC/EnemyFightRig.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseGameplayFactory.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"

namespace MeleeAttackTest_cpp {

namespace {

constexpr uint32_t kMeleeLeafType = 0x345607DB;
constexpr uint32_t kTreeId = 0x3E1E;
constexpr uint32_t kMoveListName = 0x3E1F;
constexpr uint32_t kIdleName = 0x3E20;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kfReach = 3.5f;
constexpr float kfLaunchDistance = 2.0f;
constexpr float kfMinChoose = 2.0f;
constexpr float kfMaxChoose = 4.0f;
constexpr float kfBuildUpRange = 3.0f;
constexpr float kfGetCloserTime = 1.0f;
// Animation cues of the move and the idle animation; each cue plays one
// animation whose handle is the cue's plus kAnimOfCue.
constexpr uint32_t kBuildUpCue = 0xB01;
constexpr uint32_t kLaunchCue = 0xB02;
constexpr uint32_t kRecoveryCue = 0xB03;
constexpr uint32_t kIdleCue = 0xB04;
constexpr uint32_t kAnimOfCue = 0x1000;
constexpr float kfAnimDuration = 1.0f;
// The launch animation's root moves this far forward.
constexpr float kfLaunchRoot = 1.66f;
// The move's hit.
constexpr uint32_t kHitType = 2;
constexpr uint32_t kHitElement = 5;
constexpr uint32_t kHitLevel = 3;
constexpr float kfDamageScale = 1.5f;
constexpr int32_t kDamage[3] = {10, 20, 40};
// The build-up camera.
constexpr float kfCam[5] = {6.0f, 0.5f, 2.0f, 0.25f, 30.0f};
constexpr float kfDegToRad = 0.017453292f;
// The enemy's fist primitive and its CRC in the collision events.
constexpr uint32_t kFistCrc = 0xF157;
constexpr uint32_t kFistPrimitive = 4;
// The hero stands straight ahead of the enemy.
constexpr float kfHeroDistance = 2.5f;

class MeleeAttackTest : public EnemyFightRig {
protected:
    static MeleeAttackTest*& Current()
    {
        static MeleeAttackTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        EnemyFightRig::SetUp();
        Current() = this;
        mpRigResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_TREE)
                return name == kTreeId ? name : kNoResourceHandle;
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return name;
            return Current()->mpRigResource->FindResourceFromCRC(type, name);
        };
        mResource.GetParamTree = [](ResourceHandle) -> const void* { return Current()->mNodes.data(); };
        mResource.GetResourceType = [](ResourceHandle) -> uint32_t { return CM_RESOURCE_HANIM; };
        gpAPIResource = &mResource;
        InstallAnimation();
        InstallPhysics();

        mNodes.resize(1, RZParamTreeNode{});
        mNodes[0].mpParams = Keep(Block(kMeleeLeafType, {0, kMoveListName, kNone, kIdleName}));
        mpSetup = Keep(Block(kPlainType, {kTreeId, kNone}));
        AddResource(kMoveListName, {MoveList()});
        AddResource(kIdleName, {Block(kPlainType, {kIdleCue})});
        AddEnemyPackage();

        mSavedProgression = PlayerData::smPlayerInfo.muiProgression;
        mpCamera = Built("camera");
        mpCameraManager = Built("cameras");
        PlayerData::smPlayerInfo.mhCameraManager = mpCameraManager->GetHandle();
        Logic(mpCameraManager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = Current()->mpCamera->GetHandle();
            return 1;
        };
        Logic(mpCamera)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Camera3rdCombat::kMsgFramingOverride || id == Camera3rdCombat::kMsgWithdrawFramingOverride)
                Current()->mCameraRecords.push_back(*static_cast<const CombatFramingOverride*>(data));
            return 1;
        };
        mpLevelObject = LevelObject("level", MeleeAttack::kLevelObject);
        mpSpecialLevelObject = LevelObject("special level", MeleeAttack::kSpecialLevelObject);
        mpHero->groupMask = HitData::kGroupCanBeHit;
        Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            MeleeAttackTest& test = *Current();
            if (id == MeleeAttack::kMsgWarningOver || id == MeleeAttack::kMsgCalledOff) {
                // The hero answers through the payload.
                test.mAnswered.push_back(data != nullptr);
                if (data != nullptr)
                    *static_cast<uint8_t*>(data) = 1;
            }
            if (id == HitData::kMsgHit) {
                test.mHits.emplace_back(72);
                std::memcpy(test.mHits.back().data(), data, 72);
            }
            return 1;
        };
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo.muiProgression = mSavedProgression;
        gpAPIResource = mpRigResource;
        gpAPIAnimation = mpRigAnimation;
        gpAPIPhysic = mpRigPhysic;
        Current() = nullptr;
        EnemyFightRig::TearDown();
    }

    GOGameObj* LevelObject(const char* name, uint32_t crc)
    {
        GOGameObj* object = Built(name);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, crc, object->GetHandle());
        return object;
    }

    // Animations: each cue plays its one animation; what plays is noted.
    void InstallAnimation()
    {
        mpRigAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* params) -> unsigned int {
            Current()->mPlaying[cue.muiNameCRC] = params->muiCue;
            Current()->mPlays.push_back(params->muiCue);
            Current()->mPlaySpeeds.push_back(params->mfSpeed);
            return 1;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> unsigned int {
            const auto found = Current()->mPlaying.find(cue.muiNameCRC);
            return found != Current()->mPlaying.end() ? found->second : kNoResourceHandle;
        };
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle, GetObjParams*,
                                              const AnimCueGetParams& cue) -> ResourceHandle {
            const auto found = Current()->mPlaying.find(cue.muiNameCRC);
            return found != Current()->mPlaying.end() ? found->second + kAnimOfCue : kNoResourceHandle;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle) -> float { return kfAnimDuration; };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int, ResourceHandle* out) -> unsigned int {
            *out = cue + kAnimOfCue;
            return 1;
        };
        mAnimation.AnimationGetMoveBoneFinalPosition = [](ResourceHandle, BUVector3* position, BUVector4*) -> bool {
            *position = BUVector3(0.0f, 0.0f, kfLaunchRoot);
            return true;
        };
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 0;
        };
        mAnimation.AnimCueGetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> float {
            return Current()->mfCueTime;
        };
        gpAPIAnimation = &mAnimation;
    }

    // Physics: the move-by-animation scale and the primitive flags are
    // noted; bodies sit where the knowledge bank says.
    void InstallPhysics()
    {
        mpRigPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        mPhysic.ModuleGetParams = [](unsigned int, void* out) {
            *static_cast<PSMoveByAnimationParams*>(out) = Current()->mMoveByAnim;
        };
        mPhysic.ModuleSetParams = [](unsigned int, const void* params) {
            Current()->mMoveByAnim = *static_cast<const PSMoveByAnimationParams*>(params);
            Current()->mScales.push_back(Current()->mMoveByAnim.linearScales.x);
        };
        mPhysic.ColPrimFindIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int crc) -> unsigned int {
            return crc == kFistCrc ? kFistPrimitive : 0u;
        };
        mPhysic.ColPrimFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int flags) {
            Current()->mPrimFlags[prim] |= flags;
        };
        mPhysic.ColPrimFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int flags) {
            Current()->mPrimFlags[prim] &= ~flags;
        };
        mPhysic.GetContext = [](GameObjHandle, GetObjParams*) -> unsigned int { return Current()->muiContext; };
        mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int context) {
            Current()->muiContext = context;
        };
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& velocity) {
            Current()->mVelocity = velocity;
        };
        mPhysic.GetPhysicTransform = [](GameObjHandle object, GetObjParams*, BUMatrix& out) -> bool {
            const AIBaseKnowledgeBank& bank = Current()->mpEnemy->mAIBank;
            BXMatrix4 transform;
            transform.SetTranslation(object == Current()->Hero() ? bank.mvTargetPosition : bank.mvPosition);
            out = transform;
            return true;
        };
        gpAPIPhysic = &mPhysic;
    }

    const BaseArgs* Keep(const Bytes& bytes)
    {
        mBlocks.push_back(bytes);
        return reinterpret_cast<const BaseArgs*>(mBlocks.back().data());
    }

    // One move of the default style, every sub-record inside the entry:
    // animations, hit, distances, no launch camera, a build-up camera,
    // critical ratio and build-up speed by difficulty, one hero reaction.
    static Bytes MoveList(uint32_t leaveAfterAttack = 0)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(static_cast<uint16_t>(0x18 - 0x0C)).U16(1).U32(0).U32(leaveAfterAttack);
        const uint32_t entry = w.Pos();
        const auto link = [&](uint32_t field) {
            w.PatchU16(entry + field, static_cast<uint16_t>(w.Pos() - (entry + field)));
        };
        w.U32(0).U32(kPlainType).U32(1);
        w.U16(0).U16(1);                                                        // +0x0c hero reactions
        w.U16(0).U16(0).U16(0).U16(0);                                          // +0x10 anims, +0x14 hit
        w.U32(0);                                                               // +0x18 style
        w.U16(0).U16(0).U32(0);                                                 // +0x1c distances
        w.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0);              // +0x24 .. +0x30
        link(MeleeAttack::kMoveAnims);
        w.U32(24).U32(kPlainType).U32(1).U32(kBuildUpCue).U32(kLaunchCue).U32(kRecoveryCue);
        link(MeleeAttack::kMoveHit);
        const uint32_t hit = w.Pos();
        w.U32(48).U32(kPlainType).U32(1).U32(kHitType).U32(kHitElement).U32(kHitLevel).F32(kfDamageScale).U32(1);
        w.U16(0).U16(0);
        w.PatchU16(hit + HitDamageData::kDamageOffset, static_cast<uint16_t>(w.Pos() - (hit + HitDamageData::kDamageOffset)));
        w.U32(static_cast<uint32_t>(kDamage[0])).U32(static_cast<uint32_t>(kDamage[1])).U32(static_cast<uint32_t>(kDamage[2]));
        link(MeleeAttack::kMoveDistances);
        w.U32(36).U32(kPlainType).U32(1);
        w.F32(kfReach).F32(kfLaunchDistance).F32(kfMinChoose).F32(kfMaxChoose).F32(kfBuildUpRange).F32(kfGetCloserTime);
        link(MeleeAttack::kMoveLaunchCamera);
        w.U32(32).U32(kPlainType).U32(1).F32(FLT_MAX).F32(0.0f).F32(FLT_MAX).F32(0.0f).F32(FLT_MAX);
        link(MeleeAttack::kMoveBuildUpCamera);
        w.U32(32).U32(kPlainType).U32(1);
        for (float value : kfCam)
            w.F32(value);
        link(MeleeAttack::kMoveCriticalRatio);
        w.F32(0.9f).F32(0.6f).F32(0.3f);
        link(MeleeAttack::kMoveBuildUpAnimSpeed);
        w.F32(1.0f).F32(1.0f).F32(1.0f);
        link(MeleeAttack::kMoveHeroReactions);
        w.U32(16).U32(kPlainType).U32(1).U32(0x4EAC);
        w.PatchU16(entry, static_cast<uint16_t>(w.Pos() - entry)); // entry size, low half
        return w.Build();
    }

    MeleeAttack* ReadyMelee(std::map<uint32_t, uint32_t> fields = {}, const std::vector<uint32_t>& after = {})
    {
        GOGameObj* object = Place(std::move(fields), after, "FixtureEnemy");
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        mpObject = object;
        mpEnemy = Enemy(object);
        AsEnemy(object, [this](FixtureEnemy& e) {
            e.mCombat.SetParams(mpSetup, nullptr);
            e.mCombat.Reset();
        });
        mpEnemy->mAIBank.mvAxisZ = BXVector3(0.0f, 0.0f, 1.0f);
        mpEnemy->mAIBank.mhTarget = Hero();
        return mpEnemy->maAttackModules.GetCount() == 1 ? static_cast<MeleeAttack*>(mpEnemy->maAttackModules[0])
                                                        : nullptr;
    }

    void TargetAt(float distance)
    {
        mpEnemy->mAIBank.mvPosition = BXVector3(0.0f, 0.0f, 0.0f);
        mpEnemy->mAIBank.mvTargetPosition = BXVector3(0.0f, 0.0f, distance);
        mpEnemy->mEnemyBank.mfDistanceToHeroSq = distance * distance;
        BXMatrix4 hero;
        hero.SetTranslation(BXVector3(0.0f, 0.0f, distance));
        PlayerData::smHeroPos = hero;
    }

    // The pending changes, the post-logic pass, and the changes it asked for.
    void Think(float dt)
    {
        GLLogicInstance* instance = Instance(mpObject);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdatePostLogicState(dt);
        instance->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
    }

    // The combat module runs the melee leaf with the token held.
    MeleeAttack* Fighting()
    {
        MeleeAttack* melee = ReadyMelee();
        if (melee == nullptr)
            return nullptr;
        TargetAt(kfHeroDistance);
        mpEnemy->mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
        Think(0.0f);
        // Only the attack's own plays count from here on.
        mPlays.clear();
        return melee;
    }

    void Step(float dt)
    {
        Frame(mpObject, dt);
        Think(0.0f);
    }

    void AnimEnd(MeleeAttack& melee, uint32_t cue)
    {
        AnimCueEnd_MsgData end;
        end.muiCue = cue;
        AsEnemy(mpObject, [&](FixtureEnemy&) { melee.HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEnd, &end); });
        mLastNext = end.muiNextCue;
    }

    void Event(MeleeAttack& melee, uint32_t id, const BaseArgs* record)
    {
        GLParamBlock block;
        if (record != nullptr)
            block.SetParamBlock(record);
        AnimEvent_MsgData event{};
        event.muiId = id;
        event.mpValue = record != nullptr ? &block : nullptr;
        AsEnemy(mpObject, [&](FixtureEnemy&) { melee.HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEvent, &event); });
    }

    void Contact(MeleeAttack& melee)
    {
        PhysicPrimCollision_MsgData contact{};
        contact.otherObject = Hero();
        contact.receiverPrimitive = kFistPrimitive;
        contact.pointOnOther = BUVector3(0.0f, 1.0f, 2.0f);
        AsEnemy(mpObject,
                [&](FixtureEnemy&) { melee.HandleMessageWhenActive(PhysicPrimCollision_MsgData::kMsgId, &contact); });
    }

    uint32_t State(const MeleeAttack& melee) const { return melee.GetCurrentState(0); }

    APIResource mResource{};
    APIResource* mpRigResource = nullptr;
    APIAnimation mAnimation{};
    APIAnimation* mpRigAnimation = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpRigPhysic = nullptr;
    std::vector<RZParamTreeNode> mNodes;
    std::deque<Bytes> mBlocks;
    const BaseArgs* mpSetup = nullptr;
    GOGameObj* mpObject = nullptr;
    FixtureEnemy* mpEnemy = nullptr;
    GOGameObj* mpCamera = nullptr;
    GOGameObj* mpCameraManager = nullptr;
    GOGameObj* mpLevelObject = nullptr;
    GOGameObj* mpSpecialLevelObject = nullptr;
    uint8_t mSavedProgression = 0;

    std::map<uint32_t, uint32_t> mPlaying;
    std::vector<uint32_t> mPlays;
    std::vector<float> mPlaySpeeds;
    float mfCueTime = 0.0f;
    PSMoveByAnimationParams mMoveByAnim;
    std::vector<float> mScales;
    std::map<uint32_t, uint32_t> mPrimFlags;
    uint32_t muiContext = 1;
    BUVector3 mVelocity;
    std::vector<CombatFramingOverride> mCameraRecords;
    std::vector<bool> mAnswered;
    std::vector<std::vector<uint8_t>> mHits;
    uint32_t mLastNext = kNoResourceHandle;
};

TEST_F(MeleeAttackTest, TheMeleeLeafGetsAMeleeAttackThatChoosesItsMoveWithinInclusiveBounds)
{
    MeleeAttack* melee = ReadyMelee();
    ASSERT_NE(melee, nullptr);
    ASSERT_EQ(melee->GetKind(), Enums::ENEMYCOMBATMODULE_MELEE_ATTACK);
    const struct {
        float distance;
        bool chosen;
    } cases[] = {{1.99f, false}, {kfMinChoose, true}, {kfBuildUpRange, true}, {kfMaxChoose, true}, {4.01f, false}};
    for (const auto& c : cases) {
        TargetAt(c.distance);
        EXPECT_EQ(melee->ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT), c.chosen) << c.distance;
    }
}

TEST_F(MeleeAttackTest, AFullCollisionListTakesNoSixthPrimitive)
{
    MeleeAttack* melee = ReadyMelee();
    ASSERT_NE(melee, nullptr);
    for (uint32_t primitive = 0; primitive <= MeleeAttack::kMaxActiveCollisions; ++primitive)
        melee->SwitchCollisionOn({mpEnemy->mhSelf, primitive});
    EXPECT_EQ(melee->GetActiveCollisionCount(), MeleeAttack::kMaxActiveCollisions);
    // The same primitive twice is one entry; switching off frees its place.
    melee->SwitchCollisionOn({mpEnemy->mhSelf, 0});
    melee->SwitchCollisionOff({mpEnemy->mhSelf, 0});
    EXPECT_EQ(melee->GetActiveCollisionCount(), MeleeAttack::kMaxActiveCollisions - 1);
    melee->DisableAttackCollision();
    EXPECT_EQ(melee->GetActiveCollisionCount(), 0u);
}

// One attack against the hero, from the token to the idle animation.
TEST_F(MeleeAttackTest, OneAttackWarnsTheHeroStrikesOnceAndGivesTheTokenBack)
{
    PlayerData::smPlayerInfo.muiProgression = MeleeAttack::kProgressionPrompts;
    PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
    MeleeAttack* melee = Fighting();
    ASSERT_NE(melee, nullptr);
    ASSERT_EQ(mpEnemy->mCombat.GetCurrentAttack(), melee);
    TakeLogicLog();

    // Prepare, combat, build-up.
    for (int frame = 0; frame < 3 && State(*melee) != MeleeAttack::kStateAttackBuildUp; ++frame)
        Step(0.0f);
    ASSERT_EQ(State(*melee), MeleeAttack::kStateAttackBuildUp);
    EXPECT_EQ(mPlays, (std::vector<uint32_t>{kBuildUpCue}));
    EXPECT_EQ(PromptAt(MeleeAttack::kPromptPriority),
              ButtonPromptsScreen::Prompt(MeleeAttack::kPromptText, MeleeAttack::kPromptSecondText));
    EXPECT_EQ(Received("level", MeleeAttack::kMsgBuildUpStarts), 1u);
    EXPECT_EQ(Received("hero", MeleeCombatHelper::kMsgAttackBuildUp), 1u);
    EXPECT_NE(mpEnemy->mEnemyBank.muiStateFlags & MeleeAttack::kBankHeroReactions, 0u);
    ASSERT_EQ(mCameraRecords.size(), 1u);
    EXPECT_EQ(mCameraRecords[0].mfHeight, kfCam[2]);
    EXPECT_EQ(mCameraRecords[0].mfDistance, kfCam[0]);
    EXPECT_FLOAT_EQ(mCameraRecords[0].mfPitch, kfCam[4] * kfDegToRad);
    EXPECT_EQ(mCameraRecords[0].mfDistanceSpeed, kfCam[1]);
    EXPECT_EQ(mCameraRecords[0].mfHeightSpeed, kfCam[3]);
    EXPECT_EQ(mCameraRecords[0].muiPriority, 0u);

    // Past the critical ratio of normal difficulty (0.6 of the build-up).
    DDT::smfDDTValue = 0.5f;
    mfCueTime = 0.59f;
    Step(0.1f);
    EXPECT_FALSE(melee->IsCritical());
    mfCueTime = 0.6f;
    Step(0.1f);
    EXPECT_TRUE(melee->IsCritical());

    // The build-up ends: the strike launches, the build-up's warnings end.
    AnimEnd(*melee, kBuildUpCue);
    Step(0.0f);
    ASSERT_EQ(State(*melee), MeleeAttack::kStateLaunchedAttack);
    EXPECT_EQ(mPlays.back(), kLaunchCue);
    EXPECT_EQ(Received("level", MeleeAttack::kMsgBuildUpEnds), 1u);
    EXPECT_EQ(PromptAt(MeleeAttack::kPromptPriority), ButtonPromptsScreen::kNothing);
    EXPECT_TRUE(melee->IsHoming());
    EXPECT_FLOAT_EQ(melee->GetHomingTime(), 0.83f * kfAnimDuration);
    EXPECT_FLOAT_EQ(melee->GetHomingSpeedLimit(), kfLaunchDistance / (0.83f * kfAnimDuration));
    EXPECT_EQ(mScales, (std::vector<float>{1.0f}));

    // The fist switches on; the warning ends 0.2 s into the launch with an
    // answer the hero can write.
    const Bytes fist = Block(kPlainType, {kFistCrc, kNone});
    Event(*melee, MeleeAttack::kEventCollisionOn, reinterpret_cast<const BaseArgs*>(fist.data()));
    EXPECT_EQ(melee->GetActiveCollisionCount(), 1u);
    EXPECT_EQ(mPrimFlags[kFistPrimitive], 0x11u);
    mAnswered.clear();
    Step(0.25f);
    Step(0.0f);
    EXPECT_EQ(mAnswered, (std::vector<bool>{true}));

    // Contact: one HIT of 72 bytes, the forward slide stops; a second
    // contact of the same primitive finds it switched off.
    Contact(*melee);
    Contact(*melee);
    FlushAll();
    EXPECT_EQ(mScales, (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(mPrimFlags[kFistPrimitive], 0u);
    ASSERT_EQ(mHits.size(), 1u);
    HitData expected;
    expected.type = kHitType;
    expected.element = kHitElement;
    expected.setting1 = kHitLevel;
    expected.setting2 = kfDamageScale;
    expected.setting3 = false;
    expected.damage = kDamage[1];
    expected.code = 0;
    expected.flags = HitData::kFlagOriginValid | 0x40000;
    expected.attacker = mpEnemy->mhSelf;
    expected.source = kNoGameObjHandle;
    expected.origin = BXVector3(0.0f, 1.0f, 2.0f);
    expected.direction = BXVector3(0.0f, 0.0f, kfHeroDistance);
    HitData got;
    std::memcpy(&got, mHits[0].data(), sizeof(got));
    EXPECT_EQ(got.type, expected.type);
    EXPECT_EQ(got.element, expected.element);
    EXPECT_EQ(got.setting1, expected.setting1);
    EXPECT_EQ(got.setting2, expected.setting2);
    EXPECT_EQ(got.setting3, expected.setting3);
    EXPECT_EQ(got.damage, expected.damage);
    EXPECT_EQ(got.code, expected.code);
    EXPECT_EQ(got.flags, expected.flags);
    EXPECT_EQ(got.attacker, expected.attacker);
    EXPECT_EQ(got.source, expected.source);
    EXPECT_EQ(got.origin, expected.origin);
    EXPECT_EQ(got.direction, expected.direction);
    EXPECT_EQ(got.invincibility.mask, 0u);
    EXPECT_EQ(got.invincibility.duration, 0.0f);

    // The launch ends into the recovery (scale back to 1), which ends the
    // attack: token back, idle, tree thinking again, camera framing withdrawn.
    TakeLogicLog();
    AnimEnd(*melee, kLaunchCue);
    EXPECT_EQ(mLastNext, kRecoveryCue);
    EXPECT_EQ(mScales.back(), 1.0f);
    AnimEnd(*melee, kRecoveryCue);
    EXPECT_EQ(mPlays.back(), kIdleCue);
    EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    Step(0.0f);
    FlushAll();
    EXPECT_EQ(Received("tokens", TokenManager::kMsgMeleeTokenBack), 1u);
    ASSERT_EQ(mCameraRecords.size(), 2u);
    EXPECT_EQ(mCameraRecords[1].mfHeight, 0.0f);
    EXPECT_EQ(mCameraRecords[1].mfDistance, FLT_MAX);
    EXPECT_EQ(mCameraRecords[1].muiPriority, CombatFramingOverride::kNoPriority);
    EXPECT_NE(State(*melee), MeleeAttack::kStateLaunchedAttack);
}

// Switched off in the middle of its strike, the attack leaves nothing on.
TEST_F(MeleeAttackTest, DeactivationMidLaunchReturnsTheTokenAndClearsTheStrike)
{
    PlayerData::smPlayerInfo.muiProgression = MeleeAttack::kProgressionPrompts;
    PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
    MeleeAttack* melee = Fighting();
    ASSERT_NE(melee, nullptr);
    for (int frame = 0; frame < 3 && State(*melee) != MeleeAttack::kStateAttackBuildUp; ++frame)
        Step(0.0f);
    AnimEnd(*melee, kBuildUpCue);
    Step(0.0f);
    ASSERT_EQ(State(*melee), MeleeAttack::kStateLaunchedAttack);
    const Bytes fist = Block(kPlainType, {kFistCrc, kNone});
    Event(*melee, MeleeAttack::kEventCollisionOn, reinterpret_cast<const BaseArgs*>(fist.data()));
    ASSERT_EQ(mPrimFlags[kFistPrimitive], 0x11u);
    TakeLogicLog();

    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
    Think(0.0f);
    FlushAll();
    EXPECT_EQ(mpEnemy->mCombat.GetCurrentAttack(), nullptr);
    EXPECT_EQ(Received("tokens", TokenManager::kMsgMeleeTokenBack), 1u);
    EXPECT_EQ(Received("tokens", TokenManager::kMsgUnregister), 1u);
    EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    EXPECT_EQ(melee->GetActiveCollisionCount(), 0u);
    EXPECT_EQ(mPrimFlags[kFistPrimitive], 0u);
    EXPECT_FALSE(melee->IsHoming());
    EXPECT_EQ(mScales.back(), 1.0f);
    EXPECT_EQ(muiContext & 0x4u, 0u);
}

// A build-up called off in its first step plays nothing and never launches,
// even when a build-up animation ends later.
TEST_F(MeleeAttackTest, ABuildUpCalledOffAtOnceNeverLaunches)
{
    PlayerData::smPlayerInfo.muiProgression = MeleeAttack::kProgressionPrompts;
    PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
    MeleeAttack* melee = Fighting();
    ASSERT_NE(melee, nullptr);
    // The hero stands behind the enemy.
    mpEnemy->mAIBank.mvAxisZ = BXVector3(0.0f, 0.0f, -1.0f);
    for (int frame = 0; frame < 4; ++frame)
        Step(0.0f);
    EXPECT_EQ(std::count(mPlays.begin(), mPlays.end(), kBuildUpCue), 0);
    EXPECT_EQ(PromptAt(MeleeAttack::kPromptPriority), ButtonPromptsScreen::kNothing);
    EXPECT_EQ(Received("level", MeleeAttack::kMsgBuildUpStarts), 0u);
    // The attack completed: the token went back.
    EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);

    AnimEnd(*melee, kBuildUpCue);
    Step(0.0f);
    EXPECT_NE(State(*melee), MeleeAttack::kStateLaunchedAttack);
    EXPECT_EQ(std::count(mPlays.begin(), mPlays.end(), kLaunchCue), 0);
}

// The hero writes his answer into the payload of both call-off messages.
TEST_F(MeleeAttackTest, CallingTheAttackOffGivesTheHeroAnAnswerToWrite)
{
    MeleeAttack* melee = ReadyMelee();
    ASSERT_NE(melee, nullptr);
    TargetAt(kfHeroDistance);
    TakeLogicLog();
    AsEnemy(mpObject, [&](FixtureEnemy&) { melee->HandleMessage(MeleeAttack::kMsgCallOff, nullptr); });
    EXPECT_EQ(mAnswered, (std::vector<bool>{true, true}));
    EXPECT_EQ(Received("hero", MeleeAttack::kMsgWarningOver), 1u);
    EXPECT_EQ(Received("hero", MeleeAttack::kMsgCalledOff), 1u);
}

// The build-up turns critical at the ratio the difficulty curve gives: 0.9
// of the build-up on easy, 0.75 at a quarter, 0.3 on hard.
TEST_F(MeleeAttackTest, TheBuildUpTurnsCriticalAtTheRatioOfTheDifficulty)
{
    const float savedDifficulty = DDT::smfDDTValue;
    PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
    MeleeAttack* melee = Fighting();
    ASSERT_NE(melee, nullptr);
    for (int frame = 0; frame < 3 && State(*melee) != MeleeAttack::kStateAttackBuildUp; ++frame)
        Step(0.0f);
    ASSERT_EQ(State(*melee), MeleeAttack::kStateAttackBuildUp);
    constexpr float kfMargin = 0.01f;
    const struct {
        float difficulty;
        float ratio;
    } cases[] = {{0.0f, 0.9f}, {0.25f, 0.75f}, {1.0f, 0.3f}};
    for (const auto& c : cases) {
        DDT::smfDDTValue = c.difficulty;
        Event(*melee, MeleeAttack::kEventCriticalOff, nullptr);
        mfCueTime = c.ratio - kfMargin;
        Step(0.1f);
        EXPECT_FALSE(melee->IsCritical()) << c.difficulty;
        mfCueTime = c.ratio + kfMargin;
        Step(0.1f);
        EXPECT_TRUE(melee->IsCritical()) << c.difficulty;
    }
    DDT::smfDDTValue = savedDifficulty;
}

// The hero's counter strike asks the enemy to strike at once: with a move in
// reach the hero is warned and the next activation launches straight away;
// with none in choosing range nothing happens.
TEST_F(MeleeAttackTest, ACounterStrikeLaunchesAtTheNextActivationOnlyWithAMoveInRange)
{
    PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
    const struct {
        float distance;
        bool launches;
    } cases[] = {{kfMaxChoose + 1.0f, false}, {kfHeroDistance, true}};
    for (const auto& c : cases) {
        MeleeAttack* melee = ReadyMelee();
        ASSERT_NE(melee, nullptr);
        TargetAt(c.distance);
        TakeLogicLog();
        AsEnemy(mpObject, [&](FixtureEnemy&) { melee->HandleMessage(MeleeAttack::kMsgCounterStrike, nullptr); });
        EXPECT_EQ(Received("hero", MeleeCombatHelper::kMsgAttackBuildUp), c.launches ? 1u : 0u) << c.distance;

        mPlays.clear();
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
        Think(0.0f);
        EXPECT_EQ(State(*melee) == MeleeAttack::kStateLaunchedAttack, c.launches) << c.distance;
        EXPECT_EQ(std::count(mPlays.begin(), mPlays.end(), kLaunchCue), c.launches ? 1 : 0) << c.distance;
        EXPECT_EQ(std::count(mPlays.begin(), mPlays.end(), kBuildUpCue), 0) << c.distance;
    }
}

// Asked for its hero reactions, the enemy answers with itself and the chosen
// move's reaction list; out of choosing range the answer stays as it was.
TEST_F(MeleeAttackTest, TheHeroReactionQuestionAnswersTheChosenMovesList)
{
    MeleeAttack* melee = ReadyMelee();
    ASSERT_NE(melee, nullptr);
    MeleeAttack::HeroReactions_MsgData answer{kNoGameObjHandle, nullptr};
    TargetAt(kfMaxChoose + 1.0f);
    AsEnemy(mpObject, [&](FixtureEnemy&) { melee->HandleMessage(MeleeAttack::kMsgHeroReactions, &answer); });
    EXPECT_EQ(answer.mhEnemy, kNoGameObjHandle);
    EXPECT_EQ(answer.mpReactions, nullptr);

    TargetAt(kfHeroDistance);
    AsEnemy(mpObject, [&](FixtureEnemy&) { melee->HandleMessage(MeleeAttack::kMsgHeroReactions, &answer); });
    EXPECT_EQ(answer.mhEnemy, mpEnemy->mhSelf);
    ASSERT_NE(answer.mpReactions, nullptr);
}

// Without the token, a hero beyond the disengage distance ends the attack
// only once every member of the enemy's squad is beyond it too.
TEST_F(MeleeAttackTest, WithoutTheTokenTheAttackEndsWhenTheWholeSquadIsBeyondTheDisengageDistance)
{
    constexpr float kfDisengage = 6.0f;
    constexpr float kfBeyond = 7.0f;
    mpSetup = Keep(Block(kPlainType, {kTreeId, kNone, 0, 0, 0, 0, F(kfDisengage)}));
    MeleeAttack* melee = ReadyMelee({{BaseEnemy::kArgSquads, kOneSquad}}, {kSquad});
    ASSERT_NE(melee, nullptr);
    TargetAt(kfBeyond);
    EnemyKnowledgeBank mate;
    auto& members = SquadManager::mSquadArray[kSquad].mMembers;
    members.PushBack({mpEnemy->mhSelf, &mpEnemy->mEnemyBank});
    members.PushBack({Hero(), &mate});
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
    Think(0.0f);
    const struct {
        float mateDistance;
        bool ends;
    } cases[] = {{kfDisengage - 1.0f, false}, {kfBeyond, true}};
    for (const auto& c : cases) {
        mate.mfDistanceToHeroSq = c.mateDistance * c.mateDistance;
        for (int frame = 0; frame < 3; ++frame)
            Step(0.0f);
        EXPECT_EQ(State(*melee), MeleeAttack::kStateCombat) << c.mateDistance;
        EXPECT_EQ(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted(), c.ends) << c.mateDistance;
    }
    members.Clear();
}

} // namespace

} // namespace MeleeAttackTest_cpp
