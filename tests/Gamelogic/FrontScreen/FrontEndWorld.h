// A world for the front end: the legal objects, the front-end control and
// the screens built from the registry with a real HUD manager holding every
// window they bind; what they talk to played by recorders (game-state
// manager, save-game manager, level streaming, persistence, cheats, touch
// areas, the difficulty selection ...); scripted pad input and frame time;
// packages, stereo, gyroscope, camera and 3D-object calls recorded. One
// trace holds, in call order, every message sent or posted to anything but
// a front-end object, every ACTIVATE between front-end objects, every
// platform call and every menu sound.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../Common/HUD/HUDWorld.h"
#include "../Common/Manager/SaveGame/SaveDataStatics.h"
#include "../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/Manager/CheatsManagerKVR300.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Manager/StreetPassControl.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/HUDMainMenu_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDSaveSelect_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDStartScreen_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDValidation_Mid.h"
#include "Gamelogic/FrontScreen/Manager/FrontScreenControl_Mid.h"
#include "Gamelogic/Legal/Control/LegalControl.h"
#include "Gamelogic/Legal/HUD/LegalScreen.h"

class FrontEndWorld : public UtilityObjFixture, public AudioUtilStandIn::Hooks {
protected:
    using Kit = FrontScreenKit;
    using Control = FrontScreenControl_Mid;
    using Start = HUDStartScreen_Mid;
    using Menu = HUDMainMenu_Mid;
    using Saves = HUDSaveSelect_Mid;
    using Validation = HUDValidation_Mid;

    static constexpr ResourceHandle kMenuSoundsResource = 0x50D5;
    static constexpr ResourceHandle kLevelNamesResource = 0x1E7E;
    static constexpr ResourceHandle kImageResource = 0x1A6E;
    static constexpr uint32_t kStartSound = 0x5E0005;
    static constexpr uint32_t kConfirmSound = 0x5E0006;
    static constexpr uint32_t kBackSound = 0x5E0007;
    static constexpr uint32_t kMoveNegativeSound = 0x5E0001;
    static constexpr uint32_t kMovePositiveSound = 0x5E0002;
    static constexpr uint32_t kCameraBone = 7;
    static constexpr uint32_t kQuestionString = 0x0E571000u;
    // Names of the level-name table entries: level n is named 0x1E0E0000 + n; level 4 has none.
    static constexpr uint32_t kLevelNameBase = 0x1E0E0000u;
    static constexpr uint32_t kUnnamedLevel = 4;
    static constexpr uint32_t kNamedLevels = 8;
    static constexpr float kFrame = 1.0f / 60.0f;
    // Where every window sits.
    static constexpr float kHomeX = 0.1f;

    struct Input {
        std::set<uint32_t> down;
        float x = 0.0f;
        float y = 0.0f;
    };

