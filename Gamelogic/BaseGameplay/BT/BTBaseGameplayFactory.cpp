/*
 * Turns a param tree into a tree of behaviour nodes inside a single allocation. CreateTree finds
 * the resource, has CalculateTreeSize add up the node sizes, allocates that many bytes and lets
 * InstanciateTree construct and link the nodes in them. Both passes walk the children in the same
 * order and ask the virtual CreateNode about each node, so a derived factory's own kinds can sit
 * at any depth. No state is kept between calls; the passes agree only because CreateNode answers
 * the same for the same node.
 */
#include "Gamelogic/BaseGameplay/BT/BTBaseGameplayFactory.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/BoolSetterBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/FloatSetterBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/IntegerSetterBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/BoolConditionBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/FloatConditionBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/IntegerConditionBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/DurationDecorator.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/TimerDecorator.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelectorWithMemory.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorSequenceSelector.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// Constructs the node at `at` when given; the size it takes either way.
template <class Node, class... Args>
uint32_t Build(BTBaseNode* at, Args... args)
{
    // Sizing and building share this one path, so the reported size cannot drift from the type
    // constructed.
    if (at != nullptr)
        new (at) Node(args...);
    return static_cast<uint32_t>(sizeof(Node));
}

const ParamTreeNode* ChildOf(const ParamTreeNode* node, uint32_t index)
{
    // The children lie next to each other in the resource's node array.
    return node->mpFirstChild + index;
}

} // namespace

uint32_t BTBaseGameplayFactory::AlignedSize(uint32_t size)
{
    // With an alignment of 16, a size of 20 becomes (20 + 15) / 16 * 16 = 32, while 32 stays 32.
    constexpr uint32_t kAlign = alignof(std::max_align_t);
    return (size + kAlign - 1) / kAlign * kAlign;
}

bool BTBaseGameplayFactory::ReadPropertyId(const BaseArgs& block, size_t offset, uint32_t& id)
{
    if (!block.Covers(offset, sizeof(uint16_t)))
        return false;
    // The stored offset counts from the field itself, not from the block start: a field at 12
    // holding 20 puts the name at 32.
    const size_t nameAt = offset + block.ReadField<uint16_t>(offset, 0);
    // Must precede the memchr below, whose length muiSize - nameAt would wrap around for a name
    // starting past the end.
    if (!block.Covers(nameAt, 1))
        return false;
    const char* name = reinterpret_cast<const char*>(&block) + nameAt;
    // The name and its terminator must lie inside the block.
    if (std::memchr(name, 0, block.muiSize - nameAt) == nullptr)
        return false;
    id = gpAPIString->GenerateCRC(name);
    return true;
}

uint32_t BTBaseGameplayFactory::CreateNode(const ParamTreeNode* node, BTBaseNode* at)
{
    if (node == nullptr || node->mpParams == nullptr)
        return 0;
    const BaseArgs& block = *node->mpParams;
    using namespace Enums;
    switch (block.muiTypeId) {
    case kTypePrioritySelector:
        return Build<BehaviorPrioritySelector>(at);
    case kTypePrioritySelectorWithMemory:
        return Build<BehaviorPrioritySelectorWithMemory>(at);
    case kTypeSequence:
        return Build<BehaviorSequenceSelector>(at);
    case kTypeDuration:
        return Build<DurationDecorator>(at, block.ReadField<float>(kField0, 0.0f),
                                        block.ReadField<float>(kField1, 0.0f));
    case kTypeTimer:
        // The flag in kField1 is inverted: a stored 0, or the default 0, passes true.
        return Build<TimerDecorator>(at, block.ReadField<float>(kField3, 0.0f),
                                     block.ReadField<uint32_t>(kField1, 0) == 0,
                                     static_cast<BTTimerResetType_e>(block.ReadField<uint32_t>(kField0, 0)),
                                     block.ReadField<uint32_t>(kField2, 0) != 0);
    default:
        break;
    }

    // The remaining kinds all start with a property name and a bank, so these are read once here.
    // An unknown type id also gets this far and ends in 0 either way.
    uint32_t property = 0;
    if (!ReadPropertyId(block, kField0, property))
        return 0;
    const auto bank = static_cast<KnowledgeBankType_e>(block.ReadField<uint32_t>(kField1, 0));
    switch (block.muiTypeId) {
    case kTypeBoolCondition:
        return Build<BoolConditionBehavior>(at, bank,
                                            static_cast<BTBoolCondition_e>(block.ReadField<uint32_t>(kField3, 0)),
                                            property, block.ReadField<int32_t>(kField2, 0));
    // Here the comparison is in kField2 and the value in kField3; the bool and float conditions
    // have them the other way round.
    case kTypeIntegerCondition:
        return Build<IntegerConditionBehavior>(at, bank,
                                               static_cast<BTNumberCondition_e>(block.ReadField<uint32_t>(kField2, 0)),
                                               property, block.ReadField<int32_t>(kField3, 0));
    case kTypeFloatCondition:
        return Build<FloatConditionBehavior>(at, bank,
                                             static_cast<BTNumberCondition_e>(block.ReadField<uint32_t>(kField3, 0)),
                                             property, block.ReadField<float>(kField2, 0.0f));
    case kTypeBoolSetter:
        return Build<BoolSetterBehavior>(at, bank, property, block.ReadField<int32_t>(kField2, 0));
    case kTypeIntegerSetter:
        return Build<IntegerSetterBehavior>(at, bank, property, block.ReadField<int32_t>(kField2, 0));
    case kTypeFloatSetter:
        return Build<FloatSetterBehavior>(at, bank, property, block.ReadField<float>(kField2, 0.0f));
    default:
        return 0;
    }
}

