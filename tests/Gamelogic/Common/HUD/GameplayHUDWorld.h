// A world for the gameplay HUD element tests: the logic-object fixture with
// a real HUD manager whose strings are their name hash plus an offset,
// named windows made on request, text settings and sounds recorded, the
// unscaled frame time set by the test, and elements built from an argument
// record through construction, Init and PostInit.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "HUDWorld.h"
#include "support/writer/ParamBlockWriter.h"

class GameplayHUDWorld : public UtilityObjFixture, public AudioUtilStandIn::Hooks {
protected:
    // A string's handle is its name hash plus this; hashes from here up name no string.
    static constexpr StringHandle kStringOffset = 0x100000;
    static constexpr uint32_t kMissingString = 0xF0000000u;

    struct TextSet {
        HUDWndHandle window;
        StringHandle text;
        uint32_t args[2];
    };

    static GameplayHUDWorld*& Current()
    {
        static GameplayHUDWorld* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        AudioUtilStandIn::SetHooks(this);
        mHudWorld = std::make_unique<HUDWorld>();
        mHudWorld->API().FindStringFromCRC = [](uint32_t crc) -> StringHandle {
            return crc < kMissingString ? crc + kStringOffset : HUDTxtChars::kNoString;
        };
        mHudWorld->API().TextWndSetTextVA = [](HUDWndHandle window, StringHandle text, va_list args) {
            TextSet set{window, text, {0, 0}};
            // Formats the test names carry that many u32 arguments.
            const auto format = Current()->mFormatArgs.find(text);
            const int count = format != Current()->mFormatArgs.end() ? format->second : 0;
            for (int i = 0; i < count; ++i)
                set.args[i] = va_arg(args, unsigned int);
            Current()->mTexts.push_back(set);
        };
        mHudWorld->API().TextWndSetString = &RecordString;
        mHudWorld->API().Wnd2DSetTexture = [](HUDWndHandle window, ResourceHandle texture, bool) {
            Current()->mTextures[window] = texture;
        };
        mpPreviousString = gpAPIString;
        if (gpAPIString != nullptr)
            mString = *gpAPIString;
        else
            mString.FillNotInit();
        mString.FormatCharString = &FormatChars;
        gpAPIString = &mString;
        mpPreviousEngine = gpAPIEngine;
        mEngine = *gpAPIEngine;
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_CLAMPED ? Current()->mfUnscaled : 0.0f; };
        gpAPIEngine = &mEngine;
        HUDManager::ResetStatics();
        HUDManager::smuiCurrentState = 1;
    }

    void TearDown() override
    {
        HUDManager::ResetStatics();
        gpAPIEngine = mpPreviousEngine;
        gpAPIString = mpPreviousString;
        AudioUtilStandIn::SetHooks(nullptr);
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
        Current() = nullptr;
    }

    // Printf-style strings the HUD family would format through its text manager.
    static void RecordString(HUDWndHandle window, const char* format, ...)
    {
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        Current()->mStrings[window] = text;
    }
    static uint32_t FormatChars(char16_t* out, uint32_t capacity, const char* format, ...)
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        uint32_t length = 0;
        for (; text[length] != 0 && length + 1 < capacity; ++length)
            out[length] = static_cast<char16_t>(text[length]);
        out[length] = 0;
        return length;
    }

    uint32_t TriggerNamedAudioEvent(uint32_t event, GameObjHandle, uint32_t) override
    {
        mSounds.push_back(event);
        return 1;
    }

    HUDWndHandle Window(uint32_t name, HUDWndHandle parent = HUDWindowBC::kUpperRoot)
    {
        return mHudWorld->Named(name, parent);
    }

    // An argument record of u32 words after the head (the head counts in the offsets).
    static romwriter::Bytes Words(const std::map<uint32_t, uint32_t>& fields, uint32_t size)
    {
        romwriter::ArgsRecordWriter writer(0);
        while (writer.Pos() < size) {
            const auto it = fields.find(writer.Pos());
            writer.U32(it != fields.end() ? it->second : 0);
        }
        return writer.Build();
    }

    // Built, initialised and post-initialised from the record (none: no arguments).
    GOGameObj* Element(const char* className, const romwriter::Bytes& record = {})
    {
        GOGameObj* object = Object(className);
        if (!record.empty()) {
            mArgs.emplace_back((record.size() + 3) / 4, 0);
            std::memcpy(mArgs.back().data(), record.data(), record.size());
            gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back().data()),
                                       Instance(object)->mpParamBlock);
        }
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        Instance(object)->Constructor();
        GLLogicMgrBC::PopLogicInstance();
        Instance(object)->Init();
        Instance(object)->PostInit();
        Deliver();
        return object;
    }

    uint32_t Act(GOGameObj* object, uint32_t id, std::vector<uint32_t> args, GameObjHandle actor = kNoGameObjHandle)
    {
        mAction.assign(3 + args.size(), 0);
        mAction[0] = static_cast<uint32_t>(mAction.size() * sizeof(uint32_t));
        mAction[1] = id;
        mAction[2] = 1;
        for (size_t i = 0; i < args.size(); ++i)
            mAction[3 + i] = args[i];
        ActionContext context(actor, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(mAction.data());
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        const uint32_t answer = As<BaseLogic>(object)->HandleAction(&context);
        GLLogicMgrBC::PopLogicInstance();
        return answer;
    }

    uint32_t Tell(GOGameObj* object, uint32_t id, void* data = nullptr) { return Send(object, id, data); }

    // A test object findable by its name hash.
    GOGameObj* Named(const char* name, uint32_t hash)
    {
        GOGameObj* object = Built(name);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, hash, object->GetHandle());
        return object;
    }

    // The text of a window as the HUD family holds it.
    std::u16string TextOf(HUDWndHandle window)
    {
        char16_t text[256] = {};
        mHudWorld->API().TextWndGetFormatedString(window, text, 256);
        return text;
    }

    void Deliver() { mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase()); }

    // One frame of dt unscaled seconds, then the messages it posted.
    void Run(GOGameObj* object, float dt)
    {
        mfUnscaled = dt;
        Frame(object, dt);
        Deliver();
    }

    std::unique_ptr<HUDWorld> mHudWorld;
    APIEngine mEngine;
    APIEngine* mpPreviousEngine = nullptr;
    float mfUnscaled = 0.0f;
    std::map<StringHandle, int> mFormatArgs;
    std::map<HUDWndHandle, std::string> mStrings;
    std::map<HUDWndHandle, ResourceHandle> mTextures;
    APIString mString;
    APIString* mpPreviousString = nullptr;
    std::vector<TextSet> mTexts;
    std::vector<uint32_t> mSounds;
    std::vector<std::vector<uint32_t>> mArgs;
    std::vector<uint32_t> mAction;
};
