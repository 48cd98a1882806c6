// The exo-suit boss's rig: the boss made by its class name from an argument
// record, with recording stand-ins for everything it reaches: the hero, the
// Saurian and the body (animated objects whose plays, stops and add factors
// are noted per cue), the ghost, zones and web-rush manager, the camera
// manager with an active camera, projectile copies that note what they are
// sent, bones scripted per object, velocities, input and the difficulty.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../../BaseGameplay/Trigger/TriggerFixture.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/ExoDorrik.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace exorig {

using X = ExoDorrik;

// Names under which SetUp and Make enter objects in mObjects, so that a lookup by name ends at a
// recorder and not in the fixture's own table.
constexpr uint32_t kBossName = 0xE0D0;
constexpr uint32_t kHeroName = 0xE0D1;
constexpr uint32_t kSaurianName = 0xE0D2;
constexpr uint32_t kNotifyName = 0xE0D3;
constexpr uint32_t kGhostName = 0x130B95B9;
constexpr uint32_t kBodyName = 0x6ADF1613;
constexpr uint32_t kProjectileName = 0x898C1667;
constexpr uint32_t kHeroCameraObjectName = 0x77074BB1;
constexpr uint32_t kZoneAName = 0x4AC6A681;
constexpr uint32_t kZoneBName = 0x7765DE27;
// Base of the projectile copies' names: the copy numbered n gets kCopyNames + n, so the first is
// 0xC0000 and the second 0xC0001.
constexpr uint32_t kCopyNames = 0xC0000;
// Bone index answered for the Saurian whatever the bone name. It differs from 255, the answer for
// a name missing from the boss's table.
constexpr uint32_t kOtherSkeletonBone = 200;
// One step at 30 frames a second. Times in the tests are counted in it: 15 steps are half a
// second, and the second frame of a trace prints as 0.03.
constexpr float kFrame = 1.0f / 30.0f;
constexpr uint32_t kRecordBytes = 0xA4;

// Action ids, one per list of the record.
constexpr uint32_t kActPhase1 = 0xA54, kActShoot1 = 0xA64, kActPause1 = 0xA68;
constexpr uint32_t kActPhase3 = 0xA74, kActShoot3 = 0xA84, kActPause3 = 0xA88;
constexpr uint32_t kActPhase4 = 0xA9C, kActAttack = 0xAA0;
// No id is used twice across the phases, so the vector from Fired() tells which lists ran and in
// which order.
constexpr uint32_t kActRush1 = 0xA58, kActMash1 = 0xA60, kActSlow1 = 0xA6C, kActMissed1 = 0xA70, kActWon1 = 0xA98;
constexpr uint32_t kActRush3 = 0xA78, kActMash3 = 0xA80, kActSlow3 = 0xA8C, kActMissed3 = 0xA90, kActWon3 = 0xA94;

// A scripted bone: world position and axes. Bones are read with operator[], so one that no test
// has set appears as a default frame with identity axes.
struct BoneFrame {
    BXVector3 mPos;
    BXMatrix3 mAxes = BXMatrix3::sIdentity;
};

class ExoDorrikRig : public TriggerFixture {
protected:
    static ExoDorrikRig*& Rig()
    {
        static ExoDorrikRig* rig = nullptr;
        return rig;
    }

