// A world for dialog tests: the logic-object fixture with a real HUD
// manager holding every window the dialogs bind by name, the window
// manager, dialog objects made by copying the template, a requester that
// keeps what it is told, scripted buttons and touch, recorded sounds, and a
// trace of the messages each dialog object gets.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/HUD/ChoiceWindowComponent.h"
#include "Gamelogic/Common/HUD/DisplayParamsStandIn.h"
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"
#include "Gamelogic/Common/HUD/ThreeChoiceWindowComponent.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "HUDWorld.h"

// Calls come back to the fixture in two ways: the API fakes go through Current(), while named
// sound events arrive through the audio hooks, which the fixture implements itself.
class DialogWorld : public UtilityObjFixture, public AudioUtilStandIn::Hooks {
protected:
    using WM = HUDWindowManager;
    using Obj = BaseWindowComponentObj;
    using GSM = GameStateManager;

    static constexpr ResourceHandle kMenuSoundsResource = 0x50D5;
    // Sound events of the menu-sounds block: next, previous, back, confirm, touch-confirm.
    static constexpr uint32_t kSounds[5] = {0x5E0001, 0x5E0002, 0x5E0003, 0x5E0004, 0x5E0005};

    // What the fake input and hit test report. The set holds the indices of the inputs held down,
    // and hit is the window said to lie under the touch.
    struct Input {
        std::set<uint32_t> down;
        float x = 0.0f;
        float y = 0.0f;
        HUDWndHandle hit = HUD::kNoWindow;
    };

