// Low-level transfers: one request to a device's hook. The deferred device
// keeps a pool of them (its maximum of transfers in flight); a transfer may
// be watched by several memory views when streams share its data through the
// I/O cache. The blocking device has a single one.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADSndIOHooks.h"

class CSeDeviceBase;
class CSeStmMemView;
class CSeStmTask;

class CSeLowLevelTransfer {};

class CSeLowLevelTransferDeferred : public CSeLowLevelTransfer {
public:
    // Sends the transfer to the hook once; a transfer already sent answers
    // SE_Success at once.
    SERESULT Execute(ISeIOHookDeferred* hook, SeFileDesc& fileDesc, const SeIoHeuristics& heuristics, bool write);
    // The callback given to the hook.
    static void LLIOCallback(SeAsyncIOTransferInfo* info, SERESULT result);
    // The end of the transfer: it goes back to its device's pool and every
    // observer's stream hears of it, in list order.
    void Update(SERESULT result);

    CSeLowLevelTransferDeferred* pNextTransfer = nullptr;
    SeAsyncIOTransferInfo info;
    // Views waiting for the data, newest first.
    CSeStmMemView* m_observers = nullptr;
    CSeStmTask* m_pOwner = nullptr;
    CSeDeviceBase* m_pDevice = nullptr;
    bool m_bWasLLIOCancelCalled = false;
    bool m_bWasSentToLLIO = false;
};

class CSeLowLevelTransferBlocking : public CSeLowLevelTransfer {
public:
    SeIOTransferInfo info;
    void* pAddress = nullptr;
};
