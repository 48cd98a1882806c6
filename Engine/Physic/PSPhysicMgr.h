// Stand-in: the physics manager until physics lands. Its construction sets
// up the pools of the shapes and collision primitives.
#pragma once

class PSCollidable;

class PSPhysicMgr {
public:
    PSPhysicMgr();
    ~PSPhysicMgr();

    bool Init();
    void Update(float step);

    // Takes a body's collidable or a primitive group into and out of the
    // simulation.
    void Register(PSCollidable* collidable, bool);
    void Unregister(PSCollidable* collidable);
    unsigned GetRegisteredCount() const { return muiRegisteredCount; }

private:
    unsigned muiRegisteredCount = 0;
};

extern PSPhysicMgr* gpPhysicMgrPtr;
