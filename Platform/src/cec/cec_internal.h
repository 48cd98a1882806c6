// Shared by the pass-by service and its store: messages, boxes, and their
// byte forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nn/cec.h"

struct nn::cec::Message::Data {
    TitleId title = 0;
    uint32_t groupId = 0;
    uint8_t typeFlag = 0;
    uint8_t sendMode = 0;
    uint8_t sendCount = 0;
    uint8_t propagationCount = 0;
    MessageId id{};
    uint16_t tag = 0;
    uint32_t sessionId = 0;
    CecTimestamp creation{};
    CecTimestamp sent{};
    CecTimestamp received{};
    std::vector<uint8_t> icon;
    std::vector<uint8_t> info;
    std::vector<uint8_t> body;
    bool created = false;
};

namespace nn::cec::detail {

using MessageData = Message::Data;

struct Box {
    TitleId title = 0;
    uint32_t boxSize[2] = {0, 0};
    uint32_t maxMessages[2] = {0, 0};
    uint32_t maxMessageSize = 0;
    char16_t name[kBoxNameSize / 2] = {};
    std::vector<uint8_t> icon;
    // Ids and session ids are handed out from this counter.
    uint64_t nextId = 1;
    // Messages arrived since the box was last opened.
    uint32_t arrived = 0;
    std::vector<MessageData> messages[2];
};

// Message byte form (little-endian): "HCM1", u32 total size, u32 title id,
// u32 group id, u8 type flag, send mode, send count, propagation count,
// 8-byte id, u16 tag, u16 zero, u32 session id, three 12-byte dates
// (creation, send, receive: u32 year, u8 month, day, week, hour, minute,
// second, u16 millisecond), u32 icon size, u32 info size, u32 body size,
// then the icon, the info text and the body.
constexpr size_t kMessageHeaderSize = 84;

size_t EncodedSize(const MessageData& message);
std::vector<uint8_t> EncodeMessage(const MessageData& message);
// False when the bytes do not hold exactly one message.
bool DecodeMessage(const uint8_t* data, size_t size, MessageData& message);

// The box file of a title in the --system folder.
std::string BoxPath(TitleId title);
// False when there is no file or it does not hold a box of that title.
bool LoadBox(const std::string& path, TitleId title, Box& box);
bool SaveBox(const std::string& path, const Box& box);
void RemoveBox(const std::string& path);

} // namespace nn::cec::detail
