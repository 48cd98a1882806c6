// Rig of the second destroyer's tests: the boss built from an argument
// record with one action list per field (each fires its own offset as the
// action id), recording stand-ins for the hero, the camera manager and its
// active camera, the health manager and the cutscene, named tentacle and
// weak-spot objects, bones the test places, and a trace of what the boss
// does frame by frame.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../BossTestRig.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02Mid.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Main/GLLogicRegistry.h"

namespace Destroyer02Rig {

using D02 = Destroyer02Mid;

constexpr uint32_t kHeroName = 0xD0201, kManagerName = 0xD0202, kActiveCamName = 0xD0203;
constexpr uint32_t kHealthName = 0xD0204, kCutsceneName = 0xD0205, kPlayerCamName = 0xD0206;
constexpr uint32_t kMarkerName = 0xD0207, kFocusName = 0xD0208, kAttachmentName = 0xD0209;
constexpr uint32_t kBossName = 0xD0200, kPersistenceName = 0xD020A;
// The fixture adds 0 to 4 to this base, so the tentacles take 0xD0210 to 0xD0214. Widening that
// range past sixteen names would run into kFirstCoreName at 0xD0220.
constexpr uint32_t kFirstTentacleName = 0xD0210;
// Core names counted up from 0xD0220 have room for eight, since 0xD0228 is already the parent's
// name.
constexpr uint32_t kFirstCoreName = 0xD0220, kCoreParentName = 0xD0228, kCoreSocketBone = 0xD0229;
constexpr uint32_t kFirstSplineName = 0xD0230;
// Animation names are their resource handles.
constexpr uint32_t kScreamAnim = 0xA27C, kHurtAnim = 0xA280, kPullBackAnim = 0xA284, kOutIdleAnim = 0xA254;
constexpr uint32_t kBodyLayer = 0xB0D1, kMashLayer = 0xB0D2;
// The animation a cue plays: the engine reports it beside the cue.
constexpr uint32_t kPlayedClip = 0xC11F;
// Bones of the boss.
constexpr uint32_t kReferenceBoneName = 0xB0EC, kLaserBoneName = 0xB238;
// These are the bone numbers that the two names above resolve to once Make has filled mBoneNames.
// Calls that work on a bone, such as PlaceBone, take the number, while the argument record carries
// the name.
constexpr uint32_t kReferenceBone = 1, kLaserBone = 2;
constexpr uint32_t kLaserHitLimit = 2;
constexpr float kStep = BossTestRig::kStep;

class Destroyer02TestRig : public BossTestRig {
public:
    static Destroyer02TestRig* Rig() { return static_cast<Destroyer02TestRig*>(Current()); }

protected:
    Destroyer02TestRig() : BossTestRig(kPersistenceName) {}