    void SetUp() override
    {
        // The base comes first: InstallTables later dereferences the current API pointers, and
        // Recorder makes its objects through the fixture.
        TriggerFixture::SetUp();
        Rig() = this;
        // Static in the boss class, so a value left by one test would carry into the next. It is
        // reset here and again in TearDown.
        X::sbFlipSide = false;
        // A fixed seed makes the random draws repeatable. The golden trace of twenty seconds holds
        // destinations drawn from it, so another seed, or an extra draw before them, changes those
        // numbers.
        MathUtil::smRandGen.SetSeed(1234);
        mLogic.IsRunningOnMainThread = []() { return true; };
        // Index 1 answers with the test's difficulty, the other indices with 0. The member is read
        // at each call, so a test can change it between two bosses.
        mLogic.GetMultiValueState = [](uint32_t index) -> uint32_t { return index == 1 ? Rig()->muiDifficulty : 0; };
        mpHero = Recorder("hero", kHeroName);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        mpSaurian = Recorder("saurian", kSaurianName);
        mpNotify = Recorder("notify", kNotifyName);
        mpGhost = Recorder("ghost", kGhostName);
        mpBody = Recorder("body", kBodyName);
        mpProjectileTemplate = Recorder("projectile", kProjectileName);
        mpHeroCamera = Recorder("herocam", kHeroCameraObjectName);
        mpZones[0] = Recorder("zoneA", kZoneAName);
        mpZones[1] = Recorder("zoneB", kZoneBName);
        mpWebRush = Recorder("webrush", 0xE0DA);
        PlayerData::smhWebRushManager = mpWebRush->GetHandle();
        mpCamera = Recorder("camera", 0xE0DB);
        mpCameras = Recorder("cameras", 0xE0DC);
        CameraManager::smhMyHandle = mpCameras->GetHandle();
        // Answers the query for the active camera by writing the camera recorder's handle into the
        // caller's buffer. Other messages change nothing and return 1 as well.
        Logic(mpCameras)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle && data != nullptr)
                *static_cast<GameObjHandle*>(data) = Rig()->mpCamera->GetHandle();
            return 1;
        };
        // Turns two camera messages into log words: the first carries one byte, printed as "auto
        // 0" or "auto 1", the second becomes "pan". A message without data leaves no entry.
        Logic(mpCamera)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (data != nullptr && id == 0x378A4E10)
                Rig()->mCameraLog.push_back("auto " + std::to_string(*static_cast<const uint8_t*>(data)));
            if (data != nullptr && id == 0xEAC7FC21)
                Rig()->mCameraLog.push_back("pan");
            return 1;
        };
        // The web-rush manager and the two camera recorders are not entered by name; they are
        // reached through the handles stored in PlayerData and CameraManager, or through the
        // manager's answer.
        for (GOGameObj* object :
             {mpHero, mpSaurian, mpNotify, mpGhost, mpBody, mpProjectileTemplate, mpHeroCamera, mpZones[0], mpZones[1]})
            mObjects[object->nameCrc] = object->GetHandle();
        InstallTables();
    }

    void TearDown() override
    {
        // The former tables go back before the base tears down, so the base works with the tables
        // it had. The replacements are members of this fixture, and a global pointer left on them
        // would dangle once it is destroyed.
        gpAPIGameObj = mPrevious.gameObj;
        gpAPIAnimation = mPrevious.animation;
        gpAPIResource = mPrevious.resource;
        gpAPI3dObj = mPrevious.object;
        gpAPIPhysic = mPrevious.physic;
        gpAPIInput = mPrevious.input;
        gpAPIEngine = mPrevious.engine;
        // These handles and flags are static and outlive the fixture; left alone, they would name
        // objects of a finished test.
        CameraManager::smhMyHandle = kNoGameObjHandle;
        PlayerData::smhWebRushManager = kNoGameObjHandle;
        PlayerData::mbIsWebRushSelectorActive = false;
        X::sbFlipSide = false;
        TriggerFixture::TearDown();
        // Cleared after the base's TearDown, so that a recorder's message handler running during
        // it still finds the fixture.
        Rig() = nullptr;
    }

    // --- The record --------------------------------------------------------------------------

    // Phase values: one array per field, the same value at every difficulty
    // unless a test sets its own.
    TriggerArgs Record()
    {
        // Phase 1 and phase 3 differ in every value, so a test can tell which phase's set is in
        // force. The speed ranges 10 to 20 and 30 to 40 do not overlap, and equal shootMin and
        // shootMax fix the shooting time. Floats are stored as bit patterns, mashRate and rounds
        // as plain integers.
        TriggerArgs args(kRecordBytes);
        const X::PhaseOffsets& p1 = X::kPhase1Args;
        const X::PhaseOffsets& p3 = X::kPhase3Args;
        args.Values(p1.turnRate, {FloatBits(1.0f)})
            .Values(p1.pauseAnim, {FloatBits(0.5f)})
            .Values(p1.speedMin, {FloatBits(10.0f)})
            .Values(p1.speedMax, {FloatBits(20.0f)})
            .Values(p1.mashRate, {4})
            .Values(p1.slowMashTime, {FloatBits(2.0f)})
            .Values(p1.rounds, {3})
            .Values(p1.shootMin, {FloatBits(1.0f)})
            .Values(p1.shootMax, {FloatBits(1.0f)})
            .Values(p3.turnRate, {FloatBits(2.0f)})
            .Values(p3.pauseAnim, {FloatBits(0.25f)})
            .Values(p3.speedMin, {FloatBits(30.0f)})
            .Values(p3.speedMax, {FloatBits(40.0f)})
            .Values(p3.mashRate, {5})
            .Values(p3.slowMashTime, {FloatBits(3.0f)})
            .Values(p3.rounds, {4})
            .Values(p3.shootMin, {FloatBits(2.0f)})
            .Values(p3.shootMax, {FloatBits(2.0f)})
            .List(X::kArgActionsPhase1, {{kTarget, kActPhase1}})
            .List(X::kArgActionsShootPhase1, {{kTarget, kActShoot1}})
            .List(X::kArgActionsPausePhase1, {{kTarget, kActPause1}})
            .List(X::kArgActionsPhase3, {{kTarget, kActPhase3}})
            .List(X::kArgActionsShootPhase3, {{kTarget, kActShoot3}})
            .List(X::kArgActionsPausePhase3, {{kTarget, kActPause3}})
            .List(X::kArgActionsPhase4, {{kTarget, kActPhase4}})
            .List(X::kArgActionsPhase4Attack, {{kTarget, kActAttack}})
            .List(X::kArgActionsWebRushPhase1, {{kTarget, kActRush1}})
            .List(X::kArgActionsMashPhase1, {{kTarget, kActMash1}})
            .List(X::kArgActionsSlowPhase1, {{kTarget, kActSlow1}})
            .List(X::kArgActionsMissedPhase1, {{kTarget, kActMissed1}})
            .List(X::kArgActionsWonPhase1, {{kTarget, kActWon1}})
            .List(X::kArgActionsWebRushPhase3, {{kTarget, kActRush3}})
            .List(X::kArgActionsMashPhase3, {{kTarget, kActMash3}})
            .List(X::kArgActionsSlowPhase3, {{kTarget, kActSlow3}})
            .List(X::kArgActionsMissedPhase3, {{kTarget, kActMissed3}})
            .List(X::kArgActionsWonPhase3, {{kTarget, kActWon3}});
        return args;
    }

    X& Make(const TriggerArgs& args)
    {
        // The constructor runs in here, before the boss has its entries in mObjects and mNames.
        // During construction a lookup of its name therefore goes on to the previous table. A
        // second call replaces mpBoss, and the helpers then refer to the newer boss.
        mpBoss = MakeTrigger("ExoDorrik", args, kBossName);
        mObjects[kBossName] = mpBoss->GetHandle();
        mNames[mpBoss->GetHandle()] = "boss";
        return *As<X>(mpBoss);
    }

    // Made, placed facing +z at the arena centre, started by the action with
    // the Saurian, and run one frame (the phase entered).
    X& Started(const TriggerArgs& args)
    {
        // The start action moves the boss itself (the level-action test sees it go from 5, 6, 7 to
        // the origin), so the placement at z 3000 has to come after Act or it would be lost.
        X& boss = Make(args);
        Act(mpBoss, X::kActionStart, kSaurianName);
        Place(mpBoss, BXVector3(0, 0, 3000), BXVector3(0, 0, 1));
        Step();
        return boss;
    }

    void Step(float dt = kFrame)
    {
        // Set before the frame runs, so that code asking the engine for the delta gets the same
        // value as is passed to Frame. The frame counter moves last, so the update and the flush
        // share one number.
        mafDelta = dt;
        Frame(mpBoss, dt);
        Flush();
        ++muiFrame;
    }

    // --- Objects ---------------------------------------------------------------------------

    void HeroAt(const BXVector3& pos) { Place(mpHero, pos, BXVector3(0, 0, 1)); }

    // Builds upright axes from the front direction and sets position, up and at together. Tests
    // call it again in mid-run to undo what the boss or the Saurian has turned or moved.
    static void Place(GOGameObj* object, const BXVector3& pos, const BXVector3& front)
    {
        BXMatrix3 axes;
        axes.FromAtAndWantedUp(front, BXVector3(0, 1, 0));
        const BUVector3 up = axes.GetUp();
        const BUVector3 at = axes.GetAt();
        const BUVector3 p = pos;
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &p);
    }

    // Static, so the projectile handler can sample a position without going through the fixture
    // pointer.
    static BXVector3 PosOf(GameObjHandle object)
    {
        BUVector3 pos;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
        return BXVector3(pos);
    }

    static BXVector3 AtOf(GameObjHandle object)
    {
        BUVector3 at;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, &at, nullptr);
        return BXVector3(at);
    }

    // Compares axis by axis, so eps bounds each component and not the distance. A failure is
    // reported at these lines, not at the caller's; a SCOPED_TRACE in the caller helps to find it.
    static void ExpectNearVector(const BXVector3& a, const BXVector3& b, float eps = 1e-5f)
    {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }

    // The boss's bone of the table entry.
    void SetBone(uint32_t bone, const BXVector3& pos, const BXVector3& front = BXVector3(0, 0, 1))
    {
        BoneFrame frame;
        frame.mPos = pos;
        frame.mAxes.FromAtAndWantedUp(front, BXVector3(0, 1, 0));
        // Keyed by the boss's handle, so Make must have run first. The index is the position in
        // skauiBoneNames, the same number that FindBoneIndexFromCRC returns.
        mBones[{mpBoss->GetHandle(), bone}] = frame;
    }

    // Returns a copy; asking for a bone that was not set adds a default frame to the map.
    BoneFrame GetBone(uint32_t bone) { return mBones[{mpBoss->GetHandle(), bone}]; }

    // Resource handles are the animation names: the first entry of that name.
    static int EntryOf(ResourceHandle anim)
    {
        for (uint32_t i = 0; i < X::kAnimCount; ++i)
            if (X::skauiAnimNames[i] == anim)
                return static_cast<int>(i);
        // Played then prints the handle in hex in place of an entry number, as for the body's own
        // animation, which shows up as 2A0BBE87.
        return -1;
    }

    std::string NameOf(GameObjHandle object) const
    {
        // Uses find, so asking for an unnamed object adds no entry; it appears as "?" in the logs.
        const auto it = mNames.find(object);
        return it != mNames.end() ? it->second : "?";
    }

    static std::string CueName(uint32_t cue)
    {
        // Gives the cue ids used in the tests short words for the log lines; any other id is
        // printed in hex, so an unexpected cue still shows.
        switch (cue) {
        case X::kBossLayer:
            return "main";
        case X::kShootLayer:
            return "shoot";
        case X::kPhase4AddLayer:
            return "add";
        case X::kPhase4LinkedLayer:
            return "linked";
        case 0x5E26D394:
            return "object";
        case 0xB37092DC:
            return "herolayer";
        default:
            return Hex(cue);
        }
    }

    std::vector<std::string> TakeAnimLog()
    {
        std::vector<std::string> log;
        // The swap hands over the entries and leaves the member empty, so each call returns just
        // what was logged since the last one.
        log.swap(mAnimLog);
        return log;
    }

    std::vector<std::string> TakeCameraLog()
    {
        std::vector<std::string> log;
        log.swap(mCameraLog);
        return log;
    }

    // What the named objects were sent, "Send name ID", since the last call.
    std::vector<std::string> TakeSent(const std::string& name)
    {
        std::vector<std::string> out;
        // The trailing space in the prefix keeps "copy1" from matching "copy10". For "Send notify
        // 733E5BAF" the prefix is 5 + 6 + 1 = 12 characters long, and what remains is the id.
        for (const std::string& line : mLog)
            if (line.rfind("Send " + name + " ", 0) == 0)
                out.push_back(line.substr(5 + name.size() + 1));
        // Empties the whole log, not just the lines of this name. Asking for a second object
        // afterwards finds nothing from the same span; a test that needs two objects reads mLog
        // directly.
        mLog.clear();
        return out;
    }

    GOGameObj* mpBoss = nullptr;
    GOGameObj* mpHero = nullptr;
    GOGameObj* mpSaurian = nullptr;
    GOGameObj* mpNotify = nullptr;
    GOGameObj* mpGhost = nullptr;
    GOGameObj* mpBody = nullptr;
    GOGameObj* mpProjectileTemplate = nullptr;
    GOGameObj* mpHeroCamera = nullptr;
    GOGameObj* mpZones[2] = {};
    GOGameObj* mpWebRush = nullptr;
    GOGameObj* mpCamera = nullptr;
    GOGameObj* mpCameras = nullptr;
    // Set before Make or Started, so that the boss meets it from construction on.
    uint32_t muiDifficulty = 0;
    float mafDelta = kFrame;
    // Searched before the fixture's own lookup; a name missing here is passed on to the previous
    // table.
    std::map<uint32_t, GameObjHandle> mObjects;
    // In order of creation, so the index equals the number in the copy's name.
    std::vector<GameObjHandle> mProjectiles;
    // Per projectile: speeds and launches received.
    std::map<GameObjHandle, std::vector<float>> mSpeeds;
    // How many times each copy got message 0xF8AC8996; a count rather than a flag, so a repeated
    // send is noticed.
    std::map<GameObjHandle, int> mReusable;
    // One received launch. The position is the copy's own at the moment the message arrives, so it
    // shows where the projectile had been put before it was launched.
    struct Launch {
        GameObjHandle projectile;
        GameObjHandle shooter;
        BXVector3 pos;
    };
    std::vector<Launch> mLaunches;
    // The last mode passed to Activate per object. Read with operator[], an object that was never
    // activated gives 0, the same as one that was switched off.
    std::map<GameObjHandle, unsigned int> mActive;
    std::vector<std::string> mAnimLog;
    std::vector<std::string> mCameraLog;
    // Last animation played per object and cue, which is also the answer to AnimCueGetPlaying. A
    // stop does not remove it. Tests clear the map when an animation already running should be
    // played afresh.
    std::map<std::pair<GameObjHandle, uint32_t>, ResourceHandle> mPlaying;
    // Cue times stand still unless a test sets them; a missing one reads as 0.
    std::map<std::pair<GameObjHandle, uint32_t>, float> mCueTime;
    std::map<ResourceHandle, float> mDurations;
    std::map<std::pair<GameObjHandle, uint32_t>, BoneFrame> mBones;
    // The frame each object's last bone-transition play carries it to;
    // noted in the animation log when asked.
    std::map<GameObjHandle, BoneFrame> mMoveTargets;
    bool mbLogMoves = false;
    // Velocities are noted but move nothing: an object stays in place until something sets its
    // position.
    std::map<GameObjHandle, BXVector3> mVelocities;
    std::vector<std::pair<GameObjHandle, uint32_t>> mChildren;
    std::vector<GameObjHandle> mHierarchyResets;
    // Starts away from zero, so that a boss which zeroes its gravity can be told from one that
    // does not. One value serves all objects.
    BXVector3 mGravity{1, 1, 1};
    // Input indices held down. A test changes the set between steps, and it stays until changed
    // again.
    std::set<uint32_t> mDown;
    std::map<uint32_t, float> mInputs;

