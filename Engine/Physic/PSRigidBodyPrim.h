// Stand-in: the rigid body of one ragdoll primitive of a primitive group,
// until bodies land. It counts the transform refreshes asked of it.
#pragma once

class PSRigidBodyPrim {
public:
    void UpdateTransform() { ++muiTransformUpdateCount; }

    unsigned muiTransformUpdateCount = 0;
};
