// The second destroyer's phase 3 driven by a scripted level: a golden trace
// from phase 2 through sentinels, stun, cores, launcher, magnetic attack,
// helipad sweep, lights, mash and dodge warning, saving the scientist and
// the finale to its death; then the rules of the cycle one by one and the
// notifies the level may send without their subject.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "Destroyer02Rig.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Common/Camera/CameraManagerPOIDetails.h"

namespace Destroyer02MidPhase3Test_cpp {

using namespace Destroyer02Rig;

// These names are consecutive on purpose: SetUp hands out 0xD0300 to 0xD0307 by counting up
// through its list of object names. Delivered cores start at 0xD0310 and sentinels at 0xD0320,
// each numbered upwards from there, so a new constant has to stay clear of those runs.
constexpr uint32_t kTemplateName = 0xD0300, kPhase3CamName = 0xD0301, kHelipadName = 0xD0302;
constexpr uint32_t kSpawnAName = 0xD0303, kSpawnBName = 0xD0304, kPhase3ObjectName = 0xD0305;
constexpr uint32_t kLauncherName = 0xD0306, kMagnetName = 0xD0307, kFirstDeliveredName = 0xD0310;
constexpr uint32_t kFirstSentinelName = 0xD0320;
constexpr uint32_t kFadeAnim = 0xFADE;
// The last three hex digits echo an offset in the arguments, which makes a golden line easy to
// place. The counter-attack and dodge values equal what Body() gives for their sets, so A1D0 and
// A158 show up both on the boss and on tentacle 2; the object name in the line tells the two
// apart.
constexpr uint32_t kTentacleIdle = 0xA1A8, kCounterTentacle = 0xA1D0, kDodgedTentacle = 0xA158;
constexpr uint32_t kMashCueAnim = 0xA14C;
// These lengths decide on which step the golden trace changes. The stun of 3 s, for instance,
// fills twelve stunned lines there, one for the entering step and eleven more, before the next
// step returns to the sentinels. Changing a length moves the golden lines and the step counts
// written into the tests.
constexpr float kMashDuration = 2.0f, kStunDuration = 3.0f, kCycle = 20.0f, kInterval = 2.0f;

// Body animation of the set at the offset.
constexpr uint32_t Body(size_t set)
{
    // Gives each set a body animation that can be read back to its offset: the idle set at 0xA8
    // becomes 0xA0A8, which the trace prints as "play boss A0A8". Tests pass the same value to
    // AnimEnd to report that very animation as finished.
    return 0xA000 + static_cast<uint32_t>(set);
}

// Plays the level around the boss. The hooks and recorders add lines to a shared trace, Take()
// hands it over and empties it, and the tests either compare the whole trace or search it for one
// line. The helpers from InPhase2 to CarryAndDeliver send what the level would send, so a test
// reads as a script of notifies, animation ends and steps.
class Destroyer02MidPhase3Test : public Destroyer02TestRig {
protected:
    // The API hooks below capture nothing, so they reach the fixture through this instead. The
    // cast is unchecked and holds only while the current rig is an object of this class.
    static Destroyer02MidPhase3Test* Me() { return static_cast<Destroyer02MidPhase3Test*>(Rig()); }

