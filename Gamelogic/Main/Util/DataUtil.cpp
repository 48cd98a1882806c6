/*
 * Copies two bytes per pass, then one more for odd lengths: n = 5 takes two passes plus byte 4.
 */
#include "Gamelogic/Main/Util/DataUtil.h"

void DataUtil::MemCopy(void* dst, const void* src, unsigned int n)
{
    unsigned char* to = static_cast<unsigned char*>(dst);
    const unsigned char* from = static_cast<const unsigned char*>(src);
    unsigned int i = 0;
    for (; i + 1 < n; i += 2) {
        to[i] = from[i];
        to[i + 1] = from[i + 1];
    }
    if (i < n)
        to[i] = from[i];
}
