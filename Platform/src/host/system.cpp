// The OS layer's start: the calling thread becomes the main thread (first
// thread id) and the clock the configuration asks for is installed.
#include "host/host.h"
#include "nn/os.h"

extern "C" void nninitSystem()
{
    host::MarkMainThread();
    host::SetClock(nullptr);
}