    // Some tests call TearDown() and SetUp() again in the middle of their body to get a new boss
    // for each case. Whatever is installed here must therefore be undone by TearDown, and the
    // members that SetUp does not assign, such as muiCopies and mfCueTime, carry over from one
    // case to the next.
    void SetUp() override
    {
        Destroyer02TestRig::SetUp();
        Install(gpAPILight, mLight, mpSavedLight);
        mLight.IntensitySet = [](GameObjHandle light, GetObjParams*, float value) {
            Me()->Note("light " + std::to_string(light) + " " + F(value));
        };
        // Stands in for copying the sentinel template: the arguments are ignored and a new
        // recorder is returned, numbered by muiCopies in order of spawning. The first copy is
        // "sentinel0" under the name 0xD0320, the next "sentinel1" under 0xD0321, which is how
        // Sentinel(n) finds them again.
        mGameObj.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            auto* self = Me();
            const uint32_t n = self->muiCopies++;
            GOGameObj* copy = self->Recorder("sentinel" + std::to_string(n), kFirstSentinelName + n);
            self->Answering(copy);
            return copy->GetHandle();
        };
        // A huge mass is written as "max", so the trace does not depend on how such a float
        // prints. In the golden trace a sentinel gets "max" when it is switched on and 75.00 some
        // steps later.
        mPhysic.SetMass = [](GameObjHandle object, GetObjParams*, float mass) {
            Me()->Note("mass " + Me()->NameOf(object) + (mass > 1e30f ? " max" : " " + F(mass)));
        };
        // A cue that is asked for its playing animation names kFadeAnim, which lasts 1 s by the
        // next hook. The type hook below reports that handle as a plain animation and any other
        // handle as a cue, so the two answers have to agree on kFadeAnim.
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> ResourceHandle {
            return kFadeAnim;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle) { return 1.0f; };
        mAnimation.AnimCuePause = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&, bool) {
            Me()->Note("pause mash cue");
        };
        mAnimation.AnimCueStop = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) {
            Me()->Note("stop mash cue");
        };
        // The time is stored and not noted, because a line for each change would swamp the trace.
        // OneCounterAttackPerMashAndAWonMashStops reads it to see whether the cue still moves.
        mAnimation.AnimCueSetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&, float time) {
            Me()->mfCueTime = time;
        };
        mResource.GetResourceType = [](ResourceHandle handle) -> uint32_t {
            return handle == kFadeAnim ? CM_RESOURCE_HANIM : CM_RESOURCE_ANIMATION_CUE;
        };
        // The order of this list is tied to the constants at the top: "template" gets 0xD0300,
        // "p3cam" 0xD0301 and so on up to "magnet" with 0xD0307. Swapping two entries, or adding
        // one in the middle, would make the arguments name the wrong objects.
        uint32_t crc = kTemplateName;
        for (const char* name : {"template", "p3cam", "helipad", "spawnA", "spawnB", "p3object", "launcher", "magnet"})
            mNamed[name] = Recorder(name, crc++);
        // The phase-3 camera accepts its registration.
        Logic(mNamed["p3cam"])->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // The answer goes into the byte behind data, while the return value of 1 says that the
            // message was handled, so a refusal also returns 1. mbCameraAccepts is read when the
            // question arrives, which lets a test change it after SetUp. Other messages take the
            // rig's usual path.
            if (id == CameraMsg::kMayRegister) {
                *static_cast<uint8_t*>(data) = mbCameraAccepts ? 1 : 0;
                return 1;
            }
            return Destroyer02TestRig::Answer("p3cam", id, data);
        };
        for (uint32_t i = 0; i < 3; ++i) {
            Recorder("core" + std::to_string(i), kFirstCoreName + i);
            Recorder("delivered" + std::to_string(i), kFirstDeliveredName + i);
        }
        // The three cores share this parent and socket. With the socket bone's name mapped to 7,
        // attaching reads "attach core0 to coreParent bone 7" in the trace.
        Recorder("coreParent", kCoreParentName);
        mBoneNames[kCoreSocketBone] = 7;
        // Sentinels rise from 400 to 402, above the height at which a
        // flying sentinel counts as finished.
        const BUVector3 up(0, 1, 0), at(0, 0, 1), a(0, 400, 0), b(0, 402, 0);
        GLAPIGameObj::SetPos(mNamed["spawnA"]->GetHandle(), nullptr, &up, &at, &a);
        GLAPIGameObj::SetPos(mNamed["spawnB"]->GetHandle(), nullptr, &up, &at, &b);
        GLAPIGameObj::AddGroupMask(mHero->GetHandle(), nullptr, HitData::kGroupCanBeHit);
    }

    // The global light API is given back before the rig is taken down, since mLight is a member of
    // this fixture and the pointer must not outlive it.
    void TearDown() override
    {
        gpAPILight = mpSavedLight;
        Destroyer02TestRig::TearDown();
    }

    // One animation set: the body and, optionally, tentacle 2.
    static SubRecordLayout AnimSet(uint32_t body, uint32_t tentacle2 = kNoName)
    {
        SubRecordLayout set{0x30, {}, {}};
        for (uint32_t field = 0x0C; field < 0x30; field += 4)
            set.mFields.push_back({field, kNoName});
        set.mFields.push_back({0x0C, body});
        set.mFields.push_back({0x10 + 2 * 4, tentacle2});
        return set;
    }

    // The point lies at 0x10, 0x14 and 0x18 as raw float bits, because the fields of a record are
    // plain words. The names on either side of it stay unset, and the last word at 0x20 ends
    // exactly at the record's 36 bytes.
    static SubRecordLayout Centre(const BXVector3& point)
    {
        return {36,
                {{0x0C, kNoName},
                 {0x10, FloatBits(point.x)},
                 {0x14, FloatBits(point.y)},
                 {0x18, FloatBits(point.z)},
                 {0x1C, kNoName},
                 {0x20, 0}},
                {}};
    }

    // Builds on the rig's basic arguments and fills in what phase 3 reads. The least and greatest
    // counter-attack delay are both 1 s, which leaves no spread and keeps the trace repeatable.
    // The default of six sentinels lies above the boss's own limit of four, so that limit is what
    // the tests meet.
    TriggerArgs P3Args(uint32_t sentinelMax = 6)
    {
        TriggerArgs args = Args();
        args.U32(D02::kArgSentinelTemplate, kTemplateName)
            .F32(D02::kArgSentinelInterval, kInterval)
            .U32(D02::kArgSentinelMax, sentinelMax)
            .F32(D02::kArgStunDuration, kStunDuration)
            .U32(D02::kArgPhase3Camera, kPhase3CamName)
            .F32(D02::kArgMashDuration, kMashDuration)
            .F32(D02::kArgCounterDelayMin, 1.0f)
            .F32(D02::kArgCounterDelayMax, 1.0f)
            .F32(D02::kArgDodgeWindow, 1.0f)
            .F32(D02::kArgCycleLength, kCycle)
            .U32(D02::kArgHelipad, kHelipadName)
            .U32(D02::kArgSpawnPointA, kSpawnAName)
            .U32(D02::kArgSpawnPointB, kSpawnBName)
            .U32(D02::kArgPhase3Object, kPhase3ObjectName)
            .U32(D02::kArgLauncher, kLauncherName)
            .U32(D02::kArgMashCueAnim, kMashCueAnim)
            .U32(D02::kArgLauncherAnimTwoCores, 0xA13C)
            .U32(D02::kArgLauncherAnimOneCore, 0xA140)
            .U32(D02::kArgLauncherAnimNoCore, 0xA144);
        // Each offset gets an action list whose run can be seen in the trace: the list at 0x1F8 is
        // noted as "act 1F8". The offsets are written out in numbers so that they can be compared
        // directly with the golden lines.
        ListsAt(args, {0x40,  0x44,  0x80,  0x84,  0x88,  0x10C, 0x110, 0x114, 0x118, 0x11C, 0x120,
                       0x124, 0x128, 0x12C, 0x130, 0x134, 0x148, 0x164, 0x168, 0x178, 0x1A8, 0x1BC,
                       0x1C0, 0x1C4, 0x1C8, 0x1CC, 0x1E4, 0x1F8, 0x1FC, 0x298, 0x2B0, 0x2B4, 0x2BC});
        // These sets animate the body alone, each with the animation derived from its own offset.
        // The three sets after the loop are kept apart because tentacle 2 moves with them, and the
        // tests report the end of two of those tentacle animations through TentacleAnimEnd.
        for (size_t set :
             {D02::kArgMagneticSet, D02::kArgSweepRecoverySet, D02::kArgStunSet, D02::kArgStunLoopSet,
              D02::kArgStunRecoverySet, D02::kArgMashLoopSet, D02::kArgAfterEscapeSet, D02::kArgTentacleAttackSet,
              D02::kArgSweepLeftSet, D02::kArgSweepRightSet, D02::kArgSweepCentreSet, D02::kArgGrabEscapeSet,
              D02::kArgHitHeroSet, D02::kArgMashStartSet, D02::kArgMashWonSet})
            args.Records(static_cast<uint32_t>(set), {AnimSet(Body(set))});
        args.Records(D02::kArgIdleSet, {AnimSet(Body(D02::kArgIdleSet), kTentacleIdle)});
        args.Records(D02::kArgDodgedSet, {AnimSet(Body(D02::kArgDodgedSet), kDodgedTentacle)});
        args.Records(D02::kArgCounterAttackSet, {AnimSet(Body(D02::kArgCounterAttackSet), kCounterTentacle)});
        std::vector<SubRecordLayout> cores;
        // Core i pairs an object with its own delivered object, 0xD0310 + i, while parent and
        // socket bone are the same for all three. The record's index is zero-based, unlike the
        // number that the carry action takes.
        for (uint32_t i = 0; i < 3; ++i)
            cores.push_back({0x1C,
                             {{D02::kCoreObject, kFirstCoreName + i},
                              {D02::kCoreSocketParent, kCoreParentName},
                              {D02::kCoreSocketBone, kCoreSocketBone},
                              {D02::kCoreDelivered, kFirstDeliveredName + i}},
                             {}});
        args.Records(D02::kArgCores, cores);
        args.Records(D02::kArgMagneticObjects, {{0x18, {{0x0C, kMagnetName}, {0x10, 0xA200}, {0x14, 0}}, {}}});
        // The strikes are centred 5 and 50 units along z, so they need not reach the hero alike.
        // In the golden trace strikes A and B together send the hero a single CC7564CB.
        args.Records(D02::kArgStrikeACentre, {Centre(BXVector3(0, 0, 5))});
        args.Records(D02::kArgStrikeBCentre, {Centre(BXVector3(0, 0, 50))});
        return args;
    }

    // Made, two lights, the fight started: phase 2.
    void InPhase2(uint32_t sentinelMax = 6)
    {
        // Flush delivers what activation posted and the step lets the phase begin; Take then drops
        // those lines, so that a test's trace starts at its own first action. The lights 0x11 and
        // 0x12 appear in the trace in decimal, as 17 and 18, and their differing intensities of 10
        // and 20 show that each is scaled from its own value.
        Make(P3Args(sentinelMax));
        Boss().AddLight(0x11, 10.0f);
        Boss().AddLight(0x12, 20.0f);
        PlaceBone(mBoss->GetHandle(), kReferenceBone, BXVector3(0, 5, 40));
        Send(mBoss, D02::kMsgActivate, nullptr);
        Flush();
        Step();
        Take();
    }

    void InPhase3(uint32_t sentinelMax = 6)
    {
        // One step of phase 3 has already passed when this returns. The first sentinel is out by
        // then and the phase's clock is running, which tests that count steps have to allow for.
        // The golden test starts from InPhase2 instead, because it wants the lines of the entry
        // itself.
        InPhase2(sentinelMax);
        Notify(Enums::D02NOTIFY_TO_PHASE3);
        Step();
        Take();
    }

    void Steps(int count, float dt = kStep)
    {
        for (int i = 0; i < count; ++i)
            Step(dt);
    }

    // Sums up the state layers in one line. The phase is printed first and always, hence the empty
    // name at index 0; the other layers appear only while they hold a state. The names are indexed
    // by layer number, so they must follow the order of the enum, and a layer after the lights
    // needs an entry of its own.
    std::string Layers()
    {
        const D02& boss = Boss();
        std::string line = "phase " + StateName(boss.GetCurrentState(D02::LAYER_PHASE));
        const char* names[] = {"", "sub", "dodge", "spawn", "lights"};
        for (uint32_t layer = D02::LAYER_SUB; layer <= D02::LAYER_LIGHTS; ++layer) {
            const uint32_t state = boss.GetCurrentState(layer);
            if (state != D02::kNoState)
                line += std::string(" ") + names[layer] + " " + StateName(state);
        }
        return line + " sentinels " + std::to_string(boss.GetSentinelCount());
    }

    // The summary is noted after the step, so in the golden list the actions of a step stand above
    // the state line they led to. Lines that come from a notify or an animation end between two
    // traces also land above the next state line.
    void Trace(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            Step();
            Note(Layers());
        }
    }

    // A tentacle object reports the end of its animation to the boss.
    void TentacleAnimEnd(uint32_t tentacle, uint32_t animation)
    {
        // The boss hears of a tentacle through a wrapper that carries the sender's handle, the
        // original message and its data. Both structs live on this stack, so their pointers are
        // good only until Send returns.
        AnimCueEnd_MsgData end;
        end.muiEndedAnim = animation;
        GOGameObj::RedirectedMessage redirected{mTentacles[tentacle]->GetHandle(), D02::kMsgAnimEnd, &end};
        Send(mBoss, D02::kMsgRedirected, &redirected);
    }

    // Here n counts the copies made by this fixture and is not a place in the boss's list. Once
    // sentinel 0 has been removed, the list's entry 0 can be sentinel 1; a test that wants the
    // list's entry asks the boss through GetSentinel.
    GameObjHandle Sentinel(uint32_t n) { return mByName[kFirstSentinelName + n]; }

    // The boss is told twice: first that the sentinel was launched, with a pointer to its handle,
    // then that it is the target, with the handle in the fourth of four words. Flush delivers what
    // these messages posted, but a change of state shows only after the next step.
    void LaunchAtBoss(GameObjHandle sentinel)
    {
        Send(mBoss, D02::kMsgSentinelLaunched, &sentinel);
        GameObjHandle words[4] = {0, 0, 0, sentinel};
        Send(mBoss, D02::kMsgSentinelLaunchedAtMe, words);
        Flush();
    }

    // Takes a zero-based core, while the action counts from 1, so core 0 is sent as 1. The step
    // between the two notifies lets the pull take effect before the delivery. None follows the
    // delivery, so the caller has to step before looking at the new state.
    void CarryAndDeliver(uint32_t core)
    {
        Act(mBoss, D02::kActionCarryCore, core + 1);
        Notify(Enums::D02NOTIFY_CORE_PULLED);
        Step();
        Notify(Enums::D02NOTIFY_CORE_DELIVERED);
    }

    std::map<std::string, GOGameObj*> mNamed;
    // Not reset by SetUp: after a rebuild within one test the numbering goes on where it stopped.
    uint32_t muiCopies = 0;
    bool mbCameraAccepts = true;
    // Stays at -1 until the boss first sets a time on a cue.
    float mfCueTime = -1.0f;
    APILight mLight;
    APILight* mpSavedLight = nullptr;
};

