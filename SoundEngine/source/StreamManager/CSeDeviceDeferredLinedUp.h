// The deferred lined-up device: transfers are queued on the hook and
// complete through its callback, up to the maximum in flight at once.
#pragma once

#include <cstdint>

#include "StreamManager/CSeDeviceBase.h"
#include "StreamManager/CSeLowLevelTransfer.h"

class CSeDeviceDeferredLinedUp : public CSeDeviceBase {
public:
    SERESULT Init(const SeDeviceSettings& settings, uint32_t deviceID, ISeLowLevelIOHook* hook) override;
    void Destroy() override;
    CSeStmTask* CreateStd(SeFileDesc* fileDesc, SeOpenMode openMode, SE::ISeStdStream*& out) override;
    CSeStmTask* CreateAuto(SeFileDesc* fileDesc, uint32_t cacheFileID, const SeAutoStmHeuristics& heuristics,
                           SeAutoStmBufSettings* bufferSettings, SE::ISeAutoStream*& out) override;

    // Both with the task's status lock held; they take m_lockSems.
    CSeStmMemView* CreateMemViewAuto(CSeStmTask* task, uint32_t fileID, uint64_t position, uint32_t bufferSize,
                                     uint32_t minSize, uint32_t requiredAlign, uint32_t& ioRequestedSize,
                                     CSeLowLevelTransfer*& outTransfer);
    CSeStmMemView* CreateMemViewStd(CSeStmTask* task, SeMemBlock* block, uint32_t dataOffset, uint64_t position,
                                    uint32_t bufferSize, uint32_t requestedSize, CSeLowLevelTransfer*& outTransfer);

    // With m_lockSems held.
    void PushTransfer(CSeLowLevelTransferDeferred* transfer);
    uint32_t FreeTransferCount();

protected:
    void PerformIO() override;

private:
    CSeLowLevelTransferDeferred* PopTransfer(CSeStmTask* task, uint64_t position, uint32_t bufferSize,
                                             uint32_t requestedSize, uint8_t* buffer);

    CSeLowLevelTransferDeferred* m_poolTransfers = nullptr;
    CSeLowLevelTransferDeferred* m_pTransfersMem = nullptr;
};
