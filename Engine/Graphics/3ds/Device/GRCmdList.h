// One recording of GPU commands over up to four GPU command lists: when the
// bound list runs low, recording goes on in the next one, and before the
// chain is run the extra lists are joined to the first by reference.
#pragma once

#include <cstdint>

class GRCmdList {
public:
    static constexpr uint32_t kMaxLists = 4;
    static constexpr uint32_t kSizeUnitBytes = 4096;
    static constexpr uint32_t kRequestUnit = 128;
    // Room every direct write may use: more than this stays free after a
    // room check. The largest state write (every group dirty, a cube map and
    // twelve fixed attributes) measures 2,056 bytes.
    static constexpr uint32_t kHeadroomBytes = 2304;

    GRCmdList() = default;
    GRCmdList(const GRCmdList&) = delete;
    GRCmdList& operator=(const GRCmdList&) = delete;

    // Capacity of every list of the chain, in units of kSizeUnitBytes and of
    // kRequestUnit requests; kept whole, however large.
    void SetUnits(uint32_t sizeUnits, uint32_t requestUnits);
    void AddCmdList();
    void RemoveCmdList();
    void ClearCmdList();
    // Leaves more than kHeadroomBytes free in the bound list, moving on to
    // the next list when needed. False when the chain is full (its fourth
    // list is low): the caller writes nothing until the chain is cleared.
    bool CheckThreshold();
    void Fold();
    void Append(const GRCmdList* other);

    // Binds the chain's current list.
    void BindCurrent() const;
    uint8_t Current() const { return muiCurrent; }
    uint8_t Count() const { return muiCount; }
    uint32_t Id(uint32_t index) const;
    bool IsFolded() const { return (muiFlags & kFlagFolded) != 0; }
    bool IsFull() const { return (muiFlags & kFlagFull) != 0; }

    // The GPU list bound in the library.
    static uint32_t smuiBoundCmdList;
    static void Bind(uint32_t list);

private:
    static constexpr uint8_t kFlagFolded = 0x1;
    static constexpr uint8_t kFlagFull = 0x2;

    uint32_t FreeBytes() const;

    uint8_t muiCurrent = 0;
    uint8_t muiCount = 0;
    uint32_t muiSizeUnits = 0;
    uint32_t muiRequestUnits = 0;
    uint32_t muiIds[kMaxLists] = {};
    uintptr_t muiTops[kMaxLists] = {};
    uint8_t muiFlags = 0;
};
