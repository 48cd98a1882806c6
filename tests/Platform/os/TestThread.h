// Runs a function on an nn::os::Thread and joins it.
#pragma once

#include <functional>

#include "nn/os.h"

inline void RunOnThread(std::function<void()> body)
{
    nn::os::Thread thread;
    thread.Start([](void* arg) { (*static_cast<std::function<void()>*>(arg))(); }, &body, 0, 16 * 1024, 16);
    thread.Join();
    thread.Finalize();
}
