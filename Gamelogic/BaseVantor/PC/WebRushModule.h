// The base of the hero modules a level object carries and hands to the
// hero when a rush lands on it: the owner (pointer and object), a
// contextual target that animation events register and remove (layer 1
// shown, a steady tingle, the selector's flags, priority floors of 5 and a
// list of named objects switched), two web-rope slots, and the clean-up of
// both when the module is switched off or destroyed.
#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFX.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

template <class T>
class WebRushModule : public VantorModule {
public:
    static constexpr uint32_t kEventRegisterGhost = 0xA12A08EA;
    static constexpr uint32_t kEventUnloadGhost = 0x2D534B79;
    // To a listed object: u8 out, its done flag.
    static constexpr uint32_t kMsgIsDone = 0xE1DA9D1F;
    // To the hero: {u32 rope, u32 mode}; the hero kills the rope.
    static constexpr uint32_t kMsgKillRope = 0x267DD17C;
    static constexpr uint32_t kKillRopeMode = 1;
    static constexpr uint32_t kStateFlag = 4;
    static constexpr uint32_t kContextualMinPriority = 5;
    static constexpr uint32_t kNoMinPriority = 0;
    // The register event's record: {u16 offset from the field, u16 count}
    // of u32 object-name hashes.
    static constexpr uint32_t kEventObjectsField = 20;
    static constexpr GameObjectTypes_e kAnyObjectType = GAMEOBJ_ALL;
    static constexpr uint32_t kFirstHandBone = 16;
    static constexpr uint32_t kSecondHandBone = 17;
    static constexpr uint32_t kFirstHandEndBone = 0x9F0732EC;
    static constexpr uint32_t kSecondHandEndBone = 0x060E6356;
    static constexpr uint32_t kReplacedRopeMode = 0;
    static constexpr uint32_t kStoppedRopeMode = 3;

    struct KillRope_MsgData {
        uint32_t muiRope;
        uint32_t muiMode;
    };

    WebRushModule(uint32_t stateCount, uint32_t slotCount) : VantorModule(stateCount, slotCount) {}
    ~WebRushModule() override { UnloadRegisteredGhost(); }

    void SetOwner(T* owner, GameObjHandle object)
    {
        mpOwner = owner;
        mhOwner = object;
    }
    T* GetOwner() const { return mpOwner; }
    GameObjHandle GetOwnerObject() const { return mhOwner; }
    GameObjHandle GetWebRope(uint32_t slot) const { return mahWebRopes[slot]; }
    bool IsGhostRegistered() const { return mbGhostRegistered; }
    uint32_t GetTingleHandle() const { return muiTingleHandle; }
    uint32_t GetActivatedObjCount() const { return muiActivatedObjCount; }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id == LogicModuleDisabled_MsgData::kMsgId) {
            DestroyAllWepRopes(static_cast<LogicModuleDisabled_MsgData*>(data));
            UnloadRegisteredGhost();
        }
        return VantorModule::HandleMessage(id, data);
    }

    uint32_t HandleAnimEvent(AnimEvent_MsgData* event) override
    {
        if (event == nullptr)
            return 0;
        if (event->muiId == kEventRegisterGhost) {
            RegisterGhost(event);
            return 1;
        }
        if (event->muiId == kEventUnloadGhost) {
            UnloadRegisteredGhost();
            return 1;
        }
        return VantorModule::HandleAnimEvent(event);
    }

    uint32_t GetStateFlag() override { return kStateFlag; }

    // Rope indices come from package data: one beyond the slots is ignored.
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& rope) override
    {
        Vantor* hero = GetVantor();
        if (args == nullptr || args->muiRopeIndex >= kRopeCount || hero == nullptr)
            return;
        const bool second = args->muiHand != 0;
        GameObjHandle& slot = mahWebRopes[args->muiRopeIndex];
        if (slot != kNoGameObjHandle) {
            WebRope::KillRope(slot, kReplacedRopeMode);
            slot = kNoGameObjHandle;
        }
        rope.mStartPt.Init(mHandle, hero->GetBone(second ? kSecondHandBone : kFirstHandBone), nullptr,
                           Enums::POSITIONOFFSET_BONE, nullptr);
        if (args->HasEndBlock()) {
            rope.mEndPt = PositionHelper(args->GetEnd());
        } else {
            const unsigned int bone =
                GLAPI3dObj::FindBoneIndexFromCRC(mHandle, nullptr, second ? kSecondHandEndBone : kFirstHandEndBone);
            rope.mEndPt.Init(mHandle, bone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
        }
        slot = WebRope::CreateRope(&rope, second);
        hero->GetFX().StartWebSlingInFX();
    }

    void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args) override
    {
        if (args == nullptr || args->muiRopeIndex >= kRopeCount)
            return;
        WebRope::KillRope(mahWebRopes[args->muiRopeIndex], kStoppedRopeMode);
        mahWebRopes[args->muiRopeIndex] = kNoGameObjHandle;
    }

    // The hero kills each live rope.
    virtual void DestroyAllWepRopes(LogicModuleDisabled_MsgData*)
    {
        for (GameObjHandle& rope : mahWebRopes) {
            if (rope == kNoGameObjHandle)
                continue;
            KillRope_MsgData kill{rope, kKillRopeMode};
            SendToHero(kMsgKillRope, &kill);
            rope = kNoGameObjHandle;
        }
    }

    // A second registration replaces the first. The registration is kept
    // apart from the tingle's handle: a refused tingle is still undone.
    void RegisterGhost(AnimEvent_MsgData* event)
    {
        UnloadRegisteredGhost();
        mbGhostRegistered = true;
        ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_SCRIPTED, true);
        muiTingleHandle =
            ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_0);
        SetSelectorFlags(true);
        WebRushGhostManager::smuiMinGhostPriority = kContextualMinPriority;
        WebRushGhostManager::smuiMinTapGhostPriority = kContextualMinPriority;
        SwitchListedObjects(event);
    }

    void UnloadRegisteredGhost()
    {
        if (!mbGhostRegistered)
            return;
        mbGhostRegistered = false;
        if (muiTingleHandle != ArkelSenseTingle::kRefused)
            ArkelSenseTingle::DeactivateFX(muiTingleHandle);
        muiTingleHandle = ArkelSenseTingle::kRefused;
        ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_SCRIPTED, false);
        SetSelectorFlags(false);
        WebRushGhostManager::smuiMinGhostPriority = kNoMinPriority;
        WebRushGhostManager::smuiMinTapGhostPriority = kNoMinPriority;
        if (mahActivatedObjs == nullptr)
            return;
        for (uint32_t i = 0; i < muiActivatedObjCount; ++i)
            GLAPIGameObj::Activate(mahActivatedObjs[i], nullptr, kActivateOff);
        AllocUtil::MemFree(mahActivatedObjs, kAllocTag);
        mahActivatedObjs = nullptr;
        muiActivatedObjCount = 0;
    }

