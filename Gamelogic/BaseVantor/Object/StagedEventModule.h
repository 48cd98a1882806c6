// The object side of a staged event: a logic module that owns the hero's
// staged-event module, starts it on an action or a message, and forwards
// the event's layer, web-rush and end requests to it. The level object
// StagedEvent and the hunter robot carry it (T names the owner; the
// behaviour is the same).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseVantor/Object/StagedEventArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

// Turns messages and actions into calls on a Vantor_StagedEvent, which it allocates on the first
// start and keeps until its own destruction. Bind has to supply the object and event data before
// Start can do anything. Start stores the kind and layer, and the hero module reads them back
// through the two get messages. Layer, web-rush and end requests that come before a hero module
// exists are answered as handled but have no effect.
template <class T>
class StagedEventModule : public BaseModule {
public:
    static constexpr uint32_t kNoStates = 0;
    static constexpr uint32_t kActionStart = 0x11CE1D26;
    static constexpr uint32_t kActionPlayStagedLayer = 0xA08BE9CC;
    static constexpr uint32_t kActionPlayCustomLayer = 0x7F89014B;
    static constexpr uint32_t kActionSetWebRushType = 0xAE6189A5;
    static constexpr uint32_t kActionEnd = 0xD2CA3407;
    // {optional u32 layer}.
    static constexpr uint32_t kMsgStartCustom = 0x02ABD219;
    static constexpr uint32_t kMsgStartStaged = 0xB0E22F55;
    static constexpr uint32_t kMsgStartStagedOther = 0xE3A48A39;
    static constexpr uint32_t kMsgGetStartLayer = Vantor_StagedEvent::kMsgGetStartLayer;
    static constexpr uint32_t kMsgGetStartKind = Vantor_StagedEvent::kMsgGetStartKind;
    static constexpr uint32_t kMsgEndStagedEvent = 0x539F9DC6; // s8 success
    static constexpr uint32_t kMsgEventEnded = Vantor_StagedEvent::kMsgEventEnded;
    static constexpr uint32_t kActionParamField = BaseArgs::kHeaderSize;
    static constexpr uint8_t kStartStaged = 0;
    static constexpr uint8_t kStartCustom = Vantor_StagedEvent::kStartKindCustom;
    static constexpr uint16_t kAllocTag = 1;

    StagedEventModule() : BaseModule(kNoStates, 1) {}
    ~StagedEventModule() override { DestroyHeroModule(); }

    // The owner binds the module to its object and the event's data (null:
    // no event).
    void Bind(GameObjHandle object, const ParamDescBlocks::StagedEventArgs* data)
    {
        mhObject = object;
        mpEventData = data;
    }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        switch (id) {
        case kMsgStartCustom:
            // A null payload means layer 0, because LayerOf starts from zero and copies only when
            // there is data.
            Start(kStartCustom, LayerOf(data));
            return 1;
        case kMsgStartStaged:
        case kMsgStartStagedOther:
            Start(kStartStaged, LayerOf(data));
            return 1;
        case kMsgGetStartLayer:
            // The payload is an output buffer here and must have room for the four bytes of the
            // layer; the start kind below needs just one.
            if (data != nullptr)
                std::memcpy(data, &muiStartLayer, sizeof(muiStartLayer));
            return 1;
        case kMsgGetStartKind:
            if (data != nullptr)
                std::memcpy(data, &mucStartKind, sizeof(mucStartKind));
            return 1;
        case kMsgEndStagedEvent: {
            // Success starts at zero, so an end message without a payload ends the event as a
            // failure.
            int8_t success = 0;
            if (data != nullptr)
                std::memcpy(&success, data, sizeof(success));
            if (mpHeroModule != nullptr)
                mpHeroModule->HeroEndStagedEvent(success != 0);
            return 1;
        }
        case kMsgEventEnded:
            return 1;
        default:
            return BaseModule::HandleMessage(id, data);
        }
    }

    uint32_t HandleAction(const ActionContext* context) override
    {
        const uint32_t id = TriggerHelper::ActionId(context);
        // A missing parameter reads as 0: layer 0 for the play actions, web-rush type 0, and
        // failure for the end action.
        const uint32_t param = TriggerHelper::ActionField(context, kActionParamField, 0);
        switch (id) {
        case kActionStart:
            // The start action takes no layer from its parameter; it starts staged layer 0. A
            // different first layer needs one of the start messages.
            Start(kStartStaged, 0);
            return 1;
        case kActionPlayStagedLayer:
            if (mpHeroModule != nullptr)
                mpHeroModule->HeroPlayStagedEventLayer(param);
            return 1;
        case kActionPlayCustomLayer:
            if (mpHeroModule != nullptr)
                mpHeroModule->HeroPlayCustomEventLayer(param);
            return 1;
        case kActionSetWebRushType:
            if (mpHeroModule != nullptr)
                mpHeroModule->HeroSetEventAllowedWebRushType(param);
            return 1;
        case kActionEnd:
            if (mpHeroModule != nullptr)
                mpHeroModule->HeroEndStagedEvent(param != 0);
            return 1;
        default:
            return BaseModule::HandleAction(context);
        }
    }

    // Hands the hero module over; the hero module asks for the layer to
    // start with when it activates.
    void Start(uint8_t kind, uint32_t layer)
    {
        if (mpEventData == nullptr)
            return;
        // A later start reuses the existing hero module. If the allocation fails, the start is
        // dropped and the pointer stays null, so a later start tries again.
        if (mpHeroModule == nullptr) {
            void* memory = AllocUtil::MemAlloc(sizeof(Vantor_StagedEvent), kAllocTag, MEMALLOCTYPE_OBJECT);
            if (memory == nullptr)
                return;
            mpHeroModule = new (memory) Vantor_StagedEvent();
        }
        // Init runs on every start, including a reused module, so the current object and event
        // data replace the earlier ones.
        mpHeroModule->Init(mhObject, mpEventData);
        // Both values must be stored before HeroStartStagedEvent, since the hero module may ask
        // for them during that call and would otherwise read those of the previous start.
        mucStartKind = kind;
        muiStartLayer = layer;
        mpHeroModule->HeroStartStagedEvent();
    }

    const ParamDescBlocks::StagedEventArgs* GetEventData() const { return mpEventData; }
    Vantor_StagedEvent* GetHeroModule() const { return mpHeroModule; }
    uint8_t GetStartKind() const { return mucStartKind; }
    uint32_t GetStartLayer() const { return muiStartLayer; }

private:
    static uint32_t LayerOf(const void* data)
    {
        uint32_t layer = 0;
        if (data != nullptr)
            std::memcpy(&layer, data, sizeof(layer));
        return layer;
    }

    void DestroyHeroModule()
    {
        if (mpHeroModule == nullptr)
            return;
        // The object was built with placement new in AllocUtil memory, so it needs an explicit
        // destructor call and then MemFree with the tag used to allocate it. Plain delete would go
        // to the wrong allocator.
        mpHeroModule->~Vantor_StagedEvent();
        AllocUtil::MemFree(mpHeroModule, kAllocTag);
        mpHeroModule = nullptr;
    }

    GameObjHandle mhObject = kNoGameObjHandle;
    const ParamDescBlocks::StagedEventArgs* mpEventData = nullptr;
    Vantor_StagedEvent* mpHeroModule = nullptr;
    uint8_t mucStartKind = kStartStaged;
    uint32_t muiStartLayer = 0;
};
