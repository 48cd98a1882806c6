// A body whose key primitive is swept this frame or step, with the
// collidable it belongs to (a body of a group shares the group's).
#pragma once

class PSCollidable;
class PSRigidBody;

struct PSKeyPhysicsCandidate {
    PSCollidable* collidable;
    // Null once the collidable left the frame.
    PSRigidBody* body;
};
