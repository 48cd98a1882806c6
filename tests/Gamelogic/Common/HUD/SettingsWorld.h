// A world for the settings screens: the four screens built from the registry
// with a real HUD manager holding every window they bind, the objects they
// talk to played by recorders (the screen that opens the settings, the
// touch buttons, the save-game manager, the game manager, the subtitle
// manager and the pass-by control), scripted pad input, the menu sounds, and
// one trace of the messages and action lists sent to anything but a screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../Manager/SaveGame/SaveDataStatics.h"
#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDSettings3DS.h"
#include "Gamelogic/Common/HUD/HUDSettingsAudio_Mid.h"
#include "Gamelogic/Common/HUD/HUDSettingsControls_Mid.h"
#include "Gamelogic/Common/HUD/HUDSettingsMenu_Mid.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/StreetPassControl.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/Util/CRC32Generator.h"
#include "Gamelogic/Main/Util/PropertyFile.h"
#include "HUDWorld.h"
#include "MenuWorld.h"

// The engine function tables hold plain function pointers, so the lambdas installed here capture
// nothing and reach the running test through W(). SetUp swaps those tables, builds the windows,
// the recorders and then the screens. A test then calls Open, Step, Press or Touch and compares
// mTrace, which SendMessage and the audio hook fill in the order things happen. Sounds arrive
// through the Hooks base, not through a table.
class SettingsWorld : public UtilityObjFixture, public AudioUtilStandIn::Hooks {
protected:
    using Screen = HUDSettingsScreen;
    using Menu = HUDSettingsMenu_Mid;
    using Audio = HUDSettingsAudio_Mid;
    using Controls = HUDSettingsControls_Mid;
    using Combined = HUDSettings3DS;

    static constexpr ResourceHandle kMenuSoundsResource = 0x50D5;
    // The three sounds the trace can name. They have to match the words InstallFamilies puts in
    // the menu sounds block, where the other two entries carry ids the trace reports as "sound ?".
    static constexpr uint32_t kMoveSound = 0x5E0001;
    static constexpr uint32_t kBackSound = 0x5E0003;
    static constexpr uint32_t kConfirmSound = 0x5E0004;
    // A name whose debug-property key is the one that keeps subtitles off.
    static constexpr char kNoSubtitlesProperty[] = "SUBTITLESOFF_1485_K5MM";
    // Action-list tags of the audio screen's rows.
    static constexpr uint32_t kMusicEnter = 0xA0000001;
    // The four tags must stay consecutive and in this order: Trace subtracts kMusicEnter to index
    // its table of names, so 0xA0000003 gives index 2, "voice-enter".
    static constexpr uint32_t kMusicLeave = 0xA0000002;
    static constexpr uint32_t kVoiceEnter = 0xA0000003;
    static constexpr uint32_t kVoiceLeave = 0xA0000004;
    // Seconds per frame, used both for the Frame call and for what GetDeltaTime returns, so the
    // two clocks agree.
    static constexpr float kDelta = 0.1f;

    // Input for one frame. IsInputDown looks in down, while GetInput looks in held for the select
    // input and reads x and y for the two menu axes, so a press that should count both ways goes
    // into both sets.
    struct Input {
        std::set<uint32_t> down;
        std::set<uint32_t> held;
        float x = 0.0f;
        float y = 0.0f;
    };

    // Returns a reference to the pointer so that SetUp and TearDown can assign it. It is null
    // outside a test, and W() may be used only in between.
    static SettingsWorld*& Current()
    {
        static SettingsWorld* current = nullptr;
        return current;
    }
    static SettingsWorld& W() { return *Current(); }

