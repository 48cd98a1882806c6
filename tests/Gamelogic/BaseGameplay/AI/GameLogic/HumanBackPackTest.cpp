// The carried civilian: the state trace from the ground to the hero's back
// and down again with what it tells the hero, the attach without the attach
// anim, the carried anim that follows the hero's state, custom anims that
// chain back, the drop placement, and the fake ragdoll as the engine drives
// it through message 131 (once per frame, the speed cap, the lean, the
// write order and the spring joints' kept transforms).
#include "Gamelogic/BaseGameplay/HumanBackpack/HumanBackPack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/Procedural/AnimCueProcUser_MsgData.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Physic/PSBody.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectAnimated.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "PatrolWorld.h"

namespace HumanBackPackTest_cpp {

namespace {

using Module = HumanBackPackModule;

// The cue ids must differ from one another, since SetUp registers each under its own log name. The
// custom anim test also relies on kGround with its lowest bit flipped, 0xA000, being none of them.
constexpr uint32_t kGround = 0xA001;
constexpr uint32_t kPickUp = 0xA002;
constexpr uint32_t kCarried = 0xA003;
constexpr uint32_t kDrop = 0xA004;
constexpr uint32_t kCarriedRun = 0xA005;
constexpr uint32_t kWave = 0xA006;
constexpr uint32_t kDropValue = 0xD20B;
constexpr uint32_t kDropStarts = 0xE1;
constexpr uint32_t kDropEnds = 0xE2;
constexpr uint32_t kWaveEnds = 0xE3;
// The interaction resource (its first block the interactive module's
// arguments) and the interaction block those name.
constexpr uint32_t kInteraction = 0x1A7E;
constexpr uint32_t kInteractionBlock = 0x4BB1FF66;
constexpr uint32_t kOwnBone = 0xB0E;
constexpr uint32_t kOwnBoneIndex = 7;
// The hero's bones: B1 to B4 as it answers them, B5 from the player record.
constexpr uint32_t kHeroBones[] = {11, 12, 13, 14, 15};
// Paired by index with the first four entries of kHeroBones, so the query at index 1 is answered
// with bone 12. Keep the two arrays in the same order; the fifth bone has no query here.
constexpr uint32_t kHeroBoneQueries[] = {Module::kMsgHeroLeanBone, Module::kMsgHeroCarryBone,
                                         Module::kMsgHeroFirstSideBone, Module::kMsgHeroSecondSideBone};
// The body's nine bones sit at these skeleton indices.
constexpr uint32_t kFirstOwnBone = 20;
// The index in this table is the ragdoll bone number: entry i is reported at skeleton index 20 +
// i, so bone 5 is found at 25. Reordering the names would change the numbers in the procedural
// log.
constexpr uint32_t kOwnBoneNames[] = {0x7E00B908, 0x0FEA0ACF, 0x007F0345, 0x997652FF, 0xEE716269,
                                      0x213C1D59, 0xDB33203A, 0x23619341, 0xD96EAE22};
constexpr float kfPi = std::numbers::pi_v<float>;
// Some checks compare it with a squared length, where 1e-4 lets a position be off by 0.01.
constexpr float kfTolerance = 1e-4f;

struct Transform {
    BXMatrix3 rotation = BXMatrix3::sIdentity;
    BXVector3 position;
};

// The parts of the arguments record that the tests vary; Record writes the rest as fixed values.
// The defaults describe a body that starts on the ground with no second carried anim, and start =
// 0 leaves the interaction off until something enables it.
struct BackPackFields {
    uint32_t second = PatrolWorld::kNone;
    float dropDistance = 0.0f;
    uint32_t face = 0;
    uint32_t start = 1;
    std::vector<uint32_t> dropStart;
    std::vector<uint32_t> dropEnd;
};

class HumanBackPackTest : public PatrolWorld {
protected:
    // The world's own Module is the path module.
    using Module = HumanBackPackModule;

    // The cast holds only while the current world is this fixture, so the lambdas that use it must
    // not be called from a test of another class.
    static HumanBackPackTest* Self() { return static_cast<HumanBackPackTest*>(World()); }

