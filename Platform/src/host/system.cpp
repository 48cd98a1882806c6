// The OS layer's start: the calling thread becomes the main thread (first
// thread id), the clock the configuration asks for is installed and the
// sound output (--wav) is opened.
#include "host/dsp.h"
#include "host/host.h"
#include "nn/os.h"

extern "C" void nninitSystem()
{
    host::MarkMainThread();
    host::SetClock(nullptr);
    host::Dsp().OpenOutput();
}
