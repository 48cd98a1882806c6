// Rig of the third destroyer's tests: the boss built from an argument record
// with one action list per field (each fires its own offset as the action
// id), named recording objects for everything the record names, bones and
// a walk spline the test places, and a trace of what the boss does.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../BossTestRig.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"

namespace Destroyer03Rig {

using D03 = Destroyer03;

// The boss itself goes by the first number; the second is handed to the base rig's constructor as
// the name of the persistence record.
constexpr uint32_t kBossName = 0xD0300, kPersistenceName = 0xD03FF;
constexpr float kStep = BossTestRig::kStep;
// Bones of the boss.
constexpr uint32_t kBossBoneName = 0xB020, kBossBone = 1, kCameraBoneName = 0xB088, kCameraBone = 2;
// Args writes these numbers into the record, and they come back in the trace as "play boss A13C
// ..."; a test that ends the turn sends kTurnAnim back in the end message.
constexpr uint32_t kWalkAnim = 0xA13C, kUpperAnim = 0xA140, kTurnAnim = 0xA144, kDorrikAnim = 0xA02C;
constexpr uint32_t kHeroAnim = 0xA12C;
// The fake spline reports this length for any object, so the walk test expects progress to be
// clamped at 110.
constexpr float kSplineLength = 110.0f;

// SetUp creates the recording objects and installs fake engine calls, Args describes a complete
// level record, and Make builds the boss from it. After that a test drives the boss with Act,
// CutsceneEnd or Trace and compares the collected trace lines, while Answer plays the part of
// every object the boss talks to. A test may call TearDown and SetUp again to run several cases in
// one body.
class Destroyer03TestRig : public BossTestRig {
public:
    // The fake engine calls capture nothing and reach the fixture through this. The cast is
    // unchecked, so the current rig must derive from this class.
    static Destroyer03TestRig* Rig() { return static_cast<Destroyer03TestRig*>(Current()); }

protected:
    Destroyer03TestRig() : BossTestRig(kPersistenceName) {}

    // Every named object of the record: {field, name, recorder name}.
    struct Named {
        // Byte offset of the field in the argument record; the object's name number is derived
        // from it.
        size_t field;
        const char* name;
    };

    // SetUp and Args both walk this one table, so every name written into the record has a
    // recorder behind it. A new object field needs only a line here.
    static const std::vector<Named>& NamedFields()
    {
        static const std::vector<Named> fields = {
            {D03::kArgThirdFrame, "third"},
            {D03::kArgSpawnFrame, "spawn"},
            {D03::kArgReference, "reference"},
            {D03::kArgCameraInstance, "camInstance"},
            {D03::kArgDorrik, "dorrik"},
            {D03::kArgKeepHeroCutscene, "keepCs"},
            {D03::kArgVent, "vent"},
            {D03::kArgCarrier, "carrier"},
            {D03::kArgResetWave1, "wave1Obj"},
            {D03::kArgResetWave0, "wave0Obj"},
            {D03::kArgWallCrawl, "wallCrawl"},
            {D03::kArgLookAt, "lookAt"},
            {D03::kArgFightCamera, "fightCam"},
            {D03::kArgObject80, "obj80"},
            {D03::kArgObject84, "obj84"},
            {D03::kArgC1, "C1"},
            {D03::kArgC2, "C2"},
            {D03::kArgC3, "C3"},
            {D03::kArgC4, "C4"},
            {D03::kArgC5, "C5"},
            {D03::kArgC6, "C6"},
            {D03::kArgStageChangeA, "stageA"},
            {D03::kArgStageChangeB, "stageB"},
            {D03::kArgPlacedA, "placedA"},
            {D03::kArgPlacedB, "placedB"},
            {D03::kArgPlacedC, "placedC"},
            {D03::kArgM1, "M1"},
            {D03::kArgM2, "M2"},
            {D03::kArgM3, "M3"},
            {D03::kArgSwitchD4, "D4"},
            {D03::kArgSwitchD8, "D8"},
            {D03::kArgSwitchDC, "DC"},
            {D03::kArgSwitchE0, "E0"},
            {D03::kArgSwitchE4, "E4"},
            {D03::kArgSwitchE8, "E8"},
            {D03::kArgIntroObject, "introObj"},
            {D03::kArgGameOverCutscene, "gameOverCs"},
            {D03::kArgWalkSpline, "walkSpline"},
            {D03::kArgFighter, "fighter"},
            {D03::kArgI1, "I1"},
            {D03::kArgI2, "I2"},
            {D03::kArgEnemyTemplate, "enemyTemplate"},
            {D03::kArgProjectileTemplate, "projTemplate"},
            {D03::kArgImpact, "impact"},
            {D03::kArgListener, "listener"},
        };
        return fields;
    }

