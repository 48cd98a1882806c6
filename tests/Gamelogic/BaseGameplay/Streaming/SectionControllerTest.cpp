/*
 * Sends section messages to SectionController objects and checks what they pass on to recorders
 * standing in for the hero, the cameras, the post effects, the lens and the section object. The
 * fixture also captures the reverb flags and sets the static player data that decides which
 * notifications count as changes. Record describes a section, Controller builds an object from it,
 * and a section-ready message then makes it apply its settings. Further tests cover registration
 * with the streaming manager and the choice and swapping of domes.
 */
#include "Gamelogic/BaseGameplay/Streaming/SectionController.h"

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "StreamingObjFixture.h"

namespace SectionControllerTest_cpp {

namespace {

using SC = SectionController;
using LSM = LevelStreamingManager;

constexpr uint32_t kPostFxName = 0x101;
constexpr uint32_t kLensName = 0x102;
constexpr uint32_t kSectionObjectName = 0x103;
constexpr uint32_t kListenerName = 0x104;
constexpr uint32_t kControllerName = 0x1C0;
constexpr uint32_t kReadyAction = 0xBEEF;
constexpr uint32_t kDomeGroup = SC::kDomeGroupId;

// The reverb flags the audio family is given.
std::vector<uint32_t>& ReverbCalls()
{
    // The audio stub captures nothing, so it reaches the list through this function. The list
    // outlives a single test, which is why SetUp empties it.
    static std::vector<uint32_t> calls;
    return calls;
}

class SectionControllerTest : public StreamingObjFixture {
protected:
    void SetUp() override
    {
        StreamingObjFixture::SetUp();
        ReverbCalls().clear();
        mpSavedAudio = gpAPIAudio2;
        // mAudio has no initializer, so it is filled on both paths: copied from the installed
        // table, or through FillNotInit when there is none. The reverb entry is replaced
        // afterwards so that neither path overwrites it.
        if (gpAPIAudio2 != nullptr)
            mAudio = *gpAPIAudio2;
        else
            mAudio.FillNotInit();
        mAudio.SetReverbCollisionFlags = [](uint32_t flags) { ReverbCalls().push_back(flags); };
        gpAPIAudio2 = &mAudio;
        mhHero = Recorder("hero", 0x1E0)->GetHandle();
        mhLens0 = Recorder("lens0", 0x1E1)->GetHandle();
        PlayerData::smPlayerInfo.mhHero = mhHero;
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mhLens0;
        // With no second camera the post effects fall back to the default one; the restart test
        // sets a second camera itself.
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = kNoGameObjHandle;
        // Differs from context 0, so applying a section with context 0 counts as a change and the
        // hero is told.
        PlayerData::smPlayerInfo.muiPlayerContext = PlayerDataInfo::kStartPlayerContext;
        PlayerData::smuiCombatAnimSet = 0;
        GOGameObj* postFx = Recorder("postfx", kPostFxName);
        // Keeps the payload by value, so the tests can look at it after the send has returned.
        Logic(postFx)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == SC::kMsgInitAllPostFx)
                mPostFx.push_back(*static_cast<SC::InitAllPostFx_MsgData*>(data));
            return 1u;
        };
        GOGameObj* lens = Recorder("lens", kLensName);
        Logic(lens)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == SC::kMsgLensCamera)
                mLensCameras.push_back(*static_cast<GameObjHandle*>(data));
            return 1u;
        };
        Recorder("section", kSectionObjectName);
        GOGameObj* listener = Recorder("listener", kListenerName);
        Logic(listener)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == TriggerUtil::kMsgDoAction)
                mActions.push_back(static_cast<ActionContext*>(data)->mpAction->muiTypeId);
            return 1u;
        };
    }

    void TearDown() override
    {
        gpAPIAudio2 = mpSavedAudio;
        // These are statics that some tests set. Without the reset, later tests would find handles
        // to objects of a finished one, or the alternative city mode still on.
        CameraManager::smhMyHandle = kNoGameObjHandle;
        LSM::smhLevelStreamingManager = kNoGameObjHandle;
        GameManager::smVuderozevMode = false;
        StreamingObjFixture::TearDown();
    }

    // Without a dome argument the section names no dome. The ready list holds a single action for
    // the listener, so mActions grows by one whenever the list fires.
    static ArgsRecord Record(uint32_t context, uint32_t dome = SC::kNoName)
    {
        ArgsRecord record(0x5EC, 36);
        record.U32(SC::kContextOffset, context)
            .U32(SC::kPostFxObjectOffset, kPostFxName)
            .U32(SC::kLensObjectOffset, kLensName)
            .U32(SC::kSectionObjectOffset, kSectionObjectName)
            .U32(SC::kDomeOffset, dome)
            .Actions(SC::kReadyListOffset, {{kListenerName, kReadyAction}});
        return record;
    }

    GOGameObj* Controller(const ArgsRecord& record, uint32_t name = kControllerName)
    {
        return Make("SectionController", record, name, "controller");
    }

    // A 3D object of the group, on or off.
    GOGameObj* Dome(const std::string& name, uint32_t nameCrc, uint32_t group, bool active)
    {
        // Built by hand because a dome needs the 3D object type, a chosen group and a chosen
        // starting state. Registering it with the manager and naming it lets a controller find it
        // by group or by name.
        auto* object = new GOGameObj(0, GAMEOBJ_3DOBJ);
        object->GetHandle();
        if (active)
            object->flags |= GOGameObj::kFlagsFullyActive;
        object->groupId = group;
        mGameObjMgr->Register(object);
        Name(object, nameCrc, name);
        return object;
    }

    static bool IsOn(GOGameObj* object) { return GLAPIGameObj::IsActive(object->GetHandle(), nullptr); }

    APIAudio2 mAudio;
    APIAudio2* mpSavedAudio = nullptr;
    GameObjHandle mhHero = kNoGameObjHandle;
    GameObjHandle mhLens0 = kNoGameObjHandle;
    std::vector<SC::InitAllPostFx_MsgData> mPostFx;
    std::vector<GameObjHandle> mLensCameras;
    std::vector<uint32_t> mActions;
};