    void SetUp() override
    {
        PatrolWorld::SetUp();
        TestLogicClasses::Add("HumanBackPack", &GLInstanciateHumanBackPack);
        // Cleared before MakeHero, which fills in the hero's handle and the fifth bone; clearing
        // it afterwards would wipe both.
        PlayerData::smPlayerInfo = PlayerDataInfo{};
        // The lengths in seconds decide when the "end" lines appear. The pick-up (1.0), the drop
        // (1.5) and the wave (0.5) all fit within StepUntil's default limit of 3 seconds.
        AddAnim(Module::kCarryBaseCue, "carryBase", 1.0f);
        AddAnim(kGround, "ground", 2.0f);
        AddAnim(kPickUp, "pickUp", 1.0f);
        AddAnim(kCarried, "carried", 1.0f);
        AddAnim(kDrop, "drop", 1.5f);
        AddAnim(kCarriedRun, "carriedRun", 1.0f);
        AddAnim(kWave, "wave", 0.5f);
        Named(Module::kMainLayer, "main");
        Named(Module::kSecondLayer, "second");
        Named(Module::kProcLayer, "proc");
        Named(kDropStarts, "dropStarts");
        Named(kDropEnds, "dropEnds");
        Named(kWaveEnds, "waveEnds");
        Named(kNone, "none");
        InstallEngine();
        InstallBones();
        InstallProcedural();
        MakeHero();
    }

    void TearDown() override
    {
        // The global pointers refer to tables that are members of this fixture, so they are put
        // back before the fixture is destroyed; otherwise they would dangle into the next test.
        gpAPI3dObj = mpPrevious3dObj;
        gpAPIEngine = mpPreviousEngine;
        PlayerData::smPlayerInfo = PlayerDataInfo{};
        PatrolWorld::TearDown();
    }

    void InstallEngine()
    {
        mEngineFamily.Init();
        // The real table is copied and one entry replaced, so the other calls keep what Init set
        // up. The family object itself stays unchanged.
        mEngine = *mEngineFamily.GetAPI();
        // The frame number moves only when a test increments muiFrame, not with Step, so a test
        // decides whether two callbacks fall into the same frame.
        mEngine.GetFrameCount = [] { return Self()->muiFrame; };
        mpPreviousEngine = gpAPIEngine;
        gpAPIEngine = &mEngine;
        mPhysic.SetBodyActivationState = [](GameObjHandle, GetObjParams*, PSBody::ActivationState state) {
            Self()->Note("body " + std::to_string(state));
        };
    }

    void InstallBones()
    {
        m3dObjFamily.Init();
        m3dObj = *m3dObjFamily.GetAPI();
        // Resolves the body's own names alone: kOwnBone to 7, the nine ragdoll names to 20 through
        // 28, and any other name to 255. The hero's bones do not come this way; they are answered
        // by message or read from the player record.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            if (crc == kOwnBone)
                return kOwnBoneIndex;
            for (uint32_t i = 0; i < Module::kRagdollBoneCount; ++i) {
                if (kOwnBoneNames[i] == crc)
                    return kFirstOwnBone + i;
            }
            return 255;
        };
        // Ignores the object handle and looks up the bone index alone, which works because the
        // hero's indices (11 to 15) do not overlap the body's. Each output may be null, and a bone
        // no test has placed reads as the default Transform.
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            const Transform t = Self()->HeroBone(bone);
            if (right != nullptr)
                *right = t.rotation.GetRight();
            if (up != nullptr)
                *up = t.rotation.GetUp();
            if (at != nullptr)
                *at = t.rotation.GetAt();
            if (position != nullptr)
                *position = t.position;
        };
        mpPrevious3dObj = gpAPI3dObj;
        gpAPI3dObj = &m3dObj;
    }

