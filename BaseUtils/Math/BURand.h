// The engine's random numbers: a linear congruential generator with one
// state per thread, 15-bit results.
#pragma once

// The next number of the calling thread's sequence, in [0, 32767].
int BURand();

// The calling thread's generator state, kept in its thread record (see
// BUThreadHooks).
unsigned int& BURandSeed();