    void SetUp() override
    {
        BossTestRig::SetUp();
        // Traces the request, then queues it by its frame count. The time in seconds appears only
        // in the trace and plays no part in when the message is due.
        mLogic.PostDelayedMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void* data, uint32_t length,
                                       uint32_t frames, MsgTimeDelayTypes_e, float time, uint32_t) {
            Rig()->Note("delay " + Rig()->NameOf(target) + " " + StreamingObjFixture::Hex(id) + " " + F(time));
            Rig()->Queue(target, id, data, length, frames);
        };
        // The recorders have to exist before the lines below that publish their handles. The
        // string given here is the label that turns up in the trace, so expected traces depend on
        // it.
        mHero = Recorder("hero", kHeroName);
        mManager = Recorder("manager", kManagerName);
        mActiveCam = Recorder("activeCam", kActiveCamName);
        mHealth = Recorder("health", kHealthName);
        mCutscene = Recorder("cutscene", kCutsceneName);
        mPlayerCam = Recorder("playerCam", kPlayerCamName);
        mMarker = Recorder("marker", kMarkerName);
        mFocus = Recorder("focus", kFocusName);
        mAttachment = Recorder("attachment", kAttachmentName);
        for (uint32_t i = 0; i < 5; ++i)
            mTentacles.push_back(Recorder("tentacle" + std::to_string(i), kFirstTentacleName + i));
        // Only these five are passed to Answering. The player camera, marker, focus, attachment
        // and tentacles are left as plain recorders.
        for (GOGameObj* object : {mHero, mManager, mActiveCam, mHealth, mCutscene})
            Answering(object);
        // The boss finds the hero, cameras and managers through static handles, so these are set
        // before a test can call Make.
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mPlayerCam->GetHandle();
        // An identity rotation at the origin, so a test's world positions are also offsets from
        // the hero until it moves him.
        PlayerData::smHeroPos =
            BXMatrix4::FromRows(BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), BXVector3(0, 0, 0));
        PlayerData::mbIsWebRushSelectorActive = false;
        PlayerData::smpHeightMapHelper = nullptr;
        CameraManager::smhMyHandle = mManager->GetHandle();
        HealthManager::smhHealthManagerHandle = mHealth->GetHandle();
        PlaceCamera(BXVector3(0, 0, 0), BXVector3(0, 0, 1));
        InstallApis();
    }

    void TearDown() override
    {
        EndBoss();
        // mPhysic is a member of this fixture. Leaving the global pointing at it would dangle once
        // the fixture is destroyed.
        gpAPIPhysic = mpSavedPhysic;
        PlayerData::mbIsWebRushSelectorActive = false;
        BossTestRig::TearDown();
    }

    void InstallApis()
    {
        InstallBossApis();
        // Logs each write in order, with or without a position. The position map is keyed by bone
        // alone, so a later write to the same bone number replaces the earlier one, even when it
        // is for another object.
        m3dObj.BoneSetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, const BUVector3*,
                                    const BUVector3*, const BUVector3* position) {
            Rig()->mBoneWrites.push_back({Rig()->Resolve(object), bone});
            if (position != nullptr)
                Rig()->mBonePositionWrites[bone] = *position;
        };
        // Begin adds one and End takes one away, so the counter is back at 0 when the calls
        // balance. A positive value means an update was left open.
        m3dObj.BeginMultiBoneUpdate = [](GameObjHandle, GetObjParams*) { ++Rig()->mMultiBoneUpdates; };
        m3dObj.EndMultiBoneUpdate = [](GameObjHandle, GetObjParams*) { --Rig()->mMultiBoneUpdates; };
        m3dObj.SetRenderCamMask = [](GameObjHandle object, GetObjParams*, uint32_t mask) {
            Rig()->Note("render " + Rig()->NameOf(object) + " " + std::to_string(mask));
        };
        m3dObj.MaterialSwap = [](GameObjHandle object, GetObjParams*, uint32_t material, uint32_t with) {
            Rig()->Note("swap " + Rig()->NameOf(object) + " " + std::to_string(material) + ">" + std::to_string(with));
        };
        // Reports that a cue holds no animations and leaves the output array untouched.
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle, unsigned int, ResourceHandle*) -> unsigned int {
            return 0;
        };
        // Only the exact pair of dodge index and dodge mask reads mfDodge. A query for another
        // input, or for the dodge input under a different mask, gets 0.
        mInput.GetInput = [](uint32_t index, uint32_t mask) {
            return index == D02::kDodgeInput && mask == D02::kDodgeInputMask ? Rig()->mfDodge : 0.0f;
        };
        Install(gpAPIPhysic, mPhysic, mpSavedPhysic);
        // Keeps a copy of each query so a test can check where the ray was cast. Only the result
        // is filled in; other fields of the output stay as the caller left them, even when mbWall
        // reports a hit.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Rig()->mRays.push_back(in);
            out.result = Rig()->mbWall ? PSRayIntersectionOut::kResultEnvironment : PSRayIntersectionOut::kResultNone;
            return out.result;
        };
        // Every spline is 60 long whichever object is asked about, so the spline names in the
        // record need no real curve behind them.
        mBSpline.GetLength = [](GameObjHandle, GetObjParams*) { return 60.0f; };
    }

    // Gives the bone an unrotated frame at the position. The key pairs object and bone number, so
    // the same bone can be placed separately on different objects.
    void PlaceBone(GameObjHandle object, uint32_t bone, const BXVector3& position)
    {
        mBones[{object, bone}] =
            BXMatrix4::FromRows(BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), position);
    }

    // The facing is passed on as given: it is not normalised, nor worked out relative to the
    // position. SetUp uses the origin and +Z.
    void PlaceCamera(const BXVector3& position, const BXVector3& at)
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        GLAPIGameObj::SetPos(mPlayerCam->GetHandle(), nullptr, &up, &at, &position);
    }

    // Plays the receiving side of messages that carry a reply, writing it through data, which must
    // point at the type the message id implies. Cases that call no Note stay out of the trace.
    // Every path returns 1.
    uint32_t Answer(const std::string& name, uint32_t id, void* data) override
    {
        switch (id) {
        case CameraMsg::kGetActiveCamHandle:
            *static_cast<GameObjHandle*>(data) = mActiveCam->GetHandle();
            return 1;
        case CameraMsg::kGetCameraInput:
            // The reply is two consecutive floats, X then Y, so the sender's buffer must hold
            // both.
            static_cast<float*>(data)[0] = mfStickX;
            static_cast<float*>(data)[1] = mfStickY;
            return 1;
        case Camera3rd::kMsgCameraPanToPoint: {
            const auto* pan = static_cast<const CameraPanToPointData*>(data);
            // The full point is kept here for numeric checks, because the trace line below rounds
            // it to one decimal.
            mPans.push_back(pan->mPoint);
            char text[96];
            std::snprintf(text, sizeof(text), "pan (%.1f, %.1f, %.1f) rate %.4f", pan->mPoint.x, pan->mPoint.y,
                          pan->mPoint.z, pan->mfPanSpeed);
            Note(text);
            return 1;
        }
        case D02::kMsgCameraMashFocus:
            mMashFocus.push_back(*static_cast<const D02::MashFocus_MsgData*>(data));
            Note(name + " mash focus");
            return 1;
        case D02::kMsgHeroMashCue:
            static_cast<D02::MashCue_MsgData*>(data)->muiCue = muiMashCue;
            return 1;
        // Gives the same answer as the default case; the separate case only keeps the query out of
        // the trace.
        case ArkelSenseTingle::kMsgHeroRefusesTingle:
            return 1;
        default:
            Note(name + " " + StreamingObjFixture::Hex(id));
            return 1;
        }
    }

    // --- The boss ---------------------------------------------------------------------------

    TriggerArgs Args()
    {
        // The record is returned by value, so a test can change single fields before handing it to
        // Make. Its size of 0x2C0 leaves room for the last list, at 0x29C.
        TriggerArgs args(0x2C0);
        // The value at 0x20 has 4 in its upper sixteen bits and zero in the lower, which makes
        // 0x40000. Fields set to kNoName leave that bone or object out of the setup.
        args.U32(D02::kArgRespawnActivates, 1)
            .F32(D02::kArgRegenRatio, 0.5f)
            .U32(0x20, 4u << 16)
            .U32(D02::kArgLaserHitLimit, kLaserHitLimit)
            .U32(D02::kArgReferenceBone, kReferenceBoneName)
            .U32(D02::kArgLaserBone, kLaserBoneName)
            .U32(D02::kArgAttachment, kAttachmentName)
            .U32(D02::kArgBodyLayer, kBodyLayer)
            .U32(D02::kArgMashCueLayer, kMashLayer)
            .U32(D02::kArgCobraFocus, kFocusName)
            .U32(D02::kArgOutIdleAnim, kOutIdleAnim)
            .U32(D02::kArgWarningMarker, kMarkerName)
            .U32(D02::kArgScreamAnim, kScreamAnim)
            .U32(D02::kArgHurtAnim, kHurtAnim)
            .U32(D02::kArgPullBackAnim, kPullBackAnim)
            .U32(D02::kArgCutscene, kCutsceneName)
            .U32(D02::kArgCameraLookAtBone, kNoName)
            .U32(D02::kArgThirdBone, kNoName)
            .U32(D02::kArgLauncher, kNoName)
            .U32(D02::kArgLauncherBone, kNoName)
            .U32(D02::kArgTentacleBone, kNoName);
        // With these, a trace showing action 0x138 points straight at the list stored at offset
        // 0x138.
        ListsAt(args, {0x2C,  0x38,  0x3C,  0x48,  0x70,  0x74,  0x7C,  0x138, 0x16C, 0x170,
                       0x174, 0x1B0, 0x21C, 0x220, 0x22C, 0x230, 0x23C, 0x26C, 0x270, 0x29C});
        // Must use the same base and count as the loop in SetUp, or the boss would be given names
        // that have no recorder.
        std::vector<uint32_t> tentacles;
        for (uint32_t i = 0; i < 5; ++i)
            tentacles.push_back(kFirstTentacleName + i);
        args.Values(D02::kArgTentacles, tentacles);
        args.Values(D02::kArgCobraSplines, {kFirstSplineName, kFirstSplineName + 1});
        return args;
    }

    D02& Make(const TriggerArgs& args)
    {
        // The bone names are registered before the boss is made, so a lookup during its creation
        // already finds them.
        mBoneNames[kReferenceBoneName] = kReferenceBone;
        mBoneNames[kLaserBoneName] = kLaserBone;
        MakeBoss("Destroyer02Mid", args, kBossName);
        return Boss();
    }

    // Valid only between Make and the end of the boss. The cast is unchecked and relies on Make
    // having created a Destroyer02Mid.
    D02& Boss() { return *static_cast<D02*>(Instance(mBoss)->GetLogic()); }

    void Notify(uint32_t value, GameObjHandle actor = kNoGameObjHandle)
    {
        Act(mBoss, D02::kActionNotify, value, actor);
        Flush();
    }

    void AnimEnd(uint32_t animation)
    {
        // Sets only the animation; the cue field keeps its default. CueEnd covers the case where
        // both are filled.
        AnimCueEnd_MsgData end;
        end.muiEndedAnim = animation;
        Send(mBoss, D02::kMsgAnimEnd, &end);
    }

    // An end as the engine reports it: the cue that was played, and the
    // animation the cue played in it.
    void CueEnd(uint32_t cue)
    {
        // kPlayedClip matches none of the animation names above, so the boss can recognise this
        // end only by its cue.
        AnimCueEnd_MsgData end;
        end.muiCue = cue;
        end.muiEndedAnim = kPlayedClip;
        Send(mBoss, D02::kMsgAnimEnd, &end);
    }

    // Gives text such as "phase Phase1 sub P1Idle", one name for each of the two state layers.
    std::string States()
    {
        const D02& boss = Boss();
        return "phase " + StateName(boss.GetCurrentState(D02::LAYER_PHASE)) + " sub " +
               StateName(boss.GetCurrentState(D02::LAYER_SUB));
    }

    static std::string StateName(uint32_t state)
    {
        static const std::map<uint32_t, std::string> names = {
            {D02::STATE_INTRO, "Intro"},
            {D02::STATE_PHASE1, "Phase1"},
            {D02::STATE_PHASE2, "Phase2"},
            {D02::STATE_PHASE3, "Phase3"},
            {D02::STATE_P1_IDLE, "P1Idle"},
            {D02::STATE_P1_SCREAM, "P1Scream"},
            {D02::STATE_P1_MOVING, "P1Moving"},
            {D02::STATE_P1_COME_OUT_WARNING, "P1ComeOutWarning"},
            {D02::STATE_P1_COME_OUT_UNDER_VN, "P1ComeOutUnderVN"},
            {D02::STATE_P1_OUT_IDLE, "P1OutIdle"},
            {D02::STATE_P1_IN_COBRA, "P1InCobra"},
            {D02::STATE_P1_OUT_COBRA, "P1OutCobra"},
            {D02::STATE_P1_PULL_BACK_IN, "P1PullBackIn"},
            {D02::STATE_P1_HURT, "P1Hurt"},
            {D02::STATE_P1_LASER, "P1Laser"},
            {D02::STATE_P1_FINALE, "P1Finale"},
            {D02::STATE_P3_SPAWN_SENTINELS, "P3SpawnSentinels"},
            {D02::STATE_P3_SENTINELS, "P3Sentinels"},
            {D02::STATE_P3_STUNNED, "P3Stunned"},
            {D02::STATE_P3_MASH, "P3Mash"},
            {D02::STATE_P3_DODGE_WARNING, "P3DodgeWarning"},
            {D02::STATE_P3_SAVE_SCIENTIST, "P3SaveScientist"},
            {D02::STATE_P3_LAUNCHER, "P3Launcher"},
            {D02::STATE_P3_FINALE, "P3Finale"},
            {D02::STATE_LIGHTS_FADE_OUT, "LightsFadeOut"},
            {D02::STATE_LIGHTS_FADE_IN, "LightsFadeIn"},
            {D02::STATE_BOSS_DEATH, "BossDeath"},
        };
        const auto found = names.find(state);
        // A state missing from the table appears as its decimal number, so a newly added state
        // still shows in the trace.
        return found != names.end() ? found->second : std::to_string(state);
    }

    // One frame, traced: what the boss did, then the states it is in.
    void TraceStep(float dt = kStep)
    {
        // The step runs first, so the states line follows the notes made during the frame and
        // shows the states the frame ended in.
        Step(dt);
        Note(States());
    }

    GOGameObj* mHero = nullptr;
    GOGameObj* mManager = nullptr;
    GOGameObj* mActiveCam = nullptr;
    GOGameObj* mHealth = nullptr;
    GOGameObj* mCutscene = nullptr;
    GOGameObj* mPlayerCam = nullptr;
    GOGameObj* mMarker = nullptr;
    GOGameObj* mFocus = nullptr;
    GOGameObj* mAttachment = nullptr;
    std::vector<GOGameObj*> mTentacles;

    // Holds every bone write, including those that gave no position and so have no entry in
    // mBonePositionWrites.
    std::vector<std::pair<GameObjHandle, uint32_t>> mBoneWrites;
    std::map<uint32_t, BXVector3> mBonePositionWrites;
    std::vector<PSRayIntersectionIn> mRays;
    std::vector<BXVector3> mPans;
    std::vector<D02::MashFocus_MsgData> mMashFocus;
    int mMultiBoneUpdates = 0;
    // The inputs from here to muiMashCue are set by a test and read at the moment the boss asks,
    // so a change takes effect on its next query.
    float mfDodge = 0.0f;
    float mfStickX = 0.0f;
    float mfStickY = 0.0f;
    bool mbWall = false;
    uint32_t muiMashCue = 0xFFFFFFFFu;

    APIPhysic mPhysic;
    APIPhysic* mpSavedPhysic = nullptr;
};

} // namespace Destroyer02Rig
