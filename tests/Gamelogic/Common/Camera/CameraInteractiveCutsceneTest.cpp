/*
 * Checks the cutscene camera's button-press window by sending the camera messages and comparing
 * the text log of what it sends in return. The prompts, prompt object, rig, manager and follow-up
 * camera are recording objects that append one line per received message to mLog, so both order
 * and content are compared. Their shared callback reaches the running fixture through sCutscene,
 * which has to be set while messages flow. A test makes a camera, opens a window with a
 * WindowEvent and then steps it frame by frame.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/Camera/CameraInteractiveCutscene.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/RedirectionObj.h"
#include "OrbitCameraRig.h"

namespace CameraInteractiveCutsceneTest_cpp {

namespace {

constexpr uint32_t kFollowUpName = 0x0F011000;

// The cutscene event that opens a window: {window time, follow-up time to
// live} in its parameter record.
struct WindowEvent {
    // Name and kind default to the pair the camera accepts, so a test overrides just the one it
    // wants to be wrong.
    WindowEvent(float windowTime, float timeToLive, uint32_t name = CameraInteractiveCutscene::kEventOpenWindow,
                uint32_t kind = CameraInteractiveCutscene::kEventKindAnim)
    {
        const uint32_t words[] = {20, 0, 1};
        // Three header words fill bytes 0 to 11, the window time sits at 12 and the time to live
        // at 16, which makes 20 bytes in all.
        uint8_t bytes[20];
        std::memcpy(bytes, words, sizeof(words));
        std::memcpy(bytes + 12, &windowTime, 4);
        std::memcpy(bytes + 16, &timeToLive, 4);
        mBlock.SetParamBlock(reinterpret_cast<const BaseArgs*>(bytes));
        mEvent.muiId = name;
        // mEvent points at mBlock and mPassed at mEvent, both inside this object. A copy would
        // still point into the original, so pass it by reference and keep it alive while the
        // message is handled.
        mEvent.mpValue = &mBlock;
        mPassed = RedirectionObj::Redirected{kNoGameObjHandle, kind, &mEvent};
    }
    GLParamBlock mBlock;
    AnimEvent_MsgData mEvent{};
    RedirectionObj::Redirected mPassed{};
};

class CameraInteractiveCutsceneTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        // Prompt texts are looked up by name; here a string's handle is its name.
        mpPreviousHUD = gpAPIHUD;
        // Starting from the installed table keeps its other entries as they were; only the string
        // lookup is replaced.
        if (gpAPIHUD != nullptr)
            mHUD = *gpAPIHUD;
        else
            mHUD.FillNotInit();
        mHUD.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        gpAPIHUD = &mHUD;
        sCutscene = this;
        TestLogicClasses::Add("CameraInteractiveCutscene", &GLInstanciateCameraInteractiveCutscene);
        U(CameraInteractiveCutscene::kArgFollowUpCamera, kFollowUpName);
        mPrompts = Recording("Prompts", GAMEOBJ_3DOBJ, 0);
        // The prompts and the manager are created with name 0 and made known through static
        // handles, while the prompt object and the rig carry the names they are known by.
        HUDButtonPrompts::smhMyHandle = mPrompts->GetHandle();
        Recording("PromptObject", GAMEOBJ_BASE, CameraInteractiveCutscene::kPromptObjectName);
        Recording("Rig", GAMEOBJ_3DOBJ, CameraInteractiveCutscene::kRigName);
        mManager = Recording("Manager", GAMEOBJ_3DOBJ, 0);
        CameraManager::smhMyHandle = mManager->GetHandle();
    }

    void TearDown() override
    {
        HUDButtonPrompts::smhMyHandle = kNoGameObjHandle;
        // mHUD is a member of the fixture, so the global must stop pointing at it before the
        // fixture is destroyed.
        gpAPIHUD = mpPreviousHUD;
        CameraManager::smhMyHandle = kNoGameObjHandle;
        sCutscene = nullptr;
        OrbitCameraRig::TearDown();
    }

    // An object that logs what it receives; the manager answers the slot
    // query with the rig's slot, the follow-up camera the registration
    // question with the rig's answer.
    GOGameObj* Recording(const char* name, GameObjectTypes_e type, uint32_t nameCrc)
    {
        GOGameObj* object = Traced(name, type, nameCrc);
        Logic(object)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            std::string line = logic.mName + " " + CameraMessageName(id);
            if (id == CameraMsg::kGetCameraSlot && data != nullptr) {
                // The answer is written into the sender's own query, so the message carries both
                // question and reply.
                auto* query = static_cast<CameraManager::SlotQuery*>(data);
                query->muiPriority = sCutscene->muiSlotPriority;
                query->muiLayer = sCutscene->muiSlotLayer;
            } else if (id == CameraMsg::kMayRegister && data != nullptr) {
                *static_cast<uint8_t*>(data) = sCutscene->muiFollowUpAnswer;
            } else if (id == CameraMsg::kRegister && data != nullptr) {
                // The camera handle is reduced to "follow-up" or "other" so the expected text does
                // not depend on its value. Priority 6 on layer 2 gives "6/2 follow-up kind 3".
                const auto* request = static_cast<const RegisterCamData*>(data);
                line += " " + std::to_string(request->muiPriority) + "/" + std::to_string(request->muiLayer) +
                        (request->mhCamera == sCutscene->mhFollowUp ? " follow-up" : " other") + " kind " +
                        std::to_string(request->muiTransition);
            } else if (id == CameraMsg::kCreateTimeToLive && data != nullptr) {
                // std::to_string prints a float with six decimals, so 2.5 appears as 2.500000 in
                // the expected lines.
                line += " " + std::to_string(*static_cast<const float*>(data));
            } else if (id == CameraMsg::kRestartTimeToLiveOnInput && data != nullptr) {
                line += " " + std::to_string(*static_cast<const uint8_t*>(data));
            } else if (id == HUDButtonPrompts::kMsgSetPrompt && data != nullptr) {
                const auto* prompt = static_cast<const HUDButtonPromptData*>(data);
                char text[80];
                // With 32-bit fields the longest text is 61 characters plus the terminator, which
                // fits the 80 bytes.
                std::snprintf(text, sizeof(text), " {%u, %u, 0x%08X, 0x%08X, %u}", prompt->priority, prompt->kind,
                              prompt->text, prompt->secondText, prompt->reserved);
                line += text;
            } else if ((id == HUDButtonPrompts::kMsgRemovePrompt ||
                        id == CameraInteractiveCutscene::kMsgPromptObjectShow) &&
                       data != nullptr) {
                line += " " + std::to_string(*static_cast<const uint32_t*>(data));
            } else if (id == CameraInteractiveCutscene::kMsgRigSetEventTarget && data != nullptr) {
                // The handle is kept for a direct comparison and stays out of the log line.
                sCutscene->mhRigTarget = *static_cast<const GameObjHandle*>(data);
            }
            sCutscene->mLog.push_back(line);
            return 1;
        };
        return object;
    }

    // The recorder compares registration requests with mhFollowUp, so call this before the
    // hand-over or the line reads "other".
    void MakeFollowUp() { mhFollowUp = Recording("FollowUp", GAMEOBJ_BASE, kFollowUpName)->GetHandle(); }

    CameraInteractiveCutscene* Make()
    {
        CameraInteractiveCutscene* camera = MakeCamera<CameraInteractiveCutscene>("CameraInteractiveCutscene");
        // Drops the messages sent while the camera was being made, so expected logs start at the
        // window event.
        mLog.clear();
        return camera;
    }

    uint32_t Open(WindowEvent& event)
    {
        return Send(mObject, CameraInteractiveCutscene::kMsgCutsceneEvent, &event.mPassed);
    }

    // One update, then the posted messages delivered.
    void Step(CameraInteractiveCutscene* camera)
    {
        Update(camera);
        // The registration with the manager is posted rather than sent; without this flush it
        // would not reach the log in the same step.
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
    }

    static inline CameraInteractiveCutsceneTest* sCutscene = nullptr;
    APIHUD mHUD;
    APIHUD* mpPreviousHUD = nullptr;
    std::vector<std::string> mLog;
    GOGameObj* mPrompts = nullptr;
    GOGameObj* mManager = nullptr;
    GameObjHandle mhFollowUp = kNoGameObjHandle;
    GameObjHandle mhRigTarget = kNoGameObjHandle;
    uint32_t muiSlotPriority = 5;
    uint32_t muiSlotLayer = 2;
    uint8_t muiFollowUpAnswer = 1;
};

using Lines = std::vector<std::string>;

TEST_F(CameraInteractiveCutsceneTest, RegistersWithTheRigAndPrefersLinearBlends)
{
    // Make would clear the log and with it the message to the rig that is checked here.
    CameraInteractiveCutscene* camera = Build<CameraInteractiveCutscene>("CameraInteractiveCutscene");
    EXPECT_FALSE(camera->IsWindowActive());
    const Lines rig = [&] {
        Lines lines;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (const std::string& line : mLog)
            if (line.rfind("Rig ", 0) == 0)
                lines.push_back(line);
        return lines;
    }();
    EXPECT_EQ(rig, (Lines{"Rig 0xBC29ED09"}));
    EXPECT_EQ(mhRigTarget, mObject->GetHandle());
    uint8_t outgoing = 0xFF;
    Send(mObject, CameraMsg::kOutgoingTransitionKind, &outgoing);
    EXPECT_EQ(outgoing, CAMERA_TRANSITION_LINEAR);
}

TEST_F(CameraInteractiveCutsceneTest, OnlyTheWindowEventOpensAWindow)
{
    CameraInteractiveCutscene* camera = Make();
    // Each of these two events differs from the accepted one in a single value, so name and kind
    // are shown to matter separately.
    WindowEvent otherName(1.0f, 2.0f, 0x12345678);
    WindowEvent otherKind(1.0f, 2.0f, CameraInteractiveCutscene::kEventOpenWindow, 7);
    EXPECT_EQ(Open(otherName), 0u);
    EXPECT_EQ(Open(otherKind), 0u);
    EXPECT_EQ(Send(mObject, CameraInteractiveCutscene::kMsgCutsceneEvent, nullptr), 0u);
    EXPECT_FALSE(camera->IsWindowActive());
    WindowEvent window(1.5f, 2.5f);
    EXPECT_EQ(Open(window), 1u);
    EXPECT_TRUE(camera->IsWindowActive());
    EXPECT_FLOAT_EQ(camera->GetWindowTime(), 1.5f);
    EXPECT_FLOAT_EQ(camera->GetFollowUpTimeToLive(), 2.5f);
}

TEST_F(CameraInteractiveCutsceneTest, WindowOfTimeZeroShowsThePromptOneFrame)
{
    CameraInteractiveCutscene* camera = Make();
    WindowEvent window(0.0f, 2.0f);
    Open(window);
    Step(camera);
    EXPECT_FALSE(camera->IsWindowActive());
    // The first two lines show the prompt and the last two take it away, all within one update.
    EXPECT_EQ(mLog, (Lines{"Prompts 0x11A6948A {7, 1, 0x5E61EA05, 0xFFFFFFFF, 0}", "PromptObject 0x4FA5942E 2",
                           "Prompts 0xC04A5D15 7", "PromptObject 0x5C5096DF"}));
    mLog.clear();
    Step(camera);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(CameraInteractiveCutsceneTest, WindowTimesOutAfterItsTime)
{
    CameraInteractiveCutscene* camera = Make();
    // The half frame keeps the end clear of rounding. Four updates begin with time left (3.5, 2.5,
    // 1.5 and 0.5 frames) and the fifth begins with none, so that one closes the window.
    WindowEvent window(3.5f * kDt, 2.0f);
    Open(window);
    for (int frame = 0; frame < 4; ++frame) {
        Step(camera);
        EXPECT_TRUE(camera->IsWindowActive()) << frame;
    }
    Step(camera);
    EXPECT_FALSE(camera->IsWindowActive());
    // Two messages to show and two to remove: the prompt is not sent again on the frames between.
    EXPECT_EQ(mLog.size(), 4u);
    EXPECT_EQ(mLog.back(), "PromptObject 0x5C5096DF");
}

TEST_F(CameraInteractiveCutsceneTest, PressHandsOverToTheFollowUp)
{
    const struct {
        const char* name;
        bool followUp;
        uint8_t answer;
        uint32_t priority;
        uint32_t layer;
        // Holds the manager's line first and the two follow-up lines after it, not in order of
        // arrival. The requested priority is one above the camera's own on the same layer, 5
        // giving 6, but 13 stays 13. A slot of 14/3 counts as none, so nothing is registered.
        Lines handOver;
    } cases[] = {
        {"registered above",
         true,
         1,
         5,
         2,
         {"Manager 0x1029BC5E 6/2 follow-up kind 3", "FollowUp 0x3B1F7B4A 2.500000", "FollowUp 0x24A44C8C 0"}},
        {"capped at the top",
         true,
         1,
         13,
         1,
         {"Manager 0x1029BC5E 13/1 follow-up kind 3", "FollowUp 0x3B1F7B4A 2.500000", "FollowUp 0x24A44C8C 0"}},
        {"refused", true, 0, 5, 2, {}},
        {"no slot of its own", true, 1, 14, 3, {}},
        {"no follow-up", false, 1, 5, 2, {}},
    };
    for (const auto& c : cases) {
        // The fixture outlives each case, so the handle from the previous one has to be cleared
        // for the case without a follow-up.
        mhFollowUp = kNoGameObjHandle;
        if (c.followUp)
            MakeFollowUp();
        muiFollowUpAnswer = c.answer;
        muiSlotPriority = c.priority;
        muiSlotLayer = c.layer;
        CameraInteractiveCutscene* camera = Make();
        WindowEvent window(1.0f, 2.5f);
        Open(window);
        // The button is already down on the window's first update, so showing the prompt, the
        // press and the hand-over all fall into one step.
        mButtonsDown = {CameraInteractiveCutscene::kInputInteract};
        Step(camera);
        mButtonsDown.clear();
        EXPECT_FALSE(camera->IsWindowActive()) << c.name;
        EXPECT_FALSE(camera->IsPromptShown()) << c.name;
        // Unlike a timeout, a press sends the prompt object no closing message. The manager is
        // asked for the slot even when there is no follow-up camera.
        Lines expected = {"Prompts 0x11A6948A {7, 1, 0x5E61EA05, 0xFFFFFFFF, 0}", "PromptObject 0x4FA5942E 2",
                          "Prompts 0xC04A5D15 7", "Manager 0x0556053B"};
        if (c.followUp)
            expected.push_back("FollowUp MayRegister");
        // The posted registration arrives after the sent messages.
        Lines handOver = c.handOver;
        if (!handOver.empty()) {
            expected.push_back(handOver[1]);
            expected.push_back(handOver[2]);
            expected.push_back(handOver[0]);
        }
        EXPECT_EQ(mLog, expected) << c.name;
        // Unbinds the name so a later case cannot find this case's follow-up camera, which the "no
        // follow-up" case depends on.
        if (c.followUp)
            mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kFollowUpName, kNoGameObjHandle);
    }
}

} // namespace

} // namespace CameraInteractiveCutsceneTest_cpp
