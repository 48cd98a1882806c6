// The older level effect manager: turns effect actions into emitter,
// object, motion-trail and spawn operations and keeps a short list of
// looping sounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

// What a posted action keeps of its context.
struct FXManagerDeprecatedPosted_MsgData {
    // The acting object is kept by handle but the record by plain pointer, so the record has to
    // stay alive and unchanged until the posted message has been handled. Nothing else of the
    // context travels with the message.
    GameObjHandle mhActing;
    const BaseArgs* mpAction;
};

// The class declares no data member that belongs to an instance: the sound list and the private
// helpers are static, so two managers would work on the same list.
class FXManager_deprecated : public BaseLogic {
public:
    static constexpr uint32_t kMaxLoopingSounds = 32;
    // "No sound" has every bit set, so an empty handle must be compared with this constant and not
    // with zero.
    static constexpr AudioHandle kNoSound = 0xFFFFFFFFu;

    // Actions.
    static constexpr uint32_t kActionEmitterOnObject = 0x2FCA255F;
    static constexpr uint32_t kActionNameAt16 = 0x3452BBD9;
    static constexpr uint32_t kActionNameAt28 = 0xE44AC3DF;
    static constexpr uint32_t kActionPauseOrActivate = 0x16E1D3C1;
    static constexpr uint32_t kActionActivateObject = 0x779D3C4D;
    static constexpr uint32_t kActionMotionTrail = 0xF5FC16A4;
    static constexpr uint32_t kActionSpawn = 0x0C855E7B;
    static constexpr uint32_t kActionKillObject = 0x3C4AC60B;
    static constexpr uint32_t kActionKillParented = 0xA6187593;
    static constexpr uint32_t kActionAddLoopingSound = 0xB17B8BA2;
    static constexpr uint32_t kActionPruneSounds = 0x99341188;
    // Messages the posted actions arrive as, and the sound-list messages.
    static constexpr uint32_t kMsgSpawn = 0xB5D0C714;
    static constexpr uint32_t kMsgKillObject = 0x7C069B96;
    static constexpr uint32_t kMsgKillParented = 0x663B1131;
    static constexpr uint32_t kMsgStopSounds = 0x2DE0D24C;
    static constexpr uint32_t kMsgPruneSounds = 0x5D3D2690;
    static constexpr uint32_t kMsgPause = 0x20CE505D;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;

    // Record fields.
    static constexpr size_t kArgFlag = 12;
    // Several record offsets share a value: 12 is both a flag and the object to kill, 16 is a
    // name, a second flag or the with-children flag. An offset therefore has a meaning only once
    // the action type is known.
    static constexpr size_t kArgName = 16;
    static constexpr size_t kArgSecondFlag = 16;
    static constexpr size_t kArgTrail = 20;
    static constexpr size_t kArgLateName = 28;
    static constexpr size_t kArgKillObject = 12;
    static constexpr size_t kArgKillWithChildren = 16;

    explicit FXManager_deprecated(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The table has a fixed room of 32 handles and is static like its count, so whatever changes
    // one has to keep the other in step.
    static AudioHandle mhLoopingSounds[kMaxLoopingSounds];
    static uint32_t muiSoundsCount;

    static void PruneSounds();

private:
    static void NameActingIfNone(const BaseArgs& args, size_t field, GameObjHandle acting);
    static void PauseOrActivate(const BaseArgs& args);
    static void KillObject(const BaseArgs& args);
    static void StopSounds();
    static bool IsAcceptedNoOp(uint32_t id);
    static void Post(uint32_t id, const ActionContext& context);
};

BaseObject* GLInstanciateFXManager_deprecated(const BaseArgs* args, uint32_t* first, uint32_t* second);
