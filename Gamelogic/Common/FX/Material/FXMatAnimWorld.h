// Starts and stops looping material animations of level environments
// together with an animation cue on its own object, optionally once the
// player enters a zone.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

// Holds no states of its own: what it remembers between messages is the zone handle and the
// initial active state.
class FXMatAnimWorld : public BaseLogic {
public:
    // Byte offsets into the object's arguments; the kEntry offsets below count from the start of
    // one entry record.
    static constexpr size_t kArgCue = 12;
    static constexpr size_t kArgZone = 16;
    static constexpr size_t kArgEntries = 20;
    static constexpr size_t kEntryMaterial = 12;
    static constexpr size_t kEntryAnimation = 16;
    static constexpr size_t kEntryEnvironment = 20;
    // The last field read starts at 20 and takes 4 bytes, hence 24.
    static constexpr uint32_t kEntryMinSize = 24;

    // Stands in for fields that cannot be read, and as the zone value means that no zone is used.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kMaskGroups = 0x42000;
    static constexpr uint32_t kTreeName = 0xAC0AE35E;
    static constexpr uint32_t kCueNode = 0x5E26D394;
    static constexpr uint32_t kModeLoop = 1;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgReRegister = 0xD2D0808F;
    static constexpr float kZoneListenInterval = 0.25f;

    explicit FXMatAnimWorld(const BaseArgs* args);
    ~FXMatAnimWorld() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void Start();
    void Stop();

private:
    // Does nothing without a zone argument or while a zone is held.
    void RegisterZone();
    void RemoveZone();
    // Calls fn(environment, material, animation) for every entry found.
    template <class Fn>
    void ForEachEntry(Fn fn) const;

    ResourceHandle mhCue = kNoResourceHandle;
    // Also serves as the registered flag: valid from a successful RegisterZone until RemoveZone.
    GameObjHandle mhZone = kNoGameObjHandle;
    // Written once in PostInit, read on respawn.
    bool mbActiveAtStart = false;
};

BaseObject* GLInstanciateFXMatAnimWorld(const BaseArgs* args, uint32_t* first, uint32_t* second);
