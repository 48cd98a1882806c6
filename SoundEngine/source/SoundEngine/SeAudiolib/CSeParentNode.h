// A node with children: the child list kept sorted by id, and the rules by
// which children join and leave. The list holds no references; each child
// holds one on its parent, so a parent outlives its children.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"

template <class T>
class CSeParentNode : public T {
public:
    // Grows by one entry: a loader that knows the count reserves it first.
    static constexpr uint32_t kChildrenGrowBy = 1;
    using SeMapChildID = CSeArray<CSeParameterNodeBase*, kChildrenGrowBy>;

    explicit CSeParentNode(SeUniqueID id) : T(id) {}
    ~CSeParentNode() override { m_mapChildId.Term(); }

    SERESULT AddChild(SeUniqueID childID) override
    {
        if (childID == 0)
            return SE_InvalidID;
        CSeParameterNodeBase* child = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(childID);
        if (!child)
            return SE_IDNotFound;
        SERESULT result = CanAddChild(child);
        if (result == SE_Success) {
            if (m_mapChildId.Insert(InsertionIndex(childID), child)) {
                child->Parent(this);
                this->AddRef();
            } else {
                result = SE_Fail;
            }
        }
        child->Release();
        return result;
    }

    void RemoveChild(CSeParameterNodeBase* child) override
    {
        if (child->Parent() != this)
            return;
        child->Parent(nullptr);
        const uint32_t index = InsertionIndex(child->ID());
        BU_ASSERT(index < m_mapChildId.Length() && m_mapChildId[index] == child, "a child missing from its parent");
        m_mapChildId.Erase(index);
        this->Release();
    }

    virtual uint16_t Children() const { return static_cast<uint16_t>(m_mapChildId.Length()); }
    virtual SERESULT CanAddChild(CSeParameterNodeBase* child) = 0;

    // Reserves room for count children; false without memory.
    bool ReserveChildren(uint32_t count) { return m_mapChildId.Reserve(count); }
    // The child with the id, or null.
    CSeParameterNodeBase* FindChild(SeUniqueID childID) const
    {
        const uint32_t index = InsertionIndex(childID);
        return index < m_mapChildId.Length() && m_mapChildId[index]->ID() == childID ? m_mapChildId[index] : nullptr;
    }
    // The node itself or a node above it: adding it as a child would close
    // a loop that every upward walk would then follow without end.
    bool IsSelfOrAncestor(const CSeParameterNodeBase* node) const
    {
        for (const CSeParameterNodeBase* above = this; above; above = above->Parent()) {
            if (above == node)
                return true;
        }
        return false;
    }

    SeMapChildID m_mapChildId;

protected:
    // The first position whose child id is not below the id.
    uint32_t InsertionIndex(SeUniqueID childID) const
    {
        uint32_t low = 0;
        uint32_t high = m_mapChildId.Length();
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if (m_mapChildId[mid]->ID() < childID)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }
};
