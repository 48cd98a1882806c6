#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class BXMatrix3;
class BXVector3;
struct GOGraphNode;

// A graph node's place in the world: its position and orientation are
// relative to the graph object.
class GraphUtil {
public:
    static void GetNodePos(GameObjHandle graph, const GOGraphNode& node, BXVector3& out);
    static void GetNodeOri(GameObjHandle graph, const GOGraphNode& node, BXMatrix3& out);
};
