// The logic instance of a game object (see GLLogicInstanceBC): pooled, and
// driven by its game object through construction, initialisation,
// messages and termination.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameLogic/3ds/GLLogicInstanceImp.h"

class GLLogicInstance : public GLLogicInstanceImp {
    BU_DECLARE_POOL(GLLogicInstance, 16)

public:
    GLLogicInstance() = default;
    // Destroys the logic object, every module instance under this one and,
    // for an instance of a game object, releases the code resource and the
    // parameter block.
    ~GLLogicInstance();

    // Releases the current parameter block and loads the chunk as the new one.
    void ReadParamBlock(LDChunk& chunk, BUStream& stream);
    // Makes this instance a copy of source for an object copied at run time.
    void Copy(const GLLogicInstance& source, const BaseArgs* args);
    // Constructs the logic object once, with this instance current.
    void Constructor();
    void Init();
    void PostInit();
    // Destroys the logic object (the instance itself stays).
    void Terminate();

    // The engine's entry for a message to this object: may construct or
    // initialise the logic first. 0 not handled, 1 handled, 2 pass on.
    uint32_t SendMessageFromGL(uint32_t id, void* data);
    // Delivers to the logic object, then to the modules that receive their
    // owner's messages.
    uint32_t SendMessage(uint32_t id, void* data);

    void RegisterModule(BaseObject* module, BaseObject* parent, const char* name);
    void UnregisterModule(BaseObject* module);
    GLLogicInstance* GetModuleRecursive(BaseObject* module);
    void EnableModuleMessage(BaseObject* module);
    void DisableModuleMessage(BaseObject* module);
    // Parent of a state in the logic object's state table, 0xFFFF when none.
    uint32_t GetParentState(uint32_t state) const;

    // Runs the post-logic handlers of the current states with the step.
    void UpdatePostLogicState(float step);
    // Exits the current states without running their logic.
    void FakeExitState();
};
