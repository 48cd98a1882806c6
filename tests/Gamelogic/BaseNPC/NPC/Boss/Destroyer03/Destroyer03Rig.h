// Rig of the third destroyer's tests: the boss built from an argument record
// with one action list per field (each fires its own offset as the action
// id), named recording objects for everything the record names, bones and
// a walk spline the test places, and a trace of what the boss does.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../../../../BaseGameplay/Trigger/TriggerFixture.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"

namespace Destroyer03Rig {

using D03 = Destroyer03;

constexpr uint32_t kBossName = 0xD0300;
constexpr float kStep = 0.25f;
// Bones of the boss.
constexpr uint32_t kBossBoneName = 0xB020, kBossBone = 1, kCameraBoneName = 0xB088, kCameraBone = 2;
constexpr uint32_t kWalkAnim = 0xA13C, kUpperAnim = 0xA140, kTurnAnim = 0xA144, kDorrikAnim = 0xA02C;
constexpr uint32_t kHeroAnim = 0xA12C;
constexpr float kSplineLength = 110.0f;

class Destroyer03TestRig : public TriggerFixture {
public:
    static Destroyer03TestRig*& Rig()
    {
        static Destroyer03TestRig* rig = nullptr;
        return rig;
    }

protected:
    // Every named object of the record: {field, name, recorder name}.
    struct Named {
        size_t field;
        const char* name;
    };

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

