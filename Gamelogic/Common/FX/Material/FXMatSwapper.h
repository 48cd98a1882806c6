// Replaces named objects by copies whose materials are swapped or
// animated, optionally when the player enters a zone, and puts the source
// objects back on request.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class FXMatSwapper : public BaseLogic {
public:
    static constexpr size_t kArgZone = 12;
    static constexpr size_t kArgEntries = 16;
    // Applies on leaving the zone or, without a zone, on leaving the active state.
    static constexpr size_t kArgUndoOnLeave = 20;
    // Entry fields.
    static constexpr size_t kEntryReplaced = 12;
    static constexpr size_t kEntryReplacing = 16;
    static constexpr size_t kEntryObject = 20;
    static constexpr size_t kEntryAnimatedMaterial = 24;
    static constexpr size_t kEntryAnimation = 28;
    static constexpr size_t kEntryKind = 32;
    static constexpr size_t kEntryLoop = 36;
    // The last field starts at offset 36 and takes 4 bytes, so an entry needs at least 40.
    static constexpr uint32_t kEntryMinSize = 40;
    // KIND_SWAP is also the fallback when an entry has no kind field; a value above 2 still puts
    // the copy in place but leaves its materials alone.
    enum Kind_e : uint32_t { KIND_SWAP = 0, KIND_ANIMATE = 1, KIND_SWAP_AND_ANIMATE = 2 };

    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgReset = 18;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr float kZoneListenInterval = 0.25f;

    explicit FXMatSwapper(const BaseArgs* args);
    ~FXMatSwapper() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Does nothing while mbDone is set, so sources are not copied twice.
    void DoAction();
    void Undo();
    bool IsDone() const { return mbDone; }
    // The copy made for the entry; -1 when none.
    GameObjHandle GetCopy(uint32_t entry) const;

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    void ReadArgs();
    void RemoveZone();
    void FreeCopies();
    void EnterActive(uint32_t previous);
    void ExitActive(uint32_t next);
    void SwapEntry(const BaseArgs& entry, uint32_t index);
    bool UndoOnLeave() const;

    // Owned table with one slot per entry, in entry order; a slot without a copy holds
    // kNoGameObjHandle.
    GameObjHandle* mphCopies = nullptr;
    uint32_t muiCount = 0;
    GameObjHandle mhZone = kNoGameObjHandle;
    // True from DoAction until Undo or ReadArgs, even if no entry yielded a copy.
    bool mbDone = false;
};

BaseObject* GLInstanciateFXMatSwapper(const BaseArgs* args, uint32_t* first, uint32_t* second);