    // The procedural's bones: read from the tables, writes noted in order.
    void InstallProcedural()
    {
        // Logs the count and the first index of the array, which is enough to show that the nine
        // bones were resolved: "init 9 from 20".
        mAnimation.AnimProcUserInit = [](AnimCueProcUser_MsgData&, unsigned int* bones, unsigned int count) {
            Self()->mProcLog.push_back("init " + std::to_string(count) + " from " + std::to_string(bones[0]));
        };
        mAnimation.AnimProcUserTerminate = [](AnimCueProcUser_MsgData&, bool write) {
            Self()->mProcLog.push_back(write ? "terminate write" : "terminate");
        };
        // The three getters read separate tables, so a test can give one bone different world,
        // local and model transforms and tell from the written result which one was used.
        mAnimation.AnimProcUserGetWorldMat = [](AnimCueProcUser_MsgData&, unsigned int bone, BUMatrix3* r,
                                                BUVector3* p) { Self()->Read(Self()->mWorld, bone, r, p); };
        mAnimation.AnimProcUserGetLocalMat = [](AnimCueProcUser_MsgData&, unsigned int bone, BUMatrix3* r,
                                                BUVector3* p) { Self()->Read(Self()->mLocal, bone, r, p); };
        mAnimation.AnimProcUserGetLocalModelMat = [](AnimCueProcUser_MsgData&, unsigned int bone, BUMatrix3* r,
                                                     BUVector3* p) { Self()->Read(Self()->mModel, bone, r, p); };
        mAnimation.AnimProcUserSetWorldMat = [](AnimCueProcUser_MsgData&, unsigned int bone, BUMatrix3* r,
                                                BUVector3* p) { Self()->Written("world", bone, r, p); };
        mAnimation.AnimProcUserSetLocalMat = [](AnimCueProcUser_MsgData&, unsigned int bone, BUMatrix3* r,
                                                BUVector3* p) { Self()->Written("local", bone, r, p); };
        // One switch covers the spring bones together; for the bones below them the answer is
        // false whatever the switch says.
        mAnimation.WasBoneUsedThisFrame = [](GameObjHandle, GetObjParams*, unsigned int bone) {
            return Self()->mbSpringsAnimated && bone >= kFirstOwnBone + Module::kFirstSpringBone;
        };
    }

    // A bone absent from the table reads as the default Transform, so a test fills in just the
    // bones it cares about. Either output may be null.
    static void Read(const std::map<uint32_t, Transform>& table, uint32_t bone, BUMatrix3* r, BUVector3* p)
    {
        const auto found = table.find(bone);
        const Transform t = found != table.end() ? found->second : Transform{};
        if (r != nullptr)
            *r = t.rotation;
        if (p != nullptr)
            *p = t.position;
    }

    // Logs the space and the ragdoll number, so skeleton index 25 set locally becomes "local 5".
    // Unlike Read, it needs both pointers to be valid.
    void Written(const char* space, uint32_t bone, const BUMatrix3* r, const BUVector3* p)
    {
        mProcLog.push_back(std::string(space) + " " + std::to_string(bone - kFirstOwnBone));
        Transform t;
        // The API hands over the base matrix type, so the assignment goes through a base reference
        // to fill the derived matrix.
        static_cast<BUMatrix3&>(t.rotation) = *r;
        t.position = *p;
        // World and local writes share this map, so a later write to the same bone replaces the
        // earlier one; the log is what tells the spaces apart.
        mWritten[bone - kFirstOwnBone] = t;
    }

    Transform HeroBone(uint32_t bone) const
    {
        const auto found = mHeroBoneFrames.find(bone);
        return found != mHeroBoneFrames.end() ? found->second : Transform{};
    }

