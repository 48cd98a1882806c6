// The web-rush dodge against a fixture "dodge source": an object 5 m in
// front of the hero whose dodge block names three variants (air, ground,
// surface), each with hero, object and camera cues, a target point and
// start and end actions aimed at recorder objects.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ArgRecord.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushDodge.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace VantorWebRushDodgeTest_cpp {

using D = VantorWebRushDodge;

// The default step of Update, in seconds.
constexpr float kFrame = 0.05f;
// The source and the two recorders are names, turned into handles by Named. The camera manager and
// holder constants go into PlayerData directly as handles, so the tests compare message targets
// with the constants themselves.
constexpr uint32_t kSourceName = 0x5D0D6E01;
constexpr uint32_t kCameraManager = 0x5D0D6E02;
constexpr uint32_t kCameraHolder = 0x5D0D6E03;
constexpr uint32_t kStartRecorder = 0x5D0D6E04;
constexpr uint32_t kEndRecorder = 0x5D0D6E05;
constexpr uint32_t kActionId = 0x7A0D0001;
constexpr uint32_t kVariantCount = 3;
// The bytes DodgeBlock reserves for each variant's record. Each kAnim offset it writes has to fit
// inside, or it would run into the next record.
constexpr uint32_t kAnimSize = 0x30;
constexpr uint32_t kBlockEnd = 0x40;
// Played cues are logged under a blender in FakeHeroWorld::Play::cue, with the animation in
// resource. This value lets a test tell the object's play from the hero's, which is logged under
// D::kHeroCue.
constexpr uint32_t kObjectBlender = 0x0B1E0001;
constexpr float kfFadeTime = 0.3f;
constexpr GameObjHandle kSourceAnswer = 0;

// A variant's cues: hero, object, camera, alternative hero and camera.
constexpr uint32_t HeroCue(uint32_t v)
{
    // Variants lie 0x10 apart and use offsets 0 to 4, so no two cues collide: variant 1 has
    // 0x0D000010 to 0x0D000014 and variant 2 starts at 0x0D000020. Adding 0x100 to a cue therefore
    // gives a value no variant uses.
    return 0x0D000000u + v * 0x10u;
}
constexpr uint32_t ObjectCue(uint32_t v)
{
    return HeroCue(v) + 1;
}
constexpr uint32_t CameraCue(uint32_t v)
{
    return HeroCue(v) + 2;
}
constexpr uint32_t AltHeroCue(uint32_t v)
{
    return HeroCue(v) + 3;
}
constexpr uint32_t AltCameraCue(uint32_t v)
{
    return HeroCue(v) + 4;
}

// The knobs a test may turn on the fixture block. The defaults give a block that all three
// variants can play: target 5 m ahead, facing the target, no alternative cues and no missing hero
// cue.
struct BlockOptions {
    // Lower it to make a variant index fall outside the array; 0 leaves the array descriptor
    // unset.
    uint32_t variants = kVariantCount;
    bool faceTarget = true;
    bool keepFacing = false;
    bool flatten = false;
    bool objectMoves = false;
    bool alternative = false;
    float target[3] = {0.0f, 0.0f, 5.0f};
    uint32_t missingHeroCue = 0xFFFFFFFFu; // the variant whose hero cue is -1
};

