/*
 * Pins the default values GetObjParams is constructed with and the memory order of its fields, so
 * that a changed default or a moved field makes a test fail.
 */
#include <cstring>
#include <new>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GetObjParams.h"

namespace GetObjParamsTest_cpp {

namespace {

TEST(GetObjParamsTest, ConstructorSetsTheDefaults)
{
    // Garbage first, so that a field the constructor forgets shows.
    alignas(GetObjParams) unsigned char storage[sizeof(GetObjParams)];
    std::memset(storage, 0xA5, sizeof(storage));
    // Adding parentheses here could hide a forgotten field: if the constructor is not
    // user-provided, value-initialisation zeroes the storage first and wipes out the 0xA5 pattern.
    const GetObjParams* params = new (storage) GetObjParams;
    EXPECT_EQ(params->muiTag, 0x33A60000u);
    EXPECT_EQ(params->muiSize, sizeof(GetObjParams));
    EXPECT_EQ(params->muiFlags, 0x7Fu);
    EXPECT_EQ(params->mfPointX, 0.0f);
    EXPECT_EQ(params->mfPointY, 0.0f);
    EXPECT_EQ(params->mfPointZ, 0.0f);
    EXPECT_EQ(params->mfRadius, 0.0f);
    EXPECT_EQ(params->muiGroupId, 0u);
    EXPECT_EQ(params->muiGroupMask, 0u);
    EXPECT_EQ(params->muiExcludeGroupMask, 0u);
    EXPECT_EQ(params->mpCursor, nullptr);
    EXPECT_EQ(params->muiPackageIndex, 0u);
    EXPECT_EQ(params->muiSourceObject, 0xFFFFFFFFu);
    EXPECT_EQ(params->mpCached, nullptr);
}

TEST(GetObjParamsTest, FieldsKeepTheirOrder)
{
    const GetObjParams params;
    const unsigned char* base = reinterpret_cast<const unsigned char*>(&params);
    // Listed in the expected memory order. Each address has to lie strictly above the one before,
    // so a new field belongs at its own place in this list.
    const void* fields[] = {&params.muiTag,          &params.muiSize,
                            &params.muiFlags,        &params.mfPointX,
                            &params.mfPointY,        &params.mfPointZ,
                            &params.mfRadius,        &params.muiGroupId,
                            &params.muiGroupMask,    &params.muiExcludeGroupMask,
                            &params.muiUnused,       &params.mpCursor,
                            &params.muiPackageIndex, &params.muiSourceObject,
                            &params.mpCached};
    for (size_t i = 1; i < sizeof(fields) / sizeof(fields[0]); ++i)
        EXPECT_LT(static_cast<const unsigned char*>(fields[i - 1]) - base,
                  static_cast<const unsigned char*>(fields[i]) - base)
            << "field " << i;
    // The fixed part keeps its 32-bit offsets up to the cursor.
    EXPECT_EQ(static_cast<const unsigned char*>(fields[10]) - base, 40);
}

} // namespace

} // namespace GetObjParamsTest_cpp
