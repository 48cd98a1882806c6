/*
 * Runs the file reader's streaming passes until a stop is requested.
 */
#include "Engine/Audio2/ADSndFileReaderThread.h"

#include "Engine/Audio2/ADSndFileReader.h"

int ADSndFileReaderThread::MainThreadEntryFn()
{
    while (!IsStopRequested())
        mReader.ProcessStreaming();
    return 0;
}
