// Actions with an all-except scope keep the ids of the elements that
// scope leaves alone.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"

class CSeRegisteredObj;
class CSeParameterNodeBase;

class CSeActionExcept : public CSeAction {
public:
    // Grown this many ids at a time once the list read from the bank is full.
    static constexpr uint32_t kExceptionsGrowBy = 8;

    SeExceptionList Exceptions() const
    {
        return SeExceptionList{m_listElementException.begin(), m_listElementException.Length()};
    }

    // The id is one of the exceptions.
    bool IsException(SeUniqueID id) const { return m_listElementException.Find(id) >= 0; }

protected:
    CSeActionExcept(uint16_t type, SeUniqueID id) : CSeAction(type, id) {}

    // What a walk over modified nodes does with each node still in the index
    // (obj is the one the walk was given).
    using NodeVisitor = void (*)(CSeActionExcept& action, CSeParameterNodeBase& node, CSeRegisteredObj* obj);
    // The nodes of the registry's list, then those of every registered
    // object's list.
    void VisitModifiedNodes(NodeVisitor visit, CSeRegisteredObj* obj);
    // The nodes of that object's list (none without an object).
    void VisitNodesModifiedFor(CSeRegisteredObj* listOwner, NodeVisitor visit, CSeRegisteredObj* obj);

    // Reads the count then the ids, reserving exactly that many:
    // SE_InvalidFile when the body is shorter, SE_Fail without memory.
    SERESULT SetExceptParams(CSeBodyReader& reader);

    CSeArray<SeUniqueID, kExceptionsGrowBy> m_listElementException;
};
