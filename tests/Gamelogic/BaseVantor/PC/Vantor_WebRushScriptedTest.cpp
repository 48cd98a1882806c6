// The scripted web rush on a fixture "scripted pole": a pole object at the
// origin facing +z, whose argument record carries four directional
// sequences of two steps (front, right, left, back over the wrap) and one
// empty sector, action lists aimed at recorder objects, and the objects that
// play with the hero.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ArgRecord.h"

#include "ContextualLayerShown.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/Vantor_ButtonMash.h"
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"
#include "Gamelogic/BaseVantor/PC/Vantor_WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/WebRushInteractionData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CamPropertyData.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace Vantor_WebRushScriptedTest_cpp {

using M = Vantor_WebRushScripted;
using W = WebRushScripted;

// The time step given to FakeHero::Update. LinkTracksTheBoneAndTheExitKeepsItsVelocity divides by
// it, so its expected speed follows this value.
constexpr float kFrame = 0.05f;
// The animation a played cue reports as its own in an end message: never a
// cue's handle.
constexpr ResourceHandle kCuesOwnAnimation = 0x7FFF0A01;
constexpr uint32_t kPoleName = 0x9013E001;
constexpr uint32_t kListenerName = 0x9013E002;
constexpr uint32_t kObjectAName = 0x9013E003;
constexpr uint32_t kObjectBName = 0x9013E004;
constexpr uint32_t kCameraManager = 0x9013E005;
constexpr uint32_t kRecorderBase = 0x9013F000;
constexpr uint32_t kObjectAnim = 0x0B1A0001;
// Recorders of the action lists, by list.
enum Recorder_e : uint32_t {
    // The values serve as indices into mhRecorders and as offsets from kRecorderBase. REC_EVENT0
    // and REC_EVENT1 must stay adjacent, because PoleRecord adds the event's index to the first,
    // and REC_COUNT must stay last.
    REC_START,
    REC_END,
    REC_SEQUENCEEND,
    REC_TARGETED,
    REC_RUSHENDED,
    REC_EVENT0,
    REC_EVENT1,
    REC_COUNT,
};
constexpr uint32_t kSequenceCount = 5;
constexpr uint32_t kStepsPerSequence = 2;
// Index of the sequence whose sector has no extent. It is the last one, so the four usable
// sequences are 0 to 3.
constexpr uint32_t kEmptySequence = 4;

// The hero animation of a step; its camera animation is the next value.
constexpr uint32_t HeroAnim(uint32_t sequence, uint32_t step)
{
    // Sequences lie 0x100 apart and steps 0x10 apart, so the value following a hero animation is
    // free for its camera animation. Sequence 3, step 1 gives 0x0A000310 for the hero and
    // 0x0A000311 for the camera.
    return 0x0A000000u + sequence * 0x100u + step * 0x10u;
}

// A parameter record laid out by hand: a 12-byte header, fields at fixed
// offsets, and sub-blocks appended after kFieldsEnd.
// A scripted web rush's record: its fields end at 0x80.
class Record : public ArgRecord {
public:
    static constexpr uint32_t kFieldsEnd = 0x80;

    explicit Record(uint32_t type) : ArgRecord(type, kFieldsEnd) {}
};

// Sectors in degrees {yaw min, pitch min, yaw max, pitch max}.
constexpr M::Sector kSectors[kSequenceCount] = {
    {-45.0f, -90.0f, 45.0f, 90.0f},    // 0 front
    {45.0f, -90.0f, 135.0f, 90.0f},    // 1
    {-135.0f, -90.0f, -45.0f, 90.0f},  // 2
    {-200.0f, -90.0f, -160.0f, 90.0f}, // 3 back, over the wrap
    {0.0f, 0.0f, 0.0f, 0.0f},          // 4 empty: never a candidate
};

constexpr uint32_t kActionId = 0x7A000001;