// Writes the fixed fields first, then appends one record per variant, and sets the array
// descriptor last because it needs the offset of the first record and the final count. The loop
// index is the variant number, so record order must match the VARIANT values.
ArgRecord DodgeBlock(const BlockOptions& o)
{
    ArgRecord r(D::kDodgeBlock, kBlockEnd);
    r.SetActions(D::kArgStartActions, kStartRecorder, kActionId);
    r.SetActions(D::kArgEndActions, kEndRecorder, kActionId);
    r.SetPoint(D::kArgTarget, o.target[0], o.target[1], o.target[2]);
    r.Set<uint32_t>(D::kArgObjectMoves, o.objectMoves ? 1 : 0);
    r.Set<uint32_t>(D::kArgFaceTarget, o.faceTarget ? 1 : 0);
    r.Set<float>(D::kArgUpReach, 4.0f);
    r.Set<uint32_t>(D::kArgKeepFacing, o.keepFacing ? 1 : 0);
    r.Set<uint32_t>(D::kArgFlatten, o.flatten ? 1 : 0);
    uint32_t first = 0;
    for (uint32_t v = 0; v < o.variants; ++v) {
        // Append returns the record's offset from the start of the block; the kAnim offsets are
        // relative to it.
        const uint32_t at = r.Append(kAnimSize);
        // Only the first record's offset is kept, as the array is described by its start and
        // count.
        first = v == 0 ? at : first;
        // The default of missingHeroCue, 0xFFFFFFFF, equals no loop index, so every record then
        // gets its hero cue.
        r.Set<uint32_t>(at + D::kAnimHero, v == o.missingHeroCue ? D::kNoCue : HeroCue(v));
        r.Set<uint32_t>(at + D::kAnimObject, ObjectCue(v));
        r.Set<uint32_t>(at + D::kAnimCamera, CameraCue(v));
        r.Set<uint32_t>(at + D::kAnimObjectBlender, kObjectBlender);
        r.Set<float>(at + D::kAnimHeroBlend, 0.15f);
        r.Set<float>(at + D::kAnimObjectBlend, 0.25f);
        // The alternative is switched by this field alone. The alternative camera cue below is
        // written in both cases, so a camera that ignored the hero's choice would show up in the
        // test.
        r.Set<uint32_t>(at + D::kAnimAltHero, o.alternative ? AltHeroCue(v) : D::kNoCue);
        r.Set<uint32_t>(at + D::kAnimAltCamera, AltCameraCue(v));
    }
    if (o.variants > 0)
        r.SetArray(D::kArgAnims, first, static_cast<uint16_t>(o.variants));
    return r;
}