    void MakeHero()
    {
        mpHero = Built("hero");
        // Plays the hero's side of the conversation. Answers are copied into the sender's buffer,
        // which must therefore hold at least four bytes for the bone and flag queries. A message
        // not listed here also returns 1, but leaves the buffer as it was.
        Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            for (uint32_t i = 0; i < std::size(kHeroBoneQueries); ++i) {
                if (id == kHeroBoneQueries[i]) {
                    std::memcpy(data, &kHeroBones[i], sizeof(uint32_t));
                    return 1;
                }
            }
            if (id == Module::kMsgHeroStateFlags) {
                // Read at the moment of the query, so a test can change muiHeroFlags between steps
                // and the body sees the new state the next time it asks.
                std::memcpy(data, &Self()->muiHeroFlags, sizeof(uint32_t));
                return 1;
            }
            if (id == Module::kMsgHeroAttached) {
                GameObjHandle carried = kNoGameObjHandle;
                std::memcpy(&carried, data, sizeof(carried));
                // The handle sent is compared with the body under test, so an attach that names
                // another object shows up as a different log line instead of passing unnoticed.
                Self()->Note(carried == Self()->mpBackPack->GetHandle() ? "hero attached" : "hero attached other");
            }
            return 1;
        };
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        PlayerData::smPlayerInfo.mauiBoneIndices[3] = static_cast<uint8_t>(kHeroBones[4]);
        // Away from the origin on purpose of contrast: unplaced hero bones sit at the default
        // Transform, so a body that ends near the origin was put at the bone and not at the hero's
        // own position.
        Place(mpHero, BXVector3(0.0f, 0.0f, 5.0f));
    }

    std::vector<uint8_t> Record(const BackPackFields& f) const
    {
        // The order and width of these writes are the record's layout. Swapping two fields or
        // writing a U16 as a U32 shifts what follows, and the module would read its later
        // arguments from the wrong offsets.
        romwriter::ArgsRecordWriter w(0xBAC7);
        w.U32(kGround).U32(kPickUp).U32(kCarried).U32(kDrop).U32(kDropValue).F32(f.dropDistance).U32(kOwnBone);
        w.U32(kInteraction);
        for (int i = 0; i < 6; ++i)
            w.U32(0);
        w.U16(0).U16(0).U32(f.second).U16(0).U16(0).U16(0).U16(0).U32(f.face).U32(f.start);
        // The two lists come after the fixed fields, the start list before the end list.
        Lists(w, Module::kArgDropStartList, f.dropStart, 0, {});
        Lists(w, Module::kArgDropEndList, f.dropEnd, 0, {});
        return w.Build();
    }

    // The civilian, its module set up from the record at the first flush.
    GOGameObj* MakeBackPack(const BackPackFields& fields)
    {
        // Kept in a member because the parameter block is created from a raw pointer into these
        // bytes. A second call replaces both the record and mpBackPack, so helpers then act on the
        // newest body.
        mArgs = Record(fields);
        romwriter::ArgsRecordWriter interaction(0x1A7E5);
        interaction.U32(kInteractionBlock);
        // Both blocks are added before the object is initialised: the body's record names
        // kInteraction, whose first word in turn names kInteractionBlock, and the setup has to be
        // able to follow that chain.
        AddBlock(kInteraction, interaction.Build());
        romwriter::ArgsRecordWriter block(0xB10C);
        AddBlock(kInteractionBlock, block.Build());
        mpBackPack = Object("HumanBackPack");
        // The parameters go in before Constructor and Init run, and the flush after them completes
        // the module's setup. Using the module before that flush would find it without its
        // arguments.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(mpBackPack)->mpParamBlock);
        Instance(mpBackPack)->Constructor();
        Instance(mpBackPack)->Init();
        FlushAll();
        return mpBackPack;
    }

    // Valid only after MakeBackPack has run in the test.
    Module& BackPack() { return As<HumanBackPack>(mpBackPack)->GetModule(); }

    void Step(float dt = kStep)
    {
        // The flush after the frame delivers what the logic posted before the anims advance, and
        // the one after Animate delivers what they raised, such as an anim's end. One Step can
        // thus contain both the end of an anim and the reaction to it.
        UtilityObjFixture::Frame(mpBackPack, dt);
        FlushAll();
        Animate(dt);
        FlushAll();
    }

    // Steps until the log shows the line (at most the seconds given).
    std::vector<std::string> StepUntil(const std::string& line, float seconds = 3.0f)
    {
        std::vector<std::string> log;
        for (float t = 0.0f; t < seconds; t += kStep) {
            Step();
            // The first pass also collects lines logged before the call, as TakeLog returns
            // whatever has not been taken yet.
            for (std::string& l : TakeLog())
                log.push_back(l);
            // Checked after the whole step has been collected, so lines that follow the awaited
            // one in that step are returned too. If the line does not come in time the log is
            // returned as it is, and the caller's comparison has to catch it.
            if (std::find(log.begin(), log.end(), line) != log.end())
                break;
        }
        return log;
    }

    void SendToBackPack(uint32_t id, void* data = nullptr)
    {
        // The flush lets messages posted in response be handled before the caller looks at the
        // state or the log.
        Send(mpBackPack, id, data);
        FlushAll();
    }

    // Carried: picked up, the pick-up anim played out and attached.
    void Carry(const BackPackFields& fields)
    {
        MakeBackPack(fields);
        // Lets the body enter its ground state before it is picked up.
        Step();
        SendToBackPack(Module::kMsgPickUp);
        StepUntil("end main pickUp");
        // The end of the pick-up anim starts the carrying cue, but the state changes on the
        // following step. The stop message below then completes the attach, which is still pending
        // here.
        Step();
        AnimCueStopTransition_MsgData stop;
        stop.muiCue = Module::kCarryBaseCue;
        SendToBackPack(Module::kMsgStopTransition, &stop);
        // Drops the lines of the pick-up so that a test starts with an empty log.
        TakeLog();
    }

    uint32_t ProcCallback(float dt)
    {
        // Sent without a flush, so the writes are in mProcLog on return. The step given here is
        // what the smoothing uses, independently of kStep.
        AnimCueProcUser_MsgData msg;
        msg.mfStep = dt;
        return Send(mpBackPack, Module::kMsgProcCallback, &msg);
    }

    // B2's up axis turned about B1's X axis so that the lean target is
    // the angle given (B1, B3 and B4 stay on the identity).
    void AskLean(float target)
    {
        const BXVector3 axis(1.0f, 0.0f, 0.0f);
        const BXVector3 reference(0.0f, 1.0f, 0.0f);
        BXVector3 up(0.0f, std::cos(target), std::sin(target));
        // The helper measures the angle with the sign convention of MathUtil, so the vector is
        // checked against it and mirrored if it came out with the opposite sign.
        if (std::fabs(MathUtil::Get2DVectorAngle(reference, up, axis) - target) > kfTolerance)
            up = BXVector3(0.0f, std::cos(target), -std::sin(target));
        Transform b2;
        b2.rotation.SetRow(BXMatrix3::kUpRow, up);
        // The at row is the cross product of X and up, which keeps the matrix a proper rotation: a
        // target of 0 gives up (0, 1, 0) and at (0, 0, 1), the identity.
        b2.rotation.SetRow(BXMatrix3::kAtRow, BXVector3(1.0f, 0.0f, 0.0f) ^ up);
        // Replaces the whole transform of bone 12, position included, so a position set there
        // earlier is lost.
        mHeroBoneFrames[kHeroBones[1]] = b2;
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpBackPack = nullptr;
    std::vector<uint8_t> mArgs;
    uint32_t muiHeroFlags = 0;
    uint32_t muiFrame = 1;
    bool mbSpringsAnimated = true;
    std::map<uint32_t, Transform> mHeroBoneFrames;
    std::map<uint32_t, Transform> mWorld;
    std::map<uint32_t, Transform> mLocal;
    std::map<uint32_t, Transform> mModel;
    std::map<uint32_t, Transform> mWritten;
    std::vector<std::string> mProcLog;
    GLAPI3dObj m3dObjFamily;
    API3dObj m3dObj{};
    API3dObj* mpPrevious3dObj = nullptr;
    GLAPIEngine mEngineFamily;
    APIEngine mEngine{};
    APIEngine* mpPreviousEngine = nullptr;
};

