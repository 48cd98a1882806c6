// The "StreamingSamplesParsing" thread: parses the streamed-audio file's
// header once at start-up, then tells the stream manager it has ended
// (flag 0x10) so that package loads stop waiting for it.
#pragma once

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"

class ADAudioBankMgr;

class ADStreamingSamplesParsingThread : public BUThreadImp {
public:
    static constexpr int kPriority = 16;
    static constexpr unsigned kStackSize = 0x10000;

    explicit ADStreamingSamplesParsingThread(ADAudioBankMgr& manager) : mManager(manager) {}

    int MainThreadEntryFn() override;

private:
    ADAudioBankMgr& mManager;
};