TEST_F(SectionControllerTest, ApplyingTwiceTellsTheCameraObjectsOnceAndTheSectionObjectEachTime)
{
    GOGameObj* controller = Controller(Record(0));
    // The controller is inactive once built, yet it still has to handle the messages sent below.
    EXPECT_FALSE(GLAPIGameObj::IsActive(controller->GetHandle(), nullptr));
    // Drops what construction logged, so the counts below cover the two ready messages alone.
    mLog.clear();
    Send(controller, SC::kMsgSectionReady, nullptr);
    Send(controller, SC::kMsgSectionReady, nullptr);

    // The second ready message changes neither the cameras nor the context, so the post effects,
    // the lens and the hero hear of the first one only. The section object, the action list and
    // the reverb flags are served both times.
    EXPECT_EQ(Count("Send postfx " + Hex(SC::kMsgInitAllPostFx)), 1u);
    EXPECT_EQ(Count("Send lens " + Hex(SC::kMsgLensCamera)), 1u);
    EXPECT_EQ(Count("Send section " + Hex(SC::kMsgSectionApplied)), 2u);
    EXPECT_EQ(Count("Send hero " + Hex(PlayerData::kMsgPlayerContextChanged)), 1u);
    ASSERT_EQ(mPostFx.size(), 1u);
    EXPECT_EQ(mPostFx[0].mhCamera, mhLens0);
    EXPECT_EQ(mPostFx[0].muiSecond, SC::kInitAllPostFxSecond);
    EXPECT_EQ(mLensCameras, std::vector<GameObjHandle>{mhLens0});
    EXPECT_EQ(mActions, (std::vector<uint32_t>{kReadyAction, kReadyAction}));
    EXPECT_EQ(PlayerData::smPlayerInfo.muiPlayerContext, 0u);
    // SetUp cleared the animation set, so this value can only come from applying context 0.
    EXPECT_EQ(PlayerData::smuiCombatAnimSet, SC::kCityCombatAnimSet);
    EXPECT_EQ(ReverbCalls(), (std::vector<uint32_t>{SC::kReverbCollisionFlags, SC::kReverbCollisionFlags}));
}

