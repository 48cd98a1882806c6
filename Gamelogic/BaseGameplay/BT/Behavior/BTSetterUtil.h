// What the blackboard setters share: after writing, the owner is told to
// drop its current behaviour.
#pragma once

class BTBaseNode;

class BTSetterUtil {
public:
    static constexpr unsigned int kSelf = 0x80000001;

    // Sends the drop message with the node's tree module to the running object.
    static void DropOwnerBehavior(const BTBaseNode& node);
};
