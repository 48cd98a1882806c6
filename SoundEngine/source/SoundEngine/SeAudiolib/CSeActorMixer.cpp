/*
 * Builds a grouping node from its bank record and decides which nodes may become its children.
 * Loading reads the id, the base parameters and then the child ids in that order, and stops at the
 * first failure, leaving children already added in place.
 */
#include "SoundEngine/SeAudiolib/CSeActorMixer.h"

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeActorMixer* CSeActorMixer::Create(SeUniqueID id)
{
    auto* mixer = SeNew<CSeActorMixer>(g_DefaultPoolId, id);
    if (mixer)
        mixer->AddToIndex();
    return mixer;
}

SERESULT CSeActorMixer::SetInitialValues(const uint8_t* data, uint32_t size)
{
    CSeBodyReader reader(data, size);
    uint32_t itemID = 0;
    if (!reader.ReadU32(itemID))
        return SE_Fail;
    SERESULT result = SetNodeBaseParams(reader, false);
    if (result != SE_Success)
        return result;
    uint32_t numChildren = 0;
    // CanHold checks the count against the bytes left before memory is reserved for it, which is
    // why the ReadU32 result in the loop below needs no test.
    if (!reader.ReadU32(numChildren) || !reader.CanHold(numChildren, sizeof(SeUniqueID)))
        return SE_Fail;
    if (numChildren > 0 && !ReserveChildren(numChildren))
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < numChildren; ++i) {
        uint32_t childID = 0;
        reader.ReadU32(childID);
        if ((result = AddChild(childID)) != SE_Success)
            return result;
    }
    return SE_Success;
}

SERESULT CSeActorMixer::CanAddChild(CSeParameterNodeBase* child)
{
    // The refusals are tested in a fixed order, so a child that meets several gets the result of
    // the first.
    if (child->NodeCategory() == kCategoryBus)
        return SE_NotCompatible;
    // A child of this node is already connected, not taken elsewhere.
    if (child->Parent() && child->Parent() != this)
        return SE_ChildAlreadyHasAParent;
    if (FindChild(child->ID()))
        return SE_AlreadyConnected;
    if (IsSelfOrAncestor(child))
        return SE_CannotAddItseflAsAChild;
    return SE_Success;
}