    // Gives each field its own name number: offset 0x80 becomes 0xE080. SetUp and Args must both
    // use it, or the record would name objects that do not exist.
    static uint32_t NameOfField(size_t field) { return 0xE000u + static_cast<uint32_t>(field); }

    void SetUp() override
    {
        BossTestRig::SetUp();
        // The map's size before each insertion serves as the counter, so hero gets 0xD0310 and
        // grip2 gets 0xD0317. This relies on the map being empty here, which TearDown ensures for
        // a repeated SetUp.
        for (const char* name : {"hero", "manager", "activeCam", "health", "playerCam", "holder", "grip1", "grip2"})
            mObjects[name] = Recorder(name, 0xD0310 + static_cast<uint32_t>(mObjects.size()));
        // The grips are not fields of the record; they are entered under the fixed names the boss
        // class defines for them.
        mByName[D03::kGripA] = mObjects["grip1"]->GetHandle();
        mByName[D03::kGripB] = mObjects["grip2"]->GetHandle();
        for (const Named& field : NamedFields())
            mObjects[field.name] = Recorder(field.name, NameOfField(field.field));
        // One pass covers both groups, so it has to follow both loops. Objects copied later get
        // the same call inside the Copy replacement.
        for (auto& [name, object] : mObjects)
            Answering(object);
        // These are statics shared by the whole test program, so each run sets them afresh instead
        // of inheriting what the last test left.
        PlayerData::smPlayerInfo.mhHero = Handle("hero");
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = Handle("playerCam");
        PlayerData::smPlayerInfo.mhCameraHolder = Handle("holder");
        PlayerData::smuiHeroStateFlags = 0;
        PlayerData::mbIsWebRushSelectorActive = false;
        CameraManager::smhMyHandle = Handle("manager");
        HealthManager::smhHealthManagerHandle = Handle("health");
        GLAPIGameObj::AddGroupMask(Handle("hero"), nullptr, HitData::kGroupCanBeHit);
        // The ride tests repeat the reference point (0, 10, 0) as kReference; the two must change
        // together.
        const BUVector3 up(0, 1, 0), at(0, 0, 1), spawn(0, 0, -50), reference(0, 10, 0);
        GLAPIGameObj::SetPos(Handle("spawn"), nullptr, &up, &at, &spawn);
        GLAPIGameObj::SetPos(Handle("reference"), nullptr, &up, &at, &reference);
        // Walk progress and direction are static and outlive a boss. A test that wants another
        // start, such as 95, must set it after SetUp and before the boss walks.
        D03::smfProgress = D03::kfWalkStartProgress;
        D03::smfDirection = 1.0f;
        InstallApis();
    }

    void TearDown() override
    {
        // The boss ends first, while the recorders and fake calls it may still use are in place.
        EndBoss();
        // A test may set up again: nothing of this run is kept.
        mObjects.clear();
        // Clearing the per-template counts makes the labels start again at enemy0 and proj0;
        // muiCopyNames is left alone, so the name numbers keep rising across repeated runs.
        mCopies.clear();
        mByName.clear();
        mOverride.clear();
        mInputs.clear();
        mWalkPoints.clear();
        mHeroPlaces.clear();
        mHeroUps.clear();
        mTrace.clear();
        // The stored stage and record flag return to their defaults here, so a case that needs
        // other values must set them after this call.
        mbHasRecord = true;
        muiStoredStage = 0;
        mfFrameStep = 0.1f;
        BaseCameraController::smbManualControlActivated = 1;
        // The replaced tables are members of this fixture; the global pointers must go back to the
        // saved ones before it is destroyed, or they would dangle.
        gpAPIAudio2 = mpSavedAudio2;
        gpAPIEngine = mpSavedEngine;
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        BossTestRig::TearDown();
    }