private:
    void InstallTables()
    {
        // Taken before any global pointer changes: TearDown restores from it, and the name lookup
        // falls back on it.
        mPrevious = {gpAPIGameObj, gpAPIAnimation, gpAPIResource, gpAPI3dObj, gpAPIPhysic, gpAPIInput, gpAPIEngine};
        // The table is copied first and then a few entries are replaced, so the calls not listed
        // below keep the fixture's behaviour.
        mGameObj = *gpAPIGameObj;
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) -> GameObjHandle {
            const auto it = Rig()->mObjects.find(name);
            if (it != Rig()->mObjects.end())
                return it->second;
            return Rig()->mPrevious.gameObj->FindGameObjFromCRC(type, name);
        };
        // Copies are made of the projectile template alone; for another object the caller gets no
        // handle.
        mGameObj.Copy = [](GameObjHandle object, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            if (object != Rig()->mpProjectileTemplate->GetHandle())
                return kNoGameObjHandle;
            return Rig()->NewProjectile();
        };
        mGameObj.Activate = [](GameObjHandle object, GetObjParams*, unsigned int mode) {
            // kSelf is turned into the handle of the object now running, since tests look the mode
            // up by real handle.
            const GameObjHandle resolved = object == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : object;
            Rig()->mActive[resolved] = mode;
        };
        gpAPIGameObj = &mGameObj;

        // Animation, input and engine start from a freshly initialised family table; the other
        // four start from a copy of what the fixture had installed.
        mAnimationFamily.Init();
        mAnimation = *mAnimationFamily.GetAPI();
        mAnimation.AnimCuePlay = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c,
                                    const AnimCuePlayParams* p) -> unsigned int {
            Rig()->Played(o, c.muiNameCRC, p->muiCue, p->muiFlags, p->mfStartTime);
            return 1;
        };
        mAnimation.AnimCuePlayProc = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c,
                                        const AnimCuePlayParams* p, unsigned int) -> unsigned int {
            // The tag decides whether the cast below is valid, as other procedural records have
            // another layout. Those are logged as plain plays and set no move target.
            if (p->mHeader.muiTag == ANRecordTag::kProcTransitionBone) {
                const auto* move = static_cast<const AnimCueProcTransitionBone*>(p);
                BoneFrame& target = Rig()->mMoveTargets[Rig()->Resolve(o)];
                target.mPos = BXVector3(move->mTargetPosition);
                static_cast<BUMatrix3&>(target.mAxes) = move->mTargetOrientation;
                // Logged ahead of Played, so a "move" line stands directly before the "play" line
                // of the same call.
                if (Rig()->mbLogMoves)
                    Rig()->LogMove(o, c.muiNameCRC, target);
            }
            Rig()->Played(o, c.muiNameCRC, p->muiCue, p->muiFlags, p->mfStartTime);
            return 1;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c) -> unsigned int {
            const auto it = Rig()->mPlaying.find({Rig()->Resolve(o), c.muiNameCRC});
            return it != Rig()->mPlaying.end() ? it->second : kNoResourceHandle;
        };
        mAnimation.AnimCueGetPlayingAnim = mAnimation.AnimCueGetPlaying;
        // Reports the same status for every cue, played or not, so code under test cannot learn
        // from it that a cue has ended; tests steer that with cue times and end messages.
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 1;
        };
        mAnimation.AnimCueGetTime = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c) -> float {
            return Rig()->mCueTime[{Rig()->Resolve(o), c.muiNameCRC}];
        };
        // An animation without a scripted duration lasts 0, so a test that depends on reaching the
        // end must set one.
        mAnimation.AnimationGetDuration = [](ResourceHandle r) -> float {
            const auto it = Rig()->mDurations.find(r);
            return it != Rig()->mDurations.end() ? it->second : 0.0f;
        };
        // Only logs: mPlaying keeps the animation, so a later query still reports it as playing.
        mAnimation.AnimCueStop = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c) {
            Rig()->mAnimLog.push_back("stop " + Rig()->NameOf(o) + " " + CueName(c.muiNameCRC));
        };
        mAnimation.AnimCueSetAddFactor = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c, float f) {
            char text[16];
            std::snprintf(text, sizeof(text), "%.2f", f);
            Rig()->mAnimLog.push_back("factor " + Rig()->NameOf(o) + " " + CueName(c.muiNameCRC) + " " + text);
        };
        gpAPIAnimation = &mAnimation;

        mResource = *gpAPIResource;
        // The handle of an animation cue is its name, which lets EntryOf turn a handle back into a
        // table entry. Other resource types are not found.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_ANIMATION_CUE ? crc : kNoResourceHandle;
        };
        mResource.GetResourceType = [](ResourceHandle) -> uint32_t { return 5; };
        gpAPIResource = &mResource;

        m3dObj = *gpAPI3dObj;
        // Looks the name up in the boss's bone table and returns its index, or 255 if it is
        // absent.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle object, GetObjParams*, uint32_t crc) -> uint32_t {
            // Bones of other skeletons than the boss's are not scripted.
            if (Rig()->Resolve(object) == Rig()->mpSaurian->GetHandle())
                return kOtherSkeletonBone;
            for (uint32_t i = 0; i < X::BONE_COUNT; ++i)
                if (X::skauiBoneNames[i] == crc)
                    return i;
            return 255;
        };
        m3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* pos) {
            // Works on a copy, and each output may be null when the caller does not need it.
            const BoneFrame frame = Rig()->mBones[{Rig()->Resolve(object), bone}];
            if (right != nullptr)
                *right = frame.mAxes.GetRight();
            if (up != nullptr)
                *up = frame.mAxes.GetUp();
            if (at != nullptr)
                *at = frame.mAxes.GetAt();
            if (pos != nullptr)
                *pos = frame.mPos;
        };
        // Writes the rows it is given and leaves the rest as they were. The right row is not
        // derived again from up and at.
        m3dObj.BoneSetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, const BUVector3* up,
                                    const BUVector3* at, const BUVector3* pos) {
            BoneFrame& frame = Rig()->mBones[{Rig()->Resolve(object), bone}];
            if (up != nullptr)
                frame.mAxes.SetRow(BXMatrix3::kUpRow, BXVector3(*up));
            if (at != nullptr)
                frame.mAxes.SetRow(BXMatrix3::kAtRow, BXVector3(*at));
            if (pos != nullptr)
                frame.mPos = BXVector3(*pos);
        };
        m3dObj.AddChild = [](GameObjHandle parent, GetObjParams*, GameObjHandle child, GetObjParams*,
                             uint32_t bone) -> uint32_t {
            // Keeps parent and bone, which the tests check; the child's handle is not recorded.
            Rig()->mChildren.push_back({Rig()->Resolve(parent), bone});
            (void)child;
            return 1;
        };
        m3dObj.HierarchyReset = [](GameObjHandle object, GetObjParams*, bool) {
            Rig()->mHierarchyResets.push_back(object);
        };
        gpAPI3dObj = &m3dObj;

        mPhysic = *gpAPIPhysic;
        // Fills in gravity alone; the other fields stay as the caller had them.
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& out) {
            out.gravity = Rig()->mGravity;
        };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& in) {
            Rig()->mGravity = BXVector3(in.gravity);
        };
        mPhysic.SetLinearVelocity = [](GameObjHandle object, GetObjParams*, const BUVector3& v) {
            Rig()->mVelocities[Rig()->Resolve(object)] = BXVector3(v);
        };
        mPhysic.GetLinearVelocity = [](GameObjHandle object, GetObjParams*, BUVector3& out) {
            out = Rig()->mVelocities[Rig()->Resolve(object)];
        };
        gpAPIPhysic = &mPhysic;

        mInputFamily.Init();
        mInput = *mInputFamily.GetAPI();
        // Looked up by input index; the second argument is ignored, so every controller sees the
        // same state.
        mInput.IsInputDown = [](uint32_t index, uint32_t) { return Rig()->mDown.count(index) != 0; };
        mInput.GetInput = [](uint32_t index, uint32_t) {
            const auto it = Rig()->mInputs.find(index);
            return it != Rig()->mInputs.end() ? it->second : 0.0f;
        };
        gpAPIInput = &mInput;

        mEngineFamily.Init();
        mEngine = *mEngineFamily.GetAPI();
        // One delta for every delta type, so no clock runs slower than another in these tests.
        mEngine.GetDeltaTime = [](DeltaTypes_e) { return Rig()->mafDelta; };
        gpAPIEngine = &mEngine;
    }

    GameObjHandle Resolve(GameObjHandle object) const
    {
        // Maps keyed by handle need the real object: an entry stored under kSelf would be shared
        // by whichever objects ran.
        return object == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : object;
    }

    void Played(GameObjHandle object, uint32_t cue, ResourceHandle anim, uint32_t flags, float start)
    {
        // Notes the animation as playing, then logs it with its table entry where it has one.
        // Entry 0 on the boss's main cue with flags 8 gives "play boss main 0 flags 8 start 0.00".
        // Flags are printed in hex.
        object = Resolve(object);
        mPlaying[{object, cue}] = anim;
        const int entry = EntryOf(anim);
        char text[96];
        std::snprintf(text, sizeof(text), "play %s %s %s flags %X start %.2f", NameOf(object).c_str(),
                      CueName(cue).c_str(), entry >= 0 ? std::to_string(entry).c_str() : Hex(anim).c_str(), flags,
                      start);
        mAnimLog.push_back(text);
    }

    void LogMove(GameObjHandle object, uint32_t cue, const BoneFrame& target)
    {
        const BXVector3 at = target.mAxes.GetAt();
        char text[128];
        // The z coordinate is printed relative to the arena centre at 3000: a target at z 3001.5
        // shows as 1.5.
        std::snprintf(text, sizeof(text), "move %s %s to %g %g %g facing %g %g %g", NameOf(Resolve(object)).c_str(),
                      CueName(cue).c_str(), target.mPos.x, target.mPos.y, target.mPos.z - 3000, at.x, at.y, at.z);
        mAnimLog.push_back(text);
    }

    GameObjHandle NewProjectile()
    {
        // The list's size before the push is the copy's number, used in both the text name and the
        // numeric one. The first copy is therefore "copy0".
        GOGameObj* copy = Recorder("copy" + std::to_string(mProjectiles.size()),
                                   kCopyNames + static_cast<uint32_t>(mProjectiles.size()));
        const GameObjHandle handle = copy->GetHandle();
        mProjectiles.push_back(handle);
        // Captures the handle by value, as the handler runs long after this function has returned.
        // Each copy files its messages under its own handle.
        Logic(copy)->mOnMessage = [handle](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == 0xF8AC8996)
                ++Rig()->mReusable[handle];
            if (id == 0x34118131 && data != nullptr)
                Rig()->mSpeeds[handle].push_back(*static_cast<const float*>(data));
            if (id == 0x0DBC5C97 && data != nullptr) {
                const auto* launch = static_cast<const SimpleProjectileData*>(data);
                // Samples the position on receipt, so a launch sent before the copy was moved to
                // its muzzle would record the wrong place.
                Rig()->mLaunches.push_back({handle, launch->mhShooter, PosOf(handle)});
            }
            return 1;
        };
        return handle;
    }

    // The member order must match the brace list in InstallTables, which fills the struct by
    // position.
    struct {
        APIGameObj* gameObj;
        APIAnimation* animation;
        APIResource* resource;
        API3dObj* object;
        APIPhysic* physic;
        APIInput* input;
        APIEngine* engine;
    } mPrevious{};
    // The tables live in the fixture because the global pointers refer to them for the whole test.
    APIGameObj mGameObj{};
    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation{};
    APIResource mResource{};
    API3dObj m3dObj{};
    APIPhysic mPhysic{};
    GLAPIInput mInputFamily;
    APIInput mInput{};
    GLAPIEngine mEngineFamily;
    APIEngine mEngine{};
};

} // namespace exorig