    static FrontEndWorld*& Current()
    {
        static FrontEndWorld* current = nullptr;
        return current;
    }
    static FrontEndWorld& W() { return *Current(); }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetStatics();
        AudioUtilStandIn::SetHooks(this);
        mHudWorld = std::make_unique<HUDWorld>();
        MakeWindows();
        InstallFamilies();
        MakeRecorders();
        // The front end is a level the level manager knows: it can be killed.
        LevelManager::ActivateLevel(Control::kFrontEndLevel, nullptr);
        mTrace.clear();
    }

    void TearDown() override
    {
        for (auto it = mRestore.rbegin(); it != mRestore.rend(); ++it)
            (*it)();
        mRestore.clear();
        UtilityObjFixture::TearDown();
        mSoundsBlock.mpData = nullptr;
        mLevelNamesBlock.mpData = nullptr;
        mImageBlock.mpData = nullptr;
        ResetStatics();
        AudioUtilStandIn::SetHooks(nullptr);
        mHudWorld.reset();
        Current() = nullptr;
    }

    static void ResetStatics()
    {
        ResetSaveDataStatics();
        Menu::smuiCurSelected = Kit::kNoSelection;
        Saves::smuiCurSelected = Kit::kNoSelection;
        StreetPassControl::smiBoxState = StreetPassControl::BOX_NONE;
        HUDButtonHelper::smhMyHandle = kNoGameObjHandle;
        GameStateManager::smhGameStateManagerHandle = kNoGameObjHandle;
        CheatsManagerKVR300::smhMyID = kNoGameObjHandle;
        InputManager::smuiMyObjHandle = kNoGameObjHandle;
        HUDManager::ResetStatics();
        LevelManager::smuiCurrentLevelCount = 0;
        LevelStreamingManager::smhLevelStreamingManager = kNoGameObjHandle;
        PostFXManager::ResetStatics();
        HUDWindowManager::ResetStatics();
    }

    // ---- windows -------------------------------------------------------------

    void Window(uint32_t name, HUDWndHandle parent = HUDWindowBC::kUpperRoot)
    {
        if (mWindows.count(name) != 0)
            return;
        mWindows[name] = mHudWorld->Named(name, parent);
        HUD(name).SetSizeAndPos(BURect(kHomeX, 0.2f, 0.5f, 0.1f));
    }

    void MakeWindows()
    {
        for (uint32_t name : {Control::kRootWindowName,
                              Control::kLowerBackdropWindowName,
                              LegalControl::kLoadingWindowName,
                              LegalScreen::kReminderRootName,
                              LegalScreen::kReminderFadeName,
                              LegalScreen::kLegalRootName,
                              LegalScreen::kImageName,
                              LegalScreen::kPage1Name,
                              LegalScreen::kPage2Name,
                              LegalScreen::kTextName,
                              Start::kTitleName,
                              Start::kPromptName,
                              Menu::kMenuName,
                              Menu::kHighlightName,
                              Menu::kBadgeName,
                              Saves::kUpperPanelName,
                              Saves::kLowerPanelName,
                              Saves::kHighlightName,
                              Validation::kUpperPanelName,
                              Validation::kLowerPanelName,
                              Validation::kQuestionName,
                              Validation::kHighlightName})
            Window(name);
        for (const uint32_t* names : {Menu::kChoiceNames, Saves::kSlotNames, Saves::kMaskNames})
            for (uint32_t i = 0; i < (names == Menu::kChoiceNames ? Menu::CHOICE_COUNT : Saves::kSlotCount); ++i)
                Window(names[i]);
        for (uint32_t name : Saves::kBannerNames)
            Window(name);
        for (uint32_t name : Saves::kButtonNames)
            Window(name);
        for (uint32_t name : Validation::kAnswerNames)
            Window(name);
        APIHUD& hud = mHudWorld->API();
        hud.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        hud.TextWndGetFormatedString = [](HUDWndHandle window, char16_t* out, uint32_t capacity) {
            const std::string text = "text of " + W().NameOfWindow(window);
            for (size_t i = 0; i < text.size() && i + 1 < capacity; ++i) {
                out[i] = static_cast<char16_t>(text[i]);
                out[i + 1] = 0;
            }
        };
        hud.TextWndSetFormatedString = [](HUDWndHandle window, const char16_t* text, uint32_t length) {
            W().mTexts[window] = std::string(text, text + length);
        };
        hud.TextWndSetTextVA = [](HUDWndHandle window, StringHandle text, va_list) { W().mStrings[window] = text; };
        hud.TextWndSetText = &SetTextRecorded;
        hud.Wnd2DSetTexture = [](HUDWndHandle window, ResourceHandle texture, bool) {
            W().mTextures[window] = texture;
            if (window == W().WindowOf(LegalScreen::kImageName))
                W().mTrace.push_back("image " + Hex(texture));
        };
    }

    static void SetTextRecorded(HUDWndHandle window, StringHandle text, ...) { W().mStrings[window] = text; }

    std::string NameOfWindow(HUDWndHandle window) const
    {
        for (const auto& [name, handle] : mWindows)
            if (handle == window)
                return Hex(name);
        return "?";
    }

    // ---- engine families -------------------------------------------------------

    template <class Family>
    void Replace(Family*& global, Family& copy)
    {
        copy = *global;
        mRestore.push_back([&global, previous = global] { global = previous; });
        global = &copy;
    }

    void InstallFamilies()
    {
        Replace(gpAPIResource, mResource);
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == Kit::kMenuSoundsName && W().mbSounds)
                return kMenuSoundsResource;
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == Saves::kLevelNamesBlock)
                return kLevelNamesResource;
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == LegalScreen::kImageBlockName && !W().mImageWords.empty())
                return kImageResource;
            // Textures and models under their own name; no curves (linear animations).
            return type == CM_RESOURCE_TEXTURE || type == CM_RESOURCE_GEOMETRY ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            if (index != 0)
                return nullptr;
            if (resource == kMenuSoundsResource)
                return &W().mSoundsBlock;
            if (resource == kLevelNamesResource)
                return &W().mLevelNamesBlock;
            return resource == kImageResource ? &W().mImageBlock : nullptr;
        };
        mSoundsWords = {48,
                        Kit::kMenuSoundsType,
                        1,
                        kMoveNegativeSound,
                        kMovePositiveSound,
                        0x5E0003,
                        0x5E0004,
                        kStartSound,
                        kConfirmSound,
                        kBackSound,
                        0,
                        0};
        mSoundsBlock.mpData = reinterpret_cast<BaseArgs*>(mSoundsWords.data());
        // Level names: an array of u32 names at 12, entries 0 to 7, level 4 without a name.
        mLevelNamesWords = {0, 0x7AB1E000u, 1, (16u - 12u) | (kNamedLevels << 16)};
        for (uint32_t i = 0; i < kNamedLevels; ++i)
            mLevelNamesWords.push_back(i == kUnnamedLevel ? 0xFFFFFFFFu : kLevelNameBase + i);
        mLevelNamesWords[0] = static_cast<uint32_t>(mLevelNamesWords.size() * 4);
        mLevelNamesBlock.mpData = reinterpret_cast<BaseArgs*>(mLevelNamesWords.data());

        Replace(gpAPIEngine, mEngine);
        mEngine.GetDeltaTime = [](DeltaTypes_e type) {
            EXPECT_EQ(type, DELTA_CLAMPED);
            return W().mfDelta;
        };
        Replace(gpAPIInput, mInputFamily);
        mInputFamily.GetInput = [](uint32_t index, uint32_t layers) -> float {
            EXPECT_EQ(layers, Kit::kMenuInputContext);
            const Input& input = W().mInput;
            return index == Kit::kInputMenuX ? input.x : index == Kit::kInputMenuY ? input.y : 0.0f;
        };
        mInputFamily.IsInputDown = [](uint32_t index, uint32_t layers) {
            return layers == Kit::kMenuInputContext && W().mInput.down.count(index) != 0;
        };
        Replace(gpAPILogic, mLogic);
        smSend = mLogic.SendMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            W().Trace("", target, id, data);
            return smSend(target, params, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t,
                                EngineStates_e) { W().Trace("post ", target, id, data); };
        Replace(gpAPI3DS, m3DS);
        m3DS.SetStereoActive = [](bool on) { W().mTrace.push_back(on ? "stereo on" : "stereo off"); };
        m3DS.EnableGyroscope = [](bool on) { W().mTrace.push_back(on ? "gyro on" : "gyro off"); };
        m3DS.AllowSleepAndPower = [](bool on) { W().mTrace.push_back(on ? "sleep on" : "sleep off"); };
        Replace(gpAPIPackage, mPackage);
        mPackage.Load = [](uint32_t index, uint32_t, LoadingPriorities_e) {
            W().mTrace.push_back("load package " + std::to_string(index));
        };
        mPackage.IsLoaded = [](uint32_t index) { return W().mLoaded.count(index) != 0; };
        mPackage.IsActivated = [](uint32_t) { return false; };
        mPackage.Activate = [](uint32_t index, bool on, bool) {
            W().mTrace.push_back(std::string(on ? "activate" : "deactivate") + " package " + std::to_string(index));
        };
        mPackage.Unload = [](uint32_t index) { W().mTrace.push_back("unload package " + std::to_string(index)); };
        Replace(gpAPICamera, mCamera);
        mCamera.SetRenderCam = [](GameObjHandle, GetObjParams*, uint32_t) { W().mTrace.push_back("render camera"); };
        mCamera.SetNearClipping = [](GameObjHandle, GetObjParams*, float v) { W().mCameraValues["near"] = v; };
        mCamera.SetFarClipping = [](GameObjHandle, GetObjParams*, float v) { W().mCameraValues["far"] = v; };
        mCamera.SetFOVAngle = [](GameObjHandle, GetObjParams*, float v) { W().mCameraValues["fov"] = v; };
        mCamera.SetRenderCamMask = [](GameObjHandle, GetObjParams*, uint32_t v) {
            W().mCameraValues["mask"] = static_cast<float>(v);
        };
        Replace(gpAPI3dObj, m3dObj);
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == Control::kCameraBoneName ? kCameraBone : 255u;
        };
        m3dObj.AddChild = [](GameObjHandle parent, GetObjParams*, GameObjHandle child, GetObjParams*,
                             uint32_t bone) -> uint32_t {
            W().mTrace.push_back("hang " + W().Name(child) + " on " + W().Name(parent) + " bone " +
                                 std::to_string(bone));
            return 1;
        };
        m3dObj.SetGeometry = [](GameObjHandle object, GetObjParams*, ResourceHandle model) {
            W().mTrace.push_back("geometry " + W().Name(object) + " " + Hex(model));
        };
        // A dialog asked for is played by the dialog recorder, which keeps its id and question.
        Replace(gpAPIGameObj, mGameObjFamily);
        mGameObjFamily.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            return W().mRecorders["dialog"]->GetHandle();
        };
        Replace(gpAPIDebug, mDebug);
        mDebug.ResetUsedMemPeak = [](MemoryHeaps_e) { W().mTrace.push_back("reset mem peak"); };
    }

    // ---- objects ---------------------------------------------------------------

    GOGameObj* Recorder(const std::string& name, uint32_t hash)
    {
        GOGameObj* object = Built(name.c_str());
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, hash, object->GetHandle());
        mNames[object->GetHandle()] = name;
        mRecorders[name] = object;
        return object;
    }
    // A named object of another type, without logic: a camera, a 3D object.
    GOGameObj* Thing(const std::string& name, uint32_t hash, GameObjectTypes_e type)
    {
        auto* object = new GOGameObj(0, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        mGameObjMgr->SetObjectHandle(type, hash, object->GetHandle());
        mNames[object->GetHandle()] = name;
        return object;
    }

    void MakeRecorders()
    {
        mGameState = Recorder("gamestate", 0x6A3E5000u);
        GameStateManager::smhGameStateManagerHandle = mGameState->GetHandle();
        Logic(mGameState)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == GameStateManager::kMsgGetState && data != nullptr)
                *static_cast<uint32_t*>(data) = W().muiGameState;
            if (id == GameStateManager::kMsgSetState && data != nullptr)
                W().muiGameState = *static_cast<const uint32_t*>(data);
            return 1;
        };
        mSaveManager = Recorder("save", 0x5A7E0000u);
        SaveGameManager::smhSaveManager = mSaveManager->GetHandle();
        CheatsManagerKVR300::smhMyID = Recorder("cheats", 0xC4EA7500u)->GetHandle();
        InputManager::smuiMyObjHandle = Recorder("input", 0x14B07000u)->GetHandle();
        HUDButtonHelper::smhMyHandle = Recorder("buttons", 0xB7700000u)->GetHandle();
        PersistanceManager::smhMyHandle = Recorder("persistence", 0x9E5C0000u)->GetHandle();
        LevelStreamingManager::smhLevelStreamingManager = Recorder("streaming", 0x57AE0000u)->GetHandle();
        HUDManager::smHudData[HUDManager::kEntryTransitionScreen].object =
            Recorder("transition", 0x7A115000u)->GetHandle();
        Recorder("nohome", LegalScreen::kNoHomeNoticeName);
        Recorder("mainlevel", Control::kMainLevelControlName);
        Thing("camera", Control::kBackdropCameraName, GAMEOBJ_CAMERA);
        Recorder("scene", Control::kBackdropSceneName);
        Thing("figure", Kit::kBackdropFigureName, GAMEOBJ_3DOBJ);
        Recorder("waiter", Start::kStartWaiterName);
        Recorder("difficulty", Kit::kDifficultyName);
        Recorder("extras", Kit::kExtrasName);
        Recorder("option1", Kit::kOption1ScreenName);
        Recorder("vigilante", Kit::kVigilanteControlName);
        Recorder("streetpass", StreetPassControl::kObjectName);
        Logic(Recorder("dialog", 0xD1A10600u))->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == BaseWindowComponentObj::kMsgAttach && data != nullptr) {
                const auto* attach = static_cast<const BaseWindowComponentObj::Attach_MsgData*>(data);
                W().muiDialogId = attach->muiId;
                const auto* question = static_cast<const YesNoWindowComponent*>(attach->mpComponent);
                W().mhDialogQuestion = question->mhQuestion;
            }
            return 1;
        };
        for (uint32_t name : Menu::kAreaNames)
            Recorder("area " + Hex(name), name);
        for (uint32_t name : Saves::kSlotAreaNames)
            Recorder("area " + Hex(name), name);
        for (uint32_t name : Saves::kButtonAreaNames)
            Recorder("area " + Hex(name), name);
        for (uint32_t name : Validation::kAreaNames)
            Recorder("area " + Hex(name), name);
    }

    // A front-end object built from the registry and initialised.
    GOGameObj* Make(const char* className, uint32_t hash, const std::vector<uint32_t>* args = nullptr)
    {
        GOGameObj* object = Object(className);
        GLLogicInstance* instance = Instance(object);
        if (args != nullptr)
            gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(args->data()), instance->mpParamBlock);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, hash, object->GetHandle());
        mNames[object->GetHandle()] = className;
        mFrontEnd.insert(object->GetHandle());
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        GLLogicMgrBC::PopLogicInstance();
        mObjects.push_back(object);
        return object;
    }

    GOGameObj* MakeControl() { return Make("FrontScreenControl_Mid", Kit::kControlName); }
    GOGameObj* MakeStart() { return Make("HUDStartScreen_Mid", Kit::kStartScreenName); }
    GOGameObj* MakeMenu() { return Make("HUDMainMenu_Mid", Kit::kMainMenuName); }
    GOGameObj* MakeSaves() { return Make("HUDSaveSelect_Mid", Kit::kSaveSelectName); }
    GOGameObj* MakeValidation()
    {
        static const std::vector<uint32_t> args = {16, 0x7A11D000u, 1, kQuestionString};
        return Make("HUDValidation_Mid", 0x7A11D000u, &args);
    }

    template <class Class>
    static Class& Get(GOGameObj* object)
    {
        return *static_cast<Class*>(Instance(object)->GetLogic());
    }

    // The message sent by from, as the engine delivers it.
    uint32_t SendFrom(GOGameObj* from, GOGameObj* to, uint32_t id, void* data = nullptr)
    {
        GLLogicInstance* sender =
            from != nullptr
                ? Instance(from)
                : Instance(mOutsider != nullptr ? mOutsider : mOutsider = Recorder("outsider", 0x0B751DE0u));
        GLLogicMgrBC::PushLogicInstance(sender);
        const uint32_t result = gpAPILogic->SendMessage(to->GetHandle(), nullptr, id, data);
        GLLogicMgrBC::PopLogicInstance();
        return result;
    }

    // A touch area's action on a screen with its index value.
    uint32_t Touch(GOGameObj* screen, uint32_t value)
    {
        const uint32_t words[4] = {16, Kit::kActionSelect, 1, value};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        return Send(screen, TriggerUtil::kMsgDoAction, &context);
    }
    // The open dialog's answer, as the dialog sends it.
    uint32_t Answer(GOGameObj* screen, bool yes)
    {
        BaseWindowComponentResult result{muiDialogId, BaseWindowComponentResult::KIND_YESNO,
                                         static_cast<uint8_t>(yes ? YesNoWindowComponent::kYes : 0)};
        return Send(screen, BaseWindowComponent::kMsgResult, &result);
    }
    uint32_t Action(GOGameObj* screen, uint32_t action)
    {
        const uint32_t words[3] = {12, action, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        return Send(screen, TriggerUtil::kMsgDoAction, &context);
    }

    void Trace(const std::string& how, GameObjHandle target, uint32_t id, const void* data)
    {
        // Animation notices nobody asked for go nowhere.
        if (target == kNoGameObjHandle)
            return;
        if (mFrontEnd.count(target) != 0) {
            if (id == Kit::kMsgActivate)
                mTrace.push_back(how + "activate " + Name(target));
            else if (id != TriggerUtil::kMsgDoAction)
                mTrace.push_back(how + Name(target) + " " + MessageName(id));
            return;
        }
        std::string line = how + Name(target) + " " + MessageName(id);
        if (id == CheatsManagerKVR300::kMsgSetDetection && data != nullptr)
            line +=
                static_cast<const CheatsManagerKVR300::SetDetection_MsgData*>(data)->mbEnabled != 0 ? " on" : " off";
        if (id == HUDButtonHelper::kMsgAdd && data != nullptr)
            line += " " + std::to_string(static_cast<const uint8_t*>(data)[0]);
        if ((id == SaveGameManager::kMsgLoad || id == SaveGameManager::kMsgSave) && data != nullptr)
            line += " for " + Name(static_cast<const SaveGameManager::SaveGameMgrMsgParameters*>(data)->mhRequester);
        if (id == Kit::kMsgActivate && data != nullptr)
            line += " " + NameOfWindow(static_cast<const HUD*>(data)->GetHandle());
        if ((id == Kit::kMsgSetSaveSlot) && data != nullptr)
            line += " " + std::to_string(*static_cast<const uint32_t*>(data));
        if (id == LevelStreamingManager::kMsgSetCurrentSection && data != nullptr)
            line += " " + std::to_string(static_cast<const uint32_t*>(data)[0]);
        if (id == HUDManager::kMsgAddTransitionScreen && data != nullptr) {
            const auto* transition = static_cast<const HUDTransitionScreenData*>(data);
            char text[64];
            std::snprintf(text, sizeof(text), " hold %.2f priority %u", transition->mfHoldTime,
                          transition->muiPriority);
            line += text;
        }
        mTrace.push_back(line);
    }

    static std::string MessageName(uint32_t id)
    {
        static const std::map<uint32_t, std::string> names = {
            {Kit::kMsgActivate, "ACTIVATE"},
            {Kit::kMsgDeActivate, "DEACTIVATE"},
            {Kit::kMsgResetHighlight, "RESETHIGHLIGHT"},
            {Kit::kMsgScreenActive, "screen-active"},
            {Kit::kMsgSetSaveSlot, "slot"},
            {GameStateManager::kMsgGetState, "GETSTATE"},
            {GameStateManager::kMsgSetState, "SETSTATE"},
            {CheatsManagerKVR300::kMsgSetDetection, "cheats"},
            {InputManager::kMsgInvalidateLockedPad, "forget-pad"},
            {HUDButtonHelper::kMsgAdd, "add"},
            {HUDButtonHelper::kMsgClear, "clear"},
            {SaveGameManager::kMsgLoad, "LOAD"},
            {SaveGameManager::kMsgSave, "SAVE"},
            {LegalScreen::kMsgStart, "legal-start"},
            {LegalScreen::kMsgLoaded, "loaded"},
            {LegalScreen::kMsgNoHomeWait, "wait"},
            {LegalScreen::kMsgNoHomeDone, "done"},
            {PersistanceManager::kMsgClearMemory, "clear-persistence"},
            {LevelStreamingManager::kMsgSetCurrentSection, "section"},
            {HUDManager::kMsgAddTransitionScreen, "ADDTRANSITIONSCREEN"},
            {StreetPassControl::kMsgRequestWrite, "create-box"},
            {StreetPassControl::kMsgRequestRead, "save-loaded"},
            {Validation::kMsgConfirmed, "confirmed"},
            {Validation::kMsgCancelled, "cancelled"},
            {BaseWindowComponent::kMsgResult, "result"},
            {BaseWindowComponentObj::kMsgAttach, "attach"},
        };
        const auto found = names.find(id);
        return found != names.end() ? found->second : Hex(id);
    }

    std::string Name(GameObjHandle handle) const
    {
        const auto found = mNames.find(handle);
        return found != mNames.end() ? found->second : Hex(handle);
    }

    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%08x", value);
        return text;
    }

    uint32_t TriggerNamedAudioEvent(uint32_t event, GameObjHandle, uint32_t volume) override
    {
        EXPECT_EQ(volume, Kit::kSoundVolume);
        static const std::map<uint32_t, std::string> names = {
            {kStartSound, "start"},        {kConfirmSound, "confirm"},    {kBackSound, "back"},
            {kMoveNegativeSound, "move-"}, {kMovePositiveSound, "move+"}, {Control::kMusicEventName, "music"},
        };
        const auto found = names.find(event);
        mTrace.push_back("sound " + (found != names.end() ? found->second : Hex(event)));
        return AudioUtilStandIn::kNoAudioHandle;
    }

    // ---- running ---------------------------------------------------------------

    // One frame of every active front-end object, in the order they were
    // made: a deactivated object's logic does not update.
    void Step() { Step(Input()); }
    void Step(const Input& input)
    {
        mInput = input;
        for (GOGameObj* object : mObjects)
            if (object->IsActive())
                Frame(object, mfDelta);
        mInput = Input();
    }
    void Press(uint32_t input)
    {
        Input pressed;
        pressed.down.insert(input);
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
    static uint32_t StateOf(GOGameObj* object) { return CurrentState(object); }
    // Frames until the object settles in the state (at most the limit).
    bool RunTo(GOGameObj* object, uint32_t state, int limit = 200)
    {
        for (int i = 0; i < limit; ++i) {
            if (CurrentState(object) == state && Instance(object)->GetLogic()->GetNextState(0) == state)
                return true;
            Step();
        }
        return CurrentState(object) == state;
    }

    // Lines of the trace that start with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : mTrace)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    size_t Count(const std::string& line) const
    {
        size_t count = 0;
        for (const std::string& it : mTrace)
            count += it == line;
        return count;
    }
    bool Has(const std::string& line) const { return Count(line) != 0; }
    // Index of the first such line, or the trace's size.
    size_t IndexOf(const std::string& line) const
    {
        for (size_t i = 0; i < mTrace.size(); ++i)
            if (mTrace[i] == line)
                return i;
        return mTrace.size();
    }

    HUDWndHandle WindowOf(uint32_t name) { return mWindows[name]; }
    bool Visible(uint32_t name) { return HUD(name).IsVisible(); }
    float AlphaOf(uint32_t name) { return HUD(name).GetAlpha(); }
    std::string TextOf(uint32_t name) { return mTexts[mWindows[name]]; }
    StringHandle StringOf(uint32_t name) { return mStrings[mWindows[name]]; }
    HUDWndHandle ParentOf(uint32_t name) { return HUD(name).GetParent().GetHandle(); }

    // A slot of the save image: empty, or holding a game at these values.
    static void SetSlot(uint32_t slot, bool used, uint32_t dungeon = 0, uint32_t checkpointLevel = 0)
    {
        SaveGameSlot& record = SaveGameManager::smSaveGameData.mSlots[slot];
        record.muiState = used ? SaveGameSlot::kStateGame : SaveGameSlot::kStateEmpty;
        record.mData.mGameSaveData.muiDungeonInProgress = dungeon;
        record.mData.mGameSaveData.muiCheckpointLevel = checkpointLevel;
    }
    // The legal image: frames named 0x1A6E0000 + i, at the period.
    void SetImage(uint32_t frames, float period)
    {
        uint32_t bits;
        std::memcpy(&bits, &period, sizeof(bits));
        mImageWords = {0, LegalScreen::kImageBlockType, 1, (20u - 12u) | (frames << 16), bits};
        for (uint32_t i = 0; i < frames; ++i)
            mImageWords.push_back(0x1A6E0000u + i);
        mImageWords[0] = static_cast<uint32_t>(mImageWords.size() * 4);
        mImageBlock.mpData = reinterpret_cast<BaseArgs*>(mImageWords.data());
    }

    static inline decltype(APILogic::SendMessage) smSend = nullptr;

    std::unique_ptr<HUDWorld> mHudWorld;
    std::map<uint32_t, HUDWndHandle> mWindows;
    std::map<HUDWndHandle, std::string> mTexts;
    std::map<HUDWndHandle, StringHandle> mStrings;
    std::map<HUDWndHandle, ResourceHandle> mTextures;
    std::map<std::string, float> mCameraValues;
    std::vector<std::function<void()>> mRestore;
    APIResource mResource;
    APIEngine mEngine;
    APIInput mInputFamily;
    APILogic mLogic;
    API3DS m3DS;
    APIPackage mPackage;
    APICamera mCamera;
    API3dObj m3dObj;
    APIDebug mDebug;
    APIGameObj mGameObjFamily;
    std::vector<uint32_t> mSoundsWords;
    std::vector<uint32_t> mLevelNamesWords;
    std::vector<uint32_t> mImageWords;
    GLParamBlock mSoundsBlock;
    GLParamBlock mLevelNamesBlock;
    GLParamBlock mImageBlock;
    bool mbSounds = true;
    float mfDelta = kFrame;
    uint32_t muiGameState = 0;
    uint32_t muiDialogId = 0xFFFFFFFFu;
    StringHandle mhDialogQuestion = 0xFFFFFFFFu;
    std::set<uint32_t> mLoaded;
    Input mInput;
    std::set<GameObjHandle> mFrontEnd;
    std::vector<GOGameObj*> mObjects;
    std::map<GameObjHandle, std::string> mNames;
    std::map<std::string, GOGameObj*> mRecorders;
    std::vector<std::string> mTrace;
    GOGameObj* mGameState = nullptr;
    GOGameObj* mSaveManager = nullptr;
    GOGameObj* mOutsider = nullptr;
};
