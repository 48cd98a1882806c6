// An environment handle names a package (upper 16 bits) and one of its
// environments (lower 16 bits); handles at or past kFirstBadHandle, or
// naming an empty package slot, resolve nothing.
#pragma once

#include <cstdint>

#include "Engine/Package/EnvironmentHandle.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

inline constexpr EnvironmentHandle kGLFirstBadEnvironmentHandle = 0x10000000;

// The package of the environment, or null.
inline PKPackage* GLEnvironmentPackage(EnvironmentHandle environment)
{
    if (environment >= kGLFirstBadEnvironmentHandle || gpPackageMgrPtr == nullptr)
        return nullptr;
    return gpPackageMgrPtr->GetPackage(environment >> PKPackageBC::kEnvironmentShift);
}

inline uint32_t GLEnvironmentIndex(EnvironmentHandle environment)
{
    return environment & ((1u << PKPackageBC::kEnvironmentShift) - 1);
}

// The environment's record in its package, or null.
inline const PKEnvironment* GLEnvironmentRecord(EnvironmentHandle environment)
{
    const PKPackage* package = GLEnvironmentPackage(environment);
    return package != nullptr ? package->GetEnvironment(GLEnvironmentIndex(environment)) : nullptr;
}