TEST_F(HumanBackPackTest, FromTheGroundOntoTheHerosBackAndDownAgain)
{
    MakeBackPack({.dropDistance = 1.0f, .dropStart = {kDropStarts}, .dropEnd = {kDropEnds}});
    // Set up from the interaction resource, enabled as the body starts on
    // the ground, a pick-up.
    EXPECT_TRUE(BackPack().GetInteraction().IsEnabled());
    EXPECT_EQ(BackPack().GetInteraction().GetState(), InteractiveObjectModule::STATE_CANNOT_INTERACT);
    EXPECT_EQ(BackPack().GetInteraction().GetInteractionType(), InteractiveObjectModule::kTypeAnimDriven);
    Step();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"body 0", "play main ground"}));
    EXPECT_EQ(BackPack().GetState(), Module::STATE_GROUND);

    // The hero's interaction ends its slide: the pick-up, then the carrying
    // cue at the hero's carrying bone with the carried anim over it.
    Transform carryBone;
    // Differs from the hero's position (0, 0, 5) in height, so the check after the pick-up can
    // tell the bone from the hero.
    carryBone.position = BXVector3(0.0f, 1.5f, 5.0f);
    mHeroBoneFrames[kHeroBones[1]] = carryBone;
    SendToBackPack(Module::kMsgPickUp);
    Step();
    EXPECT_EQ(BackPack().GetState(), Module::STATE_PICK_UP);
    const std::vector<std::string> pickUp = StepUntil("end main pickUp");
    // Starts with the lines of the Step above, whose log was not taken, and runs past the awaited
    // line to the end of its step. The carrying cue must come before the carried anim laid over
    // it.
    EXPECT_EQ(pickUp, (std::vector<std::string>{"body 4", "play main pickUp", "end main pickUp", "body 4",
                                                "play main carryBase", "play second carried", "move proc none"}));
    EXPECT_TRUE(BackPack().IsAttachPending());
    EXPECT_TRUE(BackPack().IsCarried());
    EXPECT_NEAR((PosOf(mpBackPack) - carryBone.position).SquaredLength(), 0.0f, kfTolerance);
    Step();
    EXPECT_EQ(BackPack().GetState(), Module::STATE_BACK_PACKING);
    // The state change alone logs nothing; the hero is not told until the cue is reported in
    // place.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});

    // The engine reports the carrying cue in place: the hero hears of it.
    AnimCueStopTransition_MsgData stop;
    stop.muiCue = Module::kCarryBaseCue;
    SendToBackPack(Module::kMsgStopTransition, &stop);
    EXPECT_FALSE(BackPack().IsAttachPending());
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"hero attached"});

    // The hero sets it down: asks the drop value, which starts the drop.
    uint32_t value = 0;
    SendToBackPack(Module::kMsgGetDropValue, &value);
    EXPECT_EQ(value, kDropValue);
    Step();
    EXPECT_EQ(BackPack().GetState(), Module::STATE_DROP);
    EXPECT_FALSE(BackPack().IsCarried());
    const std::vector<std::string> drop = StepUntil("list dropEnds");
    EXPECT_EQ(drop, (std::vector<std::string>{"list dropStarts", "move main drop", "end main drop", "list dropEnds"}));

    SendToBackPack(Module::kMsgRelease);
    Step();
    EXPECT_EQ(BackPack().GetState(), Module::STATE_GROUND);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"body 0", "play main ground"}));
}