    void SetUp() override
    {
        // The base fixture goes first: the tables copied in InstallFamilies and the object manager
        // used by Recorder come from it.
        UtilityObjFixture::SetUp();
        Current() = this;
        // Entry 0 of a CRC table is zero even when the table is filled, so entry 1 is the one that
        // tells whether it still has to be built.
        if (CRC32Generator::GetTableEntry(1) == 0)
            CRC32Generator::Initialize();
        ResetStatics();
        AudioUtilStandIn::SetHooks(this);
        // The HUD world and its windows come before the screens, which look for their windows
        // while they are being set up.
        mHudWorld = std::make_unique<HUDWorld>();
        MakeWindows();
        InstallFamilies();
        // Recorders: the screen that opens the settings, and the objects the screens tell.
        mOpener = Recorder("opener", 0x0BE7E800u);
        mSaveManager = Recorder("save", 0x5A7E0000u);
        // The save-game manager, the game manager and the button helper are reached through static
        // handles, so these are pointed at recorders. The subtitle manager, the pass-by control
        // and the touch buttons are registered under their name hash only.
        SaveGameManager::smhSaveManager = mSaveManager->GetHandle();
        GameManager::smhMyId = Recorder("game", 0x6A7E0000u)->GetHandle();
        HUDButtonHelper::smhMyHandle = Recorder("buttons", 0xB7700000u)->GetHandle();
        Recorder("subtitles", Screen::kSubtitleManagerName);
        Recorder("streetpass", StreetPassControl::kObjectName);
        for (uint32_t name : Menu::kEntryButtonNames)
            Recorder("touch", name);
        for (uint32_t name : Menu::kExtraButtonNames)
            Recorder("touch", name);
        for (uint32_t name : Audio::kButtonNames)
            Recorder("touch", name);
        for (uint32_t name : Controls::kButtonNames)
            Recorder("touch", name);
        for (uint32_t name : Combined::kButtonNames)
            Recorder("touch", name);
        // Each of the four lists gets its own tag, which is how Trace tells entering a row from
        // leaving it and music from voice.
        mAudioArgs.List(Audio::kArgMusicEnter, kMusicEnter)
            .List(Audio::kArgMusicLeave, kMusicLeave)
            .List(Audio::kArgVoiceEnter, kVoiceEnter)
            .List(Audio::kArgVoiceLeave, kVoiceLeave);
        mMenu = Make("HUDSettingsMenu_Mid", 0x5E771000u);
        // The audio and controls screens are registered under the names the menu holds for its
        // entries, so the menu finds them by name when it opens one.
        mAudio = Make("HUDSettingsAudio_Mid", Menu::kScreenNames[0], &mAudioArgs);
        mControls = Make("HUDSettingsControls_Mid", Menu::kScreenNames[1]);
        mCombined = Make("HUDSettings3DS", 0x5E773D50u);
        // Whatever the screens sent while being constructed and initialised is dropped, so a
        // test's trace starts empty.
        mTrace.clear();
    }

