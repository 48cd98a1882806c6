// Walks a patrol graph for one patroller: picks the start node, chooses the
// next link by weight (never straight back unless it is the only link) and
// collects what the node and link data ask for on the way; fires the action
// lists of nodes and links, and sends their self actions to the patroller
// as DOACTION. Moves nothing.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;
struct GOGraphNode;
struct GOGraphLink;

class PatrolGraphHelper {
public:
    static constexpr uint32_t kPatrolGraphArgsId = 0xA8161B61u;
    static constexpr uint32_t kPatrolNodeArgsId = 0x07F22BC4u;
    static constexpr uint32_t kPatrolEdgeArgsId = 0xF78B10E7u;
    static constexpr uint32_t kPatrolGraphArgsSize = 20;
    // Weight of a link that carries no block.
    static constexpr float kPlainLinkWeight = 10.0f;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kInteractionCustom = 0;
    static constexpr uint32_t kInteractionNone = 1;
    static constexpr uint32_t kInteractionGeneric = 2;
    // Where a node block keeps its interaction type.
    static constexpr unsigned kNodeInteractionTypeOffset = 44;

    PatrolGraphHelper();

    void SetGraph(GameObjHandle graph) { mhGraph = graph; }
    void SetPatroller(GameObjHandle patroller) { mhPatroller = patroller; }

    void ResetAllGraphData();
    bool SetupFirstPatrolNode();
    bool SetupNextPatrolNode();
    bool ShouldInteractWithCurrentNode();
    void ExtractInfoFromEdgeData(const BaseArgs& edge);
    void ExtractInfoFromTargetNodeData(const BaseArgs& node);

    // Fields, public for the patroller that reads them.
    GameObjHandle mhGraph;
    GameObjHandle mhPatroller;
    const GOGraphNode* mpCurrentNode;
    const GOGraphLink* mpCurrentLink;
    const BaseArgs* mpCurrentLinkBlock;
    int32_t miMaxInteractions;
    GameObjHandle mhProp;
    // The custom interaction resource's first parameter block.
    const BaseArgs* mpCustomBlock;
    int32_t miLoopCount;
    uint32_t muiInteractionType;
    BUVector3 mNodePos;
    bool mbSnap;
    bool mbTeleport;
    BUVector3 mLeaveLookPoint;
    BUVector3 mLinkLookPoint;
    BUVector3 mArrivalLookPoint;
    uint32_t muiLinkWalkAnim;
    uint32_t muiDefaultWalkAnim;
    uint32_t muiPreviousNode;

private:
    void ResetInteraction();
    void ClearLookPoints();
    // Each element of the list at offset goes to the patroller as a DOACTION
    // whose action record is the element itself.
    void SendSelfActions(const BaseArgs& block, unsigned offset) const;
    unsigned NodeIndex(const GOGraphNode* node) const;
    // Position of the look target named at offset, drawn against the
    // probability at offset - 4.
    void DrawLookPoint(const BaseArgs& block, unsigned probabilityOffset, BUVector3& out) const;
};