// Runs the dodge on a FakeHero without the engine's loop: requests go in through HandleMessage,
// and Start, SwitchStates and Update do the runtime's part. It replaces two global API tables and
// several PlayerData fields, which TearDown has to put back for the tests that follow.
class WebRushDodgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The play hook below is a plain function pointer and cannot capture this, so it finds the
        // fixture through Current().
        Current() = this;
        mGameObjFamily.Init();
        // Kept for TearDown. The replacement has to be in place before the objects and the hero
        // are made, so that they are built against it.
        mpSavedGameObj = gpAPIGameObj;
        gpAPIGameObj = mGameObjFamily.GetAPI();
        // The objects the hero's modules find when constructed.
        mhRushCamera = Named(D::kRushCameraName);
        mhSource = Named(kSourceName);
        mhStartRecorder = Named(kStartRecorder);
        mhEndRecorder = Named(kEndRecorder);
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlayerData::smPlayerInfo.mhCameraHolder = kCameraHolder;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        // The dodge asks the camera for permission before registering it with the manager. The
        // answer is one byte written through the message data; the other messages just get 1 back.
        mWorld.mAnswers[mhRushCamera] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        // Tells the world how large this message's payload is, so that a test can read it back
        // later as a CameraAnimRequest.
        mWorld.mSendSizes[CameraHolder::kMsgPlayCameraAnim] = sizeof(CameraHolder::CameraAnimRequest);
        std::vector<uint8_t>& ghost = mWorld.AddBlock(D::kGhostParamsName, 0x20);
        FakeHeroWorld::Set<float>(ghost, D::kGhostParamsFade, kfFadeTime);
        // The whole table is copied and a single entry replaced, so the other animation calls keep
        // going where they went before and still reach the world's logs.
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                        const AnimCuePlayParams* play, unsigned int) -> unsigned int {
            // The hook takes each procedural play to be a bone transition. A dodge that played
            // another kind of procedural cue would be misread here.
            const auto* record = static_cast<const AnimCueProcTransitionBone*>(play);
            // The second bone is read only if the record has one; 0 stands for its absence, so a
            // test on secondBone should check bones as well.
            Current()->mProcs.push_back({cue.muiNameCRC, record->muiCue, record->muiFlags, record->muiBoneCount,
                                         record->muiBoneCount > 1 ? record->mpBones[1].muiBone : 0});
            return 1;
        };
        mpSavedAnimation = gpAPIAnimation;
        gpAPIAnimation = &mAnimation;
        // A fixed seed keeps the choice between hero cue and alternative the same from run to run.
        MathUtil::smRandGen.SetSeed(1);
    }

    void TearDown() override
    {
        // The source's blocks belong to the test.
        GOGameObjMgrBC::ResolveHandle(mhSource, false)->paramBlocks = nullptr;
        // Both tables go back before Current() is cleared, so the play hook, which dereferences
        // Current(), can no longer be reached through gpAPIAnimation when the hero is destroyed.
        gpAPIAnimation = mpSavedAnimation;
        gpAPIGameObj = mpSavedGameObj;
        Current() = nullptr;
        mpHero.reset();
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        // Static data outlives the fixture; a position left here would move the hero of the next
        // test off the origin.
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
    }

    // One procedural play as the hook saw it: cue is the name it was addressed to, playing the cue
    // named inside the transition record.
    struct Proc {
        uint32_t cue;
        ResourceHandle playing;
        uint32_t flags;
        uint32_t bones;
        uint32_t secondBone;
    };

    // Returns a reference so that SetUp and TearDown can assign through it. It is null outside a
    // running test.
    static WebRushDodgeTest*& Current()
    {
        static WebRushDodgeTest* current = nullptr;
        return current;
    }

    // Makes an object that can be found both by handle and by name. Register comes before
    // SetObjectHandle, which binds the name to the handle the object then has.
    static GameObjHandle Named(uint32_t name)
    {
        auto* object = new GOGameObj(name, GAMEOBJ_BASE);
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        return object->GetHandle();
    }

    // The source carries the block as its only parameter block.
    void GiveBlock(const ArgRecord& record)
    {
        // The source ends up pointing at mArray and mArray at mBlock, so both are fixture members
        // and not locals. A second call replaces the block of the first.
        mBlock.SetParamBlock(record.Args());
        mArray.muiCount = 1;
        mArray.mpBlock = &mBlock;
        GOGameObjMgrBC::ResolveHandle(mhSource, false)->paramBlocks = &mArray;
    }

    Vantor& Hero() { return **mpHero; }
    D& Dodge() { return Hero().GetWebRushDodge(); }

    // The message carries a pointer to the source's handle. Its result is 1 for refused requests
    // too, so a test has to look at NextMain to learn whether the hero will switch.
    void Request()
    {
        GameObjHandle source = mhSource;
        EXPECT_EQ(Dodge().HandleMessage(D::kMsgStartDodge, &source), 1u);
    }

    // The runtime's switch into the dodge and its first state.
    void Start(BaseObject* previous)
    {
        LogicModuleEnabled_MsgData enabled{previous};
        // The runtime marks a module active around Activate; here the flag is set by hand first.
        Dodge().AddFlags(BaseObject::kFlagActive);
        Dodge().Activate(enabled);
        // Performs the state change that Activate asked for, so that on return the first state has
        // been entered.
        SwitchStates();
    }

    // Carries out pending state requests the way the runtime does: the old state's exit gets the
    // new state, the new state's enter gets the old one, and each state reached is added to mTrace
    // between the two.
    void SwitchStates()
    {
        // An enter method may itself ask for another state, so the loop goes on until nothing is
        // pending. With the hero cue missing, one call goes through STATE_DODGE and on to
        // STATE_EXITDODGE. The limit of four stops two states that keep requesting each other from
        // hanging the test.
        for (int guard = 0; guard < 4; ++guard) {
            BaseObjectStateInfo* info = Dodge().GetStateInfo(0);
            if (info->muiNextState == BaseObjectStateInfo::kNoState)
                return;
            const uint32_t from = info->muiCurrentState;
            const uint32_t request = info->muiNextState;
            // Requests from kFirstSpecialState upward name no real state; they end the machine and
            // show as kNoState in the trace.
            const uint32_t to = request >= BaseObject::kFirstSpecialState ? D::kNoState : request;
            // Cleared before the exit and enter methods run. Clearing it afterwards would wipe out
            // a request made by either of them.
            info->muiNextState = BaseObjectStateInfo::kNoState;
            // The entry is null for kNoState, the state before the first switch, and an entry may
            // lack an exit method.
            if (const BaseObjectStateEntry* entry = Dodge().GetStateEntry(from); entry && entry->mExit)
                (Dodge().*(entry->mExit))(to);
            info->muiCurrentState = static_cast<uint16_t>(to);
            mTrace.push_back(to);
            if (const BaseObjectStateEntry* entry = Dodge().GetStateEntry(to); entry && entry->mEnter)
                (Dodge().*(entry->mEnter))(from);
        }
    }

    // One frame: the current state's update, then the switches it asked for, so a test sees the
    // new state at once.
    void Update(float dt = kFrame)
    {
        FakeHero::Update(Dodge(), Dodge().GetCurrentState(0), dt);
        SwitchStates();
    }

    // The hero's animation plays only, in the order they were made; the object's plays share the
    // same log under another blender.
    std::vector<FakeHeroWorld::Play> HeroPlays() const
    {
        std::vector<FakeHeroWorld::Play> plays;
        for (const FakeHeroWorld::Play& play : mWorld.mPlays)
            if (play.cue == D::kHeroCue)
                plays.push_back(play);
        return plays;
    }

    FakeHeroWorld mWorld;
    std::unique_ptr<FakeHero> mpHero;
    GLParamBlock mBlock;
    GLParamBlockArray mArray;
    GameObjHandle mhSource = kNoGameObjHandle;
    GameObjHandle mhStartRecorder = kNoGameObjHandle;
    GameObjHandle mhEndRecorder = kNoGameObjHandle;
    GameObjHandle mhRushCamera = kNoGameObjHandle;
    std::vector<Proc> mProcs;
    // Every state entered, oldest first. Nothing in the fixture clears it, so a test that starts
    // several dodges sees them all in one list.
    std::vector<uint32_t> mTrace;
    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
    GLAPIGameObj mGameObjFamily;
    APIGameObj* mpSavedGameObj = nullptr;
};

