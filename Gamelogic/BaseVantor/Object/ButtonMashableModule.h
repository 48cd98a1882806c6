// The object side of a button-mash encounter: a logic module that owns the
// hero's button-mash module, starts it on an action or a message, keeps
// the press count between attempts and tells a listener object when an
// encounter ends. The level object ButtonMashable and the composite-object
// module CompositeObjectBMashable carry it (T names the owner; the
// behaviour is the same).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseVantor/Object/ButtonMashableArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor_ButtonMash.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

// Bind must come before a start, since StartButtonMash returns at once without data. A start then
// prepares the hero module and asks for kStateActive; kMsgFinished reports to the listener and
// asks to leave that state. The hero module stays allocated between encounters, and the press
// count lives here so that it can outlast one.
template <class T>
class ButtonMashableModule : public BaseModule {
public:
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kActionStart = 0x42AAF6BE;
    static constexpr uint32_t kMsgStart = 0xE3A48A39;
    static constexpr uint32_t kMsgGetPressCount = Vantor_ButtonMash::kMsgGetPressCount;
    static constexpr uint32_t kMsgSetPressCount = Vantor_ButtonMash::kMsgSetPressCount;
    static constexpr uint32_t kMsgSetListener = 0xD56A519F;
    static constexpr uint32_t kMsgClearListener = 0x327C057A;
    static constexpr uint32_t kMsgIgnored = 0x03219DD3;
    static constexpr uint32_t kMsgFinished = Vantor_ButtonMash::kMsgFinished;
    // To the listener: u8, the encounter's finished byte.
    static constexpr uint32_t kMsgListenerEnded = 0x212B19D0;
    static constexpr uint32_t kActionSetField = BaseArgs::kHeaderSize;
    static constexpr uint16_t kAllocTag = 1;

    // The single state has an enter function only. The animation helper points at kSelf until Bind
    // replaces it with one for the real object.
    ButtonMashableModule() : BaseModule(kStateCount, 1), mObjectAnims(AnimTreeHelper::kOwnTree, kSelf)
    {
        SetStateFn(kStateActive, nullptr, static_cast<TransitionFn>(&ButtonMashableModule::EnterActive), nullptr,
                   nullptr, nullptr, nullptr, kNoState);
    }
    ~ButtonMashableModule() override { DestroyHeroModule(); }

    // The owner binds the module to its object and its data (null: the
    // object is not mashable).
    void Bind(GameObjHandle object, const ParamDescBlocks::ButtonMashableArgs* data)
    {
        mhObject = object;
        mpData = data;
        mObjectAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, object);
    }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        switch (id) {
        // Starts with animation set 0 and without the idle test that the start action makes.
        case kMsgStart:
            StartButtonMash(0);
            return 1;
        // The sender's buffer must have room for a u32; without a buffer the message still counts
        // as handled.
        case kMsgGetPressCount:
            if (data != nullptr)
                std::memcpy(data, &muiPressCount, sizeof(muiPressCount));
            return 1;
        case kMsgSetPressCount:
            if (data != nullptr)
                std::memcpy(&muiPressCount, data, sizeof(muiPressCount));
            return 1;
        case kMsgSetListener:
            if (data != nullptr)
                std::memcpy(&mhListener, data, sizeof(mhListener));
            return 1;
        case kMsgClearListener:
            mhListener = kNoGameObjHandle;
            return 1;
        case kMsgIgnored:
            return 1;
        // The finished byte stays 0 when the message carries no data, so the listener gets a
        // defined value.
        case kMsgFinished: {
            uint8_t finished = 0;
            if (data != nullptr)
                std::memcpy(&finished, data, sizeof(finished));
            if (mhListener != kNoGameObjHandle && gpAPILogic != nullptr)
                gpAPILogic->SendMessage(mhListener, nullptr, kMsgListenerEnded, &finished);
            // IsIdle already counts this pending request as idle, so a start action can be
            // accepted before the state has been left.
            SetNextState(kFirstSpecialState, 0);
            return 1;
        }
        default:
            return BaseModule::HandleMessage(id, data);
        }
    }

    uint32_t HandleAction(const ActionContext* context) override
    {
        if (TriggerHelper::ActionId(context) != kActionStart)
            return BaseModule::HandleAction(context);
        // While an encounter runs or is pending, the action is consumed but starts nothing. Its
        // first field after the header picks the animation set, 0 when the field cannot be read.
        if (IsIdle())
            StartButtonMash(TriggerHelper::ActionField(context, kActionSetField, 0));
        return 1;
    }

    // The hero module is created on the first start and reused by later ones. Each start hands it
    // the object, data and animations again through Init, then selects the set, and only then
    // calls Start. If the allocation fails, no state is requested and the module stays as it was.
    void StartButtonMash(uint32_t set)
    {
        if (mpData == nullptr)
            return;
        if (mpHeroModule == nullptr) {
            void* memory = AllocUtil::MemAlloc(sizeof(Vantor_ButtonMash), kAllocTag, MEMALLOCTYPE_OBJECT);
            if (memory == nullptr)
                return;
            mpHeroModule = new (memory) Vantor_ButtonMash();
        }
        mpHeroModule->Init(mhObject, mpData, mObjectAnims);
        mpHeroModule->ChangeAnimSet(set);
        if (RestartsCount())
            muiPressCount = 0;
        mpHeroModule->Start();
        SetNextState(kStateActive, 0);
    }

    // Idle: no state runs and none is asked for.
    bool IsIdle() const
    {
        const uint32_t next = GetNextState(0);
        if (next != kNoState)
            return next >= kFirstSpecialState;
        return GetCurrentState(0) == kNoState;
    }

    uint32_t GetPressCount() const { return muiPressCount; }
    const ParamDescBlocks::ButtonMashableArgs* GetData() const { return mpData; }
    Vantor_ButtonMash* GetHeroModule() const { return mpHeroModule; }
    GameObjHandle GetListener() const { return mhListener; }
    AnimTreeHelper& GetObjectAnims() { return mObjectAnims; }

private:
    // Clears the count again on entry, so with kRestartCount set, a count stored between the start
    // call and the state's entry is lost too.
    void EnterActive(uint32_t)
    {
        if (RestartsCount())
            muiPressCount = 0;
    }

    // With a zero word the count carries over: an attempt that left 7 here lets the next one begin
    // with 7 still stored.
    bool RestartsCount() const
    {
        return mpData != nullptr && mpData->ReadWord(ParamDescBlocks::ButtonMashableArgs::kRestartCount) != 0;
    }

    void DestroyHeroModule()
    {
        if (mpHeroModule == nullptr)
            return;
        // The object was built by placement new, so it needs an explicit destructor call before
        // its memory goes back under the tag it was allocated with.
        mpHeroModule->~Vantor_ButtonMash();
        AllocUtil::MemFree(mpHeroModule, kAllocTag);
        mpHeroModule = nullptr;
    }

    uint32_t muiPressCount = 0;
    // Not owned or copied; the record must outlive the module.
    const ParamDescBlocks::ButtonMashableArgs* mpData = nullptr;
    Vantor_ButtonMash* mpHeroModule = nullptr;
    GameObjHandle mhListener = kNoGameObjHandle;
    AnimTreeHelper mObjectAnims;
    GameObjHandle mhObject = kNoGameObjHandle;
};