// The post-effect receiver gets the second camera when one is set; a
// restart's section-ready applies without firing the list; a context other
// than 0 leaves the combat animations alone.
TEST_F(SectionControllerTest, RestartAppliesWithoutTheListAndUsesTheSecondCamera)
{
    const GameObjHandle second = Recorder("lens1", 0x1E2)->GetHandle();
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = second;
    // Already equal to the context in the record, so applying the section is no change and the
    // hero gets no message.
    PlayerData::smPlayerInfo.muiPlayerContext = 2;
    GOGameObj* controller = Controller(Record(2));
    mLog.clear();
    Send(controller, SC::kMsgSectionReadyRestart, nullptr);
    EXPECT_TRUE(mActions.empty());
    ASSERT_EQ(mPostFx.size(), 1u);
    EXPECT_EQ(mPostFx[0].mhCamera, second);
    // The second camera goes to the post effects alone; the lens object still receives the default
    // camera.
    EXPECT_EQ(mLensCameras, std::vector<GameObjHandle>{mhLens0});
    EXPECT_EQ(Count("Send hero " + Hex(PlayerData::kMsgPlayerContextChanged)), 0u);
    EXPECT_EQ(PlayerData::smuiCombatAnimSet, 0u);
    EXPECT_EQ(Count("Send section " + Hex(SC::kMsgSectionApplied)), 1u);
}

TEST_F(SectionControllerTest, RegistersByNameAndAnswersItsContext)
{
    const GameObjHandle streaming = Recorder("streaming", 0x1F0)->GetHandle();
    const GameObjHandle camera = Recorder("camera", 0x1F1)->GetHandle();
    // The controller reaches both managers through these static handles, so they must be set
    // before PostInit.
    LSM::smhLevelStreamingManager = streaming;
    CameraManager::smhMyHandle = camera;
    std::vector<uint32_t> registered;
    // The handler writes to a local of this test by reference, so registrations may arrive only
    // while the test body runs.
    Logic(mGameObjMgr->ResolveHandle(streaming, false))->mOnMessage = [&](TestLogic&, uint32_t id, void* data) {
        if (id == LSM::kMsgRegisterController)
            registered.push_back(*static_cast<uint32_t*>(data));
        return 1u;
    };
    GOGameObj* controller = Controller(Record(2));
    mLog.clear();
    Instance(controller)->PostInit();
    // The order matters in this comparison: the camera reset goes out before the registration, and
    // both are sent at once rather than queued.
    EXPECT_EQ(mLog, (std::vector<std::string>{"Send camera " + Hex(CameraMsg::kReset),
                                              "Send streaming " + Hex(LSM::kMsgRegisterController)}));
    EXPECT_EQ(registered, std::vector<uint32_t>{kControllerName});

    // Starts at a value that is not the expected context, so the check fails if the controller
    // does not write its answer through the pointer.
    uint32_t context = 99;
    Send(controller, SC::kMsgGetContext, &context);
    EXPECT_EQ(context, 2u);

    // Unregistration from the destructor waits for the next flush.
    mLog.clear();
    Instance(controller)->Terminate();
    EXPECT_EQ(mLog, std::vector<std::string>{"Post streaming " + Hex(LSM::kMsgUnregisterController)});
    // Guards the index below. The queued payload is raw bytes, so the name is copied out; it must
    // match the name used to register.
    ASSERT_EQ(mQueue.size(), 1u);
    uint32_t name = 0;
    std::memcpy(&name, mQueue[0].payload.data(), sizeof(name));
    EXPECT_EQ(name, kControllerName);
}

