// The transfers of a stream on the deferred lined-up device: views in
// flight in the order they were sent (completions may come in any order but
// are consumed in this order), and views whose transfer was cancelled and
// whose callback has not come yet. Shared by standard and automatic streams.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "StreamManager/CSeDeviceBase.h"
#include "StreamManager/CSeLowLevelTransfer.h"

struct SeViewList {
    CSeStmMemView* pFirst = nullptr;
    CSeStmMemView* pLast = nullptr;
    uint32_t uCount = 0;

    bool IsEmpty() const { return pFirst == nullptr; }
    void Append(CSeStmMemView* view)
    {
        view->pNextView = nullptr;
        if (pLast != nullptr)
            pLast->pNextView = view;
        else
            pFirst = view;
        pLast = view;
        ++uCount;
    }
    // False when the view is not in the list.
    bool Remove(CSeStmMemView* view)
    {
        CSeStmMemView* prev = nullptr;
        for (CSeStmMemView* it = pFirst; it != nullptr; prev = it, it = it->pNextView) {
            if (it != view)
                continue;
            (prev != nullptr ? prev->pNextView : pFirst) = it->pNextView;
            if (pLast == it)
                pLast = prev;
            it->pNextView = nullptr;
            BU_ASSERT(uCount > 0, "view-list count");
            --uCount;
            return true;
        }
        return false;
    }
    CSeStmMemView* PopFirst()
    {
        CSeStmMemView* view = pFirst;
        if (view != nullptr)
            Remove(view);
        return view;
    }
};

template <class TBase>
class CSeStmDeferredLinedUpBase : public TBase {
public:
    bool CanBeDestroyed() override
    {
        BUScopedLock guard(this->m_lockStatus);
        return m_listCancelledXfers.IsEmpty() && !this->m_bIsWaiting;
    }

    void Update(CSeStmMemView* view, SERESULT result, bool bRequiredLowLevelXfer) override
    {
        BUScopedLock guard(this->m_lockStatus);
        const bool cancelled = view != nullptr && view->m_eStatus == TransferStatus_Cancelled;
        const bool store = result == SE_Success && view != nullptr && !cancelled;
        if (store && m_listPendingXfers.pFirst != view) {
            // Out of order: kept until the views before it are done.
            view->m_eStatus = bRequiredLowLevelXfer ? TransferStatus_Completed : TransferStatus_Ready;
            return;
        }
        if (view != nullptr) {
            if (!m_listPendingXfers.Remove(view)) {
                const bool wasCancelled = m_listCancelledXfers.Remove(view);
                BU_ASSERT(wasCancelled, "a completed view is pending or cancelled");
            }
            if (!bRequiredLowLevelXfer && !cancelled)
                view->m_eStatus = TransferStatus_Ready;
            this->AddMemView(view, store);
            if (!cancelled)
                ConsumeCompleted();
        }
        this->UpdateTaskStatus(result);
        this->m_pDevice->DecrementIOCount();
    }

    // Status lock held. Keeps the views whose data starts before the
    // position (up to the first that reaches it) and cancels the others.
    void CancelPendingTransfers(uint64_t maxKeepPosition)
    {
        CSeDeviceBase* device = this->m_pDevice;
        bool allCancelled = !(this->IsAutoStream() && device->IOMem().UseCache());
        CSeStmMemView* view = m_listPendingXfers.pFirst;
        while (view != nullptr && view->StartPosition() < maxKeepPosition) {
            allCancelled = false;
            const bool reaches = view->EndPosition() >= maxKeepPosition;
            view = view->pNextView;
            if (reaches)
                break;
        }
        while (view != nullptr) {
            CSeStmMemView* next = view->pNextView;
            m_listPendingXfers.Remove(view);
            if (view->m_eStatus == TransferStatus_Completed || view->m_eStatus == TransferStatus_Ready) {
                // Its transfer is over: it was counted in flight until now.
                this->AddMemView(view, false);
                device->DecrementIOCount();
            } else {
                view->m_eStatus = TransferStatus_Cancelled;
                this->OnViewCancelled(view);
                m_listCancelledXfers.Append(view);
            }
            view = next;
        }
        bool first = true;
        for (CSeStmMemView* it = m_listCancelledXfers.pFirst; it != nullptr; it = it->pNextView) {
            CancelView(it, first || !allCancelled, allCancelled);
            first = false;
        }
    }

    bool HasTransfersInFlight() override { return !m_listPendingXfers.IsEmpty() || !m_listCancelledXfers.IsEmpty(); }

protected:
    // The view's transfer is cancelled on the hook unless another stream
    // waits for its data too.
    void CancelView(CSeStmMemView* view, bool callLowLevel, bool allCancelled)
    {
        CSeDeviceBase* device = this->m_pDevice;
        BUScopedLock sems(device->m_lockSems);
        auto* transfer = static_cast<CSeLowLevelTransferDeferred*>(view->m_pBlock->pTransfer);
        if (transfer == nullptr)
            return;
        const bool alone =
            transfer->m_observers == view && view->pNextObserver == nullptr && view->m_pOwner == transfer->m_pOwner;
        if (!alone)
            return;
        device->IOMem().UntagBlock(view->m_pBlock);
        if (!callLowLevel || transfer->m_bWasLLIOCancelCalled || !transfer->m_bWasSentToLLIO)
            return;
        transfer->m_bWasLLIOCancelCalled = true;
        bool all = allCancelled;
        static_cast<ISeIOHookDeferred*>(device->GetHook())->Cancel(*this->m_pFileDesc, transfer->info, all);
    }

    // Status lock held: the following views already done are consumed.
    void ConsumeCompleted()
    {
        while (CSeStmMemView* next = m_listPendingXfers.pFirst) {
            if (next->m_eStatus != TransferStatus_Completed && next->m_eStatus != TransferStatus_Ready)
                return;
            m_listPendingXfers.Remove(next);
            this->AddMemView(next, true);
            this->m_pDevice->DecrementIOCount();
        }
    }

    SeViewList m_listPendingXfers;
    SeViewList m_listCancelledXfers;
};