// Lays the whole record out by offsets. The offsets Append returns are still used after later
// Append calls, so they are kept as numbers relative to the record and never as pointers. Without
// sequences the record is complete except for the directional array.
Record PoleRecord(uint32_t nextModule, bool withSequences = true)
{
    Record r(0x5C0F1E00);
    r.Set<float>(W::kArgLandDistance, 3.0f);
    r.Set<uint32_t>(W::kArgNextModule, nextModule);
    r.Set<float>(W::kArgBlendTime, 0.2f);
    r.Set<uint32_t>(W::kArgUseCamera, 1);
    r.Set<uint32_t>(W::kArgCameraCue, 1);
    r.Set<uint32_t>(W::kArgNotifyObjects, 1);
    r.SetActions(W::kArgOnStartActions, kRecorderBase + REC_START, kActionId);
    r.SetActions(W::kArgOnEndActions, kRecorderBase + REC_END, kActionId);
    r.SetActions(W::kArgOnSequenceEndActions, kRecorderBase + REC_SEQUENCEEND, kActionId);
    r.SetActions(W::kArgOnTargetedActions, kRecorderBase + REC_TARGETED, kActionId);
    r.SetActions(W::kArgOnRushEndedActions, kRecorderBase + REC_RUSHENDED, kActionId);
    // Objects: two that play with the hero.
    constexpr uint32_t kObjectSize = 0x18;
    // The array is addressed by its first entry and a stride of 0x18, so the second Append must
    // directly follow this one. Its own result is not needed.
    const uint32_t objects = r.Append(kObjectSize);
    r.Append(kObjectSize);
    r.Set<uint32_t>(objects + W::kObjectName, kObjectAName);
    r.Set<uint32_t>(objects + W::kObjectAnim, kObjectAnim);
    // No cue of its own: StagesSendTheirMessagesAndActions expects such an object's animation
    // under kDefaultObjectCue.
    r.Set<uint32_t>(objects + W::kObjectCue, 0xFFFFFFFFu);
    r.Set<uint32_t>(objects + kObjectSize + W::kObjectName, kObjectBName);
    r.Set<uint32_t>(objects + kObjectSize + W::kObjectAnim, kObjectAnim);
    r.Set<uint32_t>(objects + kObjectSize + W::kObjectCue, 0xFFFFFFFFu);
    r.SetArray(W::kArgObjects, objects, 2);
    // Event actions: two entries {header, u32, actions}.
    constexpr uint32_t kEventSize = 0x14;
    const uint32_t events = r.Append(kEventSize);
    r.Append(kEventSize);
    r.SetArray(W::kArgEventActions, events, 2);
    // The action list sits at 0x10 within an entry of 0x14 bytes, so entry 1 has its list at
    // events + 0x24. Entry i is aimed at REC_EVENT0 + i.
    for (uint32_t i = 0; i < 2; ++i)
        r.SetActions(events + i * kEventSize + 0x10, kRecorderBase + REC_EVENT0 + i, kActionId);
    // Leaving here keeps the sequence array unset, the case in which no animation can be chosen.
    if (!withSequences)
        return r;
    constexpr uint32_t kSequenceSize = 0x20;
    constexpr uint32_t kStepSize = 0x14;
    uint32_t sequences = 0;
    // All five sequence entries are appended before any step. Appending steps in between would
    // break the fixed stride of 0x20 by which the entries are reached.
    for (uint32_t s = 0; s < kSequenceCount; ++s) {
        const uint32_t at = r.Append(kSequenceSize);
        // Only the first offset is kept; the rest follow from the index.
        sequences = s == 0 ? at : sequences;
    }
    r.SetArray(W::kArgDirSequences, sequences, kSequenceCount);
    for (uint32_t s = 0; s < kSequenceCount; ++s) {
        const uint32_t at = sequences + s * kSequenceSize;
        r.Set<float>(at + 0x10, kSectors[s].mfYawMin);
        r.Set<float>(at + 0x14, kSectors[s].mfPitchMin);
        r.Set<float>(at + 0x18, kSectors[s].mfYawMax);
        r.Set<float>(at + 0x1C, kSectors[s].mfPitchMax);
        // Each sequence gets its own pair of steps behind the sequence entries, 0x14 bytes apart.
        // The hero's animation goes to 0x0C of a step and the camera's to 0x10.
        const uint32_t steps = r.Append(kStepSize);
        r.Append(kStepSize);
        for (uint32_t k = 0; k < kStepsPerSequence; ++k) {
            r.Set<uint32_t>(steps + k * kStepSize + 0x0C, HeroAnim(s, k));
            r.Set<uint32_t>(steps + k * kStepSize + 0x10, HeroAnim(s, k) + 1);
        }
        r.SetArray(at + 0x0C, steps, kStepsPerSequence);
    }
    return r;
}

class ScriptedPoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        mhPole = Named(kPoleName);
        mhObjectA = Named(kObjectAName);
        mhObjectB = Named(kObjectBName);
        mhListener = Named(kListenerName);
        for (uint32_t i = 0; i < REC_COUNT; ++i)
            mhRecorders[i] = Named(kRecorderBase + i);
        mhRushCamera = Named(M::kRushCameraName);
        // Grants the rush camera's registration by writing 1 through the data pointer. The handle
        // is the key of the answer, so the camera is named before this.
        mWorld.mAnswers[mhRushCamera] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        // Both bytes of the flags message are recorded; the registration test then reads the first
        // of them.
        mWorld.mSendSizes[VantorWebRushSelector::kMsgSetRushFlags] = 2;
        // Several sequences can accept the same arrival, and one of them is then drawn at random.
        // A fixed seed makes the draw repeatable between runs.
        MathUtil::smRandGen.SetSeed(1);
        ShowAllLayers();
        // These priorities, the tingle requests and the spawn status are static and outlive a
        // test. They start from known values because the registration test checks the priorities
        // going from 0 to 5 and back.
        WebRushGhostManager::smuiMinGhostPriority = 0;
        WebRushGhostManager::smuiMinTapGhostPriority = 0;
        ArkelSenseTingle::ClearRequests();
        ArkelSenseTingle::smbForceDisableTingleFX = false;
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_RESPAWNED;
    }

    void TearDown() override
    {
        // The pole goes before the hero because its module was registered with him.
        mpPole.reset();
        mpHero.reset();
        // The listener is static too; left in place, its handle would reach tests that set no
        // listener.
        WebRushScripted::SetListener(kNoGameObjHandle, 0);
        ArkelSenseTingle::ClearRequests();
        ArkelSenseTingle::smbForceDisableTingleFX = false;
        WebRushGhostManager::smuiMinGhostPriority = 0;
        WebRushGhostManager::smuiMinTapGhostPriority = 0;
        ShowAllLayers();
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
    }

    static GameObjHandle Named(uint32_t name)
    {
        auto* object = new GOGameObj(name, GAMEOBJ_BASE);
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        return object->GetHandle();
    }

    // The pole from that record, its module created by the ghost request
    // with the hero at heroPos and owned by the hero.
    M& MakePole(const Record& record, const BXVector3& heroPos = BXVector3(0.0f, 0.0f, 10.0f))
    {
        // The old pole is destroyed before mRecord is overwritten, since it was built from that
        // record's arguments. A module reference from an earlier call must therefore not be used
        // after this one.
        mpPole.reset();
        mRecord = record;
        mpPole = std::make_unique<WebRushScripted>(mRecord.Args());
        mpPole->Init();
        // The hero has to stand in place before the ghost request is sent, because that request
        // creates the module.
        PlaceHero(heroPos);
        WebRushGhostData ghost{};
        mpPole->HandleMessage(W::kMsgGhostPosition, &ghost);
        M* module = mpPole->GetScriptedModule();
        // A plain expectation, because the ASSERT macros of googletest need a function returning
        // void and this one returns a reference.
        EXPECT_NE(module, nullptr);
        module->SetOwner(mpPole.get(), mhPole);
        module->RegisterOwner(&**mpHero, nullptr, FakeHero::kSelf);
        return *module;
    }

    // Sets the position only; the hero's rotation is always the identity.
    static void PlaceHero(const BXVector3& pos)
    {
        BXMatrix4 at = BXMatrix4::sIdentity;
        at.SetTranslation(pos);
        PlayerData::smHeroPos = at;
    }

    // Calls the module directly and switches no state afterwards. What activation asks for stays
    // pending, so tests read it with GetNextState and drive a state themselves through
    // FakeHero::Update.
    void Activate(M& module)
    {
        LogicModuleEnabled_MsgData enabled{&(*mpHero)->GetWebRush()};
        module.Activate(enabled);
    }

    void EndMainAnim(M& module)
    {
        // As the engine reports it: the cue played, and the animation of
        // its own that the cue played.
        AnimCueEnd_MsgData end;
        // The cue is read afresh on each call. Calling this twice therefore ends step 0 and then
        // step 1, which is a whole sequence of the fixture.
        end.muiCue = module.GetMainAnim();
        end.muiEndedAnim = kCuesOwnAnimation;
        EXPECT_EQ(module.HandleAnimEnd(&end), 1u);
    }

    // Which recorders the actions reached, in order.
    std::vector<uint32_t> ActionsReached() const
    {
        std::vector<uint32_t> reached;
        for (const FakeHeroWorld::Message& message : mWorld.Of(TriggerUtil::kMsgDoAction))
            for (uint32_t i = 0; i < REC_COUNT; ++i)
                if (message.to == mhRecorders[i])
                    reached.push_back(i);
        return reached;
    }

    // Lists the receivers in sending order, one entry per message, so a message sent twice to one
    // object appears twice.
    std::vector<GameObjHandle> Receivers(uint32_t id) const
    {
        std::vector<GameObjHandle> to;
        for (const FakeHeroWorld::Message& message : mWorld.Of(id))
            to.push_back(message.to);
        return to;
    }

    FakeHeroWorld mWorld;
    std::unique_ptr<FakeHero> mpHero;
    Record mRecord{0};
    std::unique_ptr<WebRushScripted> mpPole;
    GameObjHandle mhPole = kNoGameObjHandle;
    GameObjHandle mhObjectA = kNoGameObjHandle;
    GameObjHandle mhObjectB = kNoGameObjHandle;
    GameObjHandle mhListener = kNoGameObjHandle;
    GameObjHandle mhRushCamera = kNoGameObjHandle;
    GameObjHandle mhRecorders[REC_COUNT] = {};
};

