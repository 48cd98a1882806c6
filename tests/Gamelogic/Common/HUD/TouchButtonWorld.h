// A world for touch-button tests: the logic-object fixture with a real HUD
// manager, the touch-button manager findable by its name, scripted touch
// input and hit test, textures kept per window, and a trace of the touch
// messages sent and the messages posted.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Hud/HUD2dWndParam.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/HUD/ClickableHUD.h"
#include "Gamelogic/Common/HUD/ClickableHUDManager.h"
#include "HUDWorld.h"
#include "support/writer/ParamBlockWriter.h"

// Lets a test act as the finger on real touch buttons and records what they cause. SetUp puts its
// own functions into the API tables; those for sending and posting note the message and pass it on
// to the saved originals, while hit test and input answer from members. Button writes an arguments
// record and brings up an object with it, Touch scripts the input and runs one manager frame, and
// Deliver hands out what was posted. The functions find the fixture through Current(), which SetUp
// must set before the tables are used.
class TouchButtonWorld : public UtilityObjFixture {
protected:
    // The payload is a copy, so a test can read it after the sender's data is gone.
    struct Posted {
        GameObjHandle target;
        uint32_t id;
        std::vector<uint8_t> payload;
    };

    // Construction arguments of a button: a click list of one action aimed
    // at the button itself, empty touch lists.
    struct ButtonSetup {
        uint32_t ownWindow = 0xFFFFFFFFu;
        uint32_t show = 1;
        uint32_t clickAction = 0;
        uint32_t rule = 0;
    };

