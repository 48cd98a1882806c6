// Stand-in: the graphics library's data-cache write-back until the host's
// GPU interface (nngx.h) exists. Host memory is coherent, so the call only
// reaches a hook that tests may install.
#pragma once

extern "C" void nngxUpdateBuffer(const void* buffer, int size);

using MMUpdateBufferHook = void (*)(const void* buffer, int size, void* cookie);
// Null removes the hook.
void MMSetUpdateBufferHook(MMUpdateBufferHook hook, void* cookie);