// --- Sequence choice ---------------------------------------------------------------------------

TEST(WebRushScriptedSector, TableOfArrivals)
{
    constexpr float kDeg = 3.14159265f / 180.0f;
    struct Case {
        M::Sector sector;
        float yawDeg;
        float pitchDeg;
        bool pitchOnly;
        bool in;
    };
    const Case cases[] = {
        {kSectors[0], 10.0f, 0.0f, false, true},
        {kSectors[0], 60.0f, 0.0f, false, false},
        {kSectors[3], 170.0f, 0.0f, false, true}, // tested as -190
        {kSectors[3], -170.0f, 0.0f, false, true},
        {kSectors[3], 150.0f, 0.0f, false, false}, // -210: outside
        {{45.0f, 0.0f, 135.0f, 30.0f}, 90.0f, 40.0f, false, false},
        {{45.0f, 0.0f, 135.0f, 30.0f}, 90.0f, 20.0f, false, true},
        // Straight above: the yaw does not count.
        {{45.0f, -90.0f, 135.0f, -60.0f}, 0.0f, -89.0f, true, true},
        {{45.0f, -90.0f, 135.0f, -60.0f}, 0.0f, 0.0f, true, false},
        // Bounds given the wrong way round are ordered.
        {{45.0f, 90.0f, -45.0f, -90.0f}, 0.0f, 0.0f, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::IsInSector(c.sector, c.yawDeg * kDeg, c.pitchDeg * kDeg, c.pitchOnly), c.in)
            << c.sector.mfYawMin << ".." << c.sector.mfYawMax << " yaw " << c.yawDeg << " pitch " << c.pitchDeg;
    // Yaw 0 and pitch 0 lie exactly on the bounds of the empty sector, so a pure range check would
    // let them in. AcceptsArrival has to turn the sector down for having no extent, with and
    // without the yaw counting.
    EXPECT_FALSE(M::AcceptsArrival(kSectors[kEmptySequence], 0.0f, 0.0f, false));
    EXPECT_FALSE(M::AcceptsArrival(kSectors[kEmptySequence], 0.0f, 0.0f, true));
}

TEST_F(ScriptedPoleTest, RushesFromFourDirectionsPickTheirSequence)
{
    struct Case {
        BXVector3 hero;
        int32_t sequence;
    };
    // The pole faces +z, so a hero on +z arrives in the front sector, and one on -x in the sector
    // from 45 to 135 degrees. The last two stand about 5.7 degrees to either side of straight
    // behind: near 174.3 and -174.3 degrees. The first is tested as 174.3 - 360 = -185.7, and both
    // then fall within -200 to -160.
    const Case cases[] = {
        {BXVector3(0.0f, 0.0f, 10.0f), 0},  {BXVector3(-10.0f, 0.0f, 0.0f), 1}, {BXVector3(10.0f, 0.0f, 0.0f), 2},
        {BXVector3(0.0f, 0.0f, -10.0f), 3}, {BXVector3(1.0f, 0.0f, -10.0f), 3}, {BXVector3(-1.0f, 0.0f, -10.0f), 3},
    };
    for (const Case& c : cases) {
        M& module = MakePole(PoleRecord(M::NEXTMODULE_FALL), c.hero);
        module.SelectSequence(c.hero);
        EXPECT_EQ(module.GetSequence(), c.sequence) << c.hero.x << "," << c.hero.z;
        EXPECT_EQ(module.GetStep(), 0u);
        EXPECT_EQ(module.GetMainAnim(), HeroAnim(static_cast<uint32_t>(c.sequence), 0));
        EXPECT_EQ(module.GetCameraAnim(), HeroAnim(static_cast<uint32_t>(c.sequence), 0) + 1);
    }
}

TEST_F(ScriptedPoleTest, FromStraightAboveOnlyThePitchCountsAndNoMatchPlaysSequenceZero)
{
    M& module = MakePole(PoleRecord(M::NEXTMODULE_FALL));
    // From above: pitch -90 lies in every used sector; the empty one is never drawn.
    std::vector<bool> drawn(kSequenceCount, false);
    // One draw could hit any of the four matching sequences, so many seeds are tried and the hits
    // collected. All four must turn up within the 32 draws, and index 4 must not.
    for (uint32_t seed = 0; seed < 32; ++seed) {
        MathUtil::smRandGen.SetSeed(seed);
        module.SelectSequence(BXVector3(0.0f, 10.0f, 0.0f));
        // Checked before the cast below: a sequence of -1 would become a huge index into drawn.
        ASSERT_GE(module.GetSequence(), 0);
        drawn[static_cast<uint32_t>(module.GetSequence())] = true;
    }
    EXPECT_EQ(drawn, (std::vector<bool>{true, true, true, true, false}));
    // 147 degrees to either side lies between the sectors.
    constexpr float kGap = 147.0f * 3.14159265f / 180.0f;
    // At 147 degrees the arrival is past the side sector's end at 135 and short of the back
    // sector, which starts at 160. On the other side -147 lies between -160 and -135. Neither
    // matches, and the choice falls back to sequence 0.
    for (const float side : {1.0f, -1.0f}) {
        module.SelectSequence(BXVector3(side * 10.0f * std::sin(kGap), 0.0f, 10.0f * std::cos(kGap)));
        EXPECT_EQ(module.GetSequence(), 0) << "side " << side;
        EXPECT_EQ(module.GetMainAnim(), HeroAnim(0, 0));
    }
}

TEST_F(ScriptedPoleTest, NoArraysLeaveTheAnimationsUnsetAndActivateLeavesAtOnce)
{
    M& module = MakePole(PoleRecord(M::NEXTMODULE_FALL, false));
    module.SelectSequence(BXVector3(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(module.GetMainAnim(), kNoResourceHandle);
    EXPECT_EQ(module.GetCameraAnim(), kNoResourceHandle);
    // Plays made while the pole was set up are dropped, so the loop sees those of the activation.
    // Plays on other cues are allowed there, since the record still lists its two objects.
    mWorld.mPlays.clear();
    Activate(module);
    for (const FakeHeroWorld::Play& play : mWorld.mPlays)
        EXPECT_NE(play.cue, M::kHeroCue) << "nothing is played on the hero's cue";
    // With nothing to play no end message would ever come, so activation itself chooses the next
    // module and requests the swap state.
    EXPECT_TRUE(module.IsChanging());
    EXPECT_EQ(module.GetNextModule(), &(*mpHero)->GetFall());
    EXPECT_EQ(module.GetNextState(0), M::STATE_SWAPMODULE);
}

// --- Stages ------------------------------------------------------------------------------------

TEST_F(ScriptedPoleTest, StagesSendTheirMessagesAndActions)
{
    // Makes the world keep the whole property set sent with the clear message, which is read back
    // as a CamPropertySet near the end of this test.
    mWorld.mSendSizes[CameraMsg::kPropertyClear] = sizeof(CamPropertySet);
    WebRushScripted::SetListener(mhListener, 1);
    M& module = MakePole(PoleRecord(M::NEXTMODULE_NONE));
    mWorld.mMessages.clear();

    // Chosen, then landed on.
    WebRushGhost ghost;
    // The chosen message is answered by filling in the ghost: the land type, and the distance 3.0
    // from the pole's record.
    mpPole->HandleMessage(W::kMsgChosen, &ghost);
    EXPECT_EQ(ghost.Register.LandType, W::kScriptedLandType);
    EXPECT_FLOAT_EQ(ghost.LandDistance, 3.0f);
    WebRushInteractionData land;
    // Landing hands back the verdict to run a module together with a pointer to it. It is the same
    // module MakePole returned, so the landing creates no second one.
    mpPole->HandleMessage(W::kMsgWebRushLand, &land);
    EXPECT_EQ(land.mucVerdict, WebRushInteractionData::kRunModule);
    EXPECT_EQ(land.mpModule, &module);
    EXPECT_EQ(ActionsReached(), std::vector<uint32_t>{REC_TARGETED});

    // Activation.
    mWorld.mMessages.clear();
    Activate(module);
    EXPECT_EQ(ActionsReached(), std::vector<uint32_t>{REC_START});
    // The two objects are told in the order of the record's list.
    EXPECT_EQ(Receivers(M::kMsgObjectsStart), (std::vector<GameObjHandle>{mhObjectA, mhObjectB}));
    ASSERT_EQ(mWorld.Of(CameraMsg::kRegister).size(), 1u);
    EXPECT_TRUE(mWorld.Of(CameraMsg::kRegister)[0].posted);
    EXPECT_EQ(Receivers(CameraWebRush::kMsgStepAnimated), std::vector<GameObjHandle>{mhRushCamera});
    EXPECT_EQ(Receivers(CameraWebRush::kMsgSnap), std::vector<GameObjHandle>{mhRushCamera});
    ASSERT_EQ(Receivers(M::kListenerActivated), std::vector<GameObjHandle>{mhListener});
    EXPECT_FALSE(LayerShown(CONTEXTUALLAYER_SCRIPTED));
    // The link state is only requested here, as the fixture does not switch states; the sequence
    // has been picked during activation, with the hero at +z.
    EXPECT_EQ(module.GetNextState(0), M::STATE_LINK);
    EXPECT_EQ(module.GetSequence(), 0);
    // The two object animations play under the default cue.
    uint32_t objectPlays = 0;
    for (const FakeHeroWorld::Play& play : mWorld.mPlays)
        objectPlays += play.cue == M::kDefaultObjectCue && play.resource == kObjectAnim ? 1 : 0;
    EXPECT_EQ(objectPlays, 2u);

    // Event actions by index; an index past the list fires nothing.
    mWorld.mMessages.clear();
    // The indices run 1, 0, 2 against a list of two entries. Recorders 1 and 0 answer in that
    // order, which shows that the index selects the list, and 2 is dropped.
    for (uint32_t k : {1u, 0u, 2u}) {
        std::vector<uint8_t> bytes(16, 0);
        // A parameter block made by hand: its size of 16 bytes, the type, a 1, and the event's
        // index as the single value behind the 12-byte header.
        const uint32_t header[4] = {16, M::kEventActions, 1, k};
        std::memcpy(bytes.data(), header, sizeof(header));
        GLParamBlock block;
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(bytes.data()));
        AnimEvent_MsgData event{0, M::kEventActions, 0, &block, 0.0f};
        module.HandleAnimEvent(&event);
    }
    EXPECT_EQ(ActionsReached(), (std::vector<uint32_t>{REC_EVENT1, REC_EVENT0}));

    // Both steps end: the second plays, then the sequence ends.
    mWorld.mMessages.clear();
    // The first end moves on to step 1 and sends the camera its next animation. The message list
    // was cleared just before, so exactly one such message is expected.
    EndMainAnim(module);
    EXPECT_EQ(module.GetStep(), 1u);
    EXPECT_EQ(module.GetMainAnim(), HeroAnim(0, 1));
    EXPECT_EQ(mWorld.Of(CameraHolder::kMsgPlayCameraAnim).size(), 1u);
    // No step is left, so this end closes the sequence. The sequence-end list runs before the end
    // list, and with no next module the ending work is done at once.
    EndMainAnim(module);
    EXPECT_EQ(ActionsReached(), (std::vector<uint32_t>{REC_SEQUENCEEND, REC_END}));
    EXPECT_EQ(Receivers(M::kMsgObjectsEnd), (std::vector<GameObjHandle>{mhObjectA, mhObjectB}));
    EXPECT_EQ(mWorld.Of(CameraMsg::kUnregister).size(), 1u);
    // The end clears the field of view the rush camera held at its priority.
    const auto clear = mWorld.Of(CameraMsg::kPropertyClear);
    ASSERT_EQ(clear.size(), 1u);
    const CamPropertySet cleared = FakeHeroWorld::PayloadAs<CamPropertySet>(clear[0]);
    EXPECT_EQ(cleared.muiProperty, CAMPROPERTY_FOV);
    EXPECT_EQ(cleared.muiPriority, M::kCameraPriority);
    EXPECT_TRUE(module.IsFinished());
    EXPECT_FALSE(module.IsChanging());
    EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_SCRIPTED));

    // Switched off: the listener hears both, InternalDeactivate does not run twice.
    mWorld.mMessages.clear();
    // The rush is already finished here. The switch-off may still inform the listener, but must
    // not unregister the camera or fire action lists again.
    LogicModuleDisabled_MsgData disabled{&(*mpHero)->GetGroundMove()};
    module.HandleMessage(LogicModuleDisabled_MsgData::kMsgId, &disabled);
    EXPECT_EQ(Receivers(M::kListenerGhostUnloaded), std::vector<GameObjHandle>{mhListener});
    EXPECT_EQ(Receivers(M::kListenerDeactivated), std::vector<GameObjHandle>{mhListener});
    EXPECT_TRUE(mWorld.Of(CameraMsg::kUnregister).empty());
    EXPECT_TRUE(ActionsReached().empty());
}