TEST_F(Destroyer02MidPhase3Test, GoldenPhase3ToTheBossDeath)
{
    InPhase2();
    Note("-- to phase 3");
    Notify(Enums::D02NOTIFY_TO_PHASE3);
    // Sentinel 0 comes out on the first of these twelve steps and sentinel 1 on the eighth. On the
    // eleventh, sentinel 0 gets its normal mass back and is sent two messages, so it is ready to
    // be launched in the next section.
    Trace(12);
    Note("-- sentinel 0 launched at the boss");
    LaunchAtBoss(Sentinel(0));
    Trace();
    // The stun animation's end starts the loop, A0A0, but does not end the stun; that is left to
    // the clock. Of the twelve steps that follow, eleven are still stunned, and the twelfth plays
    // the recovery and brings out sentinel 2.
    AnimEnd(Body(D02::kArgStunSet));
    Trace(12);
    Note("-- core 1 pulled and delivered");
    CarryAndDeliver(0);
    Trace();
    // It is the end of the recovery animation that sets off the launcher and the magnetic attack
    // here, not the delivery itself. The lights then lose a fifth of their full value on each of
    // the four steps: light 17 goes from 10 to 8, 6, 4 and 2.
    AnimEnd(Body(D02::kArgStunRecoverySet));
    Trace(4);
    Note("-- magnetic attack ends, helipad sweep");
    // The end of the magnetic attack picks the sweep, here the centre one because the hero stands
    // in the middle. The impact hits him, and the end of the sweep removes all three sentinels,
    // returns to the spawning and lets the lights climb again from 2 by way of 4.
    AnimEnd(Body(D02::kArgMagneticSet));
    Notify(Enums::D02NOTIFY_HELIPAD_IMPACT);
    AnimEnd(Body(D02::kArgSweepCentreSet));
    Trace(4);
    AnimEnd(Body(D02::kArgSweepRecoverySet));
    Note("-- tentacle attack, two strikes");
    // Long enough for the tentacle attack to begin on its own, on the sixth step, and for the
    // sentinels to grow from one to four, the most allowed. The strikes are then sent by hand, as
    // the level would on the animation's cues.
    Trace(24);
    Notify(Enums::D02NOTIFY_TENTACLE_STRIKE_A);
    Notify(Enums::D02NOTIFY_TENTACLE_STRIKE_B);
    AnimEnd(Body(D02::kArgTentacleAttackSet));
    Note("-- mash");
    Notify(Enums::D02NOTIFY_MASH);
    Trace();
    AnimEnd(Body(D02::kArgMashStartSet));
    // The counter-attack falls in the middle of these four steps. Only when tentacle 2 reports the
    // end of that animation does the dodge warning start, with its halo and a message to the hero.
    Trace(4);
    TentacleAnimEnd(2, kCounterTentacle);
    Trace();
    Note("-- dodged");
    Notify(Enums::D02NOTIFY_DODGED);
    // The warning still shows after the first step. The second resets the mash framing, plays the
    // dodged set and, with the mash time used up, goes straight on to the won animation A240; the
    // state is left when that animation ends.
    Trace(2);
    TentacleAnimEnd(2, kDodgedTentacle);
    Trace(4);
    AnimEnd(Body(D02::kArgMashWonSet));
    Trace();
    Note("-- save the scientist");
    Notify(Enums::D02NOTIFY_SAVE_SCIENTIST);
    // Forty-one steps give forty-one equal lines: while the scientist is being saved, no sentinel
    // spawns and no attack begins. The delivery of the next core is what leads out of this state.
    Trace(41);
    Note("-- cores 2 and 3");
    CarryAndDeliver(1);
    Trace();
    // Three animation ends in a row without a step between them, so the whole attack passes while
    // the lights have had no step to go down. Their fade-in still starts from the dark end, with
    // 4.00 as light 17's first value.
    AnimEnd(Body(D02::kArgStunRecoverySet));
    AnimEnd(Body(D02::kArgMagneticSet));
    AnimEnd(Body(D02::kArgSweepCentreSet));
    Trace();
    CarryAndDeliver(2);
    Trace();
    AnimEnd(Body(D02::kArgStunRecoverySet));
    Trace();
    Note("-- finale and death");
    Notify(Enums::D02NOTIFY_FINALE);
    Trace();
    // Both notifies arrive before one step, and the trace shows them handled in order: the
    // finale's end switches off the phase-3 object and the cores, then death releases the camera
    // and gives control back through the manager and hero messages.
    Notify(Enums::D02NOTIFY_FINALE_END);
    Notify(Enums::D02NOTIFY_DEATH);
    Trace();
    // {repeats, line}
    const std::vector<std::pair<int, std::string>> golden = {
        {1, "-- to phase 3"},
        {1, "act 03C"},
        {1, "act 1E4"},
        {1, "on p3object"},
        {1, "reset boss"},
        {1, "on tentacle0"},
        {1, "reset tentacle0"},
        {1, "on tentacle1"},
        {1, "reset tentacle1"},
        {1, "on tentacle2"},
        {1, "reset tentacle2"},
        {1, "on tentacle3"},
        {1, "reset tentacle3"},
        {1, "on tentacle4"},
        {1, "reset tentacle4"},
        {1, "halo core0 1"},
        {1, "detach core0"},
        {1, "attach core0 to coreParent bone 7"},
        {1, "on core0"},
        {1, "halo core1 1"},
        {1, "detach core1"},
        {1, "attach core1 to coreParent bone 7"},
        {1, "on core1"},
        {1, "halo core2 1"},
        {1, "detach core2"},
        {1, "attach core2 to coreParent bone 7"},
        {1, "on core2"},
        {1, "hero 38C2226A"},
        {1, "play boss A0A8 layer B0D1 flags 1"},
        {1, "play tentacle2 A1A8 layer 5E26D394 flags 1"},
        {1, "act 040"},
        {1, "act 1F8"},
        {1, "p3cam FA4FAEA2"},
        {1, "p3cam 35080F24"},
        {1, "manager 809781BF"},
        {1, "hero 50D8B2F6"},
        {1, "p3cam 7B30F30B"},
        {1, "hero 7F3E1BEA"},
        {1, "hero 5C49FCF4"},
        {1, "manager 1029BC5E"},
        {1, "on sentinel0"},
        {1, "sentinel0 B94191CB"},
        {1, "mass sentinel0 max"},
        {7, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 1"},
        {1, "on sentinel1"},
        {1, "sentinel1 B94191CB"},
        {1, "mass sentinel1 max"},
        {3, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 2"},
        {1, "mass sentinel0 75.00"},
        {1, "sentinel0 6E0463DE"},
        {1, "sentinel0 2F6114F8"},
        {2, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 2"},
        {1, "-- sentinel 0 launched at the boss"},
        {1, "play boss A09C layer B0D1 flags 24"},
        {1, "act 148"},
        {1, "act 128"},
        {1, "act 1FC"},
        {1, "attach attachment to boss bone 1"},
        {1, "phase Phase3 sub P3Stunned sentinels 2"},
        {1, "play boss A0A0 layer B0D1 flags 1"},
        {11, "phase Phase3 sub P3Stunned sentinels 2"},
        {1, "act 12C"},
        {1, "play boss A0A4 layer B0D1 flags 24"},
        {1, "act 1F8"},
        {1, "on sentinel2"},
        {1, "sentinel2 B94191CB"},
        {1, "mass sentinel2 max"},
        {1, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 3"},
        {1, "-- core 1 pulled and delivered"},
        {1, "act 134"},
        {1, "detach core0"},
        {1, "halo tentacle0 0"},
        {1, "halo tentacle1 0"},
        {1, "halo tentacle4 0"},
        {1, "halo core0 0"},
        {1, "act 1FC"},
        {1, "act 130"},
        {1, "phase Phase3 sub P3Launcher spawn P3SpawnSentinels sentinels 3"},
        {1, "play launcher A13C layer 5E26D394 flags 8"},
        {1, "act 2B4"},
        {1, "act 114"},
        {1, "on magnet"},
        {1, "play magnet A200 layer 5E26D394 flags 8"},
        {1, "play boss A090 layer B0D1 flags 24"},
        {1, "light 17 8.00"},
        {1, "light 18 16.00"},
        {1, "phase Phase3 sub P3Launcher spawn P3SpawnSentinels lights LightsFadeOut sentinels 3"},
        {1, "light 17 6.00"},
        {1, "light 18 12.00"},
        {1, "phase Phase3 sub P3Launcher spawn P3SpawnSentinels lights LightsFadeOut sentinels 3"},
        {1, "mass sentinel1 75.00"},
        {1, "sentinel1 6E0463DE"},
        {1, "light 17 4.00"},
        {1, "light 18 8.00"},
        {1, "sentinel1 2F6114F8"},
        {1, "phase Phase3 sub P3Launcher spawn P3SpawnSentinels lights LightsFadeOut sentinels 3"},
        {1, "light 17 2.00"},
        {1, "light 18 4.00"},
        {1, "phase Phase3 sub P3Launcher spawn P3SpawnSentinels lights LightsFadeOut sentinels 3"},
        {1, "-- magnetic attack ends, helipad sweep"},
        {1, "halo launcher 0"},
        {1, "act 118"},
        {1, "play boss A108 layer B0D1 flags 24"},
        {1, "act 1CC"},
        {1, "hero CC7564CB"},
        {1, "act 124"},
        {1, "play boss A098 layer B0D1 flags 24"},
        {1, "sentinel0 4F9B9739"},
        {1, "sentinel1 4F9B9739"},
        {1, "sentinel2 4F9B9739"},
        {1, "off magnet"},
        {1, "act 080"},
        {1, "act 1F8"},
        {1, "light 17 4.00"},
        {1, "light 18 8.00"},
        {1, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels lights LightsFadeIn sentinels 0"},
        {1, "light 17 6.00"},
        {1, "light 18 12.00"},
        {1, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels lights LightsFadeIn sentinels 0"},
        {1, "light 17 8.00"},
        {1, "light 18 16.00"},
        {1, "on sentinel3"},
        {1, "sentinel3 B94191CB"},
        {1, "mass sentinel3 max"},
        {1, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels lights LightsFadeIn sentinels 1"},
        {1, "light 17 10.00"},
        {1, "light 18 20.00"},
        {1, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels lights LightsFadeIn sentinels 1"},
        {1, "off magnet"},
        {1, "play boss A0A8 layer B0D1 flags 1"},
        {1, "play tentacle2 A1A8 layer 5E26D394 flags 1"},
        {1, "-- tentacle attack, two strikes"},
        {5, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 1"},
        {1, "act 10C"},
        {1, "play boss A0FC layer B0D1 flags 24"},
        {1, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 1"},
        {1, "on sentinel4"},
        {1, "sentinel4 B94191CB"},
        {1, "mass sentinel4 max"},
        {2, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 2"},
        {1, "mass sentinel3 75.00"},
        {1, "sentinel3 6E0463DE"},
        {1, "sentinel3 2F6114F8"},
        {6, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 2"},
        {1, "on sentinel5"},
        {1, "sentinel5 B94191CB"},
        {1, "mass sentinel5 max"},
        {2, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 3"},
        {1, "mass sentinel4 75.00"},
        {1, "sentinel4 6E0463DE"},
        {1, "sentinel4 2F6114F8"},
        {6, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 3"},
        {1, "on sentinel6"},
        {1, "sentinel6 B94191CB"},
        {1, "mass sentinel6 max"},
        {2, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels sentinels 4"},
        {1, "act 1C8"},
        {1, "hero CC7564CB"},
        {1, "play boss A0A8 layer B0D1 flags 1"},
        {1, "play tentacle2 A1A8 layer 5E26D394 flags 1"},
        {1, "-- mash"},
        {1, "act 1FC"},
        {1, "play boss A234 layer B0D1 flags 24"},
        {1, "act 164"},
        {1, "play boss A14C layer B0D2 flags 24"},
        {1, "pause mash cue"},
        {1, "act 1C4"},
        {1, "phase Phase3 sub P3Mash sentinels 4"},
        {1, "play boss A0E4 layer B0D1 flags 1"},
        {2, "phase Phase3 sub P3Mash sentinels 4"},
        {1, "play boss A1D0 layer B0D1 flags 24"},
        {1, "play tentacle2 A1D0 layer 5E26D394 flags 24"},
        {2, "phase Phase3 sub P3Mash sentinels 4"},
        {1, "act 084"},
        {1, "hero C5845BAA"},
        {1, "halo tentacle2 1"},
        {1, "phase Phase3 sub P3Mash dodge P3DodgeWarning sentinels 4"},
        {1, "-- dodged"},
        {1, "phase Phase3 sub P3Mash dodge P3DodgeWarning sentinels 4"},
        {1, "activeCam mash focus"},
        {1, "halo tentacle2 0"},
        {1, "act 088"},
        {1, "play boss A158 layer B0D1 flags 24"},
        {1, "play tentacle2 A158 layer 5E26D394 flags 24"},
        {1, "act 1A8"},
        {1, "hero DDDEF9A4"},
        {1, "play boss A240 layer B0D1 flags 24"},
        {1, "phase Phase3 sub P3Mash sentinels 4"},
        {1, "play tentacle2 A1A8 layer 5E26D394 flags 1"},
        {4, "phase Phase3 sub P3Mash sentinels 4"},
        {1, "off attachment"},
        {1, "act 168"},
        {1, "stop mash cue"},
        {1, "play boss A0A8 layer B0D1 flags 1"},
        {1, "play tentacle2 A1A8 layer 5E26D394 flags 1"},
        {1, "activeCam mash focus"},
        {1, "act 1F8"},
        {1, "phase Phase3 sub P3Sentinels sentinels 4"},
        {1, "-- save the scientist"},
        {1, "act 1FC"},
        {1, "act 1BC"},
        {1, "halo tentacle0 0"},
        {1, "halo tentacle1 1"},
        {1, "halo tentacle4 1"},
        {41, "phase Phase3 sub P3SaveScientist sentinels 4"},
        {1, "-- cores 2 and 3"},
        {1, "act 134"},
        {1, "detach core1"},
        {1, "halo tentacle0 0"},
        {1, "halo tentacle1 0"},
        {1, "halo tentacle4 0"},
        {1, "play boss A0A4 layer B0D1 flags 24"},
        {1, "act 1C0"},
        {1, "halo tentacle0 0"},
        {1, "halo tentacle1 0"},
        {1, "halo tentacle4 0"},
        {1, "act 1F8"},
        {1, "halo core1 0"},
        {1, "act 1FC"},
        {1, "act 130"},
        {1, "phase Phase3 sub P3Launcher sentinels 4"},
        {1, "play launcher A140 layer 5E26D394 flags 8"},
        {1, "act 2B0"},
        {1, "act 114"},
        {1, "on magnet"},
        {1, "play magnet A200 layer 5E26D394 flags 8"},
        {1, "play boss A090 layer B0D1 flags 24"},
        {1, "halo launcher 0"},
        {1, "act 118"},
        {1, "play boss A108 layer B0D1 flags 24"},
        {1, "act 124"},
        {1, "play boss A098 layer B0D1 flags 24"},
        {1, "sentinel3 4F9B9739"},
        {1, "sentinel4 4F9B9739"},
        {1, "sentinel5 4F9B9739"},
        {1, "sentinel6 4F9B9739"},
        {1, "off magnet"},
        {1, "act 080"},
        {1, "act 1F8"},
        {1, "light 17 4.00"},
        {1, "light 18 8.00"},
        {1, "on sentinel7"},
        {1, "sentinel7 B94191CB"},
        {1, "mass sentinel7 max"},
        {1, "phase Phase3 sub P3Sentinels spawn P3SpawnSentinels lights LightsFadeIn sentinels 1"},
        {1, "act 134"},
        {1, "detach core2"},
        {1, "halo tentacle0 0"},
        {1, "halo tentacle1 0"},
        {1, "halo tentacle4 0"},
        {1, "light 17 6.00"},
        {1, "light 18 12.00"},
        {1, "halo core2 0"},
        {1, "act 298"},
        {1, "act 1FC"},
        {1, "act 130"},
        {1, "light 17 8.00"},
        {1, "light 18 16.00"},
        {1, "phase Phase3 sub P3Launcher spawn P3SpawnSentinels lights LightsFadeIn sentinels 1"},
        {1, "play launcher A144 layer 5E26D394 flags 8"},
        {1, "act 178"},
        {1, "act 114"},
        {1, "on magnet"},
        {1, "play magnet A200 layer 5E26D394 flags 8"},
        {1, "play boss A090 layer B0D1 flags 24"},
        {1, "light 17 8.00"},
        {1, "light 18 16.00"},
        {1, "halo launcher 1"},
        {1, "phase Phase3 sub P3Launcher spawn P3SpawnSentinels lights LightsFadeOut sentinels 1"},
        {1, "-- finale and death"},
        {1, "sentinel7 4F9B9739"},
        {1, "off magnet"},
        {1, "act 080"},
        {1, "phase Phase3 sub P3Finale sentinels 0"},
        {1, "act 044"},
        {1, "off p3object"},
        {1, "off core0"},
        {1, "off core1"},
        {1, "off core2"},
        {1, "act 048"},
        {1, "manager D4E76127"},
        {1, "hero 50D8B2F6"},
        {1, "hero 7F3E1BEA"},
        {1, "hero 950D48D9"},
        {1, "manager 43F8A0B6"},
        {1, "phase BossDeath sentinels 0"},
    };
    // Compress folds runs of equal neighbouring lines into a count and the line, the form of the
    // golden list. The actual trace is printed only when they differ, so a wanted change can be
    // compared with it entry by entry.
    const auto actual = Compress(Take());
    if (actual != golden)
        Print(actual);
    EXPECT_EQ(actual, golden);
    EXPECT_EQ(Boss().GetProgressStage(), D02::kStageAllCores);
    // The stage must be stored as well as held by the boss, since a restart of the fight can only
    // build on what was stored.
    EXPECT_EQ(muiStoredStage, D02::kStageAllCores);
}

// Never more than four sentinels, even when the record asks for six and
// anyone asks for more spawns.
TEST_F(Destroyer02MidPhase3Test, AtMostFourSentinelsAlive)
{
    InPhase3();
    Steps(60);
    EXPECT_EQ(Boss().GetSentinelCount(), D02::kMaxSentinels);
    // With the list full, the spawning layer has no state at all and is not merely waiting. The
    // three requests that follow must not start it again, and the number of copies shows that no
    // extra sentinel was made and dropped.
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SENTINELS), D02::kNoState);
    for (int i = 0; i < 3; ++i)
        Send(mBoss, D02::kMsgSpawnSentinel, nullptr);
    EXPECT_EQ(Boss().GetSentinelCount(), D02::kMaxSentinels);
    EXPECT_EQ(muiCopies, D02::kMaxSentinels);
}

// A flying sentinel that sinks below 300 counts as finished and leaves the
// list when the spawning starts again.
TEST_F(Destroyer02MidPhase3Test, SunkenSentinelIsRemovedAtTheNextSpawnCycle)
{
    // With a maximum of one, the second sentinel can come only after the first has left the list,
    // so "on sentinel1" proves that the place was freed.
    InPhase3(1);
    Steps(16);
    ASSERT_EQ(Boss().GetSentinelCount(), 1u);
    ASSERT_EQ(Boss().GetSentinel(0).muiState, D02::Sentinel::FLYING);
    // One unit under the limit of 300. The first step afterwards only marks the sentinel as
    // finished; it stays in the list until the spawning begins anew, which the two later steps
    // bring about.
    const BUVector3 low(0, 299, 0);
    GLAPIGameObj::SetPos(Sentinel(0), nullptr, nullptr, nullptr, &low);
    Step();
    EXPECT_EQ(Boss().GetSentinel(0).muiState, D02::Sentinel::FINISHED);
    Take();
    Steps(2);
    const auto trace = Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "sentinel0 4F9B9739"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "on sentinel1"), trace.end());
}

// The stun needs a sentinel launched at the boss, 2 s of phase 3 since its
// start or the last stun, and the boss among its sentinels.
TEST_F(Destroyer02MidPhase3Test, StunRefusedEarlyAndRightAfterAStun)
{
    InPhase3();
    // Together with the step in InPhase3 this stays short of the refusal time, which the next
    // check on the clock makes sure of. The launch is then refused for its timing and not for lack
    // of a sentinel.
    Steps(5);
    ASSERT_GE(Boss().GetSentinelCount(), 1u);
    const GameObjHandle first = Sentinel(0);
    EXPECT_LT(Boss().GetPhase3Clock(), D02::kfStunRefusal);
    LaunchAtBoss(first);
    Step();
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P3_SENTINELS));
    Steps(4);
    HitData hit;
    hit.attacker = first;
    Send(mBoss, D02::kMsgHit, &hit);
    Step();
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P3_STUNNED));
    // The stun sets the clock back to 0 and the step that entered it adds one kStep. A second hit
    // that restarted the stun would leave 0 here, so the same value after it shows that the hit
    // was ignored.
    EXPECT_EQ(Boss().GetPhase3Clock(), kStep);
    // A second sentinel during the stun changes nothing.
    Send(mBoss, D02::kMsgHit, &hit);
    EXPECT_EQ(Boss().GetPhase3Clock(), kStep);
    // A hit by anything else is no stun.
    Steps(int(kStunDuration / kStep) + 8);
    ASSERT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P3_SENTINELS));
    hit.attacker = mHero->GetHandle();
    Send(mBoss, D02::kMsgHit, &hit);
    Step();
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P3_SENTINELS));
}

// With cores left the stun lasts the record's duration and leads back to
// the sentinels; with none left it lasts 6 s and leads to the launcher.
TEST_F(Destroyer02MidPhase3Test, StunLengthAndExitByCoresLeft)
{
    struct Case {
        uint32_t delivered;
        float seconds;
        uint32_t next;
    };
    for (const Case& c :
         {Case{0, kStunDuration, D02::STATE_P3_SENTINELS}, Case{3, D02::kfLastStun, D02::STATE_P3_LAUNCHER}}) {
        SCOPED_TRACE(c.delivered);
        TearDown();
        SetUp();
        InPhase3();
        // Each delivery leads to the launcher. Reporting the end of the centre sweep brings the
        // fight back to the sentinels without playing the attack, so the next core can be
        // delivered, or the stun tried, from the usual state.
        for (uint32_t core = 0; core < c.delivered; ++core) {
            CarryAndDeliver(core);
            AnimEnd(Body(D02::kArgSweepCentreSet));
            Step();
        }
        ASSERT_EQ(Boss().GetCoresRemaining(), 3u - c.delivered);
        // The end of a sweep clears the sentinels, so these steps let a new one come out and also
        // carry the clock past the refusal time. The attacker is taken from the boss's list, since
        // the copy numbers run on after the rebuild.
        Steps(12);
        ASSERT_GE(Boss().GetSentinelCount(), 1u);
        HitData hit;
        hit.attacker = Boss().GetSentinel(0).mhObject;
        Send(mBoss, D02::kMsgHit, &hit);
        Step();
        ASSERT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P3_STUNNED));
        // The step that entered the stun already counts as one, so frames - 1 more is the last
        // moment at which it must still hold. Two further steps carry it over the end without the
        // test depending on the rounding of the division.
        const int frames = int(c.seconds / kStep);
        Steps(frames - 1);
        EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P3_STUNNED));
        Steps(2);
        EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), c.next);
    }
}

