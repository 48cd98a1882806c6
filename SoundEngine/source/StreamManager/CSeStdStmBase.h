// A standard stream: an explicit read or write of the client's buffer at the
// stream's position, cut by the I/O thread into transfers of at most the
// device granularity, optionally waited for.
#pragma once

#include <cstdint>

#include "StreamManager/CSeIOMemMgr.h"
#include "StreamManager/CSeStmTask.h"
#include "StreamManager/ISeStreamMgr.h"

class CSeStdStmBase : public CSeStmTask, public SE::ISeStdStream {
public:
    SERESULT Init(CSeDeviceBase* device, SeFileDesc* fileDesc, SeOpenMode openMode);

    void GetInfo(SeStreamInfo& out) override;
    uint32_t GetBlockSize() override;
    SERESULT Read(void* buffer, uint32_t reqSize, bool wait, SePriority priority, float deadlineMs,
                  uint32_t& outSize) override;
    SERESULT Write(void* buffer, uint32_t reqSize, bool wait, SePriority priority, float deadlineMs, uint32_t& outSize);
    uint64_t GetPosition(bool* outEndOfStream) override;
    SERESULT SetPosition(int64_t move, SeMoveMethod method, int64_t* outRealMove) override;
    SeStmStatus GetStatus() override;

    void Kill() override;
    float EffectiveDeadline() override;
    void AddMemView(CSeStmMemView* view, bool store) override;
    void UpdateTaskStatus(SERESULT result) override;
    void OnClientReleased() override;

protected:
    SERESULT ExecuteOp(bool write, void* buffer, uint32_t size, bool wait, SePriority priority, float deadlineMs,
                       uint32_t& outSize);
    // Status lock held.
    void SetStatus(SeStmStatus status);
    // What the next transfer of the operation covers (status lock held):
    // false when the task is not live and ready.
    bool NextTransfer(uint32_t& offset, uint64_t& position, uint32_t& room, uint32_t& requested);

    // The current operation: position, the client's buffer and its size.
    SeMemBlock m_memBlock;
    uint32_t m_uTotalScheduledSize = 0;
    float m_fDeadline = 0.0f;
    SeStmStatus m_eStmStatus = SE_StmStatusIdle;
    bool m_bIsOpComplete = true;
};