    static uint32_t NameOfField(size_t field) { return 0xE000u + static_cast<uint32_t>(field); }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Rig() = this;
        ArkelSenseTingle::ClearRequests();
        mLogic.IsRunningOnMainThread = []() { return true; };
        mPersistence = Recorder("persistence", 0xD03FF);
        Logic(mPersistence)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == PersistanceManager::kMsgGetMemory && Rig()->mbHasRecord)
                static_cast<PersistanceManager::GetMemory_MsgData*>(data)->mpData = &Rig()->muiStoredStage;
            return 1;
        };
        PersistanceManager::smhMyHandle = mPersistence->GetHandle();
        for (const char* name : {"hero", "manager", "activeCam", "health", "playerCam", "holder", "grip1", "grip2"})
            mObjects[name] = Recorder(name, 0xD0310 + static_cast<uint32_t>(mObjects.size()));
        mByName[D03::kGripA] = mObjects["grip1"]->GetHandle();
        mByName[D03::kGripB] = mObjects["grip2"]->GetHandle();
        for (const Named& field : NamedFields())
            mObjects[field.name] = Recorder(field.name, NameOfField(field.field));
        for (auto& [name, object] : mObjects)
            Answering(object);
        PlayerData::smPlayerInfo.mhHero = Handle("hero");
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = Handle("playerCam");
        PlayerData::smPlayerInfo.mhCameraHolder = Handle("holder");
        PlayerData::smuiHeroStateFlags = 0;
        PlayerData::mbIsWebRushSelectorActive = false;
        CameraManager::smhMyHandle = Handle("manager");
        HealthManager::smhHealthManagerHandle = Handle("health");
        GLAPIGameObj::AddGroupMask(Handle("hero"), nullptr, HitData::kGroupCanBeHit);
        const BUVector3 up(0, 1, 0), at(0, 0, 1), spawn(0, 0, -50), reference(0, 10, 0);
        GLAPIGameObj::SetPos(Handle("spawn"), nullptr, &up, &at, &spawn);
        GLAPIGameObj::SetPos(Handle("reference"), nullptr, &up, &at, &reference);
        D03::smfProgress = D03::kfWalkStartProgress;
        D03::smfDirection = 1.0f;
        InstallApis();
    }

    void TearDown() override
    {
        if (mBoss != nullptr)
            Instance(mBoss)->Terminate();
        // A test may set up again: nothing of this run is kept.
        mBoss = nullptr;
        mObjects.clear();
        mCopies.clear();
        mByName.clear();
        mBones.clear();
        mOverride.clear();
        mInputs.clear();
        mWalkPoints.clear();
        mHeroPlaces.clear();
        mHeroUps.clear();
        mTrace.clear();
        mbHasRecord = true;
        muiStoredStage = 0;
        mfFrameStep = 0.1f;
        BaseCameraController::smbManualControlActivated = 1;
        gpAPIGameObj = mpSavedGameObj;
        gpAPI3dObj = mpSaved3dObj;
        gpAPIAnimation = mpSavedAnimation;
        gpAPIResource = mpSavedResource;
        gpAPIBSpline = mpSavedBSpline;
        gpAPIAudio2 = mpSavedAudio2;
        gpAPIEngine = mpSavedEngine;
        gpAPIInput = mpSavedInput;
        CameraManager::smhMyHandle = kNoGameObjHandle;
        HealthManager::smhHealthManagerHandle = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        ArkelSenseTingle::ClearRequests();
        TriggerFixture::TearDown();
        Rig() = nullptr;
    }

    template <class Table>
    static void Install(Table*& global, Table& mine, Table*& saved)
    {
        saved = global;
        if (global != nullptr)
            mine = *global;
        else
            mine.FillNotInit();
        global = &mine;
    }

    static std::string F(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", value);
        return text;
    }

    void InstallApis()
    {
        Install(gpAPIGameObj, mGameObj, mpSavedGameObj);
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) -> GameObjHandle {
            const auto found = Rig()->mByName.find(name);
            if (found != Rig()->mByName.end())
                return found->second;
            return Rig()->mpSavedGameObj->FindGameObjFromCRC(type, name);
        };
        mGameObj.Activate = [](GameObjHandle object, GetObjParams* params, unsigned int mode) {
            Rig()->Note(std::string(mode != 0 ? "on " : "off ") + Rig()->NameOf(object));
            Rig()->mpSavedGameObj->Activate(object, params, mode);
        };
        mGameObj.LeaveParent = [](GameObjHandle object, GetObjParams*) {
            Rig()->Note("detach " + Rig()->NameOf(object));
        };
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
        mGameObj.GetParentBone = [](GameObjHandle, GetObjParams*) -> unsigned int { return 4; };
        Install(gpAPI3dObj, m3dObj, mpSaved3dObj);
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            const auto found = Rig()->mBoneNames.find(crc);
            return found != Rig()->mBoneNames.end() ? found->second : uint32_t(GLAPI3dObj::kNoBone);
        };
        m3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            Rig()->FrameOut(Rig()->BoneFrame(object, bone), right, up, at, position);
        };
        m3dObj.BoneGetLocalPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            Rig()->FrameOut(Rig()->BoneFrame(object, bone), right, up, at, position);
        };
        m3dObj.AddChild = [](GameObjHandle parent, GetObjParams*, GameObjHandle child, GetObjParams*,
                             uint32_t bone) -> uint32_t {
            Rig()->Note("attach " + Rig()->NameOf(child) + " to " + Rig()->NameOf(parent) + " bone " +
                        std::to_string(bone));
            return 1;
        };
        m3dObj.HierarchyReset = [](GameObjHandle object, GetObjParams*, bool) {
            Rig()->Note("reset " + Rig()->NameOf(object));
        };
        m3dObj.SetCamVelocityMaskObj = [](GameObjHandle, GetObjParams*, bool) {};
        m3dObj.HaloParamsGet = [](GameObjHandle, GetObjParams*, HaloParams&) {};
        m3dObj.HaloParamsSet = [](GameObjHandle object, GetObjParams*, const HaloParams& halo) {
            Rig()->Note("halo " + Rig()->NameOf(object) + " " + std::to_string(halo.on));
        };
        Install(gpAPIAnimation, mAnimation, mpSavedAnimation);
        mAnimation.AnimCuePlay = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* params) -> unsigned int {
            char text[96];
            std::snprintf(text, sizeof(text), "play %s %X layer %X flags %u", Rig()->NameOf(object).c_str(),
                          params->muiCue, cue.muiNameCRC, params->muiFlags);
            Rig()->Note(text);
            return 1;
        };
        mAnimation.AnimCueStop = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue) {
            char text[64];
            std::snprintf(text, sizeof(text), "stop %s layer %X", Rig()->NameOf(object).c_str(), cue.muiNameCRC);
            Rig()->Note(text);
        };
        Install(gpAPIResource, mResource, mpSavedResource);
        mResource.FindResourceFromCRC = [](CMResourceTypes_e, uint32_t crc) -> ResourceHandle { return crc; };
        Install(gpAPIBSpline, mBSpline, mpSavedBSpline);
        mBSpline.GetLength = [](GameObjHandle, GetObjParams*) { return kSplineLength; };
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
        mEngine.GetDeltaTime = [](DeltaTypes_e) { return Rig()->mfFrameStep; };
        Install(gpAPIInput, mInput, mpSavedInput);
        mInput.GetInput = [](uint32_t index, uint32_t mask) {
            const auto found = Rig()->mInputs.find({index, mask});
            return found != Rig()->mInputs.end() ? found->second : 0.0f;
        };
    }

    static void FrameOut(const BXMatrix4& frame, BUVector3* right, BUVector3* up, BUVector3* at, BUVector3* position)
    {
        if (right != nullptr)
            *right = frame.GetRow(0);
        if (up != nullptr)
            *up = frame.GetRow(1);
        if (at != nullptr)
            *at = frame.GetRow(2);
        if (position != nullptr)
            *position = frame.GetRow(3);
    }

    GameObjHandle Resolve(GameObjHandle object) const
    {
        if (object == kSelf && mBoss != nullptr)
            return mBoss->GetHandle();
        return object;
    }

    GameObjHandle Handle(const std::string& name) { return mObjects[name]->GetHandle(); }

    std::string NameOf(GameObjHandle object) const
    {
        object = Resolve(object);
        if (mBoss != nullptr && object == mBoss->GetHandle())
            return "boss";
        const auto found = mNames.find(object);
        return found != mNames.end() ? found->second : "none";
    }

    BXMatrix4 BoneFrame(GameObjHandle object, uint32_t bone) const
    {
        const auto found = mBones.find({Resolve(object), bone});
        if (found != mBones.end())
            return found->second;
        return BXMatrix4::FromRows(BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), BXVector3());
    }

    GOGameObj* Recorder(const std::string& name, uint32_t nameCrc)
    {
        GOGameObj* object = TriggerFixture::Recorder(name, nameCrc);
        mByName[nameCrc] = object->GetHandle();
        return object;
    }

    void Answering(GOGameObj* object)
    {
        const std::string name = mNames[object->GetHandle()];
        Logic(object)->mOnMessage = [this, name](TestLogic&, uint32_t id, void* data) -> uint32_t {
            return Answer(name, id, data);
        };
    }

    uint32_t Answer(const std::string& name, uint32_t id, void* data)
    {
        switch (id) {
        case CameraMsg::kGetActiveCamHandle:
            *static_cast<GameObjHandle*>(data) = Handle("activeCam");
            return 1;
        case CameraMsg::kMayRegister:
            *static_cast<uint8_t*>(data) = 1;
            return 1;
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
        case D03::kMsgHeroPlace:
            mHeroPlaces.push_back(*static_cast<const BXMatrix4*>(data));
            Note(name + " " + StreamingObjFixture::Hex(id));
            return 1;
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

    void Note(const std::string& line)
    {
        NoteActions();
        mTrace.push_back(line);
    }

    void NoteActions()
    {
        for (uint32_t action : Fired())
            mTrace.push_back("act " + StreamingObjFixture::Hex(action).substr(5));
    }

    std::vector<std::string> Take()
    {
        NoteActions();
        std::vector<std::string> trace;
        trace.swap(mTrace);
        return trace;
    }

    static void ListsAt(TriggerArgs& args, std::initializer_list<uint32_t> offsets)
    {
        for (uint32_t offset : offsets)
            args.List(offset, {{kTarget, offset}});
    }

    TriggerArgs Args()
    {
        TriggerArgs args(0x1A0);
        for (const Named& field : NamedFields())
            args.U32(static_cast<uint32_t>(field.field), NameOfField(field.field));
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
        Triple(args, D03::kArgDodgeWindow, {1.0f, 1.0f, 1.0f});
        Triple(args, D03::kArgRegenRatio, {0.5f, 0.5f, 0.5f});
        TripleInt(args, D03::kArgEnemiesWave0, {2, 2, 2});
        TripleInt(args, D03::kArgEnemiesWave1, {1, 1, 1});
        ListsAt(args, {0x30, 0x34, 0x38, 0x3C, 0x40, 0x44, 0xB0, 0xB4, 0x134, 0x18C});
        return args;
    }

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

    static void TripleWords(TriggerArgs& args, uint32_t offset, const std::vector<uint32_t>& words)
    {
        // A multi-value field: its low half-word links to three values.
        args.Values(offset, words);
    }

    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    D03& Make(const TriggerArgs& args)
    {
        mBoneNames[kBossBoneName] = kBossBone;
        mBoneNames[kCameraBoneName] = kCameraBone;
        mBoss = MakeTrigger("Destroyer03", args, kBossName);
        mNames[mBoss->GetHandle()] = "boss";
        return Boss();
    }

    D03& Boss() { return *static_cast<D03*>(Instance(mBoss)->GetLogic()); }

    void Step(float dt = kStep)
    {
        TriggerFixture::Frame(mBoss, dt);
        Flush();
    }

    void Act(uint32_t action, GameObjHandle sender = kNoGameObjHandle, uint32_t parameter = 0)
    {
        TriggerFixture::Act(mBoss, action, parameter, sender);
        Flush();
    }

    void CutsceneEnd(const std::string& cutscene) { Act(D03::kActionCutsceneEnd, Handle(cutscene)); }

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

    void Trace(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            Step();
            Note(Layers());
        }
    }

    static std::vector<std::pair<int, std::string>> Compress(const std::vector<std::string>& lines)
    {
        std::vector<std::pair<int, std::string>> out;
        for (const std::string& line : lines) {
            if (!out.empty() && out.back().second == line)
                ++out.back().first;
            else
                out.push_back({1, line});
        }
        return out;
    }

    static void Print(const std::vector<std::pair<int, std::string>>& lines)
    {
        for (const auto& [count, line] : lines)
            std::printf("        {%d, \"%s\"},\n", count, line.c_str());
    }

    GOGameObj* mBoss = nullptr;
    GOGameObj* mPersistence = nullptr;
    uint32_t muiStoredStage = 0;
    bool mbHasRecord = true;
    std::map<std::string, GOGameObj*> mObjects;
    std::map<std::string, uint32_t> mCopies;
    uint32_t muiCopyNames = 0;
    std::map<uint32_t, GameObjHandle> mByName;
    std::map<uint32_t, uint32_t> mBoneNames;
    std::map<std::pair<GameObjHandle, uint32_t>, BXMatrix4> mBones;
    std::map<GameObjHandle, bool> mOverride;
    std::map<std::pair<uint32_t, uint32_t>, float> mInputs;
    std::vector<float> mWalkPoints;
    std::vector<BXMatrix4> mHeroPlaces;
    std::vector<BXVector3> mHeroUps;
    std::vector<std::string> mTrace;
    float mfFrameStep = 0.1f;

    APIGameObj mGameObj;
    APIGameObj* mpSavedGameObj = nullptr;
    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
    APIResource mResource;
    APIResource* mpSavedResource = nullptr;
    APIBSpline mBSpline;
    APIBSpline* mpSavedBSpline = nullptr;
    APIAudio2 mAudio2;
    APIAudio2* mpSavedAudio2 = nullptr;
    APIEngine mEngine;
    APIEngine* mpSavedEngine = nullptr;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
};

} // namespace Destroyer03Rig
