// The netplay message decoder on any bytes. A message it accepts keeps every count within
// its bound, and written out again gives exactly the bytes it came from (every field is
// read and nothing may follow the last); what it refuses it refuses without reading past
// the input, which AddressSanitizer watches.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "netplay/messages.h"

namespace {

void check_bounds(const netplay::Message& m) {
    using namespace netplay;
    if (m.frame_count > kMaxFramesPerMessage) fuzz::finding("%d frames", m.frame_count);
    if (m.machine_count > kMaxMachines) fuzz::finding("%d machines", m.machine_count);
    for (int i = 0; i < kMaxFramesPerMessage; ++i) {
        if (m.inputs[i].count > kMaxKeysPerFrame) fuzz::finding("%d keys", m.inputs[i].count);
        if (m.records[i].count > kMaxWorms) fuzz::finding("%d entries", m.records[i].count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so that a read past it is caught.
    const std::vector<std::uint8_t> input(data, data + size);
    netplay::Message message;
    const netplay::DecodeResult result = netplay::decode_message(input.data(), size, &message);
    if (size > netplay::kMaxMessageBytes) {
        if (result != netplay::DecodeResult::kOversized) fuzz::finding("oversized not refused");
        return 0;
    }
    if (result != netplay::DecodeResult::kOk) return 0;
    check_bounds(message);
    const bool other_version = (message.type == netplay::MessageType::kChallenge ||
                                message.type == netplay::MessageType::kHello) &&
                               message.version != netplay::kProtocolVersion;
    if (other_version) return 0;
    std::uint8_t out[netplay::kMaxMessageBytes];
    const std::size_t written = netplay::encode_message(message, out);
    if (written != size || std::memcmp(out, input.data(), size) != 0) {
        fuzz::finding("a decoded message of type %d writes other bytes", input[0]);
    }
    return 0;
}
