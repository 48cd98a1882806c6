// Fixture of the attack-module tests: an enemy whose combat tree is built
// from the leaf records a test gives (one leaf, or a priority selector over
// several), a hero that notes every message it gets and answers whom it
// attacks, and animation and physics tables that note what the module
// plays and scales. Each animation cue plays one animation whose handle is
// the cue's plus kAnimOfCue.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../NPC/EnemyFightRig.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseGameplayFactory.h"

// A test calls SetLeaves, then ReadyEnemy, then Fight, and advances with Step or RunUntil. The
// notes on plays, hits and hero messages are not cleared by ReadyEnemy, so a test that builds
// several enemies has to clear them itself.
class AttackLeafRig : public EnemyFightRig {
public:
    static constexpr uint32_t kTreeId = 0x7A3E;
    // Keeps cue and animation handles apart while letting the hooks convert between them: cue
    // 0xC21 plays animation 0x1C21. The duration and root tables are keyed by the cue, so the
    // hooks subtract this again.
    static constexpr uint32_t kAnimOfCue = 0x1000;

    static AttackLeafRig*& Current()
    {
        // The table hooks capture nothing and reach the running fixture through this pointer, so
        // it must be set before one of them is called.
        static AttackLeafRig* current = nullptr;
        return current;
    }

protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        Current() = this;
        mpRigResource = gpAPIResource;
        // A copy, so that the calls not replaced below still go to the rig's functions; the old
        // pointer is kept for forwarding and for TearDown.
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_TREE)
                return name == kTreeId ? name : kNoResourceHandle;
            // Any cue name but kNone resolves to itself, so tests need not register cues. Types
            // other than trees and cues go on to the rig.
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return name == kNone ? kNoResourceHandle : name;
            return Current()->mpRigResource->FindResourceFromCRC(type, name);
        };
        // Whatever the handle, the answer is the current node array, which therefore must not be
        // reassigned while an enemy uses it.
        mResource.GetParamTree = [](ResourceHandle) -> const void* { return Current()->mNodes.data(); };
        mResource.GetResourceType = [](ResourceHandle) -> uint32_t { return CM_RESOURCE_HANIM; };
        gpAPIResource = &mResource;
        InstallAnimation();
        InstallPhysics();
        mpSetup = Keep(Block(kPlainType, {kTreeId, kNone}));

        // Marks the hero as an object that hits may reach, so that they arrive in mHits.
        mpHero->groupMask = HitData::kGroupCanBeHit;
        Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            AttackLeafRig& rig = *Current();
            rig.mHeroIds.push_back(id);
            // The answer is written back through the message data: ReadyEnemy makes it the enemy
            // itself, and a test may change mhAttacked.
            if (id == BaseEnemy::kMsgWhomAttacking && data != nullptr)
                *static_cast<GameObjHandle*>(data) = rig.mhAttacked;
            if (id == HitData::kMsgHit && data != nullptr)
                rig.mHits.push_back(*static_cast<const HitData*>(data));
            // A test's own answer runs after the noting, so the message is on record either way,
            // and its return value replaces the default 1.
            if (rig.mHeroAnswer)
                return rig.mHeroAnswer(id, data);
            return 1;
        };
    }

    void TearDown() override
    {
        // The enemy leaves first, while the tables and blocks it may use are still in place;
        // Current is cleared after the hooks have been taken out.
        DropEnemy();
        gpAPIResource = mpRigResource;
        gpAPIAnimation = mpRigAnimation;
        gpAPIPhysic = mpRigPhysic;
        PlayerData::smHeroPos = BXMatrix4();
        Current() = nullptr;
        EnemyFightRig::TearDown();
    }

    const BaseArgs* Keep(const Bytes& bytes)
    {
        // A deque does not move its elements when it grows at the end, so pointers handed out
        // earlier stay valid for as long as the fixture lives.
        mBlocks.push_back(bytes);
        return reinterpret_cast<const BaseArgs*>(mBlocks.back().data());
    }

    // A record of the type with the words from +0x0c; at each listed offset
    // (one of those words) a one-action list whose action, of the given
    // type, goes to the listener ("list <type>" in the log).
    static Bytes RecordWithLists(uint32_t type, const std::vector<uint32_t>& words,
                                 const std::map<uint32_t, uint32_t>& lists)
    {
        romwriter::ArgsRecordWriter w(type);
        for (uint32_t word : words)
            w.U32(word);
        for (const auto& [offset, action] : lists) {
            // The distance counts from the word itself. For two words and a list at 0x0C, the list
            // starts at 0x14 and the word holds 8. The field has 16 bits, so lists must stay
            // within 64 KB of their word.
            w.PatchU16(offset, static_cast<uint16_t>(w.Pos() - offset));
            w.PatchU16(offset + 2, 1);
            w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
            const uint32_t at = w.Pos();
            w.U16(0).U16(0);
            // The nested record starts right behind these two half-words, so the distance is 4.
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(action).U32(1);
        }
        return w.Build();
    }

    // The action lists fired since the last call, as "list <type>".
    std::vector<std::string> TakeLists()
    {
        std::vector<std::string> lists;
        // TakeLog empties the whole log, so a test that also wants other lines must call TakeLog
        // itself.
        for (const std::string& line : TakeLog())
            if (line.rfind("list ", 0) == 0)
                lists.push_back(line);
        return lists;
    }

    // The combat tree: the one leaf, or a priority selector over them.
    void SetLeaves(const std::vector<Bytes>& leaves)
    {
        // Sized in one go, since the root keeps a pointer to the second node and later growth
        // would break it. One leaf is itself the root; three leaves give four nodes, the selector
        // at 0 and the leaves at 1 to 3.
        mNodes.assign(leaves.size() == 1 ? 1 : leaves.size() + 1, RZParamTreeNode{});
        size_t at = 0;
        if (leaves.size() > 1) {
            mNodes[0].mpParams = Keep(Block(BTBaseGameplayFactory::kTypePrioritySelector, {}));
            mNodes[0].muiChildCount = static_cast<uint32_t>(leaves.size());
            mNodes[0].mpFirstChild = &mNodes[1];
            at = 1;
        }
        // The leaves keep the order given, which is the order in which the selector has them as
        // children.
        for (const Bytes& leaf : leaves)
            mNodes[at++].mpParams = Keep(leaf);
    }

    // The enemy with the combat tree built, its target the hero straight
    // ahead at the distance.
    // The enemy leaves while the blocks it points into still exist: call it
    // before a test replaces them.
    void DropEnemy()
    {
        // Makes a second call harmless, so TearDown can call this even after a test has done so.
        if (mpObject == nullptr)
            return;
        Instance(mpObject)->Terminate();
        mpObject = nullptr;
        // This pointer leads to the object just ended, so both are cleared together.
        mpEnemy = nullptr;
    }

    FixtureEnemy* ReadyEnemy(float distance, const char* className = "FixtureEnemy")
    {
        DropEnemy();
        AddEnemyPackage();
        mpObject = Place(mEnemyFields, {}, className);
        Instance(mpObject)->Init();
        Instance(mpObject)->PostInit();
        // Delivers what was posted during Init and PostInit before the combat module is set up.
        FlushAll();
        mpEnemy = Enemy(mpObject);
        AsEnemy(mpObject, [this](FixtureEnemy& e) {
            // The parameters name the tree, so they must be in place before Reset.
            e.mCombat.SetParams(mpSetup, nullptr);
            e.mCombat.Reset();
        });
        // The enemy's axes are the world's, so a target at a positive z is straight ahead.
        mpEnemy->mAIBank.mvAxisX = BXVector3(1.0f, 0.0f, 0.0f);
        mpEnemy->mAIBank.mvAxisZ = BXVector3(0.0f, 0.0f, 1.0f);
        mpEnemy->mAIBank.mhTarget = Hero();
        mhAttacked = mpEnemy->mhSelf;
        TargetAt(distance);
        // Both logs are emptied, so a test begins without the traffic of the setup.
        TakeLog();
        TakeLogicLog();
        return mpEnemy;
    }

    void TargetAt(float distance)
    {
        // The distance is held in several places, which must agree: a distance of 4 puts the
        // target at z = 4, the squared value at 16 and the hero's static position at z = 4.
        // Modules may read any of them.
        mpEnemy->mAIBank.mvPosition = BXVector3(0.0f, 0.0f, 0.0f);
        mpEnemy->mAIBank.mvTargetPosition = BXVector3(0.0f, 0.0f, distance);
        mpEnemy->mEnemyBank.mfDistanceToHeroSq = distance * distance;
        mpEnemy->mCombatBank.mfDistanceFromHero = distance;
        BXMatrix4 hero;
        hero.SetTranslation(BXVector3(0.0f, 0.0f, distance));
        PlayerData::smHeroPos = hero;
    }

    template <class T>
    T* Module(Enums::EnemyCombatModule_e kind) const
    {
        // The cast is unchecked, so T must be the class of the module that the enemy returns for
        // this kind.
        return static_cast<T*>(mpEnemy->GetAttackModule(kind));
    }

    // The combat module runs what its tree chose.
    void Fight()
    {
        // This only asks for the module; the Think that follows makes the change happen.
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
        Think(0.0f);
    }

    // The pending changes, the post-logic pass, and the changes it asked for.
    void Think(float dt)
    {
        // The first transition applies requests made so far, so the post-logic pass already runs
        // the new module; the second applies what that pass asked for. The instance is pushed
        // around all of it, and push and pop must stay paired.
        GLLogicInstance* instance = Instance(mpObject);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdatePostLogicState(dt);
        instance->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
    }

    void Step(float dt)
    {
        Frame(mpObject, dt);
        // Time has already passed in Frame, so the extra pass gets zero and dt is counted once.
        Think(0.0f);
    }

    // A few frames, until the module runs the state.
    bool RunUntil(const BaseObject& module, uint32_t state)
    {
        // The state is checked before each frame, so a module already there is not stepped at all.
        // The limit of three frames makes a module that never arrives fail rather than hang, and
        // no time passes meanwhile.
        for (int frame = 0; frame < 3 && module.GetCurrentState(0) != state; ++frame)
            Step(0.0f);
        return module.GetCurrentState(0) == state;
    }

    // The module's handler for the message, run as the enemy.
    uint32_t Active(BaseModule& module, uint32_t id, void* data)
    {
        uint32_t result = 0;
        // Goes straight to the handler for active modules without checking that the module is
        // running; bringing it to the right state is up to the test.
        AsEnemy(mpObject, [&](FixtureEnemy&) { result = module.HandleMessageWhenActive(id, data); });
        return result;
    }
    uint32_t Any(BaseModule& module, uint32_t id, void* data)
    {
        uint32_t result = 0;
        // Same path as Active, but through the handler that does not depend on the module being
        // active.
        AsEnemy(mpObject, [&](FixtureEnemy&) { result = module.HandleMessage(id, data); });
        return result;
    }

    // The cue's animation ends; the next cue the module chained, if any.
    uint32_t AnimEnd(BaseModule& module, uint32_t cue)
    {
        AnimCueEnd_MsgData end;
        end.muiCue = cue;
        // The module writes the cue it wants next into the message, so the field is read after the
        // call; the whole message stays in mLastEnd for tests that need more of it.
        Active(module, BaseEnemyModule::kMsgAnimEnd, &end);
        mLastEnd = end;
        return end.muiNextCue;
    }

    uint32_t Event(BaseModule& module, uint32_t id)
    {
        // All fields but the id are zero. The handler's result is passed on, 1 for a handled event
        // and 0 for an unknown one in the tests of AoeAttack.
        AnimEvent_MsgData event{};
        event.muiId = id;
        return Active(module, BaseEnemyModule::kMsgAnimEvent, &event);
    }

    bool Played(uint32_t cue) const
    {
        // Searches all plays noted so far, so a cue from an earlier attack counts too unless the
        // test cleared mPlays.
        for (const AnimCuePlayParams& play : mPlays)
            if (play.muiCue == cue)
                return true;
        return false;
    }

    uint32_t HeroGot(uint32_t id) const
    {
        uint32_t count = 0;
        for (uint32_t got : mHeroIds)
            count += got == id ? 1 : 0;
        return count;
    }

    void InstallAnimation()
    {
        mpRigAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* params) -> unsigned int {
            AttackLeafRig& rig = *Current();
            // One cue is remembered per name, so a new play replaces the last. It stays there
            // after AnimEnd, since nothing here removes it.
            rig.mPlaying[cue.muiNameCRC] = params->muiCue;
            rig.mPlays.push_back(*params);
            return 1;
        };
        mAnimation.AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                        const AnimCuePlayParams* params, unsigned int) -> unsigned int {
            AttackLeafRig& rig = *Current();
            rig.mPlaying[cue.muiNameCRC] = params->muiCue;
            rig.mPlays.push_back(*params);
            // Storing the parameters in mPlays keeps just their base part, so the target position
            // is saved separately. The cast requires that procedural plays pass this type.
            rig.mvMovedTo = static_cast<const AnimCueProcTransitionBone*>(params)->mTargetPosition;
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
        mAnimation.AnimationGetDuration = [](ResourceHandle anim) -> float {
            const auto found = Current()->mDurations.find(anim - kAnimOfCue);
            // A cue without an entry in mDurations lasts 1.0.
            return found != Current()->mDurations.end() ? found->second : 1.0f;
        };
        // Writes one handle whatever room the caller offers, so the caller must have space for at
        // least one.
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int, ResourceHandle* out) -> unsigned int {
            *out = cue + kAnimOfCue;
            return 1;
        };
        mAnimation.AnimationGetMoveBoneFinalPosition = [](ResourceHandle anim, BUVector3* position,
                                                          BUVector4*) -> bool {
            // Without an entry in mRoots the animation does not move the enemy. The rotation is
            // left unwritten, though the call reports success.
            const auto found = Current()->mRoots.find(anim - kAnimOfCue);
            *position = found != Current()->mRoots.end() ? found->second : BUVector3(0.0f, 0.0f, 0.0f);
            return true;
        };
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 0;
        };
        mAnimation.AnimCueSetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&, float time) {
            Current()->mfCueTimeSet = time;
        };
        mAnimation.AnimCuePause = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&, bool pause) {
            Current()->mbPaused = pause;
        };
        gpAPIAnimation = &mAnimation;
    }

    void InstallPhysics()
    {
        mpRigPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        // The module id is ignored: one set of movement parameters serves all reads and writes, so
        // a read returns what was last written.
        mPhysic.ModuleGetParams = [](unsigned int, void* out) {
            *static_cast<PSMoveByAnimationParams*>(out) = Current()->mMoveByAnim;
        };
        mPhysic.ModuleSetParams = [](unsigned int, const void* params) {
            Current()->mMoveByAnim = *static_cast<const PSMoveByAnimationParams*>(params);
            // Each write adds an entry, so a test can check the order of the scales and not just
            // the last one.
            Current()->mScales.push_back(Current()->mMoveByAnim.linearScales);
        };
        mPhysic.GetContext = [](GameObjHandle, GetObjParams*) -> unsigned int { return Current()->muiContext; };
        mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int context) {
            Current()->muiContext = context;
        };
        // Flags gather per primitive and are not removed here, so mDisabled shows everything
        // disabled since the fixture began.
        mPhysic.ColPrimDisableCollisionFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int prim,
                                                     unsigned int flags) { Current()->mDisabled[prim] |= flags; };
        gpAPIPhysic = &mPhysic;
    }

    APIResource mResource{};
    APIResource* mpRigResource = nullptr;
    APIAnimation mAnimation{};
    APIAnimation* mpRigAnimation = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpRigPhysic = nullptr;
    std::vector<RZParamTreeNode> mNodes;
    // Owns the bytes behind the pointers from Keep; a vector here could move the blocks' holders
    // when growing.
    std::deque<Bytes> mBlocks;
    const BaseArgs* mpSetup = nullptr;
    GOGameObj* mpObject = nullptr;
    // Points into the enemy that mpObject carries; null between DropEnemy and the next ReadyEnemy.
    FixtureEnemy* mpEnemy = nullptr;

    // Argument words of the enemies placed from here on.
    std::map<uint32_t, uint32_t> mEnemyFields;
    GameObjHandle mhAttacked = kNoGameObjHandle;
    std::vector<uint32_t> mHeroIds;
    std::vector<HitData> mHits;
    std::function<uint32_t(uint32_t, void*)> mHeroAnswer;

    std::map<uint32_t, uint32_t> mPlaying;
    std::vector<AnimCuePlayParams> mPlays;
    std::map<uint32_t, float> mDurations;
    std::map<uint32_t, BUVector3> mRoots;
    BXVector3 mvMovedTo;
    // Negative until a module sets a cue time, which tells a time of 0 from none.
    float mfCueTimeSet = -1.0f;
    bool mbPaused = false;
    AnimCueEnd_MsgData mLastEnd;
    PSMoveByAnimationParams mMoveByAnim;
    std::vector<BUVector3> mScales;
    std::map<uint32_t, uint32_t> mDisabled;
    uint32_t muiContext = 1;
};