// The launcher animation plays once while two cores remain, twice in all by
// the time one remains, three times in all; each with its own animation.
TEST_F(Destroyer02MidPhase3Test, LauncherAnimationCountsByCoresLeft)
{
    InPhase3();
    std::vector<std::string> plays;
    auto attacks = [&](int count) {
        // Reports the recovery's end more often than one attack needs, to show that the surplus
        // ends start nothing. "play launcher " is 14 characters long, so substr(14, 4) cuts out
        // the four digits of the animation.
        for (int i = 0; i < count; ++i)
            AnimEnd(Body(D02::kArgStunRecoverySet));
        for (const std::string& line : Take())
            if (line.rfind("play launcher", 0) == 0)
                plays.push_back(line.substr(14, 4));
    };
    CarryAndDeliver(0);
    Step();
    attacks(3);
    CarryAndDeliver(1);
    Step();
    attacks(3);
    CarryAndDeliver(2);
    Step();
    attacks(3);
    EXPECT_EQ(plays, (std::vector<std::string>{"A13C", "A140", "A144"}));
    // Nine animation ends were sent, three per core, yet only three attacks count: one for each
    // delivery.
    EXPECT_EQ(Boss().GetMagneticAttacks(), 3u);
}

// Left, right or centre of the helipad: a dead band of 10 units either side.
TEST_F(Destroyer02MidPhase3Test, HelipadLocationHasADeadBand)
{
    InPhase3();
    struct Case {
        float x;
        uint32_t location;
    };
    // The limits belong to the centre: exactly 10 on either side is still centre, and 10.01 is the
    // first value outside. Positive x is the right-hand side.
    for (const Case& c :
         {Case{0.0f, D02::HELIPAD_CENTRE}, Case{10.0f, D02::HELIPAD_CENTRE}, Case{10.01f, D02::HELIPAD_RIGHT},
          Case{-10.0f, D02::HELIPAD_CENTRE}, Case{-10.01f, D02::HELIPAD_LEFT}, Case{-500.0f, D02::HELIPAD_LEFT}}) {
        SCOPED_TRACE(c.x);
        const BUVector3 hero(c.x, 0, 30);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &hero);
        EXPECT_EQ(Boss().GetHeroHelipadLocation(), c.location);
    }
}