TEST_F(HumanBackPackTest, AnAttachOnRestoreSkipsTheAttachAnim)
{
    MakeBackPack({.start = 0, .dropStart = {}, .dropEnd = {}});
    // Off the hero's carrying bone, so the position check below proves that the body was moved
    // there.
    Place(mpBackPack, BXVector3(3.0f, 2.0f, 1.0f));
    Step();
    TakeLog();
    SendToBackPack(Module::kMsgRestoreOnHero);
    EXPECT_EQ(BackPack().GetNextModule(Module::kInteractionLayer), nullptr);
    // Posted to itself and handled at the flush: no message 118 is waited for.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"body 4", "play main carryBase", "move proc none",
                                                   "play second carried", "hero attached"}));
    EXPECT_FALSE(BackPack().IsAttachPending());
    EXPECT_NEAR(PosOf(mpBackPack).SquaredLength(), 0.0f, kfTolerance);
    Step();
    EXPECT_EQ(BackPack().GetState(), Module::STATE_BACK_PACKING);
    EXPECT_EQ(BackPack().GetCarriedAnim(), Module::ANIM_CARRIED);
}

TEST_F(HumanBackPackTest, TheCarriedAnimFollowsTheHerosState)
{
    struct Case {
        const char* what;
        uint32_t second;
        uint32_t flags;
        uint32_t anim;
        std::vector<std::string> log;
    };
    // Either bit is enough for the second anim, and without one even both bits (0x2008) change
    // nothing. The empty logs matter as well: a carried anim that is already playing must not be
    // started again.
    const Case cases[] = {
        {"second anim, bit 0x8", kCarriedRun, 0x8, Module::ANIM_CARRIED_SECOND, {"play second carriedRun"}},
        {"second anim, bit 0x2000", kCarriedRun, 0x2000, Module::ANIM_CARRIED_SECOND, {"play second carriedRun"}},
        {"second anim, other bits", kCarriedRun, 0x1, Module::ANIM_CARRIED, {}},
        {"no second anim", kNone, 0x2008, Module::ANIM_CARRIED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Carry({.second = c.second, .dropStart = {}, .dropEnd = {}});
        muiHeroFlags = c.flags;
        Step();
        EXPECT_EQ(BackPack().GetCarriedAnim(), c.anim);
        EXPECT_EQ(TakeLog(), c.log);
        // Clearing the flags must bring the first carried anim back, so the choice follows the
        // hero's state in both directions.
        muiHeroFlags = 0;
        Step();
        EXPECT_EQ(BackPack().GetCarriedAnim(), Module::ANIM_CARRIED);
        TakeLog();
    }
}

TEST_F(HumanBackPackTest, ACustomAnimFiresItsListOnceAndChainsBack)
{
    Carry({});
    std::vector<uint8_t> action = [] {
        romwriter::ArgsRecordWriter w(Module::kActionPlayAnim);
        w.U32(kWave).U32(0).U16(0).U16(0).F32(0.25f).U32(kNone).U32(0).U32(0);
        Lists(w, CompositeObjectAnimated::PlayArgs::kEndList, {kWaveEnds}, 0, {});
        return w.Build();
    }();
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(action.data());
    SendToBackPack(BaseLogic::kMsgDoAction, &context);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"play second wave"});
    // The carried anim asked for meanwhile is only remembered.
    SendToBackPack(Module::kMsgHeroOnGround);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
    const std::vector<std::string> log = StepUntil("chain second carried");
    EXPECT_EQ(log, (std::vector<std::string>{"end second wave", "list waveEnds", "chain second carried"}));
    std::vector<std::string> later;
    // Keeps stepping past the end of the wave to show that its end list is not fired again by the
    // anim chained after it.
    for (int i = 0; i < 40; ++i) {
        Step();
        for (std::string& line : TakeLog())
            later.push_back(line);
    }
    EXPECT_EQ(std::count(later.begin(), later.end(), "list waveEnds"), 0);

    // The end of an anim that is none of its own is left to others.
    AnimCueEnd_MsgData other;
    // Gives 0xA000, which is no registered cue; the return value 0 says the message was not
    // handled.
    other.muiCue = kGround ^ 0x1;
    EXPECT_EQ(BackPack().HandleMessageWhenActive(Module::kMsgAnimEnd, &other), 0u);
}

