// Atomic operations on the caller's words; each returns the new value.
#include "nn/fnd.h"

namespace nn::fnd {

// Wraps the compiler's atomic builtins so threads can share plain integer words, all with
// sequentially consistent order. The arithmetic and bitwise calls return the value after the
// change, while CompareAndSwap returns the value it found.
int32_t Interlocked::Increment(int32_t* word)
{
    return __atomic_add_fetch(word, 1, __ATOMIC_SEQ_CST);
}

int32_t Interlocked::Decrement(int32_t* word)
{
    return __atomic_sub_fetch(word, 1, __ATOMIC_SEQ_CST);
}

int32_t Interlocked::Add(int32_t* word, int32_t value)
{
    return __atomic_add_fetch(word, value, __ATOMIC_SEQ_CST);
}

int32_t Interlocked::BitwiseOr(int32_t* word, int32_t bits)
{
    return __atomic_or_fetch(word, bits, __ATOMIC_SEQ_CST);
}

int32_t Interlocked::BitwiseAnd(int32_t* word, int32_t bits)
{
    return __atomic_and_fetch(word, bits, __ATOMIC_SEQ_CST);
}

uint32_t Interlocked::BitwiseOr(uint32_t* word, uint32_t bits)
{
    return __atomic_or_fetch(word, bits, __ATOMIC_SEQ_CST);
}

uint32_t Interlocked::BitwiseAnd(uint32_t* word, uint32_t bits)
{
    return __atomic_and_fetch(word, bits, __ATOMIC_SEQ_CST);
}

int32_t Interlocked::CompareAndSwap(int32_t* word, int32_t expected, int32_t desired)
{
    // On a mismatch the builtin stores the found value in expected. Swapping 5 for 9 returns 5 if
    // the word held 5; if it held 7, it stays 7 and 7 is returned.
    __atomic_compare_exchange_n(word, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

} // namespace nn::fnd
