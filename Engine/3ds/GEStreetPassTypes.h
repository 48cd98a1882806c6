// Records and codes of the pass-by message service shared with game logic:
// the operations, their results, the message record and the payloads of
// messages 161 (operation ended) and 162 (message received).
#pragma once

#include <cstdint>

#include "nn/cec.h"

using CecBoxType = nn::cec::CecBoxType;

// Index of a platform message id in the manager's id table; -1 none.
using StreetPassMessageID = int32_t;
constexpr StreetPassMessageID kNoStreetPassMessageID = -1;

enum StreetPassOperations_e : uint8_t {
    STREETPASS_OP_NONE = 0,
    STREETPASS_OP_CREATE_BOX = 1,
    STREETPASS_OP_OPEN_BOX = 2,
    STREETPASS_OP_CLOSE_BOX = 3,
    STREETPASS_OP_COMMIT_BOX = 4,
    STREETPASS_OP_DELETE_OPEN_BOX = 5,
    STREETPASS_OP_DELETE_BOX_BY_TITLE = 6,
    STREETPASS_OP_WRITE_MESSAGE = 7,
    STREETPASS_OP_READ_MESSAGE = 8,
    STREETPASS_OP_DELETE_MESSAGE = 9,
    STREETPASS_OP_DELETE_ALL_MESSAGES = 10,
};

// 1 success, 2 refused or failed for another reason; 4 to 20 name the
// platform results of the manager's result table.
enum StreetPassResults_e : uint8_t {
    STREETPASS_RESULT_NONE = 0,
    STREETPASS_RESULT_SUCCESS = 1,
    STREETPASS_RESULT_FAILED = 2,
    STREETPASS_RESULT_PLATFORM_4 = 4,
    STREETPASS_RESULT_PLATFORM_5,
    STREETPASS_RESULT_PLATFORM_6,
    STREETPASS_RESULT_PLATFORM_7,
    STREETPASS_RESULT_PLATFORM_8,
    STREETPASS_RESULT_PLATFORM_9,
    STREETPASS_RESULT_PLATFORM_10,
    STREETPASS_RESULT_PLATFORM_11,
    STREETPASS_RESULT_PLATFORM_12,
    STREETPASS_RESULT_PLATFORM_13,
    STREETPASS_RESULT_PLATFORM_14,
    STREETPASS_RESULT_PLATFORM_15,
    STREETPASS_RESULT_PLATFORM_16,
    STREETPASS_RESULT_PLATFORM_17,
    STREETPASS_RESULT_PLATFORM_18,
    STREETPASS_RESULT_PLATFORM_19,
    STREETPASS_RESULT_PLATFORM_20,
};

// A message's header as game logic sees it (52 bytes). The session id and
// the dates are filled by a read.
struct StreetPassMessage {
    uint32_t muiGroupID;
    uint8_t mucMessageTypeFlag;
    uint8_t mucSendMode;
    uint8_t mucSendCount;
    uint8_t mucPropagationCount;
    uint16_t musTag;
    uint16_t musZero;
    uint32_t muiSessionID;
    nn::cec::CecTimestamp mCreationDate;
    nn::cec::CecTimestamp mSendDate;
    nn::cec::CecTimestamp mReceiveDate;
};
static_assert(sizeof(StreetPassMessage) == 52, "the message record keeps its layout");

// Payload of message 161. The data pointer and size are the job's (for
// message operations that succeeded).
struct StreetPassOperationResult {
    uint8_t mucOperation;
    uint8_t mucResult;
    uint16_t musZero;
    StreetPassMessageID miMessageID;
    StreetPassMessage mMessage;
    void* mpData;
    uint32_t muiDataSize;
};

// Payload of message 162: the start of the title's box information.
struct StreetPassReceivedInfo {
    uint8_t mucInfo[8];
};
