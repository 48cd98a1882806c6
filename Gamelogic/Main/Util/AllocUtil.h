#pragma once

#include <cstdint>
#include <new>

// Where an AllocUtil block comes from; kept in the block's header so the
// block can be released without the caller naming its source again.
enum MemAllocType_e : unsigned short {
    MEMALLOCTYPE_OBJECT = 0,     // object memory of the game-object manager
    MEMALLOCTYPE_WORKBUFFER = 1, // the calling thread's scratch stack; free in reverse order
    MEMALLOCTYPE_OBJECT_2 = 2,   // object memory, as type 0
    MEMALLOCTYPE_OBJECT_3 = 3,   // object memory, as type 0
    MEMALLOCTYPE_COUNT = 4
};

// The game code's one allocation entry. Every block carries an 8-byte header
// in front of it: u32 requested size, u16 memory type, u16 caller's tag.
class AllocUtil {
public:
    static constexpr unsigned int kuiHeaderSize = 8;

    struct Header {
        uint32_t muiSize;
        uint16_t muiType;
        uint16_t muiTag;
    };
    static_assert(sizeof(Header) == kuiHeaderSize);

    // `size` usable bytes, or null for size 0, an unknown type or no memory.
    static void* MemAlloc(unsigned int size, unsigned short tag, MemAllocType_e type);
    // Releases by the type recorded in the header; null does nothing.
    static void MemFree(void* p, unsigned short tag);

    static bool IsValidType(MemAllocType_e type) { return type < MEMALLOCTYPE_COUNT; }

    // Raw storage for `count` elements (tag 1); null when the byte size does
    // not fit 32 bits or the type is unknown.
    template <class T>
    static T* NewTable(unsigned int count, MemAllocType_e type)
    {
        const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
        if (bytes > UINT32_MAX)
            return nullptr;
        return static_cast<T*>(MemAlloc(static_cast<unsigned int>(bytes), 1, type));
    }

    // Default-constructs `count` elements in place; returns `p`.
    template <class T>
    static T* ConstructArray(T* p, unsigned int count)
    {
        if (p == nullptr)
            return p;
        for (unsigned int i = 0; i < count; ++i)
            new (p + i) T();
        return p;
    }
};
