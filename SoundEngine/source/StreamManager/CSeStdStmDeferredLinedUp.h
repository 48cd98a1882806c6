// The standard stream of the deferred lined-up device: several transfers of
// one operation may be in flight at once, each into its part of the
// client's buffer.
#pragma once

#include "StreamManager/CSeStdStmBase.h"
#include "StreamManager/CSeStmDeferredLinedUpBase.h"

class CSeStdStmDeferredLinedUp : public CSeStmDeferredLinedUpBase<CSeStdStmBase> {
public:
    void Destroy() override;
    SeStmStatus GetStatus() override;
    CSeStmMemView* PrepareTransfer(SeFileDesc*& outDesc, CSeLowLevelTransfer*& outTransfer) override;
};
