// An automatic stream: reads its file ahead of the client into I/O-memory
// buffers, following a throughput and optional loop points, so that the
// client only takes ready buffers and gives them back. The device keeps
// about its target length of data buffered for each running stream.
#pragma once

#include <cstdint>

#include "StreamManager/CSeStmDeferredLinedUpBase.h"
#include "StreamManager/CSeStmTask.h"
#include "StreamManager/ISeStreamMgr.h"

class CSeAutoStmBase : public CSeStmTask, public SE::ISeAutoStream {
public:
    SERESULT Init(CSeDeviceBase* device, SeFileDesc* fileDesc, uint32_t fileID, const SeAutoStmHeuristics& heuristics,
                  SeAutoStmBufSettings* bufferSettings, uint32_t granularity);

    void Destroy() override;
    void GetHeuristics(SeAutoStmHeuristics& out) override;
    SERESULT SetHeuristics(const SeAutoStmHeuristics& heuristics) override;
    SERESULT SetMinimalBufferSize(uint32_t minSize) override;
    SERESULT QueryBufferingStatus(uint32_t& outBytes) override;
    uint32_t GetNominalBuffering() override;
    SERESULT Start() override;
    SERESULT Stop() override;
    uint64_t GetPosition(bool* outEndOfStream) override;
    SERESULT SetPosition(int64_t move, SeMoveMethod method, int64_t* outRealMove) override;
    SERESULT GetBuffer(void*& out, uint32_t& outSize, bool wait) override;
    SERESULT ReleaseBuffer() override;

    void Kill() override;
    void OnFileDeferredOpen() override;
    float EffectiveDeadline() override;
    void AddMemView(CSeStmMemView* view, bool store) override;
    void UpdateTaskStatus(SERESULT result) override;
    void OnViewCancelled(CSeStmMemView* view) override;
    void OnClientReleased() override;

    // Status lock held, for the forms.
    virtual uint64_t GetVirtualFilePosition() = 0;
    virtual void CancelPendingTransfers(uint64_t maxKeepPosition) = 0;
    virtual void FlushSmallBuffersAndPendingTransfers(uint32_t minBufferSize) = 0;
    virtual void RecomputeVirtualBuffering() = 0;
    virtual bool HasViewsInFlight() = 0;

    uint32_t GetVirtualBufferingSize()
    {
        BUScopedLock guard(m_lockStatus);
        return m_uVirtualBufferingSize;
    }

protected:
    SERESULT SetBufferingSettings(const SeAutoStmBufSettings* settings, uint32_t granularity);
    void UpdateSchedulingStatus();
    // Bytes of the view's data counted in the buffering: up to the loop
    // end when the data straddles it.
    uint32_t EffectiveSize(const CSeStmMemView* view) const;
    void* GetReadBuffer(uint32_t& outSize);
    void ForceFilePosition(uint64_t position);
    void Flush();
    // Drops the ungranted buffers from the index on (device memory lock held).
    bool DropBuffersFrom(uint32_t index);
    uint32_t UngrantedEffectiveSize() const;
    CSeStmMemView* BufferAt(uint32_t index) const;
    // The file position that the next transfer reads (loop applied).
    uint64_t NextTransferPosition();

    uint64_t m_uNextExpectedUserPosition = 0;
    uint32_t m_fileID = SE_INVALID_FILE_ID;
    float m_fThroughput = 1.0f;
    uint32_t m_uLoopStart = 0;
    uint32_t m_uLoopEnd = 0;
    uint32_t m_uBufferSize = 0;
    uint32_t m_uVirtualBufferingSize = 0;
    uint32_t m_uMinBufferSize = 0;
    uint32_t m_uBufferAlignment = 0;
    uint32_t m_uBytesTransferedLowLevel = 0;
    SeViewList m_listBuffers;
    uint8_t m_uNextToGrant = 0;
    uint8_t m_uMinNumBuffers = 1;
    bool m_bIsRunning : 1 = false;
    bool m_bIOError : 1 = false;
};

class CSeAutoStmDeferredLinedUp : public CSeStmDeferredLinedUpBase<CSeAutoStmBase> {
public:
    CSeStmMemView* PrepareTransfer(SeFileDesc*& outDesc, CSeLowLevelTransfer*& outTransfer) override;
    uint64_t GetVirtualFilePosition() override;
    void FlushSmallBuffersAndPendingTransfers(uint32_t minBufferSize) override;
    void RecomputeVirtualBuffering() override;
    bool HasViewsInFlight() override { return !m_listPendingXfers.IsEmpty(); }
};

class CSeAutoStmBlocking : public CSeAutoStmBase {
public:
    bool CanBeDestroyed() override;
    CSeStmMemView* PrepareTransfer(SeFileDesc*& outDesc, CSeLowLevelTransfer*& outTransfer) override;
    void Update(CSeStmMemView* view, SERESULT result, bool bRequiredLowLevelXfer) override;
    uint64_t GetVirtualFilePosition() override;
    void CancelPendingTransfers(uint64_t maxKeepPosition) override;
    void FlushSmallBuffersAndPendingTransfers(uint32_t minBufferSize) override;
    void RecomputeVirtualBuffering() override;
    bool HasViewsInFlight() override { return m_pCurrentTransfer != nullptr; }
    bool HasTransfersInFlight() override { return m_pCurrentTransfer != nullptr || m_bTransferCancelled; }

private:
    CSeStmMemView* m_pCurrentTransfer = nullptr;
    bool m_bTransferCancelled = false;
};
