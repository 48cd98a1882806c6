// The blocking device: the I/O thread performs each transfer itself through
// the hook's blocking calls, one at a time.
#pragma once

#include <cstdint>

#include "StreamManager/CSeDeviceBase.h"
#include "StreamManager/CSeLowLevelTransfer.h"

class CSeDeviceBlocking : public CSeDeviceBase {
public:
    SERESULT Init(const SeDeviceSettings& settings, uint32_t deviceID, ISeLowLevelIOHook* hook) override;
    void Destroy() override;
    CSeStmTask* CreateStd(SeFileDesc* fileDesc, SeOpenMode openMode, SE::ISeStdStream*& out) override;
    CSeStmTask* CreateAuto(SeFileDesc* fileDesc, uint32_t cacheFileID, const SeAutoStmHeuristics& heuristics,
                           SeAutoStmBufSettings* bufferSettings, SE::ISeAutoStream*& out) override;

    // With the task's status lock held; they take m_lockSems. The transfer
    // is the device's single one.
    CSeStmMemView* CreateMemViewAuto(CSeStmTask* task, uint32_t fileID, uint64_t position, uint32_t minSize,
                                     uint32_t requiredAlign, uint32_t& ioRequestedSize,
                                     CSeLowLevelTransfer*& outTransfer);
    CSeStmMemView* CreateMemViewStd(CSeStmTask* task, SeMemBlock* block, uint32_t dataOffset, uint64_t position,
                                    uint32_t bufferSize, uint32_t requestedSize, CSeLowLevelTransfer*& outTransfer);

protected:
    void PerformIO() override;

private:
    // Opens the chosen task's file when needed and runs its one transfer.
    void Serve(CSeStmTask* task, float deadline);
    void FillTransfer(CSeStmTask* task, uint64_t position, uint32_t bufferSize, uint32_t requestedSize, void* address);

    CSeLowLevelTransferBlocking m_currentTransfer;
};
