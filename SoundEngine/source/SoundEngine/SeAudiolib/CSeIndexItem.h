// One table of the sound engine's object index: objects of one family by
// id, in 193 buckets (id modulo 193), each new one at the head of its
// bucket. Its lock guards the buckets, the count and the reference counts
// of the objects in it.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "nn/os.h"

using CSeLock = nn::os::CriticalSection;

inline constexpr uint32_t SE_HASH_SIZE = 193;

template <class T>
class CSeIndexItem {
public:
    void Init()
    {
        for (CSeIndexable*& head : m_mapIDToPtr)
            head = nullptr;
        m_uiCount = 0;
    }

    void SetIDToPtr(T* item)
    {
        BUScopedLock<CSeLock> guard(m_IndexLock);
        CSeIndexable*& head = m_mapIDToPtr[item->key % SE_HASH_SIZE];
        item->pNextItem = head;
        head = item;
        ++m_uiCount;
    }

    // The object with a reference taken, or null when the id is absent.
    T* GetPtrAndAddRef(SeUniqueID id)
    {
        BUScopedLock<CSeLock> guard(m_IndexLock);
        T* item = Find(id);
        if (item)
            ++item->m_lRef;
        return item;
    }

    // Drops one reference; true when it was the last one, the object then
    // being out of the table and left to the caller to destroy.
    bool ReleaseRef(T* item)
    {
        BUScopedLock<CSeLock> guard(m_IndexLock);
        BU_ASSERT(item->m_lRef > 0, "object released more often than referenced");
        if (--item->m_lRef > 0)
            return false;
        Unlink(item);
        return true;
    }

    uint32_t Count() const { return m_uiCount; }

    // The first object the predicate accepts, with a reference taken; null
    // when none does.
    template <class Pred>
    T* FindIfAndAddRef(Pred pred)
    {
        BUScopedLock<CSeLock> guard(m_IndexLock);
        for (CSeIndexable* head : m_mapIDToPtr) {
            for (CSeIndexable* item = head; item; item = item->pNextItem) {
                T* object = static_cast<T*>(item);
                if (pred(*object)) {
                    ++object->m_lRef;
                    return object;
                }
            }
        }
        return nullptr;
    }

    // Releases every object whose id marks it as made by the engine itself;
    // each leaves the table first, so one still referenced elsewhere ends
    // with its last holder.
    void ReleaseTemporaryObjects()
    {
        for (;;) {
            T* temporary = nullptr;
            {
                BUScopedLock<CSeLock> guard(m_IndexLock);
                temporary = FindTemporary();
                if (temporary)
                    Unlink(temporary);
            }
            if (!temporary)
                return;
            temporary->Release();
        }
    }

    CSeLock m_IndexLock;

private:
    T* Find(SeUniqueID id)
    {
        for (CSeIndexable* item = m_mapIDToPtr[id % SE_HASH_SIZE]; item; item = item->pNextItem) {
            if (item->key == id)
                return static_cast<T*>(item);
        }
        return nullptr;
    }

    T* FindTemporary()
    {
        for (CSeIndexable* head : m_mapIDToPtr) {
            for (CSeIndexable* item = head; item; item = item->pNextItem) {
                if (item->key & SE_TEMPORARY_ID_BIT)
                    return static_cast<T*>(item);
            }
        }
        return nullptr;
    }

    void Unlink(T* item)
    {
        CSeIndexable** link = &m_mapIDToPtr[item->key % SE_HASH_SIZE];
        for (; *link; link = &(*link)->pNextItem) {
            if (*link == item) {
                *link = item->pNextItem;
                item->pNextItem = nullptr;
                BU_ASSERT(m_uiCount > 0, "index count below zero");
                --m_uiCount;
                return;
            }
        }
    }

    CSeIndexable* m_mapIDToPtr[SE_HASH_SIZE] = {};
    uint32_t m_uiCount = 0;
};