// --- Request ----------------------------------------------------------------------------------

TEST(WebRushDodgeVariant, LaterTestsWinOverEarlierOnes)
{
    struct Case {
        uint32_t flags;
        uint32_t previous;
        uint32_t variant;
    };
    // In the first eight rows the previous variant differs from the expected one, so merely
    // keeping it would fail. 0x8 alone gives air, but 0x9 adds 0x1 and gives ground, and 0x189
    // adds 0x80 and 0x100 and gives surface. 0x20 and 0x0 select nothing and keep the previous
    // variant.
    const Case cases[] = {
        {0x8, 1, D::VARIANT_AIR},
        {0x1, 0, D::VARIANT_GROUND},
        {0x80, 0, D::VARIANT_SURFACE},
        {0x100, 1, D::VARIANT_SURFACE},
        {0x9, 2, D::VARIANT_GROUND},
        {0x189, 0, D::VARIANT_SURFACE},
        {0x208, 2, D::VARIANT_AIR},
        {0x8080, 1, D::VARIANT_SURFACE},
        {0x20, 2, 2},
        {0x0, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(D::PickVariant(c.flags, c.previous), c.variant) << std::hex << c.flags;
}

TEST_F(WebRushDodgeTest, RequestPicksTheVariantOfTheRunningModule)
{
    GiveBlock(DodgeBlock({}));
    // The three requests follow each other without a dodge being started: the variant is picked
    // anew on each one, from the module running at that moment.
    mpHero->Run(&Hero().GetGroundMove());
    Request();
    EXPECT_EQ(mpHero->NextMain(), &Dodge());
    EXPECT_EQ(Dodge().GetVariant(), D::VARIANT_GROUND);
    EXPECT_EQ(Dodge().GetSource(), mhSource);
    mpHero->Run(&Hero().GetFall());
    Request();
    EXPECT_EQ(Dodge().GetVariant(), D::VARIANT_AIR);
    mpHero->Run(&Hero().GetWallIdle());
    Request();
    EXPECT_EQ(Dodge().GetVariant(), D::VARIANT_SURFACE);
}

// A source without a block, a variant its array does not hold, or a dying
// hero: the hero is not switched.
TEST_F(WebRushDodgeTest, RefusedRequestsLeaveTheHeroAlone)
{
    mpHero->Run(&Hero().GetWallIdle());
    Request();
    EXPECT_EQ(mpHero->NextMain(), nullptr) << "no block";

    BlockOptions two;
    two.variants = 2;
    // The wall idle asks for the surface variant, index 2, while an array of two holds only 0 and
    // 1.
    GiveBlock(DodgeBlock(two));
    Request();
    EXPECT_EQ(mpHero->NextMain(), nullptr) << "variant 2 beyond an array of two";
    EXPECT_EQ(Dodge().GetSource(), kNoGameObjHandle);

    // A stride below a record header makes the array empty.
    ArgRecord broken = DodgeBlock({});
    uint16_t relative = 0;
    // The descriptor begins with a 16-bit offset counted from the descriptor itself, so kArgAnims
    // + relative is where the first record starts, and the word there is taken as the stride.
    std::memcpy(&relative, &broken.Bytes()[D::kArgAnims], sizeof(relative));
    broken.Set<uint32_t>(D::kArgAnims + relative, 4);
    GiveBlock(broken);
    // Ground is variant 1 and within the three records, so the stride is the only thing left that
    // can refuse the request.
    mpHero->Run(&Hero().GetGroundMove());
    Request();
    EXPECT_EQ(mpHero->NextMain(), nullptr) << "stride of 4";

    // The intact block is given again so that only the death module can be the reason for the
    // refusal.
    GiveBlock(DodgeBlock({}));
    mpHero->Run(&Hero().GetDeath());
    Request();
    EXPECT_EQ(mpHero->NextMain(), nullptr) << "dying";
}

// --- Playing ----------------------------------------------------------------------------------

// The whole dodge from the ground: its messages in order, the animations
// and what the hero is left with.
TEST_F(WebRushDodgeTest, GroundDodgeTrace)
{
    GiveBlock(DodgeBlock({}));
    mpHero->Run(&Hero().GetGroundMove());
    Request();
    // Drops what the request itself sent; the list below holds the messages of activation and
    // first state only.
    mWorld.mMessages.clear();
    // Velocity and gravity start away from zero, so the zeros checked further down show that the
    // dodge froze the hero.
    mWorld.mVelocity = BUVector3(3.0f, 0.0f, 0.0f);
    mWorld.mParams.gravity = BUVector3(0.0f, -10.0f, 0.0f);
    Start(&Hero().GetGroundMove());

    std::vector<std::pair<GameObjHandle, uint32_t>> messages;
    // The start action is left out of the ordered list and checked on its own, so its place among
    // the other messages is not fixed by this test.
    for (const FakeHeroWorld::Message& m : mWorld.mMessages)
        if (m.id != TriggerUtil::kMsgDoAction)
            messages.push_back({m.to, m.id});
    // The source hears of the dodge first, and the camera is asked before it is registered. The
    // step message and the camera animation come only once it is registered.
    const std::vector<std::pair<GameObjHandle, uint32_t>> golden = {
        {mhSource, D::kMsgSourceStart},
        {mhRushCamera, CameraMsg::kMayRegister},
        {kCameraManager, CameraMsg::kRegister},
        {mhRushCamera, CameraWebRush::kMsgStepAnimated},
        {kCameraHolder, CameraHolder::kMsgPlayCameraAnim},
    };
    EXPECT_EQ(messages, golden);
    EXPECT_EQ(mWorld.Of(TriggerUtil::kMsgDoAction).size(), 1u);
    EXPECT_EQ(mWorld.Of(TriggerUtil::kMsgDoAction)[0].to, mhStartRecorder);
    const RegisterCamData reg = FakeHeroWorld::PayloadAs<RegisterCamData>(mWorld.Of(CameraMsg::kRegister)[0]);
    EXPECT_EQ(reg.muiPriority, 7u);
    EXPECT_EQ(reg.mhCamera, mhRushCamera);
    EXPECT_EQ(mWorld.mVelocity.x, 0.0f);
    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);
    EXPECT_EQ(mWorld.muiContext, 1u);
    EXPECT_EQ(mTrace, std::vector<uint32_t>{D::STATE_DODGE});
    EXPECT_FALSE(Hero().GetCombat().IsHeroAttackable());

    const auto plays = HeroPlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].resource, HeroCue(D::VARIANT_GROUND));
    EXPECT_EQ(plays[0].flags, D::kHeroPlayFlags);
    EXPECT_EQ(Dodge().GetHeroCue(), HeroCue(D::VARIANT_GROUND));
    bool objectPlayed = false;
    // Searched for in the whole log, since the order of the hero's and the object's plays is not
    // part of the test.
    for (const FakeHeroWorld::Play& play : mWorld.mPlays)
        objectPlayed |= play.cue == kObjectBlender && play.resource == ObjectCue(D::VARIANT_GROUND) &&
                        play.flags == D::kObjectPlayFlags;
    EXPECT_TRUE(objectPlayed);

    uint8_t running = 0;
    EXPECT_EQ(Dodge().HandleMessageWhenActive(D::kMsgIsDodging, &running), 1u);
    EXPECT_EQ(running, 1u);

    // The hero cue ends: the pose is held and the hero stands.
    AnimCueEnd_MsgData end;
    // A foreign cue must be turned down with 0, or the end of some other animation would cut the
    // dodge short.
    end.muiEndedAnim = HeroCue(D::VARIANT_GROUND) + 0x100;
    EXPECT_EQ(Dodge().HandleAnimEnd(&end), 0u) << "another cue's end";
    end.muiEndedAnim = HeroCue(D::VARIANT_GROUND);
    EXPECT_EQ(Dodge().HandleAnimEnd(&end), 1u);
    // The hold is a single procedural play on the hero's own cue with two bones, the second being
    // the hero's bone 0.
    ASSERT_EQ(mProcs.size(), 1u);
    EXPECT_EQ(mProcs[0].cue, D::kHeroCue);
    EXPECT_EQ(mProcs[0].flags, 8u);
    EXPECT_EQ(mProcs[0].bones, 2u);
    EXPECT_EQ(mProcs[0].secondBone, Hero().GetBone(0));
    // HandleAnimEnd only asks for the exit state; the hero becomes attackable when the switch is
    // carried out.
    SwitchStates();
    EXPECT_TRUE(Hero().GetCombat().IsHeroAttackable());
    // The exit state's update names the next module and ends the state machine, which is why the
    // trace closes with kNoState.
    Update();
    EXPECT_EQ(mTrace, (std::vector<uint32_t>{D::STATE_DODGE, D::STATE_EXITDODGE, D::kNoState}));
    EXPECT_EQ(mpHero->NextMain(), &Hero().GetGroundMove());
    EXPECT_EQ(mWorld.mVelocity.y, 0.0f);

    mWorld.mMessages.clear();
    // Deactivation undoes the activation: camera properties cleared, camera unregistered, end
    // action fired and the source told.
    LogicModuleDisabled_MsgData disabled{&Hero().GetGroundMove()};
    Dodge().Deactivate(disabled);
    const auto clear = mWorld.Of(CameraMsg::kPropertyClear);
    ASSERT_EQ(clear.size(), 1u);
    EXPECT_EQ(clear[0].to, kCameraManager);
    const auto unregister = mWorld.Of(CameraMsg::kUnregister);
    ASSERT_EQ(unregister.size(), 1u);
    const RegisterCamData unreg = FakeHeroWorld::PayloadAs<RegisterCamData>(unregister[0]);
    // Registration used priority 7, unregistration uses 14 on layer 3. The two are separate values
    // and must not be merged.
    EXPECT_EQ(unreg.muiPriority, 14u);
    EXPECT_EQ(unreg.muiLayer, 3u);
    ASSERT_EQ(mWorld.Of(TriggerUtil::kMsgDoAction).size(), 1u);
    EXPECT_EQ(mWorld.Of(TriggerUtil::kMsgDoAction)[0].to, mhEndRecorder);
    ASSERT_EQ(mWorld.Of(D::kMsgSourceEnd).size(), 1u);
    EXPECT_EQ(mWorld.Of(D::kMsgSourceEnd)[0].to, mhSource);
}

