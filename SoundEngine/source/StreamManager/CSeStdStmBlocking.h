// The standard stream of the blocking device: one transfer at a time.
#pragma once

#include "StreamManager/CSeStdStmBase.h"

class CSeStdStmBlocking : public CSeStdStmBase {
public:
    void Destroy() override;
    bool CanBeDestroyed() override;
    CSeStmMemView* PrepareTransfer(SeFileDesc*& outDesc, CSeLowLevelTransfer*& outTransfer) override;
    void Update(CSeStmMemView* view, SERESULT result, bool bRequiredLowLevelXfer) override;
    bool HasTransfersInFlight() override { return m_pCurrentTransfer != nullptr; }

private:
    CSeStmMemView* m_pCurrentTransfer = nullptr;
    bool m_bTransferCancelling = false;
};
