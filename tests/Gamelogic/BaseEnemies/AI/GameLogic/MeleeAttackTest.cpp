/*
 * Runs one melee attack of an enemy against a scripted world and checks what it asks of the hero,
 * the camera, the level, the animations and the physics. The fixture copies the engine's function
 * tables, replaces some entries with fakes that record calls or return values set by the test, and
 * builds the attack's data as raw records. ReadyMelee places an enemy and hands back its attack,
 * Fighting starts the combat module with the token held, and Launched goes on to the strike. From
 * there the tests advance frames with Step and send animation ends, events and contacts by hand.
 * Settings that the enemy takes from records must be in place before ReadyMelee, and TargetAt
 * needs the enemy that ReadyMelee made.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

#include "../../NPC/EnemyFightRig.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseGameplayFactory.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"

namespace MeleeAttackTest_cpp {

namespace {

constexpr uint32_t kMeleeLeafType = 0x345607DB;
constexpr uint32_t kTreeId = 0x3E1E;
constexpr uint32_t kMoveListName = 0x3E1F;
constexpr uint32_t kIdleName = 0x3E20;
// Fills a reference field that names nothing: the second word of the setup block, the weapons
// field of the leaf, and the object field of a collision event, where it selects the enemy itself.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kfReach = 3.5f;
constexpr float kfLaunchDistance = 2.0f;
// Both bounds are inclusive for choosing the move. The hero's usual distance of 2.5 lies between
// them, so Fighting starts with a move that can be chosen, and kfMaxChoose + 1.0f is the tests'
// way of having none.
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
// One second for each animation makes a cue time and a share of the animation the same number: a
// cue time of 0.6 is 60 percent of the build-up.
constexpr float kfAnimDuration = 1.0f;
// The launch animation's root moves this far forward.
constexpr float kfLaunchRoot = 1.66f;
// The move's hit.
constexpr uint32_t kHitType = 2;
constexpr uint32_t kHitElement = 5;
constexpr uint32_t kHitLevel = 3;
constexpr float kfDamageScale = 1.5f;
// Damage by difficulty, from easy to hard. The tests expect 20 at a difficulty value of 0.5 and 40
// at 1.0.
constexpr int32_t kDamage[3] = {10, 20, 40};
// The build-up camera.
constexpr float kfCam[5] = {6.0f, 0.5f, 2.0f, 0.25f, 30.0f};
// Pi divided by 180. The camera record holds its pitch in degrees while the framing message
// carries radians, so 30 becomes about 0.5236.
constexpr float kfDegToRad = 0.017453292f;
// The enemy's fist primitive and its CRC in the collision events.
constexpr uint32_t kFistCrc = 0xF157;
constexpr uint32_t kFistPrimitive = 4;
// The hero stands straight ahead of the enemy.
constexpr float kfHeroDistance = 2.5f;
// A second primitive of the enemy (any CRC but the fist's finds index 0).
constexpr uint32_t kKneeCrc = 0x4EE;
constexpr uint32_t kKneePrimitive = 0;
// The weapons block and the two weapons the enemy carries, on the bones
// its bone table names for them.
constexpr uint32_t kWeaponsName = 0x3E21;
constexpr uint32_t kSwordName = 0x5E1;
constexpr uint32_t kShieldName = 0x5E2;
constexpr uint32_t kWeaponABoneEntry = 7;
constexpr uint32_t kWeaponBBoneEntry = 6;
constexpr uint8_t kSwordBone = 11;
constexpr uint8_t kShieldBone = 12;
// Combat parameters: the action lists each fire one action of these ids.
constexpr uint32_t kBuildUpAction = 0xAB1;
constexpr uint32_t kLaunchAction = 0xAB2;
constexpr uint32_t kBuildUpEndAction = 0xAB3;
constexpr uint32_t kPlainEnemyType = 3;
constexpr uint32_t kBigMiniBossType = 22;

// Fixture that owns the replaced function tables, the records the enemy points into and the logs
// the fakes write. The global table pointers refer to members of this object between SetUp and
// TearDown, so they have to be put back before it goes away.
class MeleeAttackTest : public EnemyFightRig {
protected:
    // The fakes are lambdas without captures stored as plain function pointers, so they cannot
    // hold a fixture pointer and reach the running test through this slot. It returns a reference
    // so that SetUp can fill it and TearDown can clear it; outside that span it is null and the
    // fakes must not be called.
    static MeleeAttackTest*& Current()
    {
        static MeleeAttackTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        // The rig's own setup has to come first, because the tables copied below are the ones it
        // installed. Copying the whole table keeps the rig's behaviour for each entry that is not
        // replaced.
        EnemyFightRig::SetUp();
        Current() = this;
        mpRigResource = gpAPIResource;
        mResource = *gpAPIResource;
        // A parameter tree is found under kTreeId alone, and a cue's handle is its own name. That
        // is why the logs of played cues can be compared directly with the cue constants. Other
        // resource types still go to the rig, where AddResource puts the move list and the
        // weapons.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_TREE)
                return name == kTreeId ? name : kNoResourceHandle;
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return name;
            return Current()->mpRigResource->FindResourceFromCRC(type, name);
        };
        // The node pointer is read at the time of the call, so a test can exchange
        // mNodes[0].mpParams before ReadyMelee and the next enemy gets the new leaf.
        mResource.GetParamTree = [](ResourceHandle) -> const void* { return Current()->mNodes.data(); };
        mResource.GetResourceType = [](ResourceHandle) -> uint32_t { return CM_RESOURCE_HANIM; };
        gpAPIResource = &mResource;
        InstallAnimation();
        InstallPhysics();

        // The behaviour tree is a single node whose parameters are the melee leaf. Its four words
        // are 0, the move list, the weapons block and the idle animation; the weapons field is
        // kNone here, so an enemy carries no weapons unless a test replaces the leaf.
        mNodes.resize(1, RZParamTreeNode{});
        mNodes[0].mpParams = Keep(Block(kMeleeLeafType, {0, kMoveListName, kNone, kIdleName}));
        // First word is the tree to run. The squad test replaces this block with a longer one
        // whose seventh word is the disengage distance.
        mpSetup = Keep(Block(kPlainType, {kTreeId, kNone}));
        AddResource(kMoveListName, {MoveList()});
        AddResource(kIdleName, {Block(kPlainType, {kIdleCue})});
        AddEnemyPackage();

        // PlayerData is static and outlives the test. The tests overwrite the progression freely,
        // and TearDown writes this value back.
        mSavedProgression = PlayerData::smPlayerInfo.muiProgression;
        mpCamera = Built("camera");
        mpCameraManager = Built("cameras");
        PlayerData::smPlayerInfo.mhCameraManager = mpCameraManager->GetHandle();
        // The active camera is asked for by message and the answer goes through the payload.
        // Without this reply the framing messages would have no camera object to reach, and
        // mCameraRecords would stay empty.
        Logic(mpCameraManager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = Current()->mpCamera->GetHandle();
            return 1;
        };
        // Setting and withdrawing the framing carry the same kind of record, so both land in one
        // list in order of arrival. The record is copied, because the pointer is only known to be
        // good during the call.
        Logic(mpCamera)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Camera3rdCombat::kMsgFramingOverride || id == Camera3rdCombat::kMsgWithdrawFramingOverride)
                Current()->mCameraRecords.push_back(*static_cast<const CombatFramingOverride*>(data));
            return 1;
        };
        // Two separate objects under the two CRCs let the tests tell which one a build-up warned,
        // by the name given to Received.
        mpLevelObject = LevelObject("level", MeleeAttack::kLevelObject);
        mpSpecialLevelObject = LevelObject("special level", MeleeAttack::kSpecialLevelObject);
        mpHero->groupMask = HitData::kGroupCanBeHit;
        Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            MeleeAttackTest& test = *Current();
            // Noting whether a payload came at all is the point: the hero's answer is a single
            // byte written through that pointer, so a message without one gives him nowhere to
            // answer.
            if (id == MeleeAttack::kMsgWarningOver || id == MeleeAttack::kMsgCalledOff) {
                // The hero answers through the payload.
                test.mAnswered.push_back(data != nullptr);
                if (data != nullptr)
                    *static_cast<uint8_t*>(data) = 1;
            }
            if (id == HitData::kMsgHit) {
                // The raw 72 bytes of the message are kept, since the payload may be gone once the
                // call returns. Hits() and the tests read a HitData back out of this copy, so
                // HitData must not be larger than 72 bytes.
                test.mHits.emplace_back(72);
                std::memcpy(test.mHits.back().data(), data, 72);
            }
            return 1;
        };
    }

    void TearDown() override
    {
        // The globals go back before the rig's own teardown and before Current() stays null for
        // it: a fake called after that would go through a null fixture pointer, while the rig's
        // original entries do not use it.
        PlayerData::smPlayerInfo.muiProgression = mSavedProgression;
        gpAPIResource = mpRigResource;
        gpAPIAnimation = mpRigAnimation;
        gpAPIPhysic = mpRigPhysic;
        Current() = nullptr;
        EnemyFightRig::TearDown();
    }

    GOGameObj* LevelObject(const char* name, uint32_t crc)
    {
        // Registers the object's handle under the CRC, so a search by type and CRC finds an object
        // that was built under a readable name.
        GOGameObj* object = Built(name);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, crc, object->GetHandle());
        return object;
    }

    // Animations: each cue plays its one animation; what plays is noted.
    void InstallAnimation()
    {
        mpRigAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        // Plays are kept in two ways: mPlaying holds the latest cue for each name, which the
        // queries below answer from, and mPlays lists each play in order for the tests. Nothing
        // removes an entry from mPlaying when an animation ends, so tests that run several enemies
        // clear it between cases.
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
        // Gives the animation behind the cue last played under this name, for example 0xB02 +
        // 0x1000 = 0x1B02 for the launch. A name under which nothing was played yields
        // kNoResourceHandle, without the offset added.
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
        // The same 1.66 forward is reported for any animation handle, not just the launch. The
        // rotation output is left as the caller passed it.
        mAnimation.AnimationGetMoveBoneFinalPosition = [](ResourceHandle, BUVector3* position, BUVector4*) -> bool {
            *position = BUVector3(0.0f, 0.0f, kfLaunchRoot);
            return true;
        };
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 0;
        };
        // The cue's time does not follow Step. A test sets mfCueTime itself, which lets it stand
        // just before or just after a threshold whatever time the frames add.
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
        // The module number is ignored and the output is taken to be a PSMoveByAnimationParams.
        // Code under test that asks for another module's parameters would need its own branch
        // here, or the copy would write the wrong type.
        mPhysic.ModuleGetParams = [](unsigned int, void* out) {
            *static_cast<PSMoveByAnimationParams*>(out) = Current()->mMoveByAnim;
        };
        // Each write of the parameters adds its x scale to mScales, even when the scale is
        // unchanged or another field was meant. The lists the tests compare therefore count
        // writes, not changes.
        mPhysic.ModuleSetParams = [](unsigned int, const void* params) {
            Current()->mMoveByAnim = *static_cast<const PSMoveByAnimationParams*>(params);
            Current()->mScales.push_back(Current()->mMoveByAnim.linearScales.x);
        };
        // A CRC other than the fist's is not reported as unknown but resolves to primitive 0. The
        // two-primitive test relies on this to get a second, different index.
        mPhysic.ColPrimFindIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int crc) -> unsigned int {
            return crc == kFistCrc ? kFistPrimitive : 0u;
        };
        // Flags are stored by primitive index alone and the object is ignored, so primitive 4 of
        // the enemy and primitive 4 of a weapon copy share one entry.
        mPhysic.ColPrimFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int flags) {
            Current()->mPrimFlags[prim] |= flags;
        };
        mPhysic.ColPrimFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int flags) {
            Current()->mPrimFlags[prim] &= ~flags;
        };
        mPhysic.ColPrimGetDim = [](GameObjHandle, GetObjParams*, unsigned int, BUVector3& out) {
            out = BUVector3(Current()->mfKeyPrimRadius, 0.0f, 0.0f);
        };
        // The context word is kept as a real value because the attack reads and rewrites it. The
        // homing test shows what bit 0 selects: with it set the correction goes into the
        // animation's linear offset, without it into the linear velocity.
        mPhysic.GetContext = [](GameObjHandle, GetObjParams*) -> unsigned int { return Current()->muiContext; };
        mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int context) {
            Current()->muiContext = context;
        };
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& velocity) {
            Current()->mVelocity = velocity;
        };
        // The hero sits at the bank's target position and any other object, a weapon copy
        // included, at the enemy's own position. So moving the bank moves the bodies too. It reads
        // mpEnemy, which ReadyMelee sets.
        mPhysic.GetPhysicTransform = [](GameObjHandle object, GetObjParams*, BUMatrix& out) -> bool {
            const AIBaseKnowledgeBank& bank = Current()->mpEnemy->mAIBank;
            BXMatrix4 transform;
            transform.SetTranslation(object == Current()->Hero() ? bank.mvTargetPosition : bank.mvPosition);
            out = transform;
            return true;
        };
        gpAPIPhysic = &mPhysic;
    }

    // Stores a record for as long as the fixture lives and returns a pointer into it. The
    // container is a deque because its push_back leaves existing elements where they are, so
    // pointers from earlier calls stay good.
    const BaseArgs* Keep(const Bytes& bytes)
    {
        mBlocks.push_back(bytes);
        return reinterpret_cast<const BaseArgs*>(mBlocks.back().data());
    }

    // One move of the default style, every sub-record inside the entry:
    // animations, hit, distances, no launch camera, a build-up camera,
    // critical ratio and build-up speed by difficulty, one hero reaction.
    static Bytes MoveList(uint32_t leaveAfterAttack = 0, uint32_t launchCue = kLaunchCue)
    {
        // The record starts with a 12-byte header, so the first field lies at 0x0C. Offsets count
        // from the field that holds them: 0x18 - 0x0C = 12 leads to the entry at 0x18. The 1
        // beside it is the number of entries, and leaveAfterAttack fills the word just before the
        // entry.
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(static_cast<uint16_t>(0x18 - 0x0C)).U16(1).U32(0).U32(leaveAfterAttack);
        const uint32_t entry = w.Pos();
        // Writes into an offset field of the entry the distance from that field to the current end
        // of the data. It must be called right before its sub-record is written, because the end
        // at that moment is taken as the sub-record's start.
        const auto link = [&](uint32_t field) {
            w.PatchU16(entry + field, static_cast<uint16_t>(w.Pos() - (entry + field)));
        };
        // The leading 0 holds the place of the entry's size, which is known only after the last
        // sub-record.
        w.U32(0).U32(kPlainType).U32(1);
        w.U16(0).U16(1);                                           // +0x0c hero reactions
        w.U16(0).U16(0).U16(0).U16(0);                             // +0x10 anims, +0x14 hit
        w.U32(0);                                                  // +0x18 style
        w.U16(0).U16(0).U32(0);                                    // +0x1c distances
        w.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0); // +0x24 .. +0x30
        link(MeleeAttack::kMoveAnims);
        // Each sub-record's first word is its size with the 12-byte header: three cues make 12 +
        // 12 = 24. The order is build-up, launch, recovery, and the launch cue is a parameter
        // because the special strike is recognised by it.
        w.U32(24).U32(kPlainType).U32(1).U32(kBuildUpCue).U32(launchCue).U32(kRecoveryCue);
        link(MeleeAttack::kMoveHit);
        // The hit takes 12 bytes of header, 20 for type, element, level, scale and flag, 4 for the
        // offset pair and 12 for three damages, 48 in all. The last flag is 1 here, and hits made
        // from this record carry 0x40000 in their flags; the override record passes 0 and its hit
        // does not.
        const uint32_t hit = w.Pos();
        w.U32(48).U32(kPlainType).U32(1).U32(kHitType).U32(kHitElement).U32(kHitLevel).F32(kfDamageScale).U32(1);
        w.U16(0).U16(0);
        // The damage offset is relative to its own field inside the hit, not to the entry, so it
        // is patched by hand instead of through link.
        w.PatchU16(hit + HitDamageData::kDamageOffset,
                   static_cast<uint16_t>(w.Pos() - (hit + HitDamageData::kDamageOffset)));
        w.U32(static_cast<uint32_t>(kDamage[0]))
            .U32(static_cast<uint32_t>(kDamage[1]))
            .U32(static_cast<uint32_t>(kDamage[2]));
        link(MeleeAttack::kMoveDistances);
        w.U32(36).U32(kPlainType).U32(1);
        // Six floats after the header give the size 36. The order matters, as the words carry no
        // names: reach, launch distance, the two choosing bounds, build-up range, and the time for
        // getting closer.
        w.F32(kfReach).F32(kfLaunchDistance).F32(kfMinChoose).F32(kfMaxChoose).F32(kfBuildUpRange).F32(kfGetCloserTime);
        link(MeleeAttack::kMoveLaunchCamera);
        // A camera record full of FLT_MAX and 0 asks for no framing. The full attack confirms it:
        // the camera receives one record for the build-up and one at the end, and nothing at the
        // launch.
        w.U32(32).U32(kPlainType).U32(1).F32(FLT_MAX).F32(0.0f).F32(FLT_MAX).F32(0.0f).F32(FLT_MAX);
        link(MeleeAttack::kMoveBuildUpCamera);
        // The five values are distance, distance speed, height, height speed and pitch in degrees,
        // which is not the order of the fields in the framing message the test compares them with.
        w.U32(32).U32(kPlainType).U32(1);
        for (float value : kfCam)
            w.F32(value);
        // Bare floats without a header: one value each for easy, normal and hard. Between them the
        // ratio is interpolated, so a difficulty of 0.25 lies halfway between 0.9 and 0.6 and
        // gives 0.75.
        link(MeleeAttack::kMoveCriticalRatio);
        w.F32(0.9f).F32(0.6f).F32(0.3f);
        link(MeleeAttack::kMoveBuildUpAnimSpeed);
        w.F32(1.0f).F32(1.0f).F32(1.0f);
        link(MeleeAttack::kMoveHeroReactions);
        // One reaction record, matching the count of 1 written beside the offset at +0x0c of the
        // entry.
        w.U32(16).U32(kPlainType).U32(1).U32(0x4EAC);
        // This has to follow the last sub-record, since the size is measured up to the current
        // end. The upper half of the word keeps the 0 written at the start.
        w.PatchU16(entry, static_cast<uint16_t>(w.Pos() - entry)); // entry size, low half
        return w.Build();
    }

    // Builds a new enemy from the current mNodes, mpSetup and mpParams and makes it the object the
    // other helpers act on, so pointers from an earlier call belong to another enemy. The result
    // is null unless the leaf produced exactly one attack module, which is why callers check it
    // first.
    MeleeAttack* ReadyMelee(std::map<uint32_t, uint32_t> fields = {}, const std::vector<uint32_t>& after = {})
    {
        GOGameObj* object = Place(std::move(fields), after, "FixtureEnemy");
        // Init, PostInit and the messages they posted are finished before the combat module gets
        // its parameters, so none of that traffic mixes with the attack's own setup.
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        mpObject = object;
        mpEnemy = Enemy(object);
        AsEnemy(object, [this](FixtureEnemy& e) {
            // The bones must be in the table before SetParams and Reset, because the weapon copies
            // the leaf asks for are attached there by looking up these entries.
            e.mauiBones[kWeaponABoneEntry] = kSwordBone;
            e.mauiBones[kWeaponBBoneEntry] = kShieldBone;
            e.mCombat.SetParams(mpSetup, mpParams);
            e.mCombat.Reset();
        });
        // The enemy looks along +z, the axis on which TargetAt places the hero, so he is straight
        // ahead. A test that wants him behind has to turn this axis after ReadyMelee.
        mpEnemy->mAIBank.mvAxisZ = BXVector3(0.0f, 0.0f, 1.0f);
        mpEnemy->mAIBank.mhTarget = Hero();
        return mpEnemy->maAttackModules.GetCount() == 1 ? static_cast<MeleeAttack*>(mpEnemy->maAttackModules[0])
                                                        : nullptr;
    }

    // Places the enemy at the origin and the hero on the +z axis. The bank's positions, the
    // squared distance and the player's own matrix must agree, as they are separate copies: a
    // distance of 2.5 is stored as 6.25 in the enemy bank.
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
        // The instance is pushed for the whole pass, so code that asks for the current logic
        // instance gets this enemy, and popped at the end so that the stack is balanced for the
        // next caller.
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
        // The token is granted by setting the bank's flag, without an offer from the token
        // manager. The module change below is only a request and takes effect in the Think that
        // follows.
        mpEnemy->mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
        Think(0.0f);
        // Only the attack's own plays count from here on.
        mPlays.clear();
        return melee;
    }

    // One whole frame: the frame pass, then the post-logic pass with its state changes. The time
    // is given to Frame alone and Think gets 0, so dt is not handed to both passes. A Step of 0
    // still carries out pending transitions.
    void Step(float dt)
    {
        Frame(mpObject, dt);
        Think(0.0f);
    }

    // Tells the attack that a cue has ended, as no fake animation ends by itself. The handler may
    // name a following cue in the message, which is kept in mLastNext. State changes it asks for
    // wait for the next Step or Think.
    void AnimEnd(MeleeAttack& melee, uint32_t cue)
    {
        AnimCueEnd_MsgData end;
        end.muiCue = cue;
        AsEnemy(mpObject, [&](FixtureEnemy&) { melee.HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEnd, &end); });
        mLastNext = end.muiNextCue;
    }

    // Sends an animation event. With a null record the event has no value at all, which is how
    // events without arguments arrive. The parameter block is a local, so the handler may use it
    // only during the call.
    void Event(MeleeAttack& melee, uint32_t id, const BaseArgs* record)
    {
        GLParamBlock block;
        if (record != nullptr)
            block.SetParamBlock(record);
        AnimEvent_MsgData event{};
        event.muiId = id;
        event.mpValue = record != nullptr ? &block : nullptr;
        AsEnemy(mpObject,
                [&](FixtureEnemy&) { melee.HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEvent, &event); });
    }

    // Reports that one of the enemy's primitives touched the hero. The point given here is what a
    // resulting HIT must carry as its origin, and any primitive that is not switched on is
    // expected to produce none.
    void Contact(MeleeAttack& melee, uint32_t primitive = kFistPrimitive)
    {
        PhysicPrimCollision_MsgData contact{};
        contact.otherObject = Hero();
        contact.receiverPrimitive = primitive;
        contact.pointOnOther = BUVector3(0.0f, 1.0f, 2.0f);
        AsEnemy(mpObject,
                [&](FixtureEnemy&) { melee.HandleMessageWhenActive(PhysicPrimCollision_MsgData::kMsgId, &contact); });
    }

    uint32_t State(const MeleeAttack& melee) const { return melee.GetCurrentState(0); }

    // The attack against the hero, launched from its build-up.
    MeleeAttack* Launched()
    {
        // Both settings must be in place before the build-up starts: the progression allows the
        // ordinary prompt, and the flags make the hero a target the attack accepts.
        PlayerData::smPlayerInfo.muiProgression = MeleeAttack::kProgressionPrompts;
        PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
        MeleeAttack* melee = Fighting();
        if (melee == nullptr)
            return nullptr;
        // Prepare, combat and build-up are separate states, reached over a few frames. The limit
        // of three keeps a failed transition from looping forever, and the caller then gets null
        // because the launch was not reached either.
        for (int frame = 0; frame < 3 && State(*melee) != MeleeAttack::kStateAttackBuildUp; ++frame)
            Step(0.0f);
        AnimEnd(*melee, kBuildUpCue);
        Step(0.0f);
        return State(*melee) == MeleeAttack::kStateLaunchedAttack ? melee : nullptr;
    }

    // Switches on the primitive of the object (-1: the enemy) the CRCs name.
    void SwitchOn(MeleeAttack& melee, uint32_t primitiveCrc, uint32_t objectCrc = kNone)
    {
        // The event's two words are the primitive's CRC and the object's. A weapon's CRC in the
        // second place switches on the primitive of that weapon's copy instead of the enemy's.
        const Bytes args = Block(kPlainType, {primitiveCrc, objectCrc});
        Event(melee, MeleeAttack::kEventCollisionOn, reinterpret_cast<const BaseArgs*>(args.data()));
    }

    // The HITs the hero received, in order.
    std::vector<HitData> Hits() const
    {
        std::vector<HitData> hits;
        for (const auto& bytes : mHits) {
            // Copying into a real HitData avoids reading one through a byte buffer of another
            // type. The difference in size to the 72 stored bytes is not looked at.
            HitData hit;
            std::memcpy(&hit, bytes.data(), sizeof(hit));
            hits.push_back(hit);
        }
        return hits;
    }

    // A hit record as moves and hit-override events carry it.
    static Bytes HitRecord(uint32_t type, uint32_t element, uint32_t level, float scale, uint32_t flag,
                           const int32_t (&damage)[3])
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        // The fields match the hit part of the move entry, but this record stands alone, so its
        // positions count from 0 and the damage offset needs no base added.
        w.U32(type).U32(element).U32(level).F32(scale).U32(flag).U16(0).U16(0);
        w.PatchU16(HitDamageData::kDamageOffset, static_cast<uint16_t>(w.Pos() - HitDamageData::kDamageOffset));
        for (int32_t value : damage)
            w.U32(static_cast<uint32_t>(value));
        return w.Build();
    }

    // The enemy's combat parameters: its type and, when asked, the three
    // attack action lists each firing one action at the listener.
    static Bytes CombatParams(uint32_t enemyType, bool withLists)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        // Fields before the enemy type are filled with zeros, and a list whose offset and count
        // are 0 is an empty one. The step is four bytes, so kParamsEnemyType has to be a multiple
        // of four for the type to land on it.
        while (w.Pos() < EnemyCombatModule::kParamsEnemyType)
            w.U32(0);
        w.U32(enemyType);
        if (!withLists)
            return w.Build();
        const std::pair<uint32_t, uint32_t> lists[] = {
            {EnemyCombatModule::kParamsAttackBuildUpActions, kBuildUpAction},
            {EnemyCombatModule::kParamsAttackLaunchActions, kLaunchAction},
            {EnemyCombatModule::kParamsAttackBuildUpEndActions, kBuildUpEndAction}};
        for (const auto& [offset, id] : lists) {
            // The list's offset and its count of 1 are patched into the zeros written above, so
            // the three list fields must lie before the current end of the record. The action
            // itself is appended behind everything written so far.
            w.PatchU16(offset, static_cast<uint16_t>(w.Pos() - offset));
            w.PatchU16(offset + 2, 1);
            // An action names the object that receives it and points to a second record with its
            // arguments. That second record is a bare header whose type is the action's id, and
            // the listener's log shows this id in its "list" lines.
            w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
            const uint32_t action = w.Pos();
            w.U16(0).U16(0);
            w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
            w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(id).U32(1);
        }
        return w.Build();
    }

    APIResource mResource{};
    APIResource* mpRigResource = nullptr;
    APIAnimation mAnimation{};
    APIAnimation* mpRigAnimation = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpRigPhysic = nullptr;
    std::vector<RZParamTreeNode> mNodes;
    std::deque<Bytes> mBlocks;
    const BaseArgs* mpSetup = nullptr;
    // Null by default, so ReadyMelee hands the combat module no parameters and no action lists are
    // fired. Tests that need them set this first.
    const BaseArgs* mpParams = nullptr;
    float mfKeyPrimRadius = 0.0f;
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
    // Starts with bit 0 set, the state in which the enemy is moved by its animation.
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
        // The bounds themselves count as inside: 2.0 and 4.0 are accepted while 1.99 and 4.01 are
        // not. 3.0, the build-up range, has no influence on the choice.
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
    // The loop makes one attempt more than the list holds. The extra primitive must be dropped
    // without pushing out an earlier one.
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
    // Messages from starting the combat module are taken out of the log here, so the counts below
    // belong to the build-up.
    TakeLogicLog();
    // The reset put root motion at full scale; the attack's own scales follow.
    EXPECT_EQ(mScales, (std::vector<float>{1.0f}));
    mScales.clear();

    // Prepare, combat, build-up.
    for (int frame = 0; frame < 3 && State(*melee) != MeleeAttack::kStateAttackBuildUp; ++frame)
        Step(0.0f);
    // An assertion and not an expectation, because what follows sends animation ends that mean
    // something only in this state.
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
    // At a difficulty of 0.5 the ratio is the middle value, 0.6, and the build-up lasts one second
    // at speed 1. So 0.59 must not yet be critical, and 0.6 itself must be.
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
    // Homing covers the first 0.83 of the launch, here 0.83 s. The speed limit is the launch
    // distance over that time, 2.0 / 0.83, or about 2.41 per second.
    EXPECT_FLOAT_EQ(melee->GetHomingTime(), 0.83f * kfAnimDuration);
    EXPECT_FLOAT_EQ(melee->GetHomingSpeedLimit(), kfLaunchDistance / (0.83f * kfAnimDuration));
    EXPECT_EQ(mScales, (std::vector<float>{1.0f}));

    // The fist switches on; the warning ends 0.2 s into the launch with an
    // answer the hero can write.
    const Bytes fist = Block(kPlainType, {kFistCrc, kNone});
    Event(*melee, MeleeAttack::kEventCollisionOn, reinterpret_cast<const BaseArgs*>(fist.data()));
    EXPECT_EQ(melee->GetActiveCollisionCount(), 1u);
    EXPECT_EQ(mPrimFlags[kFistPrimitive], 0x11u);
    // Dropping what was noted so far leaves just the message that ends the warning. A time step of
    // 0.25 passes the 0.2 s mark, and the single true says that the hero was asked once and had a
    // payload to answer in.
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
    // The values come from three places: type, element, level and scale from the move's record,
    // damage 20 from its middle entry for difficulty 0.5, and the origin from the contact. The
    // direction is the plain difference between hero and enemy, (0, 0, 2.5), and is not brought to
    // length 1.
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
    // The recovery is not started through a new play request but named in the end message as the
    // cue to continue with, so it is looked for in mLastNext and not in mPlays.
    EXPECT_EQ(mLastNext, kRecoveryCue);
    EXPECT_EQ(mScales.back(), 1.0f);
    AnimEnd(*melee, kRecoveryCue);
    EXPECT_EQ(mPlays.back(), kIdleCue);
    EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    // The bank's flag is already cleared by the end of the recovery, while the message to the
    // token manager and the camera's withdrawal need the frame and the flush.
    Step(0.0f);
    FlushAll();
    EXPECT_EQ(Received("tokens", TokenManager::kMsgMeleeTokenBack), 1u);
    // The second record is the withdrawal: distance FLT_MAX, height 0 and no priority, in contrast
    // to the build-up's priority 0.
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

    // Asking for a null module on the attack layer is the way to switch the attack off from
    // outside. Nothing happens until Think applies the request and the attack's exit runs.
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
    Think(0.0f);
    FlushAll();
    EXPECT_EQ(mpEnemy->mCombat.GetCurrentAttack(), nullptr);
    // Leaving has to give the token back and also take the enemy off the token manager's list.
    // Giving it back alone would leave the enemy registered although it no longer attacks.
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

    // A late end of a build-up animation arrives here although none was played. It must not be
    // taken for the end of a real build-up, or the strike would launch without the token and
    // without a warning.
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
    // Sent through HandleMessage to an attack that was never started, so the call-off must work
    // without an active state. The order in mAnswered is the order of arrival: two messages, each
    // with a payload.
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
        // Clears the critical mark before each case, since the one before ended critical. The
        // build-up itself goes on through all cases, as it ends only when an animation end is
        // sent.
        Event(*melee, MeleeAttack::kEventCriticalOff, nullptr);
        // The margin of 0.01 to either side keeps the interpolated ratio's rounding out of the
        // comparison; the exact border is covered at 0.6 by the full attack test.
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
        // Fighting is not used here, as it would start the attack before the message. ReadyMelee
        // leaves the combat module inactive, so the counter strike has to be remembered until the
        // activation below.
        MeleeAttack* melee = ReadyMelee();
        ASSERT_NE(melee, nullptr);
        TargetAt(c.distance);
        TakeLogicLog();
        AsEnemy(mpObject, [&](FixtureEnemy&) { melee->HandleMessage(MeleeAttack::kMsgCounterStrike, nullptr); });
        // The warning belongs to the message and not to the launch: it is already counted before
        // the combat module is activated. At 5.0 the hero is beyond the choosing bound of 4.0, so
        // no move is found and he hears nothing.
        EXPECT_EQ(Received("hero", MeleeCombatHelper::kMsgAttackBuildUp), c.launches ? 1u : 0u) << c.distance;

        mPlays.clear();
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
        Think(0.0f);
        // A single Think must lead straight to the launch state. The build-up cue may not appear
        // in either case, and without a move the attack starts in its usual way.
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
    // The answer starts empty, so the first half shows that an enemy without a move leaves both
    // fields untouched. Another enemy's answer in the same structure would therefore survive the
    // question.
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
    // Must be set before ReadyMelee, which passes mpSetup on to the combat module. The distance is
    // a float stored as its bits, in the seventh word.
    mpSetup = Keep(Block(kPlainType, {kTreeId, kNone, 0, 0, 0, 0, F(kfDisengage)}));
    MeleeAttack* melee = ReadyMelee({{BaseEnemy::kArgSquads, kOneSquad}}, {kSquad});
    ASSERT_NE(melee, nullptr);
    TargetAt(kfBeyond);
    EnemyKnowledgeBank mate;
    auto& members = SquadManager::mSquadArray[kSquad].mMembers;
    // The second member borrows the hero's handle because it only needs one that differs from the
    // enemy's. What counts is its bank, whose distance the cases change.
    members.PushBack({mpEnemy->mhSelf, &mpEnemy->mEnemyBank});
    members.PushBack({Hero(), &mate});
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
    Think(0.0f);
    const struct {
        float mateDistance;
        bool ends;
    } cases[] = {{kfDisengage - 1.0f, false}, {kfBeyond, true}};
    // The enemy is at 7.0, beyond the 6.0 of the setup, in both cases. With the mate at 5.0 the
    // attack has to go on; with the mate at 7.0 the behaviour completes. The module's state stays
    // combat either way, so completion is read from the brain.
    for (const auto& c : cases) {
        mate.mfDistanceToHeroSq = c.mateDistance * c.mateDistance;
        for (int frame = 0; frame < 3; ++frame)
            Step(0.0f);
        EXPECT_EQ(State(*melee), MeleeAttack::kStateCombat) << c.mateDistance;
        EXPECT_EQ(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted(), c.ends) << c.mateDistance;
    }
    // The squad array is static and its entry points at the local bank, so it has to be emptied
    // before this function returns.
    members.Clear();
}

// Each homing adjustment drives the enemy towards the point the stop
// distance short of the hero along the ground, no faster than the launch
// allows; an enemy moved by its animation gets only what its launch motion
// does not already cover. Within the stop distance the homing ends.
TEST_F(MeleeAttackTest, HomingHeadsForTheHeroAlongTheGroundWithinTheLaunchSpeedLimit)
{
    MeleeAttack* melee = Launched();
    ASSERT_NE(melee, nullptr);
    const float time = melee->GetHomingTime();
    const float limit = melee->GetHomingSpeedLimit();
    ASSERT_GT(time, 0.0f);
    // The launch root motion covers this speed straight ahead.
    const float launchSpeed = kfLaunchRoot / time;
    constexpr float kfStop = MeleeAttack::kfHomingStopDistance;
    constexpr float kfFar = 10.0f;
    constexpr uint32_t kByVelocity = 0;
    constexpr uint32_t kByAnimation = 1;
    const struct {
        uint32_t moveMode;
        float distance;
        float height;
        float speed;
    } cases[] = {
        {kByVelocity, kfFar, 0.0f, limit},
        {kByVelocity, kfHeroDistance, 4.0f, (kfHeroDistance - kfStop) / time},
        {kByAnimation, kfFar, 0.0f, limit - launchSpeed},
        {kByAnimation, kfHeroDistance, 0.0f, (kfHeroDistance - kfStop) / time - launchSpeed},
    };
    // Makes sure that the near cases stay under the limit: 2.5 less the stop distance has to be
    // below 2.0, the launch distance. Otherwise they would only repeat the far ones.
    ASSERT_LT((kfHeroDistance - kfStop) / time, limit);
    for (const auto& c : cases) {
        TargetAt(c.distance);
        mpEnemy->mAIBank.mvTargetPosition.y = c.height;
        // Exchanges bit 0 and keeps the others, since the attack has its own bits in the same
        // word.
        muiContext = (muiContext & ~kByAnimation) | c.moveMode;
        mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        mMoveByAnim.linearOffset = BUVector3(0.0f, 0.0f, 0.0f);
        AsEnemy(mpObject, [&](FixtureEnemy&) { melee->HandleMessageWhenActive(MeleeAttack::kMsgHoming, nullptr); });
        const BUVector3 given = c.moveMode == kByAnimation ? mMoveByAnim.linearOffset : mVelocity;
        // The way of moving that is not in use must stay at 0; a correction written to both would
        // be applied twice.
        const BUVector3 untouched = c.moveMode == kByAnimation ? mVelocity : mMoveByAnim.linearOffset;
        EXPECT_FLOAT_EQ(given.z, c.speed) << c.moveMode << " " << c.distance;
        EXPECT_EQ(given.x, 0.0f) << c.moveMode << " " << c.distance;
        EXPECT_EQ(given.y, 0.0f) << c.moveMode << " " << c.distance;
        EXPECT_EQ(untouched.z, 0.0f) << c.moveMode << " " << c.distance;
        EXPECT_TRUE(melee->IsHoming()) << c.moveMode << " " << c.distance;
    }

    muiContext &= ~kByAnimation;
    // A velocity of 1 is put in first, so the 0 found afterwards proves that the end of homing
    // stops the enemy and does not just leave it alone.
    mVelocity = BUVector3(0.0f, 0.0f, 1.0f);
    TargetAt(kfStop - 0.1f);
    AsEnemy(mpObject, [&](FixtureEnemy&) { melee->HandleMessageWhenActive(MeleeAttack::kMsgHoming, nullptr); });
    EXPECT_FALSE(melee->IsHoming());
    EXPECT_EQ(melee->GetHomingTime(), 0.0f);
    EXPECT_EQ(mVelocity.z, 0.0f);
}

// A hit-override event replaces the move's hit for the next hit only; the
// hit after it is the move's again.
TEST_F(MeleeAttackTest, AHitOverrideReplacesTheNextHitOnly)
{
    const float savedDifficulty = DDT::smfDDTValue;
    DDT::smfDDTValue = 1.0f;
    MeleeAttack* melee = Launched();
    ASSERT_NE(melee, nullptr);
    // Two primitives are needed because a contact switches its own off. With the fist alone there
    // would be no second hit to show that the override is used up.
    SwitchOn(*melee, kFistCrc);
    SwitchOn(*melee, kKneeCrc);
    ASSERT_EQ(melee->GetActiveCollisionCount(), 2u);
    constexpr uint32_t kOverrideType = 4;
    constexpr uint32_t kOverrideElement = 6;
    constexpr uint32_t kOverrideLevel = 1;
    constexpr float kfOverrideScale = 0.5f;
    constexpr int32_t kOverrideDamage[3] = {7, 8, 9};
    const Bytes override =
        HitRecord(kOverrideType, kOverrideElement, kOverrideLevel, kfOverrideScale, 0, kOverrideDamage);
    // The override waits for the next hit and is not tied to a primitive. The fist's contact comes
    // first and takes it; the knee's gets the move's own record again.
    Event(*melee, MeleeAttack::kEventHitOverride, reinterpret_cast<const BaseArgs*>(override.data()));
    Contact(*melee, kFistPrimitive);
    Contact(*melee, kKneePrimitive);
    FlushAll();
    DDT::smfDDTValue = savedDifficulty;

    const std::vector<HitData> hits = Hits();
    ASSERT_EQ(hits.size(), 2u);
    const struct {
        uint32_t type;
        uint32_t element;
        uint32_t level;
        float scale;
        int32_t damage;
        uint32_t flags;
    } expected[] = {
        {kOverrideType, kOverrideElement, kOverrideLevel, kfOverrideScale, kOverrideDamage[2],
         HitData::kFlagOriginValid},
        {kHitType, kHitElement, kHitLevel, kfDamageScale, kDamage[2], HitData::kFlagOriginValid | 0x40000},
    };
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].type, expected[i].type) << i;
        EXPECT_EQ(hits[i].element, expected[i].element) << i;
        EXPECT_EQ(hits[i].setting1, expected[i].level) << i;
        EXPECT_EQ(hits[i].setting2, expected[i].scale) << i;
        EXPECT_EQ(hits[i].damage, expected[i].damage) << i;
        EXPECT_EQ(hits[i].flags, expected[i].flags) << i;
        EXPECT_EQ(hits[i].attacker, mpEnemy->mhSelf) << i;
    }
}

// The leaf's two weapons are copied onto the bones the bone table names
// for them. A weapon copy's contact, redirected to the enemy, hits with the
// primitive switched on for that copy, in any state; other redirected
// messages are not the attack's.
TEST_F(MeleeAttackTest, WeaponCopiesAreMadeAndTheirRedirectedContactsHit)
{
    // The templates must exist before the enemy is made, because the copies are taken from them
    // while ReadyMelee sets up the combat module.
    const GameObjHandle sword = EffectCopies::Template(kSwordName, GAMEOBJ_3DOBJ);
    const GameObjHandle shield = EffectCopies::Template(kShieldName, GAMEOBJ_3DOBJ);
    AddResource(kWeaponsName, {Block(kPlainType, {kSwordName, kShieldName})});
    // The same leaf as the default one with its third word naming the weapons block, which lists
    // the sword first and the shield second. These positions are the indices GetWeapon takes.
    mNodes[0].mpParams = Keep(Block(kMeleeLeafType, {0, kMoveListName, kWeaponsName, kIdleName}));
    MeleeAttack* melee = ReadyMelee();
    ASSERT_NE(melee, nullptr);
    const GameObjHandle swordCopy = melee->GetWeapon(0);
    const GameObjHandle shieldCopy = melee->GetWeapon(1);
    ASSERT_NE(swordCopy, kNoGameObjHandle);
    ASSERT_NE(shieldCopy, kNoGameObjHandle);
    EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(swordCopy, nullptr), sword);
    EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(shieldCopy, nullptr), shield);
    const EnemyCombatModule& combat = mpEnemy->mCombat;
    ASSERT_EQ(combat.GetWeaponCount(), 2u);
    // The entries are matched by handle, so the test does not depend on the order in which the
    // combat module lists the copies.
    for (uint32_t i = 0; i < combat.GetWeaponCount(); ++i) {
        const EnemyCombatModule::WeaponEntry& entry = combat.GetWeapon(i);
        EXPECT_EQ(entry.muiBone, entry.mhCopy == swordCopy ? kSwordBone : kShieldBone) << i;
    }

    TargetAt(kfHeroDistance);
    // The hit's data come from the chosen move, so one must be chosen although the attack is not
    // running. TargetAt brings the hero into range for it.
    AsEnemy(mpObject, [&](FixtureEnemy&) { ASSERT_TRUE(melee->ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT)); });
    SwitchOn(*melee, kFistCrc, kSwordName);
    ASSERT_EQ(melee->GetActiveCollisionCount(), 1u);
    ASSERT_NE(State(*melee), MeleeAttack::kStateLaunchedAttack);
    PhysicPrimCollision_MsgData contact{};
    contact.otherObject = Hero();
    contact.receiverPrimitive = kFistPrimitive;
    // The result tells whether the message was the attack's own, not whether anything was hit: the
    // shield's contact counts as handled though none of its primitives is on. The enemy as sender,
    // another message id and an empty payload are passed by. The sword comes last because its
    // contact uses up the only active primitive.
    const struct {
        GameObjHandle sender;
        uint32_t id;
        bool withPayload;
        uint32_t handled;
    } cases[] = {
        {mpEnemy->mhSelf, PhysicPrimCollision_MsgData::kMsgId, true, 0},
        {swordCopy, PhysicPrimCollision_MsgData::kMsgId + 1, true, 0},
        {swordCopy, PhysicPrimCollision_MsgData::kMsgId, false, 0},
        {shieldCopy, PhysicPrimCollision_MsgData::kMsgId, true, 1}, // nothing of the shield is on
        {swordCopy, PhysicPrimCollision_MsgData::kMsgId, true, 1},
    };
    for (const auto& c : cases) {
        GOGameObj::RedirectedMessage redirected{c.sender, c.id, c.withPayload ? &contact : nullptr};
        uint32_t handled = 0;
        AsEnemy(mpObject, [&](FixtureEnemy&) {
            handled = melee->HandleMessageWhenActive(GOGameObj::kMsgRedirected, &redirected);
        });
        EXPECT_EQ(handled, c.handled) << c.sender << " " << c.id << " " << c.withPayload;
    }
    FlushAll();
    const std::vector<HitData> hits = Hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].attacker, mpEnemy->mhSelf);
    EXPECT_EQ(hits[0].type, kHitType);
    EXPECT_EQ(melee->GetActiveCollisionCount(), 0u);
}

// While objects cannot be made (an initialisation running), the weapons are
// asked for later and none is made; otherwise both are made at once.
TEST_F(MeleeAttackTest, WeaponsAreMadeAtOnceOnlyWhereObjectsCanBeMade)
{
    EffectCopies::Template(kSwordName, GAMEOBJ_3DOBJ);
    EffectCopies::Template(kShieldName, GAMEOBJ_3DOBJ);
    AddResource(kWeaponsName, {Block(kPlainType, {kSwordName, kShieldName})});
    const Bytes leaf = Block(kMeleeLeafType, {0, kMoveListName, kWeaponsName, kIdleName});
    // Static, because the lambda below has to become a plain function pointer and can capture
    // nothing.
    static bool sbInitializing = false;
    APILogic logic = *gpAPILogic;
    logic.IsInitializing = [] { return sbInitializing; };
    const struct {
        bool initializing;
        bool made;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        MeleeAttack* melee = ReadyMelee();
        ASSERT_NE(melee, nullptr);
        // The enemy is made with the default leaf and so without weapons. They are asked for only
        // by the InitData call below, the one call that runs with the changed logic table.
        ASSERT_EQ(melee->GetWeapon(0), kNoGameObjHandle);
        FlushAll();
        sbInitializing = c.initializing;
        APILogic* saved = gpAPILogic;
        // The changed table is a local and is swapped in just for InitData, so messages and
        // helpers around it see the usual one.
        gpAPILogic = &logic;
        AsEnemy(mpObject, [&](FixtureEnemy&) { melee->InitData(reinterpret_cast<const BaseArgs*>(leaf.data())); });
        gpAPILogic = saved;
        size_t askedLater = 0;
        // Counts the posted messages in which the enemy asks itself to make the weapons later. It
        // has to run before FlushAll, which would deliver them.
        for (const GLPostedMessage* posted : Posted())
            askedLater += posted->mhTarget == mpEnemy->mhSelf && posted->muiId == MeleeAttack::kMsgWeaponsLater;
        EXPECT_EQ(askedLater, c.made ? 0u : 1u) << c.initializing;
        EXPECT_EQ(melee->GetWeapon(0) != kNoGameObjHandle, c.made) << c.initializing;
        EXPECT_EQ(melee->GetWeapon(1) != kNoGameObjHandle, c.made) << c.initializing;
        EXPECT_EQ(mpEnemy->mCombat.GetWeaponCount(), c.made ? 2u : 0u) << c.initializing;
        FlushAll();
    }
}

// The special enemy's tutorial strike shows its own prompt and holds a
// steady danger sense through the build-up, at any progression; every
// other build-up warns through the ordinary level object, with the
// ordinary prompt only past the tutorial. The launch ends all of it.
TEST_F(MeleeAttackTest, OnlyTheSpecialStrikeHoldsTheTingleAndItsPromptUntilTheLaunch)
{
    const ButtonPromptsScreen::Texts special =
        ButtonPromptsScreen::Prompt(MeleeAttack::kSpecialPromptText, MeleeAttack::kSpecialPromptSecondText);
    const ButtonPromptsScreen::Texts ordinary =
        ButtonPromptsScreen::Prompt(MeleeAttack::kPromptText, MeleeAttack::kPromptSecondText);
    const ButtonPromptsScreen::Texts none = ButtonPromptsScreen::kNothing;
    constexpr uint32_t kSteady = Enums::ARKELSENSETINGLE_STEADY;
    constexpr uint32_t kNoTingle = Enums::ARKELSENSETINGLE_NONE;
    const struct {
        uint32_t enemyCrc;
        uint32_t launchCue;
        uint8_t progression;
        ButtonPromptsScreen::Texts prompt;
        const char* levelObject;
        uint32_t tingle;
    } cases[] = {
        {MeleeAttack::kSpecialEnemy, MeleeAttack::kSpecialLaunchAnim, 0, special, "special level", kSteady},
        {MeleeAttack::kSpecialEnemy, MeleeAttack::kSpecialLaunchAnim, MeleeAttack::kProgressionPrompts, special,
         "special level", kSteady},
        {MeleeAttack::kSpecialEnemy, kLaunchCue, MeleeAttack::kProgressionPrompts, none, "level", kNoTingle},
        {0, MeleeAttack::kSpecialLaunchAnim, 0, none, "level", kNoTingle},
        {0, kLaunchCue, MeleeAttack::kProgressionPrompts, ordinary, "level", kNoTingle},
    };
    for (const auto& c : cases) {
        // Requests and the current type are static and could remain from another case, where they
        // would look like this one's result.
        ArkelSenseTingle::ClearRequests();
        ArkelSenseTingle::smuiCurrentType = kNoTingle;
        mPlaying.clear();
        // The move list is read while the enemy is set up, so the one with this case's launch cue
        // has to be stored before Fighting.
        AddResource(kMoveListName, {MoveList(0, c.launchCue)});
        PlayerData::smPlayerInfo.muiProgression = c.progression;
        PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
        MeleeAttack* melee = Fighting();
        ASSERT_NE(melee, nullptr);
        // The CRC is set on the finished object, after Fighting has started combat but before the
        // frames that lead into the build-up, where it is looked at.
        mpObject->nameCrc = c.enemyCrc;
        TakeLogicLog();
        for (int frame = 0; frame < 3 && State(*melee) != MeleeAttack::kStateAttackBuildUp; ++frame)
            Step(0.0f);
        ASSERT_EQ(State(*melee), MeleeAttack::kStateAttackBuildUp) << c.enemyCrc << " " << c.launchCue;
        const std::string label = Hex(c.enemyCrc) + " " + Hex(c.launchCue) + " " + std::to_string(c.progression);
        EXPECT_EQ(PromptAt(MeleeAttack::kPromptPriority), c.prompt) << label;
        EXPECT_EQ(Received(c.levelObject, MeleeAttack::kMsgBuildUpStarts), 1u) << label;
        // Adding both counts shows that just one of the two level objects was told, and with the
        // check before it, that it was the right one.
        EXPECT_EQ(Received("level", MeleeAttack::kMsgBuildUpStarts) +
                      Received("special level", MeleeAttack::kMsgBuildUpStarts),
                  1u)
            << label;
        EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, c.tingle) << label;

        AnimEnd(*melee, kBuildUpCue);
        Step(0.0f);
        ASSERT_EQ(State(*melee), MeleeAttack::kStateLaunchedAttack) << label;
        EXPECT_EQ(PromptAt(MeleeAttack::kPromptPriority), none) << label;
        EXPECT_EQ(Received(c.levelObject, MeleeAttack::kMsgBuildUpEnds), 1u) << label;
        EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, kNoTingle) << label;
        // Switches the attack off, so the case leaves no running strike behind when the next one
        // makes its own enemy.
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
        Think(0.0f);
    }
    ArkelSenseTingle::ClearRequests();
}

// Switched off during its build-up, the attack leaves no warning behind:
// the danger sense, the prompt and the halo go, and the level object hears
// that the build-up ended.
TEST_F(MeleeAttackTest, DeactivationMidBuildUpEndsItsWarnings)
{
    const struct {
        uint32_t enemyCrc;
        uint32_t launchCue;
        const char* levelObject;
    } cases[] = {{MeleeAttack::kSpecialEnemy, MeleeAttack::kSpecialLaunchAnim, "special level"},
                 {0, kLaunchCue, "level"}};
    for (const auto& c : cases) {
        ArkelSenseTingle::ClearRequests();
        ArkelSenseTingle::smuiCurrentType = Enums::ARKELSENSETINGLE_NONE;
        mPlaying.clear();
        AddResource(kMoveListName, {MoveList(0, c.launchCue)});
        PlayerData::smPlayerInfo.muiProgression = MeleeAttack::kProgressionPrompts;
        PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
        MeleeAttack* melee = Fighting();
        ASSERT_NE(melee, nullptr);
        mpObject->nameCrc = c.enemyCrc;
        for (int frame = 0; frame < 3 && State(*melee) != MeleeAttack::kStateAttackBuildUp; ++frame)
            Step(0.0f);
        ASSERT_EQ(State(*melee), MeleeAttack::kStateAttackBuildUp) << c.enemyCrc;
        // Guards the checks further down: a prompt that had not been shown could not prove that
        // leaving takes it away.
        ASSERT_NE(PromptAt(MeleeAttack::kPromptPriority), ButtonPromptsScreen::kNothing) << c.enemyCrc;
        TakeLogicLog();

        AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
        Think(0.0f);
        FlushAll();
        EXPECT_EQ(mpEnemy->mCombat.GetCurrentAttack(), nullptr) << c.enemyCrc;
        EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE) << c.enemyCrc;
        EXPECT_EQ(PromptAt(MeleeAttack::kPromptPriority), ButtonPromptsScreen::kNothing) << c.enemyCrc;
        // A level object hears the end of the build-up even though no strike follows, and it is
        // the same object that heard the start. Telling the other one would leave the first
        // waiting.
        EXPECT_EQ(Received(c.levelObject, MeleeAttack::kMsgBuildUpEnds), 1u) << c.enemyCrc;
        EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & MeleeAttack::kBankHeroReactions, 0u) << c.enemyCrc;
    }
    ArkelSenseTingle::ClearRequests();
}

// The mini boss's strike stretches its root motion to reach the hero: the
// horizontal distance (up to 6.5 for the big mini boss, 5.0 for others)
// over a third of the launch's root travel less the key primitive's radius.
// A primitive as wide as that third leaves the motion as it is.
TEST_F(MeleeAttackTest, TheMiniBossScaleStretchesTheStrikeToTheHeroUpToALimit)
{
    // About 0.553, the third of the root travel that the scale is measured against. With a radius
    // of 0.2 there remain 0.353, so the hero at 10.0 gives 6.5 / 0.353 = 18.4 for the big type and
    // 5.0 / 0.353 = 14.2 for others; at 2.5 no limit applies and the scale is 7.1.
    const float third = kfLaunchRoot / 3.0f;
    const struct {
        uint32_t enemyType;
        float radius;
        float distance;
        float scale; // 0: no scaling
    } cases[] = {
        {kBigMiniBossType, 0.2f, 10.0f, 6.5f / (third - 0.2f)},
        {kPlainEnemyType, 0.2f, 10.0f, 5.0f / (third - 0.2f)},
        {kBigMiniBossType, 0.2f, kfHeroDistance, kfHeroDistance / (third - 0.2f)},
        {kPlainEnemyType, third, 10.0f, 0.0f},
    };
    for (const auto& c : cases) {
        mpParams = Keep(CombatParams(c.enemyType, false));
        mfKeyPrimRadius = c.radius;
        MeleeAttack* melee = ReadyMelee();
        ASSERT_NE(melee, nullptr);
        // The hero stands in choosing range first, since at 10.0 no move could be chosen, and is
        // moved to the case's distance afterwards. The chosen move is kept while he moves.
        TargetAt(kfHeroDistance);
        AsEnemy(mpObject, [&](FixtureEnemy&) { ASSERT_TRUE(melee->ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT)); });
        TargetAt(c.distance);
        mScales.clear();
        // Starting from 1 on each axis makes a scaled height visible: y must stay 1 while x and z
        // take the same factor.
        mMoveByAnim.linearScales = BUVector3(1.0f, 1.0f, 1.0f);
        Event(*melee, MeleeAttack::kEventMiniBossScale, nullptr);
        if (c.scale == 0.0f) {
            EXPECT_TRUE(mScales.empty()) << c.enemyType << " " << c.radius;
            continue;
        }
        ASSERT_EQ(mScales.size(), 1u) << c.enemyType << " " << c.distance;
        EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.x, c.scale) << c.enemyType << " " << c.distance;
        EXPECT_EQ(mMoveByAnim.linearScales.y, 1.0f) << c.enemyType << " " << c.distance;
        EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.z, c.scale) << c.enemyType << " " << c.distance;
    }
}

// The enemy's attack action lists: the build-up's at its start (not for
// the special enemy), its end list then the launch's when the strike
// launches.
TEST_F(MeleeAttackTest, TheBuildUpAndTheLaunchFireTheEnemysActionLists)
{
    mpParams = Keep(CombatParams(kPlainEnemyType, true));
    PlayerData::smPlayerInfo.muiProgression = MeleeAttack::kProgressionPrompts;
    PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
    // Empties the listener's log and returns the lines about action lists, in order. Each call
    // therefore covers the time since the one before, and a call with its result dropped just
    // clears the log.
    const auto lists = [this] {
        std::vector<std::string> fired;
        for (const std::string& line : TakeLog())
            if (line.rfind("list ", 0) == 0)
                fired.push_back(line);
        return fired;
    };
    const std::string buildUp = "list " + Hex(kBuildUpAction);
    const std::string buildUpEnd = "list " + Hex(kBuildUpEndAction);
    const std::string launch = "list " + Hex(kLaunchAction);
    const struct {
        uint32_t enemyCrc;
        std::vector<std::string> atBuildUp;
    } cases[] = {{0, {buildUp}}, {MeleeAttack::kSpecialEnemy, {}}};
    for (const auto& c : cases) {
        mPlaying.clear();
        MeleeAttack* melee = Fighting();
        ASSERT_NE(melee, nullptr);
        mpObject->nameCrc = c.enemyCrc;
        lists();
        for (int frame = 0; frame < 3 && State(*melee) != MeleeAttack::kStateAttackBuildUp; ++frame)
            Step(0.0f);
        ASSERT_EQ(State(*melee), MeleeAttack::kStateAttackBuildUp) << c.enemyCrc;
        EXPECT_EQ(lists(), c.atBuildUp) << c.enemyCrc;
        AnimEnd(*melee, kBuildUpCue);
        Step(0.0f);
        ASSERT_EQ(State(*melee), MeleeAttack::kStateLaunchedAttack) << c.enemyCrc;
        // The order is compared as well: the build-up has to be closed before the launch begins.
        EXPECT_EQ(lists(), (std::vector<std::string>{buildUpEnd, launch})) << c.enemyCrc;
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
        Think(0.0f);
    }
}

// The attack's questions answer through the payload; one sent without a
// payload is refused instead of written through.
TEST_F(MeleeAttackTest, QuestionsWithoutAPayloadAreRefused)
{
    MeleeAttack* melee = Launched();
    ASSERT_NE(melee, nullptr);
    const struct {
        uint32_t id;
        uint32_t answer;
    } cases[] = {
        {MeleeAttack::kMsgIsAttacking, 1},
        {MeleeAttack::kMsgIsCritical, 0},
        {MeleeAttack::kMsgAttackPhase, MeleeAttack::kPhaseLaunch},
    };
    for (const auto& c : cases) {
        uint32_t handled = 1;
        AsEnemy(mpObject, [&](FixtureEnemy&) { handled = melee->HandleMessageWhenActive(c.id, nullptr); });
        EXPECT_EQ(handled, 0u) << Hex(c.id);
        constexpr uint32_t kUnwritten = 0xEEEEEEEEu;
        uint32_t answer = kUnwritten;
        AsEnemy(mpObject, [&](FixtureEnemy&) { handled = melee->HandleMessageWhenActive(c.id, &answer); });
        EXPECT_EQ(handled, 1u) << Hex(c.id);
        // The yes-or-no questions write one byte into the payload and the phase a whole word. The
        // other bytes keep the 0xEE put there before, so only the low byte is compared for the
        // first two.
        const uint32_t written = c.id == MeleeAttack::kMsgAttackPhase ? answer : (answer & 0xFFu);
        EXPECT_EQ(written, c.answer) << Hex(c.id);
    }
}

// Offered the melee token, the attack refuses while the hero stands outside
// the enemy's combat zone, accepts while nothing else is asked of the
// enemy's layers, and leaves the offer unanswered while another behaviour
// is.
TEST_F(MeleeAttackTest, TheTokenOfferIsAnsweredByTheZoneAndTheRequestedModules)
{
    static bool sbInZone = false;
    // Zeroed except for the one question the test answers, so other zone functions must not be
    // called while this table is installed.
    APIZone zones{};
    zones.IsObjInZone = [](GameObjHandle, GetObjParams*, GameObjHandle, GetObjParams*) -> bool { return sbInZone; };
    APIZone* savedZones = gpAPIZone;
    gpAPIZone = &zones;
    MeleeAttack* melee = ReadyMelee();
    ASSERT_NE(melee, nullptr);
    enum Behaviour { kNothingAsked, kCombatAsked, kOtherAsked };
    constexpr uint8_t kUnanswered = 0xEE;
    const struct {
        bool zoned;
        bool inZone;
        Behaviour behaviour;
        uint32_t handled;
        uint8_t answer;
    } cases[] = {
        {true, false, kNothingAsked, 1, 0}, {true, true, kNothingAsked, 1, 1},
        {false, false, kCombatAsked, 1, 1}, {false, false, kOtherAsked, 0, kUnanswered},
        {true, false, kOtherAsked, 1, 0},
    };
    for (const auto& c : cases) {
        sbInZone = c.inZone;
        // Any valid handle serves as the zone, since the fake ignores which objects it is asked
        // about.
        mpEnemy->mCombat.GetNavigation().mhCombatZone = c.zoned ? mpLevelObject->GetHandle() : kNoGameObjHandle;
        uint8_t answer = kUnanswered;
        uint32_t handled = 0;
        AsEnemy(mpObject, [&](FixtureEnemy& e) {
            BaseObject* asked = c.behaviour == kCombatAsked  ? static_cast<BaseObject*>(&e.mCombat)
                                : c.behaviour == kOtherAsked ? static_cast<BaseObject*>(&e.mCombatSync)
                                                             : nullptr;
            // The module is only requested and not yet running when the offer arrives, because no
            // Think follows. The attack has to look at what is asked for next, and each case
            // overwrites the request of the one before.
            e.SetNextModule(asked, BaseEnemy::kLayerBehavior);
            handled = melee->HandleMessageWhenActive(TokenManager::kMsgOfferMeleeToken, &answer);
        });
        EXPECT_EQ(handled, c.handled) << c.zoned << c.inZone << c.behaviour;
        EXPECT_EQ(answer, c.answer) << c.zoned << c.inZone << c.behaviour;
    }
    // The table is a local of this test, so the global pointer has to leave it before the function
    // returns.
    gpAPIZone = savedZones;
}

} // namespace

} // namespace MeleeAttackTest_cpp
