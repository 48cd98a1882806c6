/*
 * Runs a hunter and its body parts against engine API tables whose entries are swapped for
 * recording or faked ones. The sound tests step a hunter through its sound states and compare the
 * posted events and parameter values as text lines. The unit tests drive a body part directly,
 * with plain game objects and no template copies. The set-up tests send the set-up message to a
 * hunter with every template named, then compare the resulting bones, collision flags and emitter
 * values with fixed expectations. Both swapping fixtures call the base SetUp before swapping, and
 * put the old tables back before the base TearDown.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../HunterRig.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/HunterBodyPart.h"
#include "Gamelogic/Common/Helper/SnapBoneHelper.h"

namespace HunterBodyPartTest_cpp {

// The faked resource lookup hands an event's name back as its handle, so these numbers reappear
// unchanged in the "post" lines.
constexpr uint32_t kFlyStart = 0x5F100001;
constexpr uint32_t kFlyStop = 0x5F100002;
constexpr uint32_t kFlyParameter = 0x5F1000AA;
constexpr uint32_t kSecondStart = 0x5F200001;
constexpr uint32_t kImpactStart = 0x5F300001;
constexpr float kFrame = 1.0f / 60.0f;

// Records sound traffic as trace lines. The replacement functions capture nothing, so they reach
// the running fixture through Sink().
class HunterBodyPartTest : public HunterRig {
protected:
    void SetUp() override
    {
        HunterRig::SetUp();
        // Has to be set before a replaced function can run, since each of them dereferences Sink()
        // without a check.
        Sink() = this;
        mpSavedAudio = gpAPIAudio2;
        mpSavedResource = gpAPIResource;
        // A copy of the whole table, so the entries not replaced below keep working. Other
        // resource types go to the saved table; going through gpAPIResource there would call the
        // replacement again without end.
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Audio events are found under their own name.
            return type == CM_RESOURCE_AUDIO_EVENT ? crc : Sink()->mpSavedResource->FindResourceFromCRC(type, crc);
        };
        gpAPIResource = &mResource;
        mAudio = APIAudio2{};
        // Unlike the resource table, this one is not copied from the installed table: only the two
        // entries set below record anything.
        mAudio.FillNotInit();
        mAudio.TriggerEvent = [](GameObjHandle, GetObjParams*, uint32_t, ResourceHandle event, GameObjHandle,
                                 GetObjParams*, uint32_t) -> AudioHandle {
            Sink()->Note("post " + Hex(event));
            // Counts up before returning, so the first handle is 1 and no two sounds of a test
            // share one.
            return ++Sink()->muiSounds;
        };
        mAudio.SetRTPCValue = [](GameObjHandle, GetObjParams*, uint32_t, uint32_t id, float value, float,
                                 ADAPICurveInterpolation) {
            // The cast drops the fraction, so a line shows only the whole part: 99.9 would be
            // traced as 99.
            Sink()->Note("rtpc " + Hex(id) + " " + std::to_string(static_cast<int>(value)));
        };
        gpAPIAudio2 = &mAudio;
    }

    void TearDown() override
    {
        // The tables go back before Sink() is cleared, so no replaced function can be reached
        // while the pointer is null.
        gpAPIAudio2 = mpSavedAudio;
        gpAPIResource = mpSavedResource;
        Sink() = nullptr;
        HunterRig::TearDown();
    }

    static HunterBodyPartTest*& Sink()
    {
        // Returned by reference, so SetUp and TearDown can assign through the call. One pointer
        // serves the whole class, which works because only one test runs at a time.
        static HunterBodyPartTest* current = nullptr;
        return current;
    }

    GOGameObj* SoundHunter()
    {
        HunterOptions options;
        // Each record is four words: the first is left at kNone here, then start event, stop event
        // and parameter. Only the fly sound has all three.
        options.sounds = {{Hunter::kArgFlySound, {kNone, kFlyStart, kFlyStop, kFlyParameter}},
                          {Hunter::kArgSecondSound, {kNone, kSecondStart, kNone, kNone}},
                          {Hunter::kArgImpactSound, {kNone, kImpactStart, kNone, kNone}}};
        GOGameObj* hunter = MakeHunter(0, options);
        mInfo.mhHunter = hunter->GetHandle();
        Send(hunter, Hunter::kMsgSetUp, &mInfo);
        return hunter;
    }

    // Returns the sounds since the last call. Posts are listed first and parameter changes after
    // them, whatever their real order, so expected lists must be written that way. The clear
    // empties the whole trace, not just the sound lines.
    std::vector<std::string> TakeSounds()
    {
        std::vector<std::string> lines = TraceOf("post ");
        for (const std::string& line : TraceOf("rtpc "))
            lines.push_back(line);
        mTrace.clear();
        return lines;
    }

    HunterInfo mInfo;
    APIAudio2 mAudio;
    APIResource mResource;
    APIAudio2* mpSavedAudio = nullptr;
    APIResource* mpSavedResource = nullptr;
    AudioHandle muiSounds = 0;
};

TEST_F(HunterBodyPartTest, TheSoundRecordsGiveTheThreeSounds)
{
    GOGameObj* hunter = SoundHunter();
    const Hunter& h = *As<Hunter>(hunter);
    struct Case {
        const VariableSFX& sound;
        uint32_t start;
        uint32_t stop;
        uint32_t parameter;
    };
    // Reads the records back field by field. The words left at kNone must arrive as
    // VariableSFX::kNone, and the hunter itself must own all three sounds.
    for (const Case& c : {Case{h.GetFlySound(), kFlyStart, kFlyStop, kFlyParameter},
                          Case{h.GetSecondSound(), kSecondStart, VariableSFX::kNone, VariableSFX::kNone},
                          Case{h.GetImpactSound(), kImpactStart, VariableSFX::kNone, VariableSFX::kNone}}) {
        EXPECT_EQ(c.sound.GetStartEvent(), c.start);
        EXPECT_EQ(c.sound.GetStopEvent(), c.stop);
        EXPECT_EQ(c.sound.GetParameter(), c.parameter);
        EXPECT_EQ(c.sound.GetOwner(), hunter->GetHandle());
    }
}

// A web-rush hit drops the flight velocity by 40 at once: faster than
// 1000 per second at 60 frames a second.
TEST_F(HunterBodyPartTest, ASuddenSpeedChangeStartsTheSecondSoundAtMostOnceASecond)
{
    GOGameObj* hunter = SoundHunter();
    Hunter& h = *As<Hunter>(hunter);
    // Drops whatever creating and setting up the hunter has traced, so the first list holds only
    // the fly state's sounds.
    mTrace.clear();
    h.SetNextState(Hunter::STATE_SFX_FLY, Hunter::SLOT_SOUND);
    // Two frames, yet one start and one parameter line are expected: the start belongs to entering
    // the state, and the value 0 is sent once and not repeated.
    Step({hunter}, kFrame);
    Step({hunter}, kFrame);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"post " + Hex(kFlyStart), "rtpc " + Hex(kFlyParameter) + " 0"}));

    // 40 lost in one frame of 1/60 s is a rate of 2400 per second, well over the limit of 1000, so
    // the second sound starts in this very frame.
    h.CountWebRushHit();
    Step({hunter}, kFrame);
    EXPECT_EQ(TakeSounds(),
              (std::vector<std::string>{"post " + Hex(kSecondStart), "rtpc " + Hex(kFlyParameter) + " 100"}));
    // The smoothed speed covers 12 times the frame time of the gap: 40 * 12 / 60 = 8 after the
    // first frame.
    EXPECT_FLOAT_EQ(h.GetSmoothedFlySpeed(), 40.0f * 12.0f * kFrame);

    // Within the second: no second start, and the unchanged parameter is
    // not sent again.
    h.CountWebRushHit();
    // 50 frames are about 0.83 s, so the new hit still falls within the second that began with the
    // last start.
    for (int i = 0; i < 50; ++i)
        Step({hunter}, kFrame);
    EXPECT_TRUE(TakeSounds().empty());

    // 20 more frames make 70, about 1.17 s, so the wait is over and the next hit may start the
    // sound again. The list below covers these frames too, so exactly one start is allowed in all
    // of them.
    for (int i = 0; i < 20; ++i)
        Step({hunter}, kFrame);
    h.CountWebRushHit();
    Step({hunter}, kFrame);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"post " + Hex(kSecondStart)}));

    // Changing to the ground state posts the fly sound's stop event, and nothing else is sent.
    h.SetNextState(Hunter::STATE_SFX_GROUND, Hunter::SLOT_SOUND);
    Step({hunter}, kFrame);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"post " + Hex(kFlyStop)}));
}

// A long frame moves the smoothed speed onto the speed, never past it; a
// frame without time changes nothing.
TEST_F(HunterBodyPartTest, TheSmoothedSpeedNeverOvershoots)
{
    GOGameObj* hunter = SoundHunter();
    Hunter& h = *As<Hunter>(hunter);
    h.SetNextState(Hunter::STATE_SFX_FLY, Hunter::SLOT_SOUND);
    // The fly state is entered before the hit, so its start event is already out when the trace is
    // cleared.
    Step({hunter}, kFrame);
    h.CountWebRushHit();
    mTrace.clear();
    // The hit is counted but no time passes: the smoothing must not advance and no second sound
    // may start from a change over zero seconds.
    Step({hunter}, 0.0f);
    EXPECT_FLOAT_EQ(h.GetSmoothedFlySpeed(), 0.0f);
    EXPECT_TRUE(TraceOf("post ").empty());
    // 12 * 0.5 is 6 times the gap, which without a limit would carry the speed from 0 to 240. It
    // has to stop at 40.
    Step({hunter}, 0.5f);
    EXPECT_FLOAT_EQ(h.GetSmoothedFlySpeed(), 40.0f);
}

// Uses the rig without swapping tables, so the active and killed states are read from the objects
// the rig makes.
class HunterBodyPartUnitTest : public HunterRig {};

TEST_F(HunterBodyPartUnitTest, TheTimerRunsOnlyWhenArmedAndSwitchesThePartOff)
{
    GOGameObj* hunter = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000001);
    GOGameObj* piece = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000002);
    HunterBodyPart::BonePairs pairs;
    pairs.PushBack({1, 2});
    pairs.PushBack({3, 4});
    HunterBodyPart part;
    part.Initialize(piece->GetHandle(), hunter->GetHandle(), pairs);
    ASSERT_EQ(part.GetSnapCount(), 2u);
    // In a pair, the first number is the bone of the part (the target) and the second the hunter's
    // (the reference). Checking index 1 also shows that the pairs keep their order.
    EXPECT_EQ(part.GetSnap(1).mhTarget, piece->GetHandle());
    EXPECT_EQ(part.GetSnap(1).muiTargetBone, 3u);
    EXPECT_EQ(part.GetSnap(1).mhReference, hunter->GetHandle());
    EXPECT_EQ(part.GetSnap(1).muiReferenceBone, 4u);
    EXPECT_EQ(part.GetFlags(), HunterBodyPart::kStartFlags);

    // Without 0x2 the timer holds.
    part.SetTimer(0.1f);
    // Ten times the timer's length, so a timer that ran here would have expired and switched the
    // piece off.
    part.Update(1.0f);
    EXPECT_FLOAT_EQ(part.GetTimer(), 0.1f);
    EXPECT_TRUE(GLAPIGameObj::IsActive(piece->GetHandle(), nullptr));

    part.SetFlags(part.GetFlags() | HunterBodyPart::kFlagTimerArmed);
    // 0.1 - 0.05 leaves 0.05, so the piece stays on. The next 0.06 takes the timer to about -0.01,
    // which switches the piece off and clears the flag, so it happens once.
    part.Update(0.05f);
    EXPECT_TRUE(GLAPIGameObj::IsActive(piece->GetHandle(), nullptr));
    part.Update(0.06f);
    EXPECT_EQ(part.GetFlags() & HunterBodyPart::kFlagTimedDeactivate, 0u);
    EXPECT_FALSE(GLAPIGameObj::IsActive(piece->GetHandle(), nullptr));
    // An inactive part is skipped.
    part.Update(1.0f);
    // The timer is still near -0.01. Had the last update counted, it would stand near -1.01.
    EXPECT_LT(part.GetTimer(), 0.0f);
    EXPECT_GT(part.GetTimer(), -0.1f);
}

TEST_F(HunterBodyPartUnitTest, APartWithoutAnObjectIsSkippedAndKillsNothing)
{
    HunterBodyPart part;
    // Both flags are set by hand, so the absent object is the only reason left for the timer to
    // stay at 0. The part's destructor then also runs without an object.
    part.SetFlags(HunterBodyPart::kFlagTimedDeactivate | HunterBodyPart::kFlagTimerArmed);
    part.Update(1.0f);
    EXPECT_EQ(part.GetObject(), kNoGameObjHandle);
    EXPECT_FLOAT_EQ(part.GetTimer(), 0.0f);
}

TEST_F(HunterBodyPartUnitTest, ThePartObjectIsKilledWithThePart)
{
    GOGameObj* hunter = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000001);
    GOGameObj* piece = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000002);
    {
        // The inner block ends the part's life before the check: its destructor is what kills the
        // piece. The empty pair list shows that this does not depend on having snaps.
        HunterBodyPart::BonePairs pairs;
        HunterBodyPart part;
        part.Initialize(piece->GetHandle(), hunter->GetHandle(), pairs);
    }
    EXPECT_TRUE(GLAPIGameObj::IsKilled(piece->GetHandle(), nullptr));
}

// A hunter set up again (after a restart) makes its parts again; the
// earlier copy must not stay behind.
TEST_F(HunterBodyPartUnitTest, InitialisingAgainKillsTheEarlierObject)
{
    GOGameObj* hunter = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000001);
    GOGameObj* first = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000002);
    GOGameObj* second = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000003);
    HunterBodyPart::BonePairs pairs;
    pairs.PushBack({1, 2});
    HunterBodyPart part;
    part.Initialize(first->GetHandle(), hunter->GetHandle(), pairs);
    // The second call replaces the snaps as well as the object: the count stays 1, where appending
    // would give 2.
    part.Initialize(second->GetHandle(), hunter->GetHandle(), pairs);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(first->GetHandle(), nullptr));
    EXPECT_FALSE(GLAPIGameObj::IsKilled(second->GetHandle(), nullptr));
    EXPECT_EQ(part.GetSnapCount(), 1u);
}

// Without templates every part stays empty and the hunter runs as before.
TEST_F(HunterBodyPartUnitTest, MissingTemplatesLeaveThePartsEmpty)
{
    // No template words and no settings are given, so the set-up finds nothing to copy, for the
    // parts as well as for the emitter.
    GOGameObj* hunter = MakeHunter(0);
    HunterInfo info;
    info.mhHunter = hunter->GetHandle();
    Send(hunter, Hunter::kMsgSetUp, &info);
    const Hunter& h = *As<Hunter>(hunter);
    for (uint32_t i = 0; i < Hunter::kBodyPartCount; ++i)
        EXPECT_EQ(h.GetBodyPart(i).GetObject(), kNoGameObjHandle) << i;
    EXPECT_EQ(h.GetEmitter(), kNoGameObjHandle);
}

// --- Set-up of the copies ----------------------------------------------------------

// What the set-up does to the copies of the part and emitter templates.
class HunterBodyPartSetUpTest : public HunterRig {
public:
    // One recorded collision flag call: the object and primitive it was for, which function was
    // called, and the flags passed.
    struct Flags {
        GameObjHandle object;
        unsigned int primitive;
        std::string what;
        unsigned int flags;
    };
    std::vector<Flags> mFlags;
    std::vector<GameObjHandle> mCopies;
    std::vector<EmissionParams> mWritten;
    std::vector<uint32_t> mRemovedEmitterFlags;

protected:
    // Template names count up from the base, and the emitter's name lies outside that run. Two
    // primitives per copy show whether the set-up goes past the first.
    static constexpr uint32_t kTemplateBase = 0x7E000000;
    static constexpr uint32_t kEmitterName = 0x7E0000EE;
    static constexpr uint32_t kPrimitives = 2;
    static constexpr uint32_t kCapacity = 64;

    // The cast holds only while the rig in use is this fixture, which is the case from the base
    // SetUp to the base TearDown.
    static HunterBodyPartSetUpTest* T() { return static_cast<HunterBodyPartSetUpTest*>(Rig()); }
    // The bone index the fake model gives a bone name.
    static uint32_t BoneOf(uint32_t crc) { return crc % 251u; }

    void SetUp() override
    {
        HunterRig::SetUp();
        mpSavedGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        // Does not clone anything: it makes a new recorder of the source's type, with 0 in place
        // of a name, and remembers its handle for IsCopy().
        mGameObj.Copy = [](GameObjHandle source, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            const GameObjectTypes_e type = GLAPIGameObj::GetType(source, nullptr);
            const GameObjHandle copy = T()->Recorder("copy", type, 0)->GetHandle();
            T()->mCopies.push_back(copy);
            return copy;
        };
        gpAPIGameObj = &mGameObj;
        mpSaved3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        // Ignores the object, so a bone name gives the same index on a part and on the hunter.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return BoneOf(crc);
        };
        gpAPI3dObj = &m3dObj;
        mpSavedPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        // Only copies have primitives; the hunter and the templates report none.
        mPhysic.ColPrimGetNb = [](GameObjHandle object, GetObjParams*) -> unsigned int {
            return T()->IsCopy(object) ? kPrimitives : 0;
        };
        // These three only record and do not pass the call on, so the list shows the calls in
        // order, not their effect.
        mPhysic.ColPrimCollisionFlagsObjAdd = [](GameObjHandle o, GetObjParams*, unsigned int i, unsigned int f) {
            T()->mFlags.push_back({o, i, "object add", f});
        };
        mPhysic.ColPrimDisableCollisionFlagsAdd = [](GameObjHandle o, GetObjParams*, unsigned int i, unsigned int f) {
            T()->mFlags.push_back({o, i, "disable add", f});
        };
        mPhysic.ColPrimFlagsRemove = [](GameObjHandle o, GetObjParams*, unsigned int i, unsigned int f) {
            T()->mFlags.push_back({o, i, "prim remove", f});
        };
        gpAPIPhysic = &mPhysic;
        mpSavedEmitter = gpAPIEmitter;
        mEmitter = *gpAPIEmitter;
        mEmitter.GetEmissionCount = [](GameObjHandle, GetObjParams*) -> uint32_t { return 2; };
        // Each emission starts from default values with only the capacity set, so other
        // differences in what is written back come from the set-up.
        mEmitter.GetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t, EmissionParams& out) -> bool {
            out = EmissionParams();
            out.capacity = kCapacity;
            return true;
        };
        mEmitter.SetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t, const EmissionParams& in) {
            T()->mWritten.push_back(in);
        };
        mEmitter.RemoveFlags = [](GameObjHandle, GetObjParams*, uint32_t flags) {
            T()->mRemovedEmitterFlags.push_back(flags);
        };
        gpAPIEmitter = &mEmitter;
    }

    void TearDown() override
    {
        gpAPIEmitter = mpSavedEmitter;
        gpAPIPhysic = mpSavedPhysic;
        gpAPI3dObj = mpSaved3dObj;
        gpAPIGameObj = mpSavedGameObj;
        HunterRig::TearDown();
    }

    bool IsCopy(GameObjHandle object) const
    {
        return std::find(mCopies.begin(), mCopies.end(), object) != mCopies.end();
    }

    // A hunter whose eight parts and emitter all have templates.
    GOGameObj* FullHunter()
    {
        // The templates are looked up by name, so they have to exist before the set-up message is
        // sent.
        for (uint32_t i = 0; i < 8; ++i)
            Recorder("template", GAMEOBJ_3DOBJ, kTemplateBase + i);
        Recorder("emitter", GAMEOBJ_EMITTER, kEmitterName);
        HunterOptions options;
        // The names come from two places: numbers 5, 6 and 7 and the emitter from the hunter's own
        // arguments, numbers 0, 1, 2 and 4 from the settings. Number 3 is named in neither, as
        // parts 2 and 3 are copies of one template.
        options.words = {{Hunter::kArgWebPartTemplate, kTemplateBase + 7},
                         {232, kTemplateBase + 5},
                         {236, kTemplateBase + 6},
                         {Hunter::kArgEmitter, kEmitterName}};
        GOGameObj* hunter = MakeHunter(0, options);
        ArgsBuilder settings(0, 64);
        settings.U32(40, kTemplateBase + 0).U32(32, kTemplateBase + 1).U32(48, kTemplateBase + 2);
        settings.U32(56, kTemplateBase + 4);
        mSettings = Words(settings.Build());
        // Points into mSettings, which is a member so that the data outlives this function.
        // Changing the vector's size afterwards would leave the pointer dangling.
        mInfo.mpSettings = reinterpret_cast<const BaseArgs*>(mSettings.data());
        mInfo.mhHunter = hunter->GetHandle();
        Send(hunter, Hunter::kMsgSetUp, &mInfo);
        return hunter;
    }

    HunterInfo mInfo;
    std::vector<uint32_t> mSettings;
    // While a test runs, the global API pointers point at these members, so they must be restored
    // before the fixture is destroyed.
    APIGameObj mGameObj;
    APIGameObj* mpSavedGameObj = nullptr;
    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    APIPhysic mPhysic;
    APIPhysic* mpSavedPhysic = nullptr;
    APIEmitter mEmitter;
    APIEmitter* mpSavedEmitter = nullptr;
};

// Each part's snaps follow the bone table: the part's bone to the hunter's,
// each found by its name; parts 2 and 3 are two copies of one template.
TEST_F(HunterBodyPartSetUpTest, ThePartsFollowTheBoneTable)
{
    GOGameObj* hunter = FullHunter();
    const Hunter& h = *As<Hunter>(hunter);
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    // One row per part, each pair being the part's bone and then the hunter's. Rows 2 and 3 have
    // the same first column, as they share a template, but lead to different hunter bones; in row
    // 3 the first two bones both follow 0x4DC12B8B.
    const Pairs table[8] = {
        {{0x49E9FB35, 0x5F38C05B}},
        {{0x2A0F3ECA, 0x97FB1515},
         {0x8FADD198, 0x8FADD198},
         {0x75A2ECFB, 0x75A2ECFB},
         {0x9335644F, 0x9335644F},
         {0x693A592C, 0x693A592C},
         {0x5F7A6283, 0x5F7A6283},
         {0xA5755FE0, 0xA5755FE0},
         {0x3B16A787, 0x3B16A787},
         {0xC1199AE4, 0xC1199AE4},
         {0xD8E27E4C, 0xD8E27E4C},
         {0x22ED432F, 0x22ED432F}},
        {{0xEABBD431, 0xB7CE16E8},
         {0xB7CE16E8, 0xB7CE16E8},
         {0x55B52F6D, 0x55B52F6D},
         {0xE02B7F67, 0xE02B7F67},
         {0xA14F303D, 0xA14F303D}},
        {{0xEABBD431, 0x4DC12B8B},
         {0xB7CE16E8, 0x4DC12B8B},
         {0x55B52F6D, 0xAFBA120E},
         {0xE02B7F67, 0x1A244204},
         {0xA14F303D, 0x5B400D5E}},
        {{0xCBE8B6DA, 0x61F42BBE}},
        {{0xBCF0AE85, 0xA710E6BB}},
        {{0x65537F97, 0xA710E6BB}},
        {{0xED29E986, 0xA9DA19B7},
         {0x1858B50F, 0xDB4B1B95},
         {0x51C99F49, 0xA14F303D},
         {0xABC6A22A, 0x5B400D5E},
         {0xA32F9962, 0xE791743E},
         {0x5920A401, 0x1D9E495D},
         {0xC7435C66, 0x83FDB13A},
         {0x3D4C6105, 0x79F28C59},
         {0x64034821, 0xA710E6BB},
         {0xFC8D30CC, 0x042899F0}},
    };
    for (uint32_t part = 0; part < 8; ++part) {
        SCOPED_TRACE(part);
        const HunterBodyPart& body = h.GetBodyPart(part);
        ASSERT_TRUE(IsCopy(body.GetObject()));
        // Stops the test on a wrong count, because the loop below indexes the table by the part's
        // own snap count.
        ASSERT_EQ(body.GetSnapCount(), table[part].size());
        for (uint32_t i = 0; i < body.GetSnapCount(); ++i) {
            const SnapBoneHelper& snap = body.GetSnap(i);
            EXPECT_EQ(snap.mhTarget, body.GetObject());
            EXPECT_EQ(snap.muiTargetBone, BoneOf(table[part][i].first)) << i;
            EXPECT_EQ(snap.mhReference, hunter->GetHandle());
            EXPECT_EQ(snap.muiReferenceBone, BoneOf(table[part][i].second)) << i;
        }
    }
    EXPECT_NE(h.GetBodyPart(2).GetObject(), h.GetBodyPart(3).GetObject());
}

// Every primitive of every part copy is prepared as a foreign primitive:
// the part's object collision flags, the disabling flag, and not the
// hunter's own primitive flag.
TEST_F(HunterBodyPartSetUpTest, ThePartCopiesCollideAsForeignPrimitives)
{
    GOGameObj* hunter = FullHunter();
    const Hunter& h = *As<Hunter>(hunter);
    for (uint32_t part = 0; part < 8; ++part) {
        SCOPED_TRACE(part);
        const GameObjHandle object = h.GetBodyPart(part).GetObject();
        for (unsigned int primitive = 0; primitive < kPrimitives; ++primitive) {
            // Kept in call order and compared as a whole, so a missing, additional or reordered
            // call for this primitive fails the test.
            std::vector<std::pair<std::string, unsigned int>> seen;
            for (const Flags& f : mFlags) {
                if (f.object == object && f.primitive == primitive)
                    seen.push_back({f.what, f.flags});
            }
            const std::vector<std::pair<std::string, unsigned int>> expected = {
                {"object add", 512}, {"disable add", 0x4000}, {"prim remove", 1}};
            EXPECT_EQ(seen, expected) << primitive;
        }
    }
}

// The emitter copy: the template is switched off, the copy on; every
// emission is placed in world space with its pool size as rate and the
// hunter's near distances; the copy does not start by itself and dies with
// the hunter.
TEST_F(HunterBodyPartSetUpTest, TheEmitterCopyIsSetUpAndKilledWithTheHunter)
{
    GOGameObj* hunter = FullHunter();
    const GameObjHandle emitter = As<Hunter>(hunter)->GetEmitter();
    ASSERT_TRUE(IsCopy(emitter));
    // The copy was made with 0 as its name, so this lookup finds the template and not the copy.
    EXPECT_FALSE(GLAPIGameObj::IsActive(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, kEmitterName), nullptr));
    EXPECT_TRUE(GLAPIGameObj::IsActive(emitter, nullptr));
    // The faked emitter reports two emissions, so each must have been written back exactly once.
    ASSERT_EQ(mWritten.size(), 2u);
    for (const EmissionParams& params : mWritten) {
        EXPECT_NE(params.flags & 0x100u, 0u);
        // The rate is the capacity of 64 from the faked parameters, as a float.
        EXPECT_FLOAT_EQ(params.rate, static_cast<float>(kCapacity));
        EXPECT_FLOAT_EQ(params.farDistance, 350.0f);
        EXPECT_FLOAT_EQ(params.farFade, 300.0f);
    }
    EXPECT_EQ(mRemovedEmitterFlags, std::vector<uint32_t>{1});
    GLAPIGameObj::Kill(hunter->GetHandle(), nullptr);
    // The emitter's kill follows from the hunter's, so a second pass deals with requests made
    // while the first was taking the hunter down.
    mGameObjMgr->ProcessKillRequests(false);
    mGameObjMgr->ProcessKillRequests(false);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(emitter, nullptr));
}

} // namespace HunterBodyPartTest_cpp