// The sweep hurts the hero only on the side it swept.
TEST_F(Destroyer02MidPhase3Test, SweepMissesAHeroWhoMovedAside)
{
    InPhase3();
    AnimEnd(Body(D02::kArgMagneticSet));
    // The side is fixed when the magnetic attack ends and compared with the hero's place at the
    // impact. At x = 20 he is on the right of a sweep through the centre, so the list at 0x2BC
    // runs instead of the one at 0x1CC, and no hit is sent to him.
    ASSERT_EQ(Boss().GetHelipadLocation(), uint32_t(D02::HELIPAD_CENTRE));
    Take();
    const BUVector3 aside(20, 0, 0);
    GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &aside);
    Notify(Enums::D02NOTIFY_HELIPAD_IMPACT);
    EXPECT_EQ(Take(), std::vector<std::string>{"act 2BC"});
}

// One counter-attack per mash; a won mash ignores further updates.
TEST_F(Destroyer02MidPhase3Test, OneCounterAttackPerMashAndAWonMashStops)
{
    InPhase3();
    Notify(Enums::D02NOTIFY_MASH);
    Step();
    AnimEnd(Body(D02::kArgMashStartSet));
    Take();
    Steps(6);
    // Each call empties the trace, so it counts the counter-attacks since the call before: one in
    // the first six steps and none in the next six. The end of the tentacle's animation is never
    // reported here, which keeps the dodge warning out of the test.
    auto counters = [this] {
        const auto trace = Take();
        return std::count(trace.begin(), trace.end(), "play boss A1D0 layer B0D1 flags 24");
    };
    EXPECT_EQ(counters(), 1);
    Steps(6);
    EXPECT_EQ(counters(), 0);
    EXPECT_TRUE((Boss().GetBossFlags() & D02::kFlagMashWon) != 0);
    const float cue = mfCueTime;
    Steps(4);
    EXPECT_EQ(mfCueTime, cue);
}