    // Lets the fakes, which cannot capture, reach the running fixture. It is valid from early in
    // SetUp to the last line of TearDown.
    static DialogWorld*& Current()
    {
        static DialogWorld* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        // The families as they were before the base fixture's engine published
        // its own: those go with it, so they are not the ones to put back.
        mPrevious = {gpAPIResource, gpAPIEngine, gpAPIInput, gpAPILogic, gpAPIGameObj, gpAPIString, gpAPIAudio};
        // Runs before InstallFamilies, which starts from copies of the resource, logic and
        // game-object tables the base fixture publishes.
        UtilityObjFixture::SetUp();
        Current() = this;
        WM::ResetStatics();
        HUDPopupManager::smhMyHandle = kNoGameObjHandle;
        DisplayParamsStandIn::Reset(0.25f, 0.5f);
        AudioUtilStandIn::SetHooks(this);
        mHudWorld = std::make_unique<HUDWorld>();
        // Each handle is kept under its name so that Window, TextOf and StyleOf can be asked by
        // name. A window the dialogs come to use has to be added here as well.
        for (uint32_t name : {WM::kFrameName,
                              WM::kCaptionName,
                              WM::kContentName,
                              WM::kDimLayerName,
                              WM::kDimCoverName,
                              WM::kNextCoverName,
                              WM::kSideWindowName,
                              TextWindowComponent::kTextWindowName,
                              TextWindowComponent::kIconWindowName,
                              YesNoWindowComponent::kMainWindowName,
                              YesNoWindowComponent::kYesWindowName,
                              YesNoWindowComponent::kNoWindowName,
                              YesNoWindowComponent::kExtraWindowName,
                              YesNoWindowComponent::kQuestionWindowName,
                              ChoiceWindowComponent::kMainWindowName,
                              ChoiceWindowComponent::kChoice1WindowName,
                              ChoiceWindowComponent::kChoice2WindowName,
                              ChoiceWindowComponent::kExtraWindowName,
                              ChoiceWindowComponent::kQuestionWindowName,
                              ThreeChoiceWindowComponent::kQuestionWindowName,
                              HUDPopupManager::kThreeChoiceMainName,
                              HUDPopupManager::kThreeChoiceEntryNames[0],
                              HUDPopupManager::kThreeChoiceEntryNames[1],
                              HUDPopupManager::kThreeChoiceEntryNames[2],
                              HUDPopupManager::kThreeChoiceExtraName})
            mWindows[name] = mHudWorld->Named(name);
        HUD(WM::kFrameName).SetSizeAndPos(BURect(0.1f, 0.2f, 0.8f, 0.6f));
        HUD(WM::kSideWindowName).SetVisible(true);
        // Needs the HUD world made above. Both installs come before the first object is built, so
        // that the objects meet the fakes from their start.
        InstallHUD();
        InstallFamilies();
        mRequester = Built("requester");
        // Results and answers are copied out for the test to check after the message is over. Each
        // message then still gets the base handling, whose return value is the reply.
        Logic(mRequester)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == BaseWindowComponent::kMsgResult)
                Current()->mResults.push_back(*static_cast<const BaseWindowComponentResult*>(data));
            if (id == HUDPopupManager::kMsgAnswer) {
                const auto* answer = static_cast<const HUDPopupManager_Answer_MsgData*>(data);
                Current()->mAnswers.push_back({answer->mucAnswer, answer->muiKind});
            }
            return logic.BaseLogic::HandleMessage(id, data);
        };
        mTemplate = Built("template");
        // Registered under the name the dialogs' template is looked up by; CopyTemplate refuses to
        // copy any other object.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, Obj::kTemplateName, mTemplate->GetHandle());
        mSoundObject = Built("sound-object");
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, BaseWindowComponent::kSoundObjectName, mSoundObject->GetHandle());
        // Built last, when the windows, the API fakes and the named objects it may look for are
        // all there.
        mManager = Object("HUDWindowManager");
        Instance(mManager)->Constructor();
        Instance(mManager)->Init();
    }

    void InstallHUD()
    {
        APIHUD& hud = mHudWorld->API();
        // A string's handle is simply its CRC, so the texts recorded below show which string was
        // asked for.
        hud.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        // Records the handle instead of a text and ignores the format arguments: string 0x1234 is
        // kept as "#00001234".
        hud.TextWndSetTextVA = [](HUDWndHandle window, StringHandle text, va_list) {
            Current()->mTexts[window] = Hex(text);
        };
        // Takes the given length, not a terminator, and narrows each character to one byte. That
        // loses nothing for the ASCII text the formatting fake below produces.
        hud.TextWndSetFormatedString = [](HUDWndHandle window, const char16_t* text, uint32_t length) {
            Current()->mTexts[window] = std::string(text, text + length);
        };
        hud.TextWndSetStyle = [](HUDWndHandle window, ResourceHandle style) { Current()->mStyles[window] = style; };
        // The point is ignored: a test names the window hit in mInput.hit, and it counts for the
        // bottom screen alone.
        hud.HitTest = [](const BUVector2&, Screens_e screen) -> HUDWndHandle {
            return screen == SCREEN_BOTTOM ? Current()->mInput.hit : HUD::kNoWindow;
        };
    }

    static std::string Hex(uint32_t value)
    {
        // The sign, eight digits and the terminator take 10 of the 16 characters.
        char text[16];
        std::snprintf(text, sizeof(text), "#%08x", value);
        return text;
    }

    void InstallFamilies()
    {
        // A copy of the working table with entries replaced, so calls the test does not fake
        // behave as in the base fixture. Tables filled by FillNotInit instead get just the entries
        // set here.
        mResource = *gpAPIResource;
        // The menu-sounds block is found only while mbMenuSounds is set. A text style's handle is
        // its CRC, which is why StyleOf can be compared with a style name. Anything else is not
        // found.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == BaseWindowComponent::kMenuSoundsName)
                return Current()->mbMenuSounds ? kMenuSoundsResource : kNoResourceHandle;
            return type == CM_RESOURCE_TEXT_STYLE ? crc : kNoResourceHandle;
        };
        // Only index 0 of the menu-sounds resource has a block; other requests get null.
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            return resource == kMenuSoundsResource && index == 0 ? &Current()->mSoundsBlock : nullptr;
        };
        gpAPIResource = &mResource;
        mSoundsWords = {
            32, BaseWindowComponent::kMenuSoundsType, 1, kSounds[0], kSounds[1], kSounds[2], kSounds[3], kSounds[4]};
        // The block points straight into the vector, so mSoundsWords must not grow or be
        // reassigned while the block is in use.
        mSoundsBlock.mpData = reinterpret_cast<BaseArgs*>(mSoundsWords.data());
        mEngine.FillNotInit();
        mEngine.IsInSingleThreadedState = [] { return true; };
        // Returns the time last given to Step, so code asking the engine and code handed the frame
        // time see the same value. Another kind of delta fails the test.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) {
            EXPECT_EQ(type, DELTA_CLAMPED);
            return Current()->mfDelta;
        };
        gpAPIEngine = &mEngine;
        mInputFamily.FillNotInit();
        mInputFamily.GetInput = [](uint32_t index, uint32_t mask) -> float {
            EXPECT_EQ(mask, BaseWindowComponent::kInputMask);
            const Input& input = Current()->mInput;
            return index == BaseWindowComponent::kInputMenuX   ? input.x
                   : index == BaseWindowComponent::kInputMenuY ? input.y
                                                               : 0.0f;
        };
        // A wrong mask reads as not pressed here, whereas in GetInput above it fails the test.
        mInputFamily.IsInputDown = [](uint32_t index, uint32_t mask) {
            return mask == BaseWindowComponent::kInputMask && Current()->mInput.down.count(index) != 0;
        };
        gpAPIInput = &mInputFamily;
        mLogic = *gpAPILogic;
        // Taken before the entry is replaced, so that the wrapper forwards to the real send and
        // not to itself.
        smSend = mLogic.SendMessage;
        // Traced before it is delivered, so a message comes ahead of those its handler sends in
        // turn. Messages to objects without a name are delivered but leave no line.
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            Current()->Trace(target, id, data);
            return smSend(target, params, id, data);
        };
        gpAPILogic = &mLogic;
        mGameObj = *gpAPIGameObj;
        smKill = mGameObj.Kill;
        // Making a dialog goes through CopyTemplate, which builds a fresh object; the arguments
        // and flags of the copy are ignored.
        mGameObj.Copy = [](GameObjHandle from, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            return Current()->CopyTemplate(from);
        };
        // Logs the name first, then does the real kill. Dialogs appear as "d1", "d2", other
        // objects as their handle in decimal.
        mGameObj.Kill = [](GameObjHandle handle, GetObjParams* params) {
            Current()->mKilled.push_back(Current()->NameOf(handle));
            smKill(handle, params);
        };
        gpAPIGameObj = &mGameObj;
        mString.FillNotInit();
        mString.GenerateCRC = [](const char* text) { return BUCRCGenerate(text); };
        // The capacity must be at least 1, as one place is kept for the terminator. String 0x12
        // gives "text #00000012", length 14; with a capacity of 8 it is cut to "text #0" and 7 is
        // returned. The arguments are not used.
        mString.VFormatWString = [](char16_t* out, uint32_t capacity, StringHandle text, va_list) -> uint32_t {
            const std::string made = "text " + Hex(text);
            const size_t length = std::min<size_t>(made.size(), capacity - 1);
            for (size_t i = 0; i < length; ++i)
                out[i] = static_cast<char16_t>(made[i]);
            out[length] = u'\0';
            return static_cast<uint32_t>(length);
        };
        // Changes ASCII letters only, in place. "text #000000ab" becomes "TEXT #000000AB", so a
        // recorded text shows whether it went through here.
        mString.WStrUpper = [](char16_t* text) {
            for (; *text != 0; ++text)
                if (*text >= u'a' && *text <= u'z')
                    *text = static_cast<char16_t>(*text - u'a' + u'A');
        };
        gpAPIString = &mString;
        mAudio.FillNotInit();
        // Keeps each volume in order, so a test can check both the lowering and the return.
        mAudio.SetReverbGlobalVolume = [](float volume) { Current()->mReverb.push_back(volume); };
        gpAPIAudio = &mAudio;
    }

    void TearDown() override
    {
        // Objects go first, while the families they call are still the test's.
        UtilityObjFixture::TearDown();
        // The manager was given plain pointers to these, so they are freed only now that the
        // objects are gone.
        mComponents.clear();
        // The mask and the flags are static and outlive the fixture. A test that ends with a
        // dialog open would otherwise leave input masked or the game busy for the next one.
        while (GSM::smInputMask.GetCount() != 0)
            GSM::smInputMask.RemoveMask(GSM::smInputMask.GetTopKey());
        for (FlagHelper* flags : std::initializer_list<FlagHelper*>{&GSM::smBusyFlag, &GSM::smPauseFlag})
            flags->Reset();
        // Put back after the objects are destroyed, since their last calls still have to land in
        // the fakes.
        gpAPIResource = mPrevious.resource;
        gpAPIEngine = mPrevious.engine;
        gpAPIInput = mPrevious.input;
        gpAPILogic = mPrevious.logic;
        gpAPIGameObj = mPrevious.gameObj;
        gpAPIString = mPrevious.string;
        gpAPIAudio = mPrevious.audio;
        // The words belong to mSoundsWords, so the block lets go of them before the members are
        // destroyed.
        mSoundsBlock.mpData = nullptr;
        WM::ResetStatics();
        HUDPopupManager::smhMyHandle = kNoGameObjHandle;
        DisplayParamsStandIn::Reset();
        AudioUtilStandIn::SetHooks(nullptr);
        mHudWorld.reset();
        Current() = nullptr;
    }

    // A dialog object copied from the template, named by the order of copies.
    GameObjHandle CopyTemplate(GameObjHandle from)
    {
        // Setting mbCopyFails lets a test see what the manager does when it gets no dialog object.
        if (from != mTemplate->GetHandle() || mbCopyFails)
            return kNoGameObjHandle;
        GOGameObj* object = Object("BaseWindowComponentObj");
        Instance(object)->Constructor();
        Instance(object)->Init();
        mDialogs.push_back(object);
        // The name is given after Init, so messages sent to the object while it starts up are not
        // traced. Names count from 1 and Dialog() from 0: "d1" is Dialog(0).
        mNames[object->GetHandle()] = "d" + std::to_string(mDialogs.size());
        return object->GetHandle();
    }

    std::string NameOf(GameObjHandle handle) const
    {
        // Uses find, as indexing would add an empty name and make Trace take the object for a
        // dialog.
        const auto found = mNames.find(handle);
        return found != mNames.end() ? found->second : std::to_string(handle);
    }

    void Trace(GameObjHandle target, uint32_t id, const void* data)
    {
        // Only dialogs have names, so this drops messages to the requester, the manager and other
        // objects.
        if (mNames.count(target) == 0)
            return;
        std::string what;
        switch (id) {
        case Obj::kMsgAttach:
            what = "attach";
            break;
        case Obj::kMsgShown:
            // The id decides what the data points to: a structure for shown, a bare bool for
            // active. The other cases do not read it.
            what = static_cast<const Obj::Shown_MsgData*>(data)->mbShown ? "shown" : "hidden";
            break;
        case Obj::kMsgActive:
            what = *static_cast<const bool*>(data) ? "active" : "inactive";
            break;
        case Obj::kMsgUpdate:
            what = "update";
            break;
        case Obj::kMsgClosed:
            what = "closed";
            break;
        case Obj::kMsgFree:
            what = "free";
            break;
        default:
            return;
        }
        // The dialog's name is part of the line, so runs fold per dialog: "d1 update" twice gives
        // one line, but d1, d2, d1 gives three.
        const std::string line = NameOf(target) + " " + what;
        // Updates repeat every frame: one line for a run of them.
        if (what == "update" && !mTrace.empty() && mTrace.back() == line)
            return;
        mTrace.push_back(line);
    }

    uint32_t TriggerNamedAudioEvent(uint32_t event, GameObjHandle object, uint32_t priority) override
    {
        EXPECT_EQ(priority, BaseWindowComponent::kSoundPriority);
        const char* names[] = {"next", "previous", "back", "confirm", "touch-confirm"};
        // Logs an event played on the registered sound object as, say, "back@sound", and on
        // another object as "back". Events outside the table are not logged.
        for (size_t i = 0; i < 5; ++i)
            if (event == kSounds[i])
                mSoundLog.push_back(std::string(names[i]) + (object == mSoundObject->GetHandle() ? "@sound" : ""));
        return AudioUtilStandIn::kNoAudioHandle;
    }

    // A component the test scripts, kept until the objects that point at it are gone.
    class ScriptedComponent& Make(const std::string& name, uint8_t priority, uint8_t flags = 0);

    // Queues the component as the requester does.
    uint32_t Queue(BaseWindowComponent& component)
    {
        // AddComponent is not told who asks, so the requester's instance is made the current one
        // around the call. The push and the pop must stay paired, or later calls would run in the
        // requester's name.
        GLLogicMgrBC::PushLogicInstance(Instance(mRequester));
        const uint32_t id = WM::AddComponent(&component);
        GLLogicMgrBC::PopLogicInstance();
        return id;
    }

    // One frame of the manager; the state it ends in.
    uint32_t Step(float dt = 0.1f)
    {
        // Set before the frame, because the engine fake hands this value out while the manager
        // runs.
        mfDelta = dt;
        Frame(mManager, dt);
        return CurrentState(mManager);
    }

    // Frames until the manager comes to the state from another one (at most
    // the limit); the states passed, one letter each.
    std::string RunTo(uint32_t state, int limit = 20)
    {
        std::string states;
        for (int i = 0; i < limit; ++i) {
            const uint32_t now = Step();
            // The state number picks the letter: 0 is Z, 1 is I, up to 4 for O, so states must
            // stay within 0 to 4. A state that lasts several frames adds one letter.
            if (states.empty() || states.back() != "ZIDLO"[now])
                states += "ZIDLO"[now];
            // Being in the state is not enough; another one must have been passed first. Waiting
            // for state 1 while already in it, the loop goes on past "I" and "ID" and stops at
            // "IDI". If the limit runs out, the letters so far are returned, so the caller has to
            // check them.
            if (now == state && states.find_first_not_of("ZIDLO"[state]) != std::string::npos)
                break;
        }
        return states;
    }

    // The dialog object shown now.
    Obj* Dialog(size_t index) { return static_cast<Obj*>(Instance(mDialogs[index])->GetLogic()); }

    bool Visible(uint32_t name) { return HUD(name).IsVisible(); }
    // Lookups use indexing, so a name not made in SetUp gives handle 0 and a window never written
    // to gives an empty text or a zero style, without an error.
    HUDWndHandle Window(uint32_t name) { return mWindows[name]; }
    std::string TextOf(uint32_t name) { return mTexts[mWindows[name]]; }
    ResourceHandle StyleOf(uint32_t name) { return mStyles[mWindows[name]]; }

    // Joins the lines as "d1 attach, d1 shown", so that a whole sequence can be compared with one
    // string.
    std::string TraceText() const
    {
        std::string text;
        for (const std::string& line : mTrace)
            text += (text.empty() ? "" : ", ") + line;
        return text;
    }

    struct Previous {
        APIResource* resource;
        APIEngine* engine;
        APIInput* input;
        APILogic* logic;
        APIGameObj* gameObj;
        APIString* string;
        APIAudio* audio;
    };
    // Static because the wrappers that call them have no captures; both are set anew in
    // InstallFamilies.
    static inline decltype(APILogic::SendMessage) smSend = nullptr;
    static inline decltype(APIGameObj::Kill) smKill = nullptr;

    std::unique_ptr<HUDWorld> mHudWorld;
    std::map<uint32_t, HUDWndHandle> mWindows;
    std::map<HUDWndHandle, std::string> mTexts;
    std::map<HUDWndHandle, ResourceHandle> mStyles;
    Previous mPrevious{};
    APIResource mResource;
    APIEngine mEngine;
    APIInput mInputFamily;
    APILogic mLogic;
    APIGameObj mGameObj;
    APIString mString;
    APIAudio mAudio;
    std::vector<uint32_t> mSoundsWords;
    GLParamBlock mSoundsBlock;
    bool mbMenuSounds = true;
    bool mbCopyFails = false;
    Input mInput;
    float mfDelta = 0.1f;
    GOGameObj* mManager = nullptr;
    GOGameObj* mRequester = nullptr;
    GOGameObj* mTemplate = nullptr;
    GOGameObj* mSoundObject = nullptr;
    // In the order of copying, including dialogs killed since, so an index keeps its meaning for
    // the whole test.
    std::vector<GOGameObj*> mDialogs;
    std::map<GameObjHandle, std::string> mNames;
    std::vector<std::string> mTrace;
    std::vector<std::string> mKilled;
    std::vector<std::string> mSoundLog;
    std::vector<float> mReverb;
    std::vector<BaseWindowComponentResult> mResults;
    std::vector<std::pair<uint8_t, uint32_t>> mAnswers;
    std::vector<std::string> mLog;
    // Held by the base type, as ScriptedComponent is defined only after this class. Declared after
    // mLog, which the components refer to, so they are also destroyed before it.
    std::vector<std::unique_ptr<BaseWindowComponent>> mComponents;
};