// Cameras following the hero follow the placement while he plays on the
// cue; a camera answers the object it follows, never an animation.
TEST_F(ScriptedPoleTest, CamerasFollowingTheHeroAreMovedWithHim)
{
    constexpr GameObjHandle kHeroHandle = 0x9013E100;
    constexpr GameObjHandle kActiveCamera = 0x9013E101;
    constexpr GameObjHandle kSourceCamera = 0x9013E102;
    constexpr ResourceHandle kRunning = 0x0C0FFEE0;
    struct Case {
        GameObjHandle anchor;
        ResourceHandle playing;
        bool moved;
    };
    // The cameras move only if the active one is anchored to the hero's own object and something
    // plays on his cue. The second row anchors it to the playing animation's handle, the third to
    // a handle one off, and the fourth leaves the cue empty.
    const Case cases[] = {
        {kHeroHandle, kRunning, true},
        {kRunning, kRunning, false},
        {kHeroHandle + 1, kRunning, false},
        {kHeroHandle, kNoResourceHandle, false},
    };
    // His tree on his own object, as when he runs.
    (*mpHero)->GetAnimTree() = AnimTreeHelper(AnimTreeHelper::kOwnTree, kHeroHandle);
    for (const Case& c : cases) {
        M& module = MakePole(PoleRecord(M::NEXTMODULE_NONE));
        mWorld.mPlaying[M::kHeroCue] = c.playing;
        // The manager returns handles by writing them through the data pointer, one for the active
        // camera and one for the camera a transition comes from.
        mWorld.mAnswers[kCameraManager] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = kActiveCamera;
            if (id == CameraMsg::kGetTransitionSource)
                *static_cast<GameObjHandle*>(data) = kSourceCamera;
            return 1;
        };
        // The anchor is captured by value, as the stored answer can outlive this pass of the loop.
        // Only the active camera is given an anchor; the source camera is expected to move along
        // with it.
        mWorld.mAnswers[kActiveCamera] = [anchor = c.anchor](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetAnchor)
                *static_cast<GameObjHandle*>(data) = anchor;
            return 1;
        };
        mWorld.mMessages.clear();
        Activate(module);
        // When they are moved, the active camera comes first and the transition's source second.
        const std::vector<GameObjHandle> expected =
            c.moved ? std::vector<GameObjHandle>{kActiveCamera, kSourceCamera} : std::vector<GameObjHandle>{};
        EXPECT_EQ(Receivers(CameraMsg::kApplyPlayAndMove), expected) << std::hex << c.anchor << " " << c.playing;
    }
}