// Animation ends of phase 3 that arrive on another thread wait for the main
// thread.
TEST_F(Destroyer02MidPhase3Test, AnimationEndOffTheMainThreadIsReposted)
{
    InPhase3();
    // Only this answer changes, so the message takes the path for a foreign thread while the test
    // stays on one. It has to be true again before Flush, or the boss would take the delivered
    // message for one from another thread as well.
    mLogic.IsRunningOnMainThread = []() { return false; };
    AnimEnd(Body(D02::kArgStunSet));
    EXPECT_EQ(Take(), std::vector<std::string>{});
    mLogic.IsRunningOnMainThread = []() { return true; };
    Flush();
    EXPECT_EQ(Take(), std::vector<std::string>{"play boss A0A0 layer B0D1 flags 1"});
}

// Pull and delivery need the core the level named first; out of range or
// never named, nothing moves and no core is counted.
TEST_F(Destroyer02MidPhase3Test, CoreNotifiesWithoutACarriedCoreAreIgnored)
{
    InPhase3();
    // Valid numbers run from 1 to 3. Zero is the dangerous one, because subtracting 1 from an
    // unsigned 0 wraps round to a huge index; 4 is the first past the end and 0xFFFFFFFF the
    // largest possible.
    for (uint32_t number : {0u, 4u, 0xFFFFFFFFu}) {
        Act(mBoss, D02::kActionCarryCore, number);
        Notify(Enums::D02NOTIFY_CORE_PULLED);
        Notify(Enums::D02NOTIFY_CORE_DELIVERED);
        Send(mBoss, D02::kMsgCorePullStep, nullptr);
    }
    Step();
    EXPECT_EQ(Boss().GetCoresRemaining(), 3u);
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P3_SENTINELS));
    for (uint32_t i = 0; i < Boss().GetCoreCount(); ++i)
        EXPECT_EQ(Boss().GetCore(i).mbTaken, 0);
}

