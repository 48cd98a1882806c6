/*
 * Sends small throwaway blocks through scalar, array and placement new and frees each one; the C
 * random generator stays seeded with a fixed value.
 */
#include "Engine/Memory/MMMemoryMgr.h"

#include <cstdlib>
#include <new>

#include "Engine/Memory/CustomCtor.h"

void ForceActive()
{
    std::srand(0xDEADBEEF);

    delete static_cast<uint32_t*>(::operator new(4));

    void* block = ::operator new(12);
    CustomCtor* one = new (block) CustomCtor;
    CustomCtor* three = new (block) CustomCtor[3];
    one->DummyFn();
    three->DummyFn();
    ::operator delete(block);

    delete[] static_cast<uint32_t*>(::operator new[](4));
}
