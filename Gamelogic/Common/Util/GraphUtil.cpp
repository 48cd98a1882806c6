/*
 * Carries a graph node's stored position and axes into the world, reading the graph object's frame
 * anew on each call so that the results follow a moved graph.
 */
#include "Gamelogic/Common/Util/GraphUtil.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGraph.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

void GraphUtil::GetNodePos(GameObjHandle graph, const GOGraphNode& node, BXVector3& out)
{
    BXVector3 right;
    BXVector3 up;
    BXVector3 front;
    BXVector3 position;
    GLAPIGameObj::GetPos(graph, nullptr, &right, &up, &front, &position);
    // With the graph at (10,0,0) and its right axis (0,0,-1), a node at (2,0,0) lands at
    // (10,0,-2).
    out = position + right * node.position.x + up * node.position.y + front * node.position.z;
}

void GraphUtil::GetNodeOri(GameObjHandle graph, const GOGraphNode& node, BXMatrix3& out)
{
    BXVector3 rows[3];
    GLAPIGameObj::GetPos(graph, nullptr, &rows[0], &rows[1], &rows[2], nullptr);
    BXMatrix3 graphOrientation;
    BXMatrix3 nodeOrientation;
    for (int row = 0; row < 3; ++row) {
        graphOrientation.SetRow(row, rows[row]);
        nodeOrientation.SetRow(row, node.directions[row]);
    }
    // Rows are axes, so the node goes on the left: its axes are turned by the graph's frame, and
    // swapping the factors would give another rotation.
    out = nodeOrientation * graphOrientation;
}