TEST_F(ScriptedPoleTest, RushEndedElsewhereFiresItsActionsAndTellsTheListener)
{
    WebRushScripted::SetListener(mhListener, 1);
    MakePole(PoleRecord(M::NEXTMODULE_NONE));
    mWorld.mMessages.clear();
    // Sent to the pole without any activation before it: the actions and the listener's copy of
    // the message do not depend on the module running.
    mpPole->HandleMessage(W::kMsgNoLongerTarget, nullptr);
    EXPECT_EQ(ActionsReached(), std::vector<uint32_t>{REC_RUSHENDED});
    EXPECT_EQ(Receivers(W::kMsgNoLongerTarget), std::vector<GameObjHandle>{mhListener});
}

// --- Hand-over ---------------------------------------------------------------------------------

TEST_F(ScriptedPoleTest, NextModuleHandOverTable)
{
    // The values double as indices into the expected array below, so both must keep the same
    // order, with NONE on the null entry.
    enum Expect { NONE, WALLIDLE, PERCH, VPERCH, FALL, AERIAL, GROUND };
    struct Case {
        uint32_t next;
        Expect module;
        bool gravity;
    };
    // Codes 4 to 6 lead to modules that need gravity back, and codes 1 to 3 to ones that leave it
    // alone. Code 7 lies past the known ones and is treated like 0, no next module.
    const Case cases[] = {
        {0, NONE, false}, {1, WALLIDLE, false}, {2, PERCH, false}, {3, VPERCH, false},
        {4, FALL, true},  {5, AERIAL, true},    {6, GROUND, true}, {7, NONE, false},
    };
    for (const Case& c : cases) {
        M& module = MakePole(PoleRecord(c.next));
        Vantor& hero = **mpHero;
        BaseObject* const expected[] = {
            nullptr,         &hero.GetWallIdle(),   &hero.GetPerch(),     &hero.GetVerticalPerch(),
            &hero.GetFall(), &hero.GetAerialFall(), &hero.GetGroundMove()};
        Activate(module);
        // Gravity is zeroed after the activation, so a value found at the end was set by the
        // hand-over, and a row without gravity can be recognised by the zero that stays.
        mWorld.mParams.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        // Two ends, one for each step of the sequence; the next module is chosen after the second.
        EndMainAnim(module);
        EndMainAnim(module);
        EXPECT_EQ(module.GetNextModule(), expected[c.module]) << "next " << c.next;
        if (c.module == NONE) {
            // Without a next module the slot asks for a special state, which means leaving and not
            // swapping, so no update is run for these rows.
            EXPECT_EQ(module.GetNextState(0), BaseObject::kFirstSpecialState) << "next " << c.next;
            EXPECT_TRUE(module.IsFinished());
            continue;
        }
        EXPECT_EQ(module.GetNextState(0), M::STATE_SWAPMODULE);
        // Runs the requested swap state by hand, since nothing in this fixture carries out state
        // requests. The hero learns of his next main module in this update.
        FakeHero::Update(module, M::STATE_SWAPMODULE, kFrame);
        if (c.module != WALLIDLE) {
            EXPECT_EQ(mpHero->NextMain(), expected[c.module]) << "next " << c.next;
        }
        EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, c.gravity ? M::kfGravity : 0.0f) << "next " << c.next;
    }
}

