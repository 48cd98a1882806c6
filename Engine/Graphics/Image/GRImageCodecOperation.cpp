/*
 * Cuts a name to fit an operation's fixed field; null leaves it empty.
 */
#include "Engine/Graphics/Image/GRImageCodecOperation.h"

void GRImageCodecOperation::CopyName(char (&field)[kGRImageNameBytes], const char* name)
{
    uint32_t i = 0;
    for (; name != nullptr && i + 1 < kGRImageNameBytes && name[i] != 0; ++i)
        field[i] = name[i];
    field[i] = 0;
}