uint32_t BTBaseGameplayFactory::CalculateTreeSize(const ParamTreeNode* node)
{
    const uint32_t own = CreateNode(node, nullptr);
    // Skips the children too, just as InstanciateTree does, which keeps the two totals equal.
    if (own == 0)
        return 0;
    uint32_t size = AlignedSize(own);
    for (uint32_t i = 0; i < node->muiChildCount; ++i)
        size += CalculateTreeSize(ChildOf(node, i));
    return size;
}

uint32_t BTBaseGameplayFactory::InstanciateTree(const ParamTreeNode* node, BTBaseNode* parent, uint8_t* at)
{
    // Used as the node's address before and after construction, so BTBaseNode must lie at the very
    // start of each node type.
    auto* built = reinterpret_cast<BTBaseNode*>(at);
    const uint32_t own = CreateNode(node, built);
    if (own == 0)
        return 0;
    if (parent != nullptr)
        parent->AddChild(*built);
    // Children follow their parent directly. With aligned sizes of 64 for a parent and 32 and 48
    // for its two leaves, they land at 0, 64 and 96, and 144 is returned. A child that cannot be
    // built adds 0, so its next sibling takes that place.
    uint32_t used = AlignedSize(own);
    for (uint32_t i = 0; i < node->muiChildCount; ++i)
        used += InstanciateTree(ChildOf(node, i), built, at + used);
    return used;
}

BTBaseNode* BTBaseGameplayFactory::CreateTree(uint32_t treeId)
{
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_TREE, treeId);
    if (resource == kNoResourceHandle)
        return nullptr;
    const auto* root = static_cast<const ParamTreeNode*>(gpAPIResource->GetParamTree(resource));
    if (root == nullptr)
        return nullptr;
    const uint32_t size = CalculateTreeSize(root);
    // Only an unbuildable root ends here; an unbuildable node further down just leaves its subtree
    // out.
    if (size == 0)
        return nullptr;
    void* block = AllocUtil::MemAlloc(size, kTreeTag, MEMALLOCTYPE_OBJECT);
    if (block == nullptr)
        return nullptr;
    // Has to come before the build pass, as clearing later would wipe the constructed nodes.
    std::memset(block, 0, size);
    const uint32_t used = InstanciateTree(root, nullptr, static_cast<uint8_t*>(block));
    // A CreateNode override must return the same size with and without a target address, or the
    // nodes would not fit the block exactly.
    BU_ASSERT(used == size, "the build pass used other sizes than the size pass");
    return static_cast<BTBaseNode*>(block);
}

void BTBaseGameplayFactory::FreeTree(BTBaseNode* root)
{
    // Takes only the root, whose address is that of the allocation. Node destructors are not run,
    // so whatever a node holds outside the block is not released here.
    AllocUtil::MemFree(root, kTreeTag);
}