// --- Contextual registration -------------------------------------------------------------------

// A register event naming the two play objects; the second answers done.
struct RegisterEvent {
    RegisterEvent()
    {
        // These 32 bytes give the block its size, type and a 1, and leave the rest zero. The name
        // array is then written over the zeros.
        const uint32_t words[8] = {sizeof(bytes), 0xA12A08EA, 1, 0, 0, 0, 0, 0};
        std::memcpy(bytes, words, sizeof(words));
        const uint16_t offset = 8;
        const uint16_t count = 2;
        // The array field at byte 20 holds a 16-bit offset followed by a 16-bit count at 22. The
        // offset counts from the field itself: 20 + 8 = 28, where the two names start, and 28 + 2
        // * 4 = 36 is the size of the buffer.
        std::memcpy(bytes + 20, &offset, sizeof(offset));
        std::memcpy(bytes + 22, &count, sizeof(count));
        const uint32_t names[2] = {kObjectAName, kObjectBName};
        std::memcpy(bytes + 28, names, sizeof(names));
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(bytes));
        // The event holds a pointer to the block member of this same object. A copied
        // RegisterEvent would still point into the original, so tests build it in place and keep
        // it alive during the call.
        event = {0, M::kEventRegisterGhost, 0, &block, 0.0f};
    }
    // Aligned to four bytes because the buffer is read as a BaseArgs.
    alignas(4) uint8_t bytes[36] = {};
    GLParamBlock block;
    AnimEvent_MsgData event{};
};