// A component whose test says when it is done; it logs what it is told.
class ScriptedComponent : public BaseWindowComponent {
public:
    ScriptedComponent(std::vector<std::string>& log, std::string name, uint8_t priority, uint8_t flags = 0)
        : mLog(log), mName(std::move(name))
    {
        // Comes before the two lines below so that the test's priority is the one that stays. The
        // flags are added to those already set, not put in their place.
        Initialize(true, false);
        mucPriority = priority;
        mucFlags |= flags;
    }
    void NotifyActive(bool active) override { mLog.push_back(mName + (active ? " on" : " off")); }
    // The test ends the component by setting mbDone; the frame time plays no part, and nothing
    // here clears it again.
    bool Update(float) override { return mbDone; }
    void SendResult(unsigned int id, GameObjHandle requester) override
    {
        // Logged before answering, so this line comes ahead of anything the requester does on
        // getting the result.
        mLog.push_back(mName + " result");
        Answer(id, requester, BaseWindowComponentResult::KIND_BASE, mucAnswer);
    }

    // A reference to the fixture's log, shared by its components, so that the order of events
    // between them can be checked.
    std::vector<std::string>& mLog;
    std::string mName;
    bool mbDone = false;
    uint8_t mucAnswer = 0;
};

// Defined here because it needs the complete ScriptedComponent, and inline because a header may be
// included in several sources. The reference stays valid as more components are made: the vector
// moves its pointers, not the components.
inline ScriptedComponent& DialogWorld::Make(const std::string& name, uint8_t priority, uint8_t flags)
{
    mComponents.push_back(std::make_unique<ScriptedComponent>(mLog, name, priority, flags));
    return static_cast<ScriptedComponent&>(*mComponents.back());
}