TEST_F(HumanBackPackTest, TheDropPlaysTheDistanceBehindTheTurnedBody)
{
    const float d = 0.8f;
    MakeBackPack({.dropDistance = d, .dropStart = {}, .dropEnd = {}});
    Step();
    const BXVector3 start(2.0f, 0.0f, -1.0f);
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    // A unit vector, so front * d is exactly d long: the body should land at (2 + 0.48, 0, -1 +
    // 0.64) = (2.48, 0, -0.36), facing (-0.6, 0, -0.8), with its starting point now ahead of it.
    const BXVector3 front(0.6f, 0.0f, 0.8f);
    GLAPIGameObj::SetPos(mpBackPack->GetHandle(), nullptr, &up, &front, &start);
    uint32_t value = 0;
    SendToBackPack(Module::kMsgGetDropValue, &value);
    Step();
    BXVector3 at;
    GLAPIGameObj::GetPos(mpBackPack->GetHandle(), nullptr, nullptr, nullptr, &at, nullptr);
    EXPECT_NEAR((PosOf(mpBackPack) - (start + front * d)).SquaredLength(), 0.0f, kfTolerance);
    EXPECT_NEAR((at + front).SquaredLength(), 0.0f, kfTolerance);
}

TEST_F(HumanBackPackTest, TheInteractionIsSwitchedByAction)
{
    MakeBackPack({.start = 0, .dropStart = {}, .dropEnd = {}});
    ActionContext context(kNoGameObjHandle, 0);
    // An action with no arguments of its own is just a header, so a bare BaseArgs is enough to
    // send one.
    const BaseArgs enable{BaseArgs::kHeaderSize, Module::kActionEnableInteraction, 1};
    const BaseArgs disable{BaseArgs::kHeaderSize, Module::kActionDisableInteraction, 1};
    context.mpAction = &enable;
    SendToBackPack(BaseLogic::kMsgDoAction, &context);
    Step();
    EXPECT_EQ(BackPack().GetState(), Module::STATE_GROUND);
    EXPECT_EQ(BackPack().GetCurrentModule(Module::kInteractionLayer), &BackPack().GetInteraction());
    EXPECT_EQ(BackPack().GetInteraction().GetState(), InteractiveObjectModule::STATE_CANNOT_INTERACT);
    context.mpAction = &disable;
    SendToBackPack(BaseLogic::kMsgDoAction, &context);
    Step();
    EXPECT_EQ(BackPack().GetCurrentModule(Module::kInteractionLayer), nullptr);
    EXPECT_EQ(BackPack().GetState(), BaseObject::kNoState);

    // Starts at 0 so that the 1 expected below, for a record whose face field is 0, must have been
    // written by the answer.
    uint8_t faces = 0;
    SendToBackPack(Module::kMsgFacesObject, &faces);
    EXPECT_EQ(faces, 1u);
}