TEST_F(ScriptedPoleTest, RegisterAndUnloadAreSymmetricEvenWhenTheTingleIsRefused)
{
    // Undone by the unload event, then by the switch-off without one.
    for (const bool refused : {false, true}) {
        M& module = MakePole(PoleRecord(M::NEXTMODULE_NONE));
        WebRushScripted::SetListener(mhListener, 1);
        ArkelSenseTingle::smbForceDisableTingleFX = refused;
        // Object B reports itself done by writing 1 through the data pointer. Object A gets no
        // such answer and counts as not done, so the same registration switches A on and B off.
        mWorld.mAnswers[mhObjectB] = [](uint32_t id, void* data) -> uint32_t {
            if (id == M::kMsgIsDone)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        // Both ways of undoing run on the same module, so the second pass also shows that it can
        // register again after an unload.
        for (const bool byEvent : {true, false}) {
            const std::string at = std::string(refused ? "refused" : "started") + (byEvent ? " event" : " switch-off");
            // Hides the layer first, as activation does, so that finding it shown afterwards
            // proves the registration did it.
            ContextualGhostManager::smBitContextualLayer &= ~(1u << CONTEXTUALLAYER_SCRIPTED);
            mWorld.mMessages.clear();
            RegisterEvent reg;
            EXPECT_EQ(module.HandleAnimEvent(&reg.event), 1u);
            // A refused tingle leaves kRefused as the handle, yet the registration must go through
            // in full: the layer, priorities, objects and listener are checked the same in both
            // cases.
            EXPECT_EQ(module.GetTingleHandle() == ArkelSenseTingle::kRefused, refused) << at;
            EXPECT_TRUE(module.IsGhostRegistered()) << at;
            EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_SCRIPTED)) << at;
            EXPECT_EQ(WebRushGhostManager::smuiMinGhostPriority, 5u) << at;
            EXPECT_EQ(WebRushGhostManager::smuiMinTapGhostPriority, 5u) << at;
            // Both objects are counted, including the one that was switched off, so that both are
            // given up again at the unload.
            EXPECT_EQ(module.GetActivatedObjCount(), 2u) << at;
            EXPECT_TRUE(GLAPIGameObj::IsActive(mhObjectA, nullptr)) << at << ": not done, switched on";
            EXPECT_FALSE(GLAPIGameObj::IsActive(mhObjectB, nullptr)) << at << ": done, switched off";
            EXPECT_EQ(Receivers(M::kListenerGhostRegistered), std::vector<GameObjHandle>{mhListener}) << at;
            const auto on = mWorld.Of(VantorWebRushSelector::kMsgSetRushFlags);
            ASSERT_EQ(on.size(), 1u) << at;
            // The message carries two bytes, and just the first one is compared: 1 on registering,
            // 0 on unloading.
            EXPECT_EQ(FakeHeroWorld::PayloadAs<uint8_t>(on[0]), 1) << at;

            mWorld.mMessages.clear();
            if (byEvent) {
                // The unload event needs no parameter block; what to undo is known from the
                // registration the module holds.
                AnimEvent_MsgData unload{0, M::kEventUnloadGhost, 0, nullptr, 0.0f};
                EXPECT_EQ(module.HandleAnimEvent(&unload), 1u);
                EXPECT_FALSE(LayerShown(CONTEXTUALLAYER_SCRIPTED)) << at;
            } else {
                LogicModuleDisabled_MsgData disabled{&(*mpHero)->GetGroundMove()};
                module.HandleMessage(LogicModuleDisabled_MsgData::kMsgId, &disabled);
            }
            EXPECT_FALSE(module.IsGhostRegistered()) << at;
            EXPECT_EQ(WebRushGhostManager::smuiMinGhostPriority, 0u) << at;
            EXPECT_EQ(WebRushGhostManager::smuiMinTapGhostPriority, 0u) << at;
            EXPECT_EQ(module.GetActivatedObjCount(), 0u) << at;
            EXPECT_FALSE(GLAPIGameObj::IsActive(mhObjectA, nullptr)) << at;
            EXPECT_EQ(Receivers(M::kListenerGhostUnloaded), std::vector<GameObjHandle>{mhListener}) << at;
            const auto off = mWorld.Of(VantorWebRushSelector::kMsgSetRushFlags);
            // More than one flags message is allowed on the way out, and each must carry 0.
            // Requiring at least one keeps the loop from passing on an empty list.
            ASSERT_FALSE(off.empty()) << at;
            for (const FakeHeroWorld::Message& flags : off)
                EXPECT_EQ(FakeHeroWorld::PayloadAs<uint8_t>(flags), 0) << at;
            // The tingle is free again in all four combinations, also where it was refused and
            // there was none to stop.
            EXPECT_EQ(ArkelSenseTingle::smuiCurrentHandle, ArkelSenseTingle::kFreeHandle) << at;
            // A second unload changes nothing.
            mWorld.mMessages.clear();
            // With nothing registered the call must return without sending flags, because the
            // event and the switch-off can both lead to it.
            module.UnloadRegisteredGhost();
            EXPECT_TRUE(mWorld.Of(VantorWebRushSelector::kMsgSetRushFlags).empty()) << at;
        }
    }
}

TEST_F(ScriptedPoleTest, SecondRegistrationReplacesTheFirst)
{
    M& module = MakePole(PoleRecord(M::NEXTMODULE_NONE));
    RegisterEvent first;
    RegisterEvent second;
    module.HandleAnimEvent(&first.event);
    const uint32_t firstHandle = module.GetTingleHandle();
    module.HandleAnimEvent(&second.event);
    // The new handle shows that a second tingle was started in place of the first. The object
    // count stays at 2 and does not grow to 4, and a single unload is enough to free everything.
    EXPECT_NE(module.GetTingleHandle(), firstHandle);
    EXPECT_EQ(module.GetActivatedObjCount(), 2u);
    AnimEvent_MsgData unload{0, M::kEventUnloadGhost, 0, nullptr, 0.0f};
    EXPECT_EQ(module.HandleAnimEvent(&unload), 1u);
    EXPECT_FALSE(module.IsGhostRegistered());
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentHandle, ArkelSenseTingle::kFreeHandle);
}

// --- Ropes -------------------------------------------------------------------------------------

TEST_F(ScriptedPoleTest, RopeIndexBeyondTheSlotsIsIgnored)
{
    M& module = MakePole(PoleRecord(M::NEXTMODULE_NONE));
    struct {
        BaseArgs header{};
        uint32_t hand = 0;
        // Valid slots are 0 and 1, so 2 is the first index past them.
        uint32_t index = 2;
        uint32_t hasEnd = 0;
        uint32_t end = 0;
    } start;
    // The header is filled in once the struct's type is complete, since its first field is the
    // size of the whole argument block.
    start.header = {sizeof(start), 0, 1};
    WebRopeData data;
    module.CreateWebRope(reinterpret_cast<const ParamDescBlocks::StartWebRopeArgs*>(&start), data);
    EXPECT_EQ(module.GetWebRope(0), kNoGameObjHandle);
    EXPECT_EQ(module.GetWebRope(1), kNoGameObjHandle);
    struct {
        BaseArgs header{};
        uint32_t hand = 0;
        uint32_t index = 7;
    } stop;
    stop.header = {sizeof(stop), 0, 1};
    // Stopping with an index far out of range must neither touch memory outside the slots nor
    // change slot 0.
    module.DestroyWebRope(reinterpret_cast<const ParamDescBlocks::StopWebRopeArgs*>(&stop));
    EXPECT_EQ(module.GetWebRope(0), kNoGameObjHandle);
}

TEST_F(ScriptedPoleTest, LinkRequestsFollowLinkEachFrame)
{
    // The loop value is both the switch written to the record and the number of link requests
    // expected after one update: none for 0, one for 1.
    for (const uint32_t each : {0u, 1u}) {
        Record record = PoleRecord(M::NEXTMODULE_FALL);
        // Changed before MakePole is called, because that copies the record and builds the pole
        // from the copy.
        record.Set<uint32_t>(W::kArgLinkEachFrame, each);
        M& module = MakePole(record);
        Activate(module);
        // Activation's own messages are dropped, so a request found below comes from the link
        // state's update.
        mWorld.mMessages.clear();
        FakeHero::Update(module, M::STATE_LINK, kFrame);
        const auto requests = mWorld.Of(M::kMsgForceLink);
        ASSERT_EQ(requests.size(), each) << "LinkEachFrame " << each;
        if (each != 0) {
            EXPECT_TRUE(requests[0].posted);
            EXPECT_EQ(requests[0].to, FakeHero::kSelf);
        }
    }
}

