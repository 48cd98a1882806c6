// The "FileReaderStreaming" thread: performs the file reader's streamed and
// indirect reads, pass after pass, until it is asked to stop.
#pragma once

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"

class ADSndFileReader;

class ADSndFileReaderThread : public BUThreadImp {
public:
    explicit ADSndFileReaderThread(ADSndFileReader& reader) : mReader(reader) {}

    int MainThreadEntryFn() override;
    // Forgets an earlier stop request, before the thread is started again.
    void Rearm() { mbStopRequested.store(false); }

private:
    ADSndFileReader& mReader;
};