TEST_F(WebRushDodgeTest, AirAndSurfaceDodgesEndFalling)
{
    GiveBlock(DodgeBlock({}));
    // The casts give the two module types a common one, which the braced list needs. Both rounds
    // run on the same hero, so each begins with its own request.
    for (BaseObject* from :
         {static_cast<BaseObject*>(&Hero().GetFall()), static_cast<BaseObject*>(&Hero().GetWallIdle())}) {
        mpHero->Run(from);
        Request();
        Start(from);
        AnimCueEnd_MsgData end;
        // Asked of the dodge instead of computed, because the two rounds play different variants.
        end.muiEndedAnim = Dodge().GetHeroCue();
        EXPECT_EQ(Dodge().HandleAnimEnd(&end), 1u);
        SwitchStates();
        Update();
        EXPECT_EQ(mpHero->NextMain(), &Hero().GetFall());
        // Off the ground the dodge hands over a downward speed of kfFallSpeed, where the ground
        // dodge leaves it at 0.
        EXPECT_FLOAT_EQ(mWorld.mVelocity.y, -D::kfFallSpeed);
        EXPECT_EQ(mWorld.mVelocity.x, 0.0f);
    }
}

// A variant without its hero cue goes straight to the exit, never leaving
// the hero frozen without gravity.
TEST_F(WebRushDodgeTest, MissingHeroCueLeavesAtOnce)
{
    BlockOptions options;
    options.missingHeroCue = D::VARIANT_AIR;
    GiveBlock(DodgeBlock(options));
    mpHero->Run(&Hero().GetFall());
    Request();
    // Both switches happen inside this call: entering the dodge finds no cue and asks for the
    // exit, which SwitchStates takes on its next pass.
    Start(&Hero().GetFall());
    EXPECT_TRUE(HeroPlays().empty());
    EXPECT_EQ(mTrace, (std::vector<uint32_t>{D::STATE_DODGE, D::STATE_EXITDODGE}));
    EXPECT_TRUE(Hero().GetCombat().IsHeroAttackable());
    Update();
    EXPECT_EQ(mpHero->NextMain(), &Hero().GetFall());
}

