/*
 * Owns one argument record as a raw byte array and replaces it by copying, with the record's own
 * size word deciding how many bytes are held.
 */
#include "Engine/GameLogic/GLParamBlock.h"

#include <cstring>
#include <new>

BUPool<GLParamBlock, 16> GLParamBlock::sPool;

GLParamBlock::~GLParamBlock()
{
    delete[] reinterpret_cast<uint8_t*>(mpData);
}

void GLParamBlock::SetParamBlock(const BaseArgs* args)
{
    if (args == nullptr) {
        delete[] reinterpret_cast<uint8_t*>(mpData);
        mpData = nullptr;
        return;
    }
    // Tested before anything is freed, so a refused record leaves the old data intact.
    if (args->IsEmpty() || args->muiSize < BaseArgs::kHeaderSize)
        return;
    if (mpData == nullptr || mpData->muiSize != args->muiSize) {
        delete[] reinterpret_cast<uint8_t*>(mpData);
        mpData = reinterpret_cast<BaseArgs*>(new (std::nothrow) uint8_t[args->muiSize]);
        if (mpData == nullptr)
            return;
    }
    std::memcpy(mpData, args, args->muiSize);
}
