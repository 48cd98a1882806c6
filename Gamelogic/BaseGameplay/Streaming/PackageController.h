// Ties a package to the rest of the game while it is loaded: registers the
// package's navigation meshes with the pathfinding manager, tells one object
// its occluder index, and fires the package's start-up action lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class PackageController : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    // Argument record.
    static constexpr size_t kOccludersOffset = 12;    // array of OccluderAssignment, only the first used
    static constexpr size_t kNavMeshesOffset = 16;    // array of NavMeshEntry
    static constexpr size_t kPostInitListOffset = 20; // action list
    static constexpr size_t kEnterListOffset = 24;    // action list
    // Fields of an occluder assignment: object, occluder and environment name hashes.
    static constexpr size_t kOccluderObjectOffset = 12;
    static constexpr size_t kOccluderNameOffset = 16;
    static constexpr size_t kOccluderEnvironmentOffset = 20;
    // Fields of a navigation-mesh entry: environment and mesh name hashes.
    static constexpr size_t kNavMeshEnvironmentOffset = 12;
    static constexpr size_t kNavMeshNameOffset = 16;
    static constexpr uint32_t kNoName = 0xFFFFFFFF;

    // To the assigned object: {u32 occluder index}.
    static constexpr uint32_t kMsgOccluderIndex = 0x37F0D613;

    explicit PackageController(const BaseArgs* args);
    ~PackageController() override;

    void Init() override;
    void PostInit() override;

private:
    void EnterActive(uint32_t previous);
    // Adds (true) or removes (false) every navigation mesh of the record.
    void RegisterNavMeshes(bool add);
    void FireList(size_t offset);
};

BaseObject* GLInstanciatePackageController(const BaseArgs* args, uint32_t* first, uint32_t* second);