// The fight camera: the point of interest as the manager receives it, the
// release even when the camera refused its registration, and no wildcard
// release when the record names no camera.
TEST_F(Destroyer02MidPhase3Test, FightCameraRegistrationAndRelease)
{
    struct Case {
        const char* name;
        uint32_t camera;
        bool accepts;
        std::vector<std::string> manager;
    };
    // A refusal leaves out just the second message, 1029BC5E, while the two of the release still
    // come. No object carries the name 0xBAD, so in the last case the point of interest is
    // registered but nothing is released.
    const std::vector<Case> cases = {
        {"accepted", kPhase3CamName, true, {"809781BF", "1029BC5E", "D4E76127", "43F8A0B6"}},
        {"refused", kPhase3CamName, false, {"809781BF", "D4E76127", "43F8A0B6"}},
        {"no camera", 0xBADu, true, {"809781BF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mbCameraAccepts = c.accepts;
        std::vector<std::string> manager;
        std::vector<CameraManagerPOIDetails> pois;
        // Replaces the manager's usual answers, so it has to supply the active camera itself; the
        // mash framing and others look it up this way. The details are copied because the pointer
        // belongs to the sender and the checks run much later.
        Logic(mManager)->mOnMessage = [&](TestLogic&, uint32_t id, void* data) -> uint32_t {
            char text[16];
            std::snprintf(text, sizeof(text), "%08X", id);
            manager.push_back(text);
            if (id == CameraManagerPOI::kMsgRegister)
                pois.push_back(*static_cast<const CameraManagerPOIDetails*>(data));
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = mActiveCam->GetHandle();
            return 1;
        };
        TriggerArgs args = P3Args();
        // Written after P3Args has set the same field, so this value replaces the one from there.
        // The look-at bone is given by name and arrives in the point of interest as the bone's
        // handle, the second word compared below.
        args.U32(D02::kArgPhase3Camera, c.camera).U32(D02::kArgCameraLookAtBone, kReferenceBoneName);
        Make(args);
        Send(mBoss, D02::kMsgActivate, nullptr);
        Flush();
        Step();
        Notify(Enums::D02NOTIFY_TO_PHASE3);
        Step();
        Notify(Enums::D02NOTIFY_DEATH);
        Step();
        Step();
        EXPECT_EQ(manager, c.manager);
        ASSERT_EQ(pois.size(), 1u);
        // The first twelve words are compared as raw bits, so a float must match exactly, and a
        // field that moved within the struct is noticed too. The object's handle comes first and
        // the bone second.
        const uint32_t expected[12] = {
            mBoss->GetHandle(), kReferenceBone,     0, FloatBits(6.2831855f), FloatBits(-1.0f), FloatBits(0.25f),
            FloatBits(0.25f),   FloatBits(2500.0f), 0, 0x01000001u,           0xFFFFFFFFu,      0};
        uint32_t words[12];
        std::memcpy(words, &pois[0], sizeof(words));
        EXPECT_EQ(std::vector<uint32_t>(words, words + 12), std::vector<uint32_t>(expected, expected + 12));
    }
}

// The module keeps the force angle it had when switched off, and its
// proximity state tells the camera the distance or to rest.
TEST_F(Destroyer02MidPhase3Test, CameraModuleForceLookAtAndProximity)
{
    InPhase2();
    Destroyer02MidCameraModule& camera = Boss().GetCamera();
    camera.ForceLookAtObj(true, 0.5f);
    // Switching off passes a different angle, 0.1, to show that it is ignored: 0.5 from the call
    // before is still there.
    camera.ForceLookAtObj(false, 0.1f);
    EXPECT_FALSE(camera.GetForceLookAt());
    EXPECT_EQ(camera.GetForceLookAtAngle(), 0.5f);

    GOGameObj* proximity = Recorder("proximity", 0xD0330);
    Answering(proximity);
    // The hero's two places, 10 and 30 units out, both lie below 400 as plain distances; squared
    // they give 100 and 900, one on each side of it. The limit therefore has to be read as a
    // square, the square of 20 units.
    camera.SetProximity(kNoResourceHandle, 400.0f, proximity->GetHandle());
    camera.SetNextState(Destroyer02MidCameraModule::STATE_PHASE1, 0);
    Take();
    struct Case {
        float x;
        std::string message;
    };
    for (const Case& c : {Case{10.0f, "proximity 7F28FFF1"}, Case{30.0f, "proximity 481B3784"}}) {
        const BUVector3 hero(c.x, 0, 0);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &hero);
        Step();
        const auto trace = Take();
        EXPECT_NE(std::find(trace.begin(), trace.end(), c.message), trace.end()) << c.x;
    }
}

// Phase-3 records that end early or point outside the arguments are read
// as missing: the fight runs without them.
TEST_F(Destroyer02MidPhase3Test, HostilePhase3RecordsAreRefused)
{
    TriggerArgs args = P3Args();
    // The words are overwritten in place once the layout is finished, since the builder writes
    // proper references. Each offset is in bytes and is divided by 4 for the word's index; the
    // word becomes 0x0003FFF0, which leads far beyond the arguments.
    auto* words = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(args.Args()));
    for (size_t offset : {D02::kArgIdleSet, D02::kArgStunSet, D02::kArgMagneticSet, D02::kArgStrikeACentre,
                          D02::kArgStrikeDamage, D02::kArgSweepLeftObjects, D02::kArgMashStartSet})
        words[offset / 4] = 0xFFF0u | (3u << 16);
    Make(args);
    Boss().AddLight(0x11, 10.0f);
    Send(mBoss, D02::kMsgActivate, nullptr);
    Flush();
    Step();
    Notify(Enums::D02NOTIFY_TO_PHASE3);
    // The rest of the test walks through the places where the broken records would be used: the
    // idle set while the phase runs, then the strike, the sweep after the magnetic attack and the
    // start of the mash. Reaching the mash state shows that a missing record does not stop the
    // fight.
    Steps(30);
    Notify(Enums::D02NOTIFY_TENTACLE_STRIKE_A);
    AnimEnd(Body(D02::kArgMagneticSet));
    Notify(Enums::D02NOTIFY_MASH);
    Steps(4);
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P3_MASH));
}

} // namespace Destroyer02MidPhase3Test_cpp
