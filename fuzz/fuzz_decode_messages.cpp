// Bytes from the line: through one packet broker into the message router and reassembly (decode --messages), with
// every packet's telegram and every delivered message described as the command line describes them.
#include "app/cli/cli_messages.h"

#include "radio/esp3_broker.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brevanti;
    size_t described = 0;
    cli::TMessageDecoder decoder(
        [&](const TEnOceanMessage& message) { described += cli::MessageToJson(message).size(); });
    TEnOceanPacketBroker broker;
    broker.OnPacketReceived = [&](TEnOceanPacketBroker&, const TPacketESP3& packet) {
        described += cli::TelegramToJson(packet).size();
        decoder.Receive(packet);
    };
    // In two deliveries, so that a frame split between reads is part of what is tried.
    const size_t half = size / 2;
    broker.AddBytes(data, half);
    broker.AddBytes(data + half, size - half);
    decoder.Finish();
    return described == static_cast<size_t>(-1) ? 1 : 0;
}