// The sequence's last speed of the tracked bone carries into the aerial fall.
TEST_F(ScriptedPoleTest, LinkTracksTheBoneAndTheExitKeepsItsVelocity)
{
    M& module = MakePole(PoleRecord(M::NEXTMODULE_AERIALFALL));
    const uint32_t bone = (*mpHero)->GetBone(M::kTrackedBone);
    // The bone is placed before the activation, so the first link update has a known position to
    // measure from.
    mWorld.mBones[bone] = BUVector3(0.0f, 0.0f, 0.0f);
    Activate(module);
    mWorld.mBones[bone] = BUVector3(1.0f, 0.0f, 0.0f);
    FakeHero::Update(module, M::STATE_LINK, kFrame);
    // The bone moves by 1 in 0.05 s, a raw speed of 20. Expected is half of that, 0.5 / 0.05 = 10,
    // so the first update does not take over the full measured speed.
    EXPECT_FLOAT_EQ(module.GetBoneVelocity().x, 0.5f / kFrame);
    EndMainAnim(module);
    EndMainAnim(module);
    // No update runs between the measurement and the two ends, so the hero leaves with the same
    // speed of 10.
    EXPECT_FLOAT_EQ(mWorld.mVelocity.x, 0.5f / kFrame);
    EXPECT_EQ((*mpHero)->GetAerialFall().GetEntryParams().mbNoIntro, 0);
}

TEST_F(ScriptedPoleTest, ButtonMashTakesTheRopesOverOthersKillThem)
{
    M& module = MakePole(PoleRecord(M::NEXTMODULE_NONE));
    // The real button mash: it must be handed the ropes as itself.
    Vantor_ButtonMash mash;
    const GameObjHandle first = module.GetWebRope(0);
    const GameObjHandle second = module.GetWebRope(1);
    LogicModuleDisabled_MsgData toMash{&mash};
    module.DestroyAllWepRopes(&toMash);
    EXPECT_EQ(mash.GetWebRope(0), first);
    EXPECT_EQ(mash.GetWebRope(1), second);
    EXPECT_EQ(module.GetWebRope(0), kNoGameObjHandle);
    M& again = MakePole(PoleRecord(M::NEXTMODULE_NONE));
    const GameObjHandle third = again.GetWebRope(0);
    Vantor_StagedEvent staged;
    LogicModuleDisabled_MsgData toStaged{&staged};
    again.DestroyAllWepRopes(&toStaged);
    EXPECT_EQ(staged.GetWebRope(0), third);
    EXPECT_EQ(again.GetWebRope(0), kNoGameObjHandle);
}

TEST_F(ScriptedPoleTest, ObjectsKeepFiveAndNoMovePosCreatesNoModule)
{
    Record record(0x5C0F1E01);
    constexpr uint32_t kObjectSize = 0x18;
    // Keeps the first entry's offset for the array; the other six follow it without a gap, as
    // nothing else is appended in the loop.
    uint32_t first = 0;
    for (uint32_t i = 0; i < 7; ++i) {
        const uint32_t at = record.Append(kObjectSize);
        first = i == 0 ? at : first;
        record.Set<uint32_t>(at + W::kObjectName, kObjectAName);
    }
    record.SetArray(W::kArgObjects, first, 7);
    record.Set<uint32_t>(W::kArgNoMovePos, 1);
    mRecord = record;
    // Built directly and not through MakePole, which expects a module to come out of the ghost
    // request.
    mpPole = std::make_unique<WebRushScripted>(mRecord.Args());
    mpPole->Init();
    // Seven entries are given, but the pole keeps no more than kMaxObjectAnims of them.
    EXPECT_EQ(mpPole->GetObjectAnimCount(), W::kMaxObjectAnims);
    BXVector3 pos;
    mpPole->HandleMessage(W::kMsgGetMovePos, &pos);
    // Infinity on all three axes is the answer for having no move position. A caller must test for
    // it before using the point, and asking does not create the scripted module.
    EXPECT_TRUE(std::isinf(pos.x) && std::isinf(pos.y) && std::isinf(pos.z));
    EXPECT_EQ(mpPole->GetScriptedModule(), nullptr);
}

TEST_F(ScriptedPoleTest, DoneFollowsItsActionAndRespawnWhileDodgeActionsNeedTheirBlock)
{
    MakePole(PoleRecord(M::NEXTMODULE_NONE));
    // An action block as the pole reads it: the common header with size, type and a 1, then one
    // value. Here the 1 at its end sets the pole to done.
    struct {
        BaseArgs header;
        uint32_t value;
    } action{{sizeof(action), W::kActionDone, 1}, 1};
    ActionContext context(mhListener, 0);
    context.mpAction = &action.header;
    EXPECT_EQ(mpPole->HandleAction(&context), 1u);
    uint8_t done = 0;
    mpPole->HandleMessage(W::kMsgIsDone, &done);
    EXPECT_EQ(done, 1);
    // A respawn takes the done state back. The variable still holds 1 from the first question, so
    // reading 0 shows that the pole wrote a new answer.
    mpPole->HandleMessage(W::kMsgRespawn, nullptr);
    mpPole->HandleMessage(W::kMsgIsDone, &done);
    EXPECT_EQ(done, 0);
    // The context still points at this header, so changing the type in place turns the same block
    // into another action. The value stays 1, a request to use the dodge, and it has no effect
    // because the record has no dodge-challenge block.
    action.header.muiTypeId = W::kActionUseDodge;
    mpPole->HandleAction(&context);
    EXPECT_FALSE(mpPole->IsUsingDodge()) << "no dodge-challenge block";
}

} // namespace Vantor_WebRushScriptedTest_cpp