// The event opens list 42, whose first check is the ground move's.
TEST_F(WebRushDodgeTest, CanLeaveEventOpensTheTransitions)
{
    GiveBlock(DodgeBlock({}));
    mpHero->Run(&Hero().GetGroundMove());
    Request();
    Start(&Hero().GetGroundMove());
    AnimEvent_MsgData other{};
    other.muiId = 0x1234;
    // Events with another id are reported as not handled and leave the transitions closed.
    EXPECT_EQ(Dodge().HandleAnimEvent(&other), 0u);
    EXPECT_FALSE(Dodge().CanLeave());
    AnimEvent_MsgData event{};
    event.muiId = D::kEventCanLeave;
    EXPECT_EQ(Dodge().HandleAnimEvent(&event), 1u);
    EXPECT_TRUE(Dodge().CanLeave());
}

// --- Placement --------------------------------------------------------------------------------

TEST_F(WebRushDodgeTest, FacingRules)
{
    struct Case {
        const char* name;
        uint32_t variant;
        bool flatten;
        float target[3];
        BXVector3 front;
    };
    // The target (0, 5, 5) is about 7.07 m away, so its direction is 5 / 7.07 = 0.7071 on both y
    // and z.
    const float r = 1.0f / std::sqrt(2.0f);
    // The ground variant drops the height of the target, and the flatten flag does the same for
    // air. Offsets of 0.09 m fall under the 0.1 m limit and keep the hero's own front, +z at the
    // identity pose.
    const Case cases[] = {
        {"ground: flat", D::VARIANT_GROUND, false, {0.0f, 5.0f, 5.0f}, BXVector3(0.0f, 0.0f, 1.0f)},
        {"air: toward the target", D::VARIANT_AIR, false, {0.0f, 5.0f, 5.0f}, BXVector3(0.0f, r, r)},
        {"air, flattened", D::VARIANT_AIR, true, {0.0f, 5.0f, 5.0f}, BXVector3(0.0f, 0.0f, 1.0f)},
        {"under 0.1 m: unchanged", D::VARIANT_AIR, false, {0.0f, 0.0f, 0.09f}, BXVector3(0.0f, 0.0f, 1.0f)},
        {"under 0.1 m sideways: unchanged", D::VARIANT_GROUND, false, {0.09f, 0.0f, 0.0f}, BXVector3(0.0f, 0.0f, 1.0f)},
        {"sideways", D::VARIANT_GROUND, false, {5.0f, 0.0f, 0.0f}, BXVector3(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        BlockOptions options;
        options.flatten = c.flatten;
        for (int i = 0; i < 3; ++i)
            options.target[i] = c.target[i];
        GiveBlock(DodgeBlock(options));
        // The variant cannot be set directly; it follows from the module the hero runs when the
        // request arrives.
        mpHero->Run(c.variant == D::VARIANT_GROUND ? static_cast<BaseObject*>(&Hero().GetGroundMove())
                                                   : static_cast<BaseObject*>(&Hero().GetFall()));
        Request();
        BXVector3 pos;
        BXMatrix3 ori;
        // Called without starting the dodge, so each row is computed from the same unmoved hero.
        Dodge().CalculateDodgePos(pos, ori);
        const BXVector3 at = ori.GetAt();
        EXPECT_NEAR(at.x, c.front.x, 1e-5f) << c.name;
        EXPECT_NEAR(at.y, c.front.y, 1e-5f) << c.name;
        EXPECT_NEAR(at.z, c.front.z, 1e-5f) << c.name;
        // Turning must not move the hero: ground and air dodges stay at the origin.
        EXPECT_NEAR(pos.SquaredLength(), 0.0f, 1e-6f) << c.name;
        // A right axis without height means that the hero may pitch toward the target but never
        // rolls.
        const BXVector3 right = ori.GetRow(BXMatrix3::kRightRow);
        EXPECT_NEAR(right.y, 0.0f, 1e-5f) << c.name;
    }
}

// The surface variant moves halfway up to what the probe meets.
TEST_F(WebRushDodgeTest, SurfaceDodgeProbesUpward)
{
    GiveBlock(DodgeBlock({}));
    mpHero->Run(&Hero().GetWallIdle());
    Request();
    // Hits only when the ray asks for environment mask 1 and no objects. A probe with other masks
    // would miss, and the height checked below would not be reached.
    mWorld.mRayFn = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
        out.point = BUVector3(0.0f, 3.0f, 0.0f);
        return in.environmentMask == 1 && in.objectMask == 0;
    };
    BXVector3 pos;
    BXMatrix3 ori;
    Dodge().CalculateDodgePos(pos, ori);
    ASSERT_EQ(mWorld.mRays.size(), 1u);
    // The ray is as long as the block's kArgUpReach, 4 m. It meets a point at 3 m, and half of
    // that is the expected 1.5.
    EXPECT_FLOAT_EQ(mWorld.mRays[0].rayVector.y, 4.0f);
    EXPECT_FLOAT_EQ(mWorld.mRays[0].radius, 0.25f);
    EXPECT_FLOAT_EQ(pos.y, 1.5f);
}

// With an alternative, bit 16 of the generator's new state decides, and the
// camera follows the hero's choice.
TEST_F(WebRushDodgeTest, AlternativeCueFollowsTheGenerator)
{
    BlockOptions options;
    options.alternative = true;
    GiveBlock(DodgeBlock(options));
    uint32_t alternatives = 0;
    for (uint32_t seed = 0; seed < 16; ++seed) {
        MathUtil::smRandGen.SetSeed(seed);
        // A second generator with the same seed, advanced once, predicts the state the dodge will
        // see. This holds only while the dodge draws exactly one number before it decides; another
        // draw on the way would shift the results.
        RandGen probe(seed);
        probe.Rand();
        const bool expectAlt = (probe.GetState() & 0x10000u) != 0;
        // Cleared each round so that exactly one camera animation is found below.
        mWorld.mPlays.clear();
        mWorld.mMessages.clear();
        mpHero->Run(&Hero().GetGroundMove());
        Request();
        Start(&Hero().GetGroundMove());
        // Index 1 is the ground variant, as the hero runs the ground move.
        EXPECT_EQ(Dodge().GetHeroCue(), expectAlt ? AltHeroCue(1) : HeroCue(1)) << seed;
        const auto camera = mWorld.Of(CameraHolder::kMsgPlayCameraAnim);
        ASSERT_EQ(camera.size(), 1u);
        EXPECT_EQ(FakeHeroWorld::PayloadAs<CameraHolder::CameraAnimRequest>(camera[0]).mPlay.muiCue,
                  expectAlt ? AltCameraCue(1) : CameraCue(1));
        alternatives += expectAlt ? 1 : 0;
    }
    // Makes sure that the sixteen seeds cover both outcomes; otherwise the loop could pass with
    // one branch never tried.
    EXPECT_GT(alternatives, 0u);
    EXPECT_LT(alternatives, 16u);
}

} // namespace VantorWebRushDodgeTest_cpp
