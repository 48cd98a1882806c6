// Stand-in: the module that lets the hero interact with its owner, until the
// gameplay-object modules land. It keeps the arguments it was set up with,
// counts forced interactions and resets, records its halo and keeps its 4
// checkpoint bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/Common/Base/BaseModule.h"

// Each control call here changes plain state that the getters read back, so a caller's use of the
// module can be followed without any interaction taking place. Init may run more than once: it
// replaces the arguments and the flag but leaves the other counters and the halo as they were. The
// checkpoint messages are the one place where it moves data that belongs to the sender.
class InteractiveObjectModuleStandIn : public BaseModule {
public:
    static constexpr uint32_t kSavedBytes = 4;
    static constexpr uint32_t kPassOn = 2;

    InteractiveObjectModuleStandIn() : BaseModule(0) {}

    void Init(const BaseArgs* args, bool* startFlag)
    {
        mpArgs = args;
        // The pointer is kept, but the flag's value is read once here, so a later change to the
        // caller's bool does not reach GetStartFlag. A null pointer counts as false.
        mpExtra = startFlag;
        mbStartFlag = startFlag != nullptr && *startFlag;
        ++muiInits;
    }
    void TryForceStartInteraction() { ++muiForcedStarts; }
    void ActivateHalo() { mbHalo = true; }
    void DeactivateHalo() { mbHalo = false; }
    void Reset(bool) { ++muiResets; }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if ((id == CompositeObject::kMsgSaveCursor || id == CompositeObject::kMsgRestoreCursor) && data != nullptr) {
            // Bound by reference so that the sender sees the cursor move on. Save and restore must
            // advance by the same 4 bytes, or whatever follows in the buffer is read from the
            // wrong place.
            uint8_t*& cursor = *static_cast<uint8_t**>(data);
            if (cursor != nullptr) {
                if (id == CompositeObject::kMsgSaveCursor)
                    std::memcpy(cursor, &muiSaved, kSavedBytes);
                else
                    std::memcpy(&muiSaved, cursor, kSavedBytes);
                cursor += kSavedBytes;
            }
            // Also returned when the cursor is null; then nothing is copied or advanced.
            return kPassOn;
        }
        return BaseModule::HandleMessage(id, data);
    }

    const BaseArgs* GetArgs() const { return mpArgs; }
    const void* GetExtra() const { return mpExtra; }
    uint32_t GetInits() const { return muiInits; }
    uint32_t GetForcedStarts() const { return muiForcedStarts; }
    bool GetStartFlag() const { return mbStartFlag; }
    bool IsHaloOn() const { return mbHalo; }
    uint32_t GetResets() const { return muiResets; }
    uint32_t muiSaved = 0;

private:
    const BaseArgs* mpArgs = nullptr;
    const void* mpExtra = nullptr;
    uint32_t muiInits = 0;
    uint32_t muiForcedStarts = 0;
    uint32_t muiResets = 0;
    bool mbStartFlag = false;
    bool mbHalo = false;
};