TEST_F(SectionControllerTest, DomeSwapKeepsOneDomeOfGroup21On)
{
    // Four starting states: an active dome already in the group, two inactive ones outside it, and
    // an active object of group 3 that must stay untouched.
    GOGameObj* oldDome = Dome("old", 0x201, kDomeGroup, true);
    GOGameObj* domeA = Dome("domeA", 0x202, 0, false);
    GOGameObj* domeB = Dome("domeB", 0x203, 0, false);
    GOGameObj* other = Dome("other", 0x204, 3, true);
    GOGameObj* first = Controller(Record(0, 0x202), 0x1C1);
    GOGameObj* second = Controller(Record(0, 0x203), 0x1C2);

    // Applying the first section switches off the active member of the dome group, then switches
    // on domeA and puts it in that group. Joining the group is what lets the next swap find domeA
    // and switch it off.
    Send(first, SC::kMsgSectionReady, nullptr);
    EXPECT_FALSE(IsOn(oldDome));
    EXPECT_TRUE(IsOn(domeA));
    EXPECT_EQ(domeA->groupId, kDomeGroup);
    EXPECT_TRUE(IsOn(other));

    Send(second, SC::kMsgSectionReady, nullptr);
    EXPECT_FALSE(IsOn(domeA));
    EXPECT_TRUE(IsOn(domeB));

    // The same dome again changes nothing.
    GLAPIGameObj::Activate(oldDome->GetHandle(), nullptr, GLAPIGameObj::kActivateOn);
    // The old dome was switched on again by hand. It stays on because this controller's dome is
    // already the current one, so the pass that switches group members off is skipped.
    Send(second, SC::kMsgSectionReady, nullptr);
    EXPECT_TRUE(IsOn(oldDome));
    EXPECT_TRUE(IsOn(domeB));
}

TEST_F(SectionControllerTest, AlternativeCityModeUsesItsOwnDomeInPackage287)
{
    GOGameObj* named = Dome("named", 0x202, 0, false);
    GOGameObj* alternative = Dome("alternative", SC::kAlternativeCityDome, 0, false);
    // Mode and package must both match for the alternative dome; the other two cases each break
    // one condition and get the dome named in the record.
    struct Case {
        bool mode;
        uint16_t package;
        bool alternativeOn;
    } cases[] = {
        {true, SC::kAlternativeCityPackage, true}, {false, SC::kAlternativeCityPackage, false}, {true, 12, false}};
    for (const Case& c : cases) {
        // Both domes start each case switched off, so a dome left on by the previous case cannot
        // satisfy the checks.
        GLAPIGameObj::Activate(named->GetHandle(), nullptr, 0);
        GLAPIGameObj::Activate(alternative->GetHandle(), nullptr, 0);
        GameManager::smVuderozevMode = c.mode;
        // Put together step by step instead of through Make, so that the package index and the
        // parameters are in place before Constructor runs.
        GOGameObj* controller = Object("SectionController");
        controller->packageIndex = c.package;
        ArgsRecord record = Record(0, 0x202);
        gpParamBlockMgrPtr->Create(record.Args(), Instance(controller)->mpParamBlock);
        Instance(controller)->Constructor();
        Send(controller, SC::kMsgSectionReady, nullptr);
        EXPECT_EQ(IsOn(alternative), c.alternativeOn) << c.mode << " " << c.package;
        // Exactly one of the two domes may be on, so the alternative replaces the named dome and
        // is not added to it.
        EXPECT_EQ(IsOn(named), !c.alternativeOn) << c.mode << " " << c.package;
    }
}

} // namespace

} // namespace SectionControllerTest_cpp