    static TouchButtonWorld*& Current()
    {
        static TouchButtonWorld* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ClickableHUDManager::ResetStatics();
        mHudWorld = std::make_unique<HUDWorld>();
        APIHUD& hud = mHudWorld->API();
        // Saved before the entry is replaced below, as the replacement calls it; saved later, it
        // would call itself.
        smGetParam = hud.WndGetParam;
        hud.HitTest = [](const BUVector2& at, Screens_e screen) -> HUDWndHandle {
            // The answer does not depend on the position, which is just noted for the test.
            Current()->mHitAsked.push_back({at.x, at.y, static_cast<float>(screen)});
            return Current()->mhHit;
        };
        hud.Wnd2DSetTexture = [](HUDWndHandle window, ResourceHandle texture, bool) {
            Current()->mTextures[window] = texture;
        };
        hud.WndGetParam = [](HUDWndHandle window, HUDWndParam* params, HUD2dWndParam* picture, HUD3dWndParam* view,
                             HUDTextWndParam* text) -> bool {
            // Without a picture request the original answers. With one, hTexture alone is filled
            // in, from what Wnd2DSetTexture last stored, or kNoResourceHandle.
            if (picture == nullptr)
                return smGetParam(window, params, picture, view, text);
            const auto found = Current()->mTextures.find(window);
            picture->hTexture = found != Current()->mTextures.end() ? found->second : kNoResourceHandle;
            return true;
        };
        mpPrevious = {gpAPILogic, gpAPIInput};
        // A copy of the base table, so the entries not replaced here keep working.
        mLogic = *gpAPILogic;
        smSend = mLogic.SendMessage;
        smPost = mLogic.PostMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            // Noted before the call, so messages sent while handling this one come after it in the
            // trace.
            Current()->Trace(target, id);
            return smSend(target, params, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data,
                                uint32_t length, EngineStates_e phase) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            Current()->mPosted.push_back({target, id, std::vector<uint8_t>(bytes, bytes + length)});
            // A message to no object is still recorded above, but not handed on.
            if (target != kNoGameObjHandle)
                smPost(target, params, id, data, length, phase);
        };
        mLogic.GetSender = [] { return Current()->mhSender; };
        gpAPILogic = &mLogic;
        mInput.FillNotInit();
        mInput.GetInput = [](uint32_t index, uint32_t) -> float {
            return index == ClickableHUDManager::kInputTouchX   ? Current()->mfTouchX
                   : index == ClickableHUDManager::kInputTouchY ? Current()->mfTouchY
                   : index == ClickableHUDManager::kInputTouch  ? (Current()->mbTouching ? 1.0f : 0.0f)
                                                                : 0.0f;
        };
        // mbDown answers here and mbTouching in GetInput; Touch sets just the first, so a test
        // sets the other itself.
        mInput.IsInputDown = [](uint32_t index, uint32_t) {
            return index == ClickableHUDManager::kInputTouch && Current()->mbDown;
        };
        gpAPIInput = &mInput;
        mManager = Object("ClickableHUDManager");
        // Entered under its name before Constructor and Init, so a lookup during either finds it.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, ClickableHUDManager::kObjectName, mManager->GetHandle());
        Instance(mManager)->Constructor();
        Instance(mManager)->Init();
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPILogic = mpPrevious.logic;
        gpAPIInput = mpPrevious.input;
        UtilityObjFixture::TearDown();
        // Outlives the base teardown, so objects going down with it still have a HUD to call.
        mHudWorld.reset();
        ClickableHUDManager::ResetStatics();
        Current() = nullptr;
    }

    void Trace(GameObjHandle target, uint32_t id)
    {
        const char* what = id == ClickableHUD::kMsgTouchEnter   ? "enter"
                           : id == ClickableHUD::kMsgTouchLeave ? "leave"
                           : id == ClickableHUD::kMsgClick      ? "click"
                                                                : nullptr;
        // A message to no object reaches nobody.
        if (what == nullptr || target == kNoGameObjHandle)
            return;
        const auto name = mNames.find(target);
        // Button enters the name after Init, so a message sent to the object before that shows its
        // handle number.
        mTrace += (name != mNames.end() ? name->second : std::to_string(target)) + " " + what + "; ";
    }

    std::vector<uint32_t>& Args(const ButtonSetup& setup)
    {
        romwriter::ArgsRecordWriter writer(0xC11C);
        writer.U32(setup.ownWindow);
        // Position of the click list's offset field, patched once the list's place is known. The
        // offset counts from the field itself: 4 bytes of offset and count, 4 of show, 8 of touch
        // lists and 4 of rule give 20.
        const uint32_t click = writer.Pos();
        writer.U16(0).U16(setup.clickAction != 0 ? 1 : 0);
        writer.U32(setup.show).U16(0).U16(0).U16(0).U16(0).U32(setup.rule);
        if (setup.clickAction != 0) {
            writer.PatchU16(click, static_cast<uint16_t>(writer.Pos() - click));
            writer.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(GLActionArgs::kTargetSelf);
            // The same scheme inside the action: its arguments start 4 bytes after this field.
            const uint32_t link = writer.Pos();
            writer.U16(0).U16(0);
            writer.PatchU16(link, static_cast<uint16_t>(writer.Pos() - link));
            writer.U32(BaseArgs::kHeaderSize).U32(setup.clickAction).U32(1);
        }
        const romwriter::Bytes bytes = writer.Build();
        // Rounded up to whole words, so 13 bytes would take 4. Each record has its own allocation,
        // so earlier ones keep their address when mArgs grows.
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>((bytes.size() + 3) / 4));
        std::memcpy(mArgs.back()->data(), bytes.data(), bytes.size());
        return *mArgs.back();
    }

    // A constructed and initialised object of the class with these arguments.
    GOGameObj* Button(const char* className, const std::string& name, const ButtonSetup& setup)
    {
        std::vector<uint32_t>& words = Args(setup);
        GOGameObj* object = Object(className);
        // The parameter block is filled before Constructor and Init, which may read it.
        gpParamBlockMgrPtr->Create(reinterpret_cast<BaseArgs*>(words.data()), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        mNames[object->GetHandle()] = name;
        return object;
    }

    // Delivers the messages posted so far.
    void Deliver() { mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase()); }

    // One frame of the manager with the touch point at (x, y) pixels over
    // the window hit.
    void Touch(HUDWndHandle hit, bool down, float x = 160.0f, float y = 120.0f)
    {
        mhHit = hit;
        mbDown = down;
        mfTouchX = x;
        mfTouchY = y;
        Frame(mManager, 0.0f);
    }

    std::vector<Posted> PostedWith(uint32_t id) const
    {
        // Copies in posting order, messages to no object included.
        std::vector<Posted> found;
        for (const Posted& posted : mPosted)
            if (posted.id == id)
                found.push_back(posted);
        return found;
    }

    ResourceHandle TextureOf(HUDWndHandle window) const
    {
        // Uses find because operator[] would add an entry and is not available in a const method.
        const auto found = mTextures.find(window);
        return found != mTextures.end() ? found->second : kNoResourceHandle;
    }

    struct Previous {
        APILogic* logic;
        APIInput* input;
    };
    static inline decltype(APILogic::SendMessage) smSend = nullptr;
    static inline decltype(APILogic::PostMessage) smPost = nullptr;
    static inline decltype(APIHUD::WndGetParam) smGetParam = nullptr;

    std::unique_ptr<HUDWorld> mHudWorld;
    Previous mpPrevious{};
    APILogic mLogic;
    APIInput mInput;
    GOGameObj* mManager = nullptr;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgs;
    std::map<GameObjHandle, std::string> mNames;
    std::map<HUDWndHandle, ResourceHandle> mTextures;
    std::vector<Posted> mPosted;
    std::vector<std::array<float, 3>> mHitAsked;
    std::string mTrace;
    HUDWndHandle mhHit = 0xFFFFFFFFu;
    GameObjHandle mhSender = kNoGameObjHandle;
    bool mbDown = false;
    bool mbTouching = false;
    float mfTouchX = 0.0f;
    float mfTouchY = 0.0f;
};