TEST_F(HumanBackPackTest, TheBodyIsAdjustedOncePerFrameInAFixedOrder)
{
    Carry({});
    ProcCallback(0.1f);
    // Same frame number as the call before, so it must add nothing. In the expected order each
    // upper spring joint is written before the one hanging from it, 5 before 7 and 6 before 8.
    ProcCallback(0.1f);
    EXPECT_EQ(mProcLog,
              (std::vector<std::string>{"init 9 from 20", "world 1", "world 0", "local 5", "local 7", "local 6",
                                        "local 8", "world 2", "world 3", "world 4", "terminate write"}));
    mProcLog.clear();
    ++muiFrame;
    ProcCallback(0.1f);
    EXPECT_EQ(mProcLog.size(), 11u);
    EXPECT_EQ(BackPack().GetLastAdjustedFrame(), muiFrame);
}

TEST_F(HumanBackPackTest, NothingIsAdjustedBeforeTheHerosBonesAreKnown)
{
    MakeBackPack({});
    ProcCallback(0.1f);
    EXPECT_TRUE(mProcLog.empty());
}

TEST_F(HumanBackPackTest, AHeroFasterThanFifteenMetresASecondCountsAsFifteen)
{
    // From rest, a quarter of 15 is 3.75 and a quarter of 10 is 2.5. Without the cap a speed of 20
    // would give 5.
    struct Case {
        float speed;
        float smoothed;
    };
    // dt 0.1: the smoothed velocity moves a quarter of the way.
    for (const Case& c : {Case{20.0f, 3.75f}, Case{15.0f, 3.75f}, Case{10.0f, 2.5f}}) {
        SCOPED_TRACE(c.speed);
        Carry({});
        mVelocities[mpHero->GetHandle()] = BUVector3(0.0f, 0.0f, c.speed);
        ++muiFrame;
        ProcCallback(0.1f);
        EXPECT_NEAR(BackPack().GetSmoothedVelocity().z, c.smoothed, kfTolerance);
    }
}

TEST_F(HumanBackPackTest, TheFirstLeanIsTakenAtOnceThenFollowedAtItsRate)
{
    Carry({});
    // The gaps decide the rates: 0.33 - 0.3 is about 1.7 degrees, and from 0.3209 to -0.8 is about
    // 64 degrees. In 0.1 seconds the fast rate covers 40 degrees, or 0.698 radians, so the lean
    // ends near -0.377.
    AskLean(0.3f);
    ProcCallback(0.1f);
    EXPECT_NEAR(BackPack().GetLean(), 0.3f, kfTolerance);
    // A gap below 5 degrees closes at 12 degrees a second.
    AskLean(0.33f);
    ++muiFrame;
    ProcCallback(0.1f);
    EXPECT_NEAR(BackPack().GetLean(), 0.3f + 0.20943952f * 0.1f, kfTolerance);
    // A gap of 50 degrees or more closes at 400 degrees a second.
    AskLean(-0.8f);
    ++muiFrame;
    ProcCallback(0.1f);
    EXPECT_NEAR(BackPack().GetLean(), 0.3209440f - 0.6981317f, kfTolerance);
}

TEST_F(HumanBackPackTest, ASpringJointNotAnimatedKeepsItsLastKeptTransform)
{
    Carry({});
    // No lean asked beyond the base and no turning: the body is written
    // back as read.
    AskLean(0.4406956f);
    const uint32_t arm = kFirstOwnBone + Module::kFirstSpringBone;
    // The model and local tables give different x values, 1 and 2, so the x written back shows
    // which source was used.
    mModel[arm].position = BXVector3(1.0f, 0.0f, 0.0f);
    mLocal[arm].position = BXVector3(2.0f, 0.0f, 0.0f);
    struct Case {
        bool animated;
        float local;
        float written;
    };
    // Before any animated frame: the skeleton's own; then the animated one,
    // kept while the anims leave the bone alone.
    const Case cases[] = {{false, 2.0f, 1.0f}, {true, 2.0f, 2.0f}, {false, 3.0f, 2.0f}, {true, 3.0f, 3.0f}};
    // The rows share one body and depend on their order. Row one has nothing kept and writes the
    // model's 1; row two keeps and writes 2; row three ignores the new local 3 and repeats 2; row
    // four takes the 3.
    for (const Case& c : cases) {
        mbSpringsAnimated = c.animated;
        mLocal[arm].position = BXVector3(c.local, 0.0f, 0.0f);
        ++muiFrame;
        ProcCallback(0.1f);
        EXPECT_NEAR(mWritten[Module::kFirstSpringBone].position.x, c.written, kfTolerance) << c.animated;
    }
}

} // namespace

} // namespace HumanBackPackTest_cpp