    // The order matters: tables back first, then the base teardown with the HUD world and
    // Current() still in place, and only then the statics, the hooks and the HUD itself.
    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIResource = mPrevious.resource;
        gpAPIEngine = mPrevious.engine;
        gpAPIInput = mPrevious.input;
        gpAPILogic = mPrevious.logic;
        UtilityObjFixture::TearDown();
        // The block only borrows the storage of mSoundsWords, which the vector frees itself, so
        // the pointer is cleared before the members are destroyed.
        mSoundsBlock.mpData = nullptr;
        ResetStatics();
        AudioUtilStandIn::SetHooks(nullptr);
        mHudWorld.reset();
        Current() = nullptr;
    }

    // These values are static and outlive a test, so a row selected in one test would still be
    // selected in the next. Running this at both ends also keeps the settings tests from affecting
    // other suites. Clearing the property file undoes KeepSubtitlesOff.
    static void ResetStatics()
    {
        ResetSaveDataStatics();
        Menu::smuiCurSelected = Menu::kNoSelection;
        Audio::smuiCurSelectedRow = Audio::kNoSelection;
        Audio::smuiCurSelectedCol = Audio::kNoSelection;
        Controls::smuiCurSelectedRow = Controls::kNoSelection;
        Controls::smuiCurSelectedCol = Controls::kNoSelection;
        Combined::smuiCurSelected = Combined::kNoSelection;
        StreetPassControl::smiBoxState = StreetPassControl::BOX_NONE;
        HUDButtonHelper::smhMyHandle = kNoGameObjHandle;
        PropertyFile::sGlobalFile.Clear();
    }

    // ---- windows -----------------------------------------------------------

    void Window(uint32_t name, HUDWndHandle parent = HUDWindowBC::kUpperRoot)
    {
        // Windows are looked up later by name hash through mWindows, so a window created any other
        // way is unknown to WindowOf, TextOf and NameOfWindow. All get the same rectangle.
        const HUDWndHandle handle = mHudWorld->Named(name, parent);
        HUD(name).SetSizeAndPos(BURect(0.1f, 0.2f, 0.5f, 0.1f));
        mWindows[name] = handle;
    }

    void MakeWindows()
    {
        for (uint32_t name : {Menu::kLowerRootName, Audio::kLowerRootName, Controls::kLowerRootName,
                              Controls::kUpperRootName, Combined::kLowerRootName, Combined::kUpperRootName})
            Window(name);
        for (uint32_t name : {Menu::kHighlightName, Menu::kEntryNames[0], Menu::kEntryNames[1], Audio::kCursorName,
                              Audio::kIconName, Controls::kCursorName})
            Window(name);
        // A name that already has a window is skipped. A cell repeated in the grid, or one made by
        // the lists above, therefore keeps its first window and handle.
        for (const auto& row : Audio::kCellNames)
            for (uint32_t name : row)
                if (mWindows.count(name) == 0)
                    Window(name);
        // The two arrays differ in length and have decayed to pointers here, so the pointer itself
        // is compared to choose the bound: kBarCount for the bars, ROW_COUNT for the labels.
        for (const uint32_t* names : {Audio::kLabelNames, Audio::kBarNames})
            for (uint32_t i = 0; i < (names == Audio::kBarNames ? Audio::kBarCount : Audio::ROW_COUNT); ++i)
                Window(names[i]);
        for (const uint32_t* names : {Controls::kTargetNames, Controls::kLabelNames, Controls::kIconNames})
            for (uint32_t i = 0; i < Controls::ROW_COUNT; ++i)
                Window(names[i]);
        for (uint32_t name : Combined::kRowNames)
            Window(name);
        // Gives the first row a known colour, so a test can compare ColourOf with kRowColour.
        HUD(Combined::kRowNames[0]).SetColor(kRowColour, false);
        APIHUD& hud = mHudWorld->API();
        // A string's handle is simply its hash, so a test can check which string was asked for
        // without a string table.
        hud.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        hud.TextWndGetFormatedString = [](HUDWndHandle window, char16_t* out, uint32_t capacity) {
            const std::string text = "text of " + W().NameOfWindow(window);
            // The terminator is rewritten after each character, and i + 1 < capacity keeps room
            // for it. With a capacity of 4 the loop writes "tex" and a zero; with 0 or 1 it writes
            // nothing at all.
            for (size_t i = 0; i < text.size() && i + 1 < capacity; ++i) {
                out[i] = static_cast<char16_t>(text[i]);
                out[i + 1] = 0;
            }
        };
        hud.TextWndSetFormatedString = [](HUDWndHandle window, const char16_t* text, uint32_t length) {
            // Each UTF-16 unit is narrowed to a char, which suits the plain ASCII these tests use.
            // The length decides where the text ends, not a terminator.
            W().mTexts[window] = std::string(text, text + length);
        };
        hud.Wnd2DSetTexture = [](HUDWndHandle window, ResourceHandle texture, bool) {
            W().mTextures[window] = texture;
        };
        hud.Wnd2DGetUVs = [](HUDWndHandle window, BUVector2& a, BUVector2& b, BUVector2& c, BUVector2& d, bool) {
            // A window whose UVs were never set reports the full texture, corner by corner: (0,0),
            // (1,0), (1,1), (0,1). Once set, it reports what was stored, so code that reads,
            // changes and writes back builds on its own last result.
            const auto found = W().mUVs.find(window);
            const std::vector<BUVector2> uvs =
                found != W().mUVs.end()
                    ? found->second
                    : std::vector<BUVector2>{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
            a = uvs[0];
            b = uvs[1];
            c = uvs[2];
            d = uvs[3];
        };
        hud.Wnd2DSetUVs = [](HUDWndHandle window, const BUVector2& a, const BUVector2& b, const BUVector2& c,
                             const BUVector2& d, bool) {
            W().mUVs[window] = {a, b, c, d};
        };
    }

    std::string NameOfWindow(HUDWndHandle window) const
    {
        // A reverse search through the map, as messages carry handles while tests know name
        // hashes. A null or foreign handle gives "?".
        for (const auto& [name, handle] : mWindows)
            if (handle == window)
                return Hex(name);
        return "?";
    }

    // ---- engine families -----------------------------------------------------

    void InstallFamilies()
    {
        // The initialisers must follow the field order of Previous. This has to run before any
        // pointer below is replaced, or TearDown would put back this fixture's own tables.
        mPrevious = {gpAPIResource, gpAPIEngine, gpAPIInput, gpAPILogic};
        // A copy, so resource functions not replaced here still behave as in the base fixture. The
        // logic table is treated the same way, but the engine and input tables start from
        // FillNotInit and answer only through the functions set below.
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == BaseWindowComponent::kMenuSoundsName)
                return kMenuSoundsResource;
            // Textures are found under their own name; curves are not there (linear slides).
            return type == CM_RESOURCE_TEXTURE ? crc : kNoResourceHandle;
        };
        // Any other resource or index yields null, so the menu sounds are the only parameter block
        // the screens can get this way.
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            return resource == kMenuSoundsResource && index == 0 ? &W().mSoundsBlock : nullptr;
        };
        gpAPIResource = &mResource;
        // Eight words, matching the size of 32 bytes in the first one: three header words, then
        // five sound ids. The block points into this vector, so it must not be resized afterwards.
        mSoundsWords = {
            32, BaseWindowComponent::kMenuSoundsType, 1, kMoveSound, 0x5E0002, kBackSound, kConfirmSound, 0x5E0005};
        mSoundsBlock.mpData = reinterpret_cast<BaseArgs*>(mSoundsWords.data());
        mEngine.FillNotInit();
        mEngine.IsInSingleThreadedState = [] { return true; };
        mEngine.GetDeltaTime = [](DeltaTypes_e type) {
            // Fails the test if a screen asks for any other kind of delta time.
            EXPECT_EQ(type, DELTA_CLAMPED);
            return kDelta;
        };
        gpAPIEngine = &mEngine;
        mInputFamily.FillNotInit();
        mInputFamily.GetInput = [](uint32_t index, uint32_t mask) -> float {
            // A wrong context mask fails the test here, whereas IsInputDown below just answers
            // false for it. Inputs other than select and the two axes read as zero.
            EXPECT_EQ(mask, Screen::kMenuInputContext);
            const Input& input = W().mInput;
            if (index == Screen::kInputMenuSelect)
                return input.held.count(index) != 0 ? 1.0f : 0.0f;
            return index == Screen::kInputMenuX ? input.x : index == Screen::kInputMenuY ? input.y : 0.0f;
        };
        mInputFamily.IsInputDown = [](uint32_t index, uint32_t mask) {
            return mask == Screen::kMenuInputContext && W().mInput.down.count(index) != 0;
        };
        gpAPIInput = &mInputFamily;
        mLogic = *gpAPILogic;
        // The previous function has to be saved before the next line overwrites it in the copy. It
        // is kept in a static because the lambda cannot capture it.
        smSend = mLogic.SendMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            // Traced before it is forwarded, so messages the receiver sends while handling this
            // one appear after it in the trace.
            W().Trace(target, id, data);
            return smSend(target, params, id, data);
        };
        gpAPILogic = &mLogic;
    }

    // ---- objects -------------------------------------------------------------

    // A findable test object that records nothing itself: the trace does.
    GOGameObj* Recorder(const std::string& name, uint32_t hash)
    {
        GOGameObj* object = Built(name.c_str());
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, hash, object->GetHandle());
        // Many touch buttons share one label, so the hash is added to tell them apart, as in
        // "touch 0000000b". The other recorders are shown by name alone.
        mNames[object->GetHandle()] = name == "touch" ? "touch " + Hex(hash) : name;
        return object;
    }

    GOGameObj* Make(const char* className, uint32_t hash, const MenuArgs* args = nullptr)
    {
        GOGameObj* object = Object(className);
        GLLogicInstance* instance = Instance(object);
        if (args != nullptr) {
            // The words stay in mArgs for the whole test. When the outer vector grows, the inner
            // vectors are moved and their buffers stay where they are, so pointers into them
            // remain valid.
            mArgs.push_back(args->Build());
            gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back().data()), instance->mpParamBlock);
        }
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, hash, object->GetHandle());
        // The instance is pushed so that it is the current one while its own set-up code runs. The
        // calls must keep this order, and the pop must match the push.
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        GLLogicMgrBC::PopLogicInstance();
        // From here on Trace treats the object as a screen and hides most messages sent to it.
        mScreens.insert(object->GetHandle());
        mNames[object->GetHandle()] = className;
        return object;
    }

    template <class Class>
    static Class& Get(GOGameObj* object)
    {
        // An unchecked cast: Class has to be the class the object was made with.
        return *static_cast<Class*>(Instance(object)->GetLogic());
    }

    // The message sent by from, as the engine delivers it.
    uint32_t SendFrom(GOGameObj* from, GOGameObj* to, uint32_t id, void* data = nullptr)
    {
        // Pushing the sender's instance makes it the current one during the call, so the receiver
        // sees the message as coming from that object.
        GLLogicMgrBC::PushLogicInstance(Instance(from));
        const uint32_t result = gpAPILogic->SendMessage(to->GetHandle(), nullptr, id, data);
        GLLogicMgrBC::PopLogicInstance();
        return result;
    }

    // A touch button's action on the screen: {12 row, 16 column}.
    uint32_t Touch(GOGameObj* screen, uint32_t action, uint32_t row = 0, uint32_t column = 0)
    {
        // Five words of four bytes make the size of 20; row is word 3 at byte 12 and column is
        // word 4 at byte 16. The array and the context live on this stack frame, so the screen may
        // use them only during the call.
        const uint32_t words[5] = {20, action, 1, row, column};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        return Send(screen, TriggerUtil::kMsgDoAction, &context);
    }

    // Three cases in order: action lists, messages to a screen, and everything else. The first two
    // return early, so only the last builds a line with details.
    void Trace(GameObjHandle target, uint32_t id, void* data)
    {
        if (id == TriggerUtil::kMsgDoAction) {
            const auto* context = static_cast<const ActionContext*>(data);
            // Only the audio screen's four tags are recorded. Other actions, and contexts without
            // an action, leave no line.
            if (context != nullptr && context->mpAction != nullptr && context->mpAction->muiTypeId >= kMusicEnter &&
                context->mpAction->muiTypeId <= kVoiceLeave) {
                const char* names[] = {"music-enter", "music-leave", "voice-enter", "voice-leave"};
                mTrace.push_back(names[context->mpAction->muiTypeId - kMusicEnter]);
            }
            return;
        }
        // Of the messages a screen receives, only activation is kept, since it shows one screen
        // opening another.
        if (mScreens.count(target) != 0) {
            if (id == Screen::kMsgActivate)
                mTrace.push_back("activate " + Name(target));
            return;
        }
        std::string line = Name(target) + " " + MessageName(id);
        // The data pointer is untyped, so each cast below is valid only for the message id tested
        // beside it.
        if (id == Screen::kMsgSetSubtitles && data != nullptr)
            line += *static_cast<const uint8_t*>(data) != 0 ? " on" : " off";
        // Shows the first two bytes of the message: bytes 2 and 1 sent to the button helper give
        // "buttons add 2@1".
        if (id == HUDButtonHelper::kMsgAdd && data != nullptr)
            line += " " + std::to_string(static_cast<const uint8_t*>(data)[0]) + "@" +
                    std::to_string(static_cast<const uint8_t*>(data)[1]);
        if (id == SaveGameManager::kMsgSave && data != nullptr)
            line += " for " + Name(static_cast<const SaveGameManager::SaveGameMgrMsgParameters*>(data)->mhRequester);
        // An activation carries a HUD window only when it goes to a touch button, hence the test
        // that the name begins with "touch" before the cast.
        if (id == Screen::kMsgActivate && data != nullptr && Name(target).rfind("touch", 0) == 0)
            line += " " + NameOfWindow(static_cast<const HUD*>(data)->GetHandle());
        mTrace.push_back(line);
    }

    static std::string MessageName(uint32_t id)
    {
        switch (id) {
        case Screen::kMsgActivate:
            return "Activate";
        case Screen::kMsgDeActivate:
            return "DeActivate";
        case Screen::kMsgSettingsChanged:
            return "changed";
        case SaveGameManager::kMsgSave:
            return "save";
        case Screen::kMsgSetSubtitles:
            return "subtitles";
        case GameManager::kMsgApplyMusicVolume:
            return "music";
        case GameManager::kMsgApplySFXVolume:
            return "sfx";
        case GameManager::kMsgApplyVoiceVolume:
            return "voice";
        case StreetPassControl::kMsgRequestWrite:
            return "create";
        case StreetPassControl::kMsgRequestDeleteBox:
            return "delete";
        case HUDButtonHelper::kMsgAdd:
            return "add";
        case HUDButtonHelper::kMsgClear:
            return "clear";
        // An id without a name is shown in hex, so an unexpected message still appears in the
        // trace and makes the comparison fail.
        default:
            return Hex(id);
        }
    }

    std::string Name(GameObjHandle handle) const
    {
        const auto found = mNames.find(handle);
        return found != mNames.end() ? found->second : Hex(handle);
    }

    static std::string Hex(uint32_t value)
    {
        char text[16];
        // Always eight digits, padded with zeros, so 0xB gives "0000000b". Expected lines in tests
        // must use the same form.
        std::snprintf(text, sizeof(text), "%08x", value);
        return text;
    }

    uint32_t TriggerNamedAudioEvent(uint32_t event, GameObjHandle, uint32_t priority) override
    {
        EXPECT_EQ(priority, BaseWindowComponent::kSoundPriority);
        // An event that is none of the three becomes "sound ?" instead of being dropped, so a
        // screen playing the wrong sound shows up in the trace.
        mTrace.push_back(event == kMoveSound      ? "sound move"
                         : event == kBackSound    ? "sound back"
                         : event == kConfirmSound ? "sound confirm"
                                                  : "sound ?");
        return AudioUtilStandIn::kNoAudioHandle;
    }

    // ---- running ------------------------------------------------------------

    // One frame of every screen, with this input held for the frame.
    void Step() { Step(Input()); }
    void Step(const Input& input)
    {
        // All four screens see the same input in this frame. The menu runs first, so a screen it
        // activates gets its own frame within the same step. The input is cleared afterwards, so
        // nothing stays held between steps.
        mInput = input;
        for (GOGameObj* screen : {mMenu, mAudio, mControls, mCombined})
            Frame(screen, kDelta);
        mInput = {};
    }
    // Held for exactly one frame; the next Step() without input acts as the release.
    void Press(uint32_t input)
    {
        Input pressed;
        pressed.down.insert(input);
        pressed.held.insert(input);
        Step(pressed);
    }
    void StickY(float y)
    {
        Input moved;
        moved.y = y;
        Step(moved);
    }
    void StickX(float x)
    {
        Input moved;
        moved.x = x;
        Step(moved);
    }
    // Frames until the screen's state machine settles in the state (at most the limit).
    bool RunTo(GOGameObj* screen, uint32_t state, int limit = 20)
    {
        for (int i = 0; i < limit; ++i) {
            // Both the current and the next state must match, otherwise a screen about to leave
            // the state would count as settled. The check comes before the step, so a screen
            // already there costs no frames. The default limit of 20 frames at 0.1 s covers 2
            // seconds.
            if (CurrentState(screen) == state && Instance(screen)->GetLogic()->GetNextState(0) == state)
                return true;
            Step();
        }
        return CurrentState(screen) == state;
    }
    // Opens the screen from the opener and runs it to its active state.
    void Open(GOGameObj* screen)
    {
        SendFrom(mOpener, screen, Screen::kMsgActivate);
        // A failed ASSERT_TRUE returns from this helper only, so the calling test records the
        // failure but carries on.
        ASSERT_TRUE(RunTo(screen, Screen::STATE_ACTIVE));
    }
    // Steps until the screen has left its outro (at most the limit).
    void Finish(GOGameObj* screen, int limit = 20)
    {
        // Stops as soon as no state is running. Reaching the limit is not reported, so a test that
        // depends on the outro being over should check the state itself.
        for (int i = 0; i < limit && CurrentState(screen) != BaseObject::kNoState; ++i)
            Step();
    }

    // Lines of the trace that start with the prefix, from the first line on.
    std::vector<std::string> Lines(const std::string& prefix, size_t from = 0) const
    {
        // Passing the trace size noted before an action as from limits the result to lines added
        // since. The prefix "touch" collects the lines of every touch button.
        std::vector<std::string> lines;
        for (size_t i = from; i < mTrace.size(); ++i)
            if (mTrace[i].rfind(prefix, 0) == 0)
                lines.push_back(mTrace[i]);
        return lines;
    }
    size_t Count(const std::string& line) const
    {
        size_t count = 0;
        for (const std::string& it : mTrace)
            count += it == line;
        return count;
    }

    // Indexing a map adds an empty entry for an unknown name, which is why these lookups are not
    // const. A window that never received a texture or text reads as zero or as an empty string.
    HUDWndHandle WindowOf(uint32_t name) { return mWindows[name]; }
    ResourceHandle TextureOf(uint32_t name) { return mTextures[mWindows[name]]; }
    std::string TextOf(uint32_t name) { return mTexts[mWindows[name]]; }
    HUDWndHandle ParentOf(uint32_t name) { return HUD(name).GetParent().GetHandle(); }
    // The u coordinate of the second corner, (1,0) by default, which moves as a bar's texture is
    // cut to its value. Valid only for a bar whose UVs were set during the test, since the default
    // corners are not stored.
    float UOf(uint32_t bar) { return mUVs[mWindows[bar]][1].x; }
    BXVector4 ColourOf(uint32_t name) { return HUD(name).GetColor(); }

    // Turns on the debug property that keeps subtitles off.
    static void KeepSubtitlesOff()
    {
        const std::string line = std::string(kNoSubtitlesProperty) + "=1";
        // The entry is added through the normal reader, then looked up by the key the game manager
        // uses. The assertion checks that the property name really leads to that key.
        PropertyFile::sGlobalFile.ReadProperty(line.c_str(), 0, static_cast<unsigned int>(line.size()));
        auto* property =
            const_cast<PropertyFile::Property*>(PropertyFile::sGlobalFile.Find(GameManager::kPropertyNoSubtitles));
        ASSERT_NE(property, nullptr);
        // Written directly, so the outcome does not depend on how the reader parses the value.
        property->miValue = 1;
    }

    // The tables active before InstallFamilies. Only pointers are held; the tables themselves
    // belong to the base fixture.
    struct Previous {
        APIResource* resource;
        APIEngine* engine;
        APIInput* input;
        APILogic* logic;
    };
    static inline decltype(APILogic::SendMessage) smSend = nullptr;
    // Four different channel values, so a swapped or dropped channel shows in a comparison.
    static inline const BXVector4 kRowColour{0.2f, 0.4f, 0.6f, 1.0f};

    std::unique_ptr<HUDWorld> mHudWorld;
    std::map<uint32_t, HUDWndHandle> mWindows;
    std::map<HUDWndHandle, std::string> mTexts;
    std::map<HUDWndHandle, ResourceHandle> mTextures;
    std::map<HUDWndHandle, std::vector<BUVector2>> mUVs;
    Previous mPrevious{};
    // The global table pointers refer to these four members during a test, so they must not be
    // replaced or moved until TearDown has put the old pointers back.
    APIResource mResource;
    APIEngine mEngine;
    APIInput mInputFamily;
    APILogic mLogic;
    std::vector<uint32_t> mSoundsWords;
    GLParamBlock mSoundsBlock;
    // The block ends one four-byte word after the offset of its last list.
    MenuArgs mAudioArgs{Audio::kArgVoiceLeave + 4};
    std::vector<std::vector<uint32_t>> mArgs;
    Input mInput;
    std::set<GameObjHandle> mScreens;
    std::map<GameObjHandle, std::string> mNames;
    std::vector<std::string> mTrace;
    GOGameObj* mOpener = nullptr;
    GOGameObj* mSaveManager = nullptr;
    GOGameObj* mMenu = nullptr;
    GOGameObj* mAudio = nullptr;
    GOGameObj* mControls = nullptr;
    GOGameObj* mCombined = nullptr;
};