protected:
    static constexpr unsigned int kActivateOff = 0;

    // While the hero's tree plays on the cue, the cameras following him are
    // moved with him to the new frame.
    static void ApplyPlayAndMoveToCameras(AnimTreeHelper& tree, uint32_t cue, const BXVector3& pos,
                                          const BXMatrix3& ori)
    {
        if (tree.GetPlaying(cue) == kNoResourceHandle)
            return;
        HeroAnimTreeHelper::ApplyPlayAndMoveToCameras(tree.GetObject(), pos, ori);
    }
    // The tag AllocUtil::NewTable writes.
    static constexpr unsigned short kAllocTag = 1;

    uint32_t SendToHero(uint32_t id, void* data)
    {
        if (gpAPILogic == nullptr)
            return 0;
        return gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data);
    }

    T* mpOwner = nullptr;
    GameObjHandle mhOwner = kNoGameObjHandle;
    GameObjHandle mahWebRopes[kRopeCount] = {kNoGameObjHandle, kNoGameObjHandle};
    uint32_t muiTingleHandle = ArkelSenseTingle::kRefused;
    uint32_t muiActivatedObjCount = 0;
    GameObjHandle* mahActivatedObjs = nullptr;
    bool mbGhostRegistered = false;

private:
    // On: the selector always allows and the selection camera is off.
    void SetSelectorFlags(bool on)
    {
        uint8_t flags[2] = {static_cast<uint8_t>(on ? 1 : 0), 0};
        SendToHero(VantorWebRushSelector::kMsgSetRushFlags, flags);
        uint8_t camera = on ? 0 : 1;
        SendToHero(VantorWebRushSelector::kMsgSelectionCamera, &camera);
    }

    // An object answering done (1) is switched off, any other on. A list
    // outside the event's record counts as empty.
    void SwitchListedObjects(const AnimEvent_MsgData* event)
    {
        const BaseArgs* record = event != nullptr && event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
        if (record == nullptr || !record->Covers(kEventObjectsField, sizeof(uint32_t)))
            return;
        const auto* field = reinterpret_cast<const uint8_t*>(record) + kEventObjectsField;
        uint16_t offset = 0;
        uint16_t count = 0;
        std::memcpy(&offset, field, sizeof(offset));
        std::memcpy(&count, field + sizeof(offset), sizeof(count));
        if (count == 0 || !record->Covers(size_t{kEventObjectsField} + offset, size_t{count} * sizeof(uint32_t)))
            return;
        // Kept across frames: object memory, not the scratch stack.
        mahActivatedObjs = AllocUtil::NewTable<GameObjHandle>(count, MEMALLOCTYPE_OBJECT);
        if (mahActivatedObjs == nullptr)
            return;
        muiActivatedObjCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t name = 0;
            std::memcpy(&name, field + offset + i * sizeof(uint32_t), sizeof(name));
            const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(kAnyObjectType, name);
            mahActivatedObjs[i] = object;
            uint8_t done = 0;
            if (gpAPILogic != nullptr)
                gpAPILogic->SendMessage(object, nullptr, kMsgIsDone, &done);
            GLAPIGameObj::Activate(object, nullptr, done ^ 1u);
        }
    }
};
