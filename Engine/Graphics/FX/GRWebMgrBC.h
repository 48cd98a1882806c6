// The web manager, owned by the graphics manager: 512 web slots on a free
// list, and the range of slots whose webs rebuild at the next update.
// Main thread only.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Resources/ResourceHandle.h"

class GRWebBC;

class GRWebMgrBC {
public:
    static constexpr int kSlots = 512;
    static constexpr int kNoWeb = -1;
    static constexpr uint32_t kNoUpdate = 0xFFFFFFFFu;

    GRWebMgrBC();
    ~GRWebMgrBC();
    GRWebMgrBC(const GRWebMgrBC&) = delete;
    GRWebMgrBC& operator=(const GRWebMgrBC&) = delete;

    // A web through the anchors in the head slot of the free list; kNoWeb
    // for fewer than 2 anchors, no anchors or a full table.
    int AddWeb(int count, const BUVector3* anchors, float width, ResourceHandle texture);
    // Slots outside 0..511 and empty slots are ignored.
    void RemoveWeb(int slot);
    // Null for kNoWeb, a slot outside the table or an empty slot.
    GRWebBC* GetWeb(int slot) const;
    void SetNeedUpdate(unsigned slot);
    // Rebuilds the webs of the update range, then empties it.
    void Update(float step);
    void Terminate();

    unsigned GetWebCount() const { return muiWebCount; }
    uint32_t GetUpdateLow() const { return muiUpdateLow; }
    uint32_t GetUpdateHigh() const { return muiUpdateHigh; }

private:
    struct Slot {
        GRWebBC* web = nullptr;
        uint32_t next = 0;
    };

    uint32_t muiUpdateLow = kNoUpdate;
    uint32_t muiUpdateHigh = 0;
    uint32_t muiWebCount = 0;
    uint32_t muiFreeHead = 0;
    Slot maSlots[kSlots];
};

// The manager of the running graphics manager; null while there is none.
extern GRWebMgrBC* gpWebMgrPtr;