    void InstallApis()
    {
        // The base installs its fakes first, so that the entries assigned below are not
        // overwritten by it.
        InstallBossApis();
        // A copy of enemyTemplate is labelled enemyN and a copy of anything else projN, each
        // counted apart. The name numbers share one counter: if enemy0 is copied first it gets
        // 0xD0400, and proj0 after it gets 0xD0401.
        mGameObj.Copy = [](GameObjHandle source, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            const std::string base = Rig()->NameOf(source) == "enemyTemplate" ? "enemy" : "proj";
            const uint32_t n = Rig()->mCopies[base]++;
            GOGameObj* copy = Rig()->Recorder(base + std::to_string(n), 0xD0400 + Rig()->muiCopyNames++);
            Rig()->Answering(copy);
            return copy->GetHandle();
        };
        mGameObj.SetRenderPosOverrideMgr = [](GameObjHandle manager, GetObjParams*) {
            Rig()->Note("override manager " + Rig()->NameOf(manager));
        };
        mGameObj.SetEnableRenderPosOverride = [](GameObjHandle object, GetObjParams*, bool on) {
            Rig()->mOverride[Rig()->Resolve(object)] = on;
        };
        // The fixed 4 shows up in the golden trace as "to holder bone 4".
        mGameObj.GetParentBone = [](GameObjHandle, GetObjParams*) -> unsigned int { return 4; };
        m3dObj.BoneGetLocalPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            Rig()->FrameOut(Rig()->BoneFrame(object, bone), right, up, at, position);
        };
        m3dObj.SetCamVelocityMaskObj = [](GameObjHandle, GetObjParams*, bool) {};
        // The layer is printed without leading zeros, so 0x0E51B604 reads E51B604 in the expected
        // lines.
        mAnimation.AnimCueStop = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue) {
            char text[64];
            std::snprintf(text, sizeof(text), "stop %s layer %X", Rig()->NameOf(object).c_str(), cue.muiNameCRC);
            Rig()->Note(text);
        };
        mBSpline.GetLength = [](GameObjHandle, GetObjParams*) { return kSplineLength; };
        // The spline is a straight line along x: distance 95 gives the point (95, 0, 0). Each
        // queried distance is kept so that tests can see where the walker was placed; either
        // output may be null.
        mBSpline.GetPosAtDistance = [](GameObjHandle, GetObjParams*, float distance, BUVector3* pos, BUVector3* dir,
                                       BSplineCursor*) {
            Rig()->mWalkPoints.push_back(distance);
            if (pos != nullptr)
                *pos = BUVector3(distance, 0, 0);
            if (dir != nullptr)
                *dir = BUVector3(1, 0, 0);
        };
        Install(gpAPIAudio2, mAudio2, mpSavedAudio2);
        mAudio2.SetListener = [](uint32_t index, GameObjHandle object, GetObjParams*) {
            Rig()->Note("listener " + std::to_string(index) + " " + Rig()->NameOf(object));
        };
        Install(gpAPIEngine, mEngine, mpSavedEngine);
        // Every kind of delta time gets the same value, read at each call, so a test can change
        // the step in the middle of a run.
        mEngine.GetDeltaTime = [](DeltaTypes_e) { return Rig()->mfFrameStep; };
        // Index and mask must both match an entry. Anything not entered reads 0, so clearing
        // mInputs is how a test lets go of the stick.
        mInput.GetInput = [](uint32_t index, uint32_t mask) {
            const auto found = Rig()->mInputs.find({index, mask});
            return found != Rig()->mInputs.end() ? found->second : 0.0f;
        };
    }

    // The name must be one SetUp entered: for any other, the lookup inserts a null pointer, which
    // is then dereferenced.
    GameObjHandle Handle(const std::string& name) { return mObjects[name]->GetHandle(); }

    // Replies for all recorders. Queries write their result through data, and unlisted messages
    // are noted as "name id" and answered with 1. Messages handled without a note stay out of the
    // golden trace, so adding or removing a note here changes the expected lines.
    uint32_t Answer(const std::string& name, uint32_t id, void* data) override
    {
        switch (id) {
        case CameraMsg::kGetActiveCamHandle:
            *static_cast<GameObjHandle*>(data) = Handle("activeCam");
            return 1;
        case CameraMsg::kMayRegister:
            *static_cast<uint8_t*>(data) = 1;
            return 1;
        // The ride tests count lines that begin with "pan " and compare one in full, so the
        // wording and the single decimal matter.
        case Camera3rd::kMsgCameraPanToPoint: {
            const auto* pan = static_cast<const CameraPanToPointData*>(data);
            char text[96];
            std::snprintf(text, sizeof(text), "pan (%.1f, %.1f, %.1f) flags %u", pan->mPoint.x, pan->mPoint.y,
                          pan->mPoint.z, pan->muiFlags);
            Note(text);
            return 1;
        }
        case ArkelSenseTingle::kMsgHeroRefusesTingle:
            return 1;
        // The payload is copied, because tests inspect the matrix after the send is over; the
        // message is noted as well.
        case D03::kMsgHeroPlace:
            mHeroPlaces.push_back(*static_cast<const BXMatrix4*>(data));
            Note(name + " " + StreamingObjFixture::Hex(id));
            return 1;
        // Kept but not noted; tests read the latest entry after a camera update.
        case D03::kMsgHeroUp:
            mHeroUps.push_back(*static_cast<const BXVector3*>(data));
            return 1;
        case Camera3rd::kMsgKeepWorldUp:
        case 0x1C31E6D2:
            return 1;
        default:
            Note(name + " " + StreamingObjFixture::Hex(id));
            return 1;
        }
    }

    // Builds a record with every field filled in sensibly. It is returned by value, so a test can
    // overwrite single fields before passing it to Make.
    TriggerArgs Args()
    {
        TriggerArgs args(0x1A0);
        for (const Named& field : NamedFields())
            args.U32(static_cast<uint32_t>(field.field), NameOfField(field.field));
        // Bones are given by name number, which Make maps to indices. Both mash delay bounds are
        // 1.0, so a delay chosen between them cannot vary and the trace stays repeatable.
        args.U32(D03::kArgBossBone, kBossBoneName)
            .U32(D03::kArgCameraBone, kCameraBoneName)
            .U32(D03::kArgDorrikAnim, kDorrikAnim)
            .U32(D03::kArgWalkAnim, kWalkAnim)
            .U32(D03::kArgUpperAnim, kUpperAnim)
            .U32(D03::kArgTurnAnim, kTurnAnim)
            .U32(D03::kArgHeroAnimation, kHeroAnim)
            .U32(D03::kArgBoneA, kNoName)
            .U32(D03::kArgBoneB, kNoName)
            .U32(D03::kArgBoneC, kNoName)
            .U32(D03::kArgProjectileBone, kNoName)
            .F32(D03::kArgMashDelayMin, 1.0f)
            .F32(D03::kArgMashDelayMax, 1.0f)
            .F32(D03::kArgIntervalWave0, 1.0f)
            .F32(D03::kArgIntervalWave1, 1.0f);
        // All three values of each field are equal, so the outcome does not depend on which one
        // the boss reads.
        Triple(args, D03::kArgDodgeWindow, {1.0f, 1.0f, 1.0f});
        Triple(args, D03::kArgRegenRatio, {0.5f, 0.5f, 0.5f});
        TripleInt(args, D03::kArgEnemiesWave0, {2, 2, 2});
        TripleInt(args, D03::kArgEnemiesWave1, {1, 1, 1});
        // Each list fires its own offset, so the list at 0x30 appears in the trace as "act 030".
        ListsAt(args, {0x30, 0x34, 0x38, 0x3C, 0x40, 0x44, 0xB0, 0xB4, 0x134, 0x18C});
        return args;
    }

    // The record holds 32-bit words, so floats are stored as their bit patterns: 1.0f becomes
    // 0x3F800000.
    static void Triple(TriggerArgs& args, uint32_t offset, std::vector<float> values)
    {
        std::vector<uint32_t> words;
        for (float value : values)
            words.push_back(FloatBits(value));
        TripleWords(args, offset, words);
    }

    static void TripleInt(TriggerArgs& args, uint32_t offset, std::vector<int> values)
    {
        std::vector<uint32_t> words(values.begin(), values.end());
        TripleWords(args, offset, words);
    }

    // The length is not checked here; callers pass exactly three values.
    static void TripleWords(TriggerArgs& args, uint32_t offset, const std::vector<uint32_t>& words)
    {
        // A multi-value field: its low half-word links to three values.
        args.Values(offset, words);
    }

    // The bone names are entered before the boss is built, so lookups made during construction
    // already find them. The returned reference is good until the boss is ended.
    D03& Make(const TriggerArgs& args)
    {
        mBoneNames[kBossBoneName] = kBossBone;
        mBoneNames[kCameraBoneName] = kCameraBone;
        MakeBoss("Destroyer03", args, kBossName);
        return Boss();
    }

    // Looks the logic up from mBoss on every call, so it follows a rebuilt boss; Make must have
    // run first.
    D03& Boss() { return *static_cast<D03*>(Instance(mBoss)->GetLogic()); }

    // The sender comes before the parameter here, the reverse of the base call, since most tests
    // give only a sender. The flush delivers pending messages before returning.
    void Act(uint32_t action, GameObjHandle sender = kNoGameObjHandle, uint32_t parameter = 0)
    {
        TriggerFixture::Act(mBoss, action, parameter, sender);
        Flush();
    }

    // All cutscenes report their end with the same action; the sender tells the boss which one it
    // was.
    void CutsceneEnd(const std::string& cutscene) { Act(D03::kActionCutsceneEnd, Handle(cutscene)); }

    // Gives one line such as "ride InstancesActive fight Phase1 stage P1Combat". Layers without a
    // state are left out, a state missing from the table prints as its number, and no state at all
    // gives "idle".
    std::string Layers()
    {
        static const std::map<uint32_t, std::string> names = {
            {D03::STATE_INSTANCES_ACTIVE, "InstancesActive"},
            {D03::STATE_INTRO, "Intro"},
            {D03::STATE_PHASE1, "Phase1"},
            {D03::STATE_PHASE2, "Phase2"},
            {D03::STATE_P1_COMBAT, "P1Combat"},
            {D03::STATE_P1_DORRIK, "P1Dorrik"},
            {D03::STATE_GAME_OVER, "GameOver"},
            {D03::STATE_MASHING, "Mashing"},
            {D03::STATE_DODGE_WARNING, "DodgeWarning"},
            {D03::STATE_BOSS_DEATH, "BossDeath"},
        };
        std::string line;
        // Indexed by the layer number itself, so the order must match the layer constants, counted
        // from 0.
        const char* layers[] = {"ride", "fight", "stage", "mash"};
        for (uint32_t layer = D03::LAYER_RIDE; layer <= D03::LAYER_MASH; ++layer) {
            const uint32_t state = Boss().GetCurrentState(layer);
            if (state == D03::kNoState)
                continue;
            const auto found = names.find(state);
            line += std::string(line.empty() ? "" : " ") + layers[layer] + " " +
                    (found != names.end() ? found->second : std::to_string(state));
        }
        return line.empty() ? "idle" : line;
    }

    // The layers are noted after each step, so their line closes the list of what that step
    // caused.
    void Trace(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            Step();
            Note(Layers());
        }
    }

    std::map<std::string, GOGameObj*> mObjects;
    std::map<std::string, uint32_t> mCopies;
    uint32_t muiCopyNames = 0;
    std::map<GameObjHandle, bool> mOverride;
    // Keyed by input index and mask.
    std::map<std::pair<uint32_t, uint32_t>, float> mInputs;
    std::vector<float> mWalkPoints;
    std::vector<BXMatrix4> mHeroPlaces;
    std::vector<BXVector3> mHeroUps;
    // Seconds per frame as the boss sees them through GetDeltaTime; at 0.1 ten camera updates make
    // a second.
    float mfFrameStep = 0.1f;

    APIAudio2 mAudio2;
    APIAudio2* mpSavedAudio2 = nullptr;
    APIEngine mEngine;
    APIEngine* mpSavedEngine = nullptr;
};

} // namespace Destroyer03Rig
