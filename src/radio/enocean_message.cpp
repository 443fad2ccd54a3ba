/*
 * Wraps received content in a TEnOceanMessage envelope and builds radio telegram objects from
 * radio packets. A packet goes through CreateFromPacket, which picks a CreateAs method by the
 * packet's dynamic type. A radio packet is handed to CreateRadioTelegramForPacket, chosen by its
 * first data byte, and becomes emtRadioTelegram, or emtRadioPacket if no telegram class reads that
 * RORG. Each CreateAs method fills in the kind, timestamp, sender, destination and RSSI that its
 * content provides, and CreateCopy rebuilds an owning envelope of the same kind.
 */
#include "radio/enocean_message.h"

#include "radio/enocean_errors.h"
#include "radio/telegram_4bs.h"
#include "radio/telegram_generic_profile.h"
#include "radio/telegram_msc.h"
#include "radio/telegram_rps.h"
#include "radio/telegram_ute.h"
#include "radio/telegram_vld.h"

namespace brevanti {

namespace {

// Returns 0 for an empty payload, which then goes down the same switch as any other RORG byte.
uint8_t RorgOf(const TPacketESP3& packet) {
    const auto data = packet.GetData();
    return data.empty() ? 0 : data[0];
}

} // namespace

// Lists the same eight RORGs that CreateRadioTelegramForPacket builds telegrams for, so the two
// must be changed together.
bool IsEnvelopedRORG(uint8_t rorg) {
    switch (static_cast<TEnOceanRORG>(rorg)) {
    case TEnOceanRORG::roRPS:
    case TEnOceanRORG::ro4BS:
    case TEnOceanRORG::roMSC:
    case TEnOceanRORG::roGpCompleteData:
    case TEnOceanRORG::roGpTeachInReq:
    case TEnOceanRORG::roUTE:
    case TEnOceanRORG::roVLD:
    case TEnOceanRORG::roGpSelectiveData:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<TRadioTelegram> CreateRadioTelegramForPacket(const TPacketESP3& packet) {
    switch (static_cast<TEnOceanRORG>(RorgOf(packet))) {
    case TEnOceanRORG::ro4BS: {
        const auto data = packet.GetData();
        // Bit 3 (0x08) of the fifth payload byte decides the class. Example: data[4] = 0x08 gives
        // TTelegram4BS, while 0x00, or a payload shorter than five bytes, gives
        // TTelegram4BSTeachIn.
        const bool learnBitSet = data.size() > 4 && (data[4] & 0x08) != 0;
        if (learnBitSet)
            return std::make_unique<TTelegram4BS>(packet);
        return std::make_unique<TTelegram4BSTeachIn>(packet);
    }
    case TEnOceanRORG::roGpTeachInReq:
        return std::make_unique<TTelegramGpTeachInRequest>(packet);
    case TEnOceanRORG::roGpCompleteData:
        return std::make_unique<TTelegramGpCompleteData>(packet);
    case TEnOceanRORG::roGpSelectiveData:
        return std::make_unique<TTelegramGpSelectiveData>(packet);
    case TEnOceanRORG::roMSC:
        return std::make_unique<TTelegramMSC>(packet);
    case TEnOceanRORG::roVLD:
        return std::make_unique<TTelegramVLD>(packet);
    case TEnOceanRORG::roUTE:
        return std::make_unique<TTelegramUTE>(packet);
    case TEnOceanRORG::roRPS:
        return std::make_unique<TTelegramRPS>(packet);
    default:
        return nullptr;
    }
}

// The time taken here only lasts for an empty envelope; every CreateAs method replaces it with the
// content's timestamp.
TEnOceanMessage::TEnOceanMessage(bool ownsObject) : fTimeStamp(TPacketClock::now()), fOwnsObject(ownsObject) {}

// Once the delegated constructor has run, an exception from CreateFromPacket still runs the
// destructor, which frees the owned packet.
TEnOceanMessage::TEnOceanMessage(std::unique_ptr<TPacketESP3> packet) : TEnOceanMessage(true) {
    if (!packet)
        throw EInvalidEnOceanData("TEnOceanMessage: Invalid EnOcean message type");
    fOwnedPacket = std::move(packet);
    CreateFromPacket(*fOwnedPacket);
    // A radio packet lives on as its telegram only.
    if (fMessageType == TEnOceanMessageType::emtRadioTelegram)
        fOwnedPacket.reset();
}

TEnOceanMessage::TEnOceanMessage(std::unique_ptr<TSysExMessage> message) : TEnOceanMessage(true) {
    if (!message)
        throw EInvalidEnOceanData("TEnOceanMessage: Invalid EnOcean message type");
    fSysEx = std::move(message);
    CreateAsSysEx(*fSysEx);
}

TEnOceanMessage::TEnOceanMessage(std::unique_ptr<TCdmMessage> message) : TEnOceanMessage(true) {
    if (!message)
        throw EInvalidEnOceanData("TEnOceanMessage: Invalid EnOcean message type");
    fOwnedCdm = std::move(message);
    CreateAsCdm(*fOwnedCdm);
}

// With ownsObject false, fPacket points at the caller's packet. With true, the envelope reads its
// own copy and, for a radio telegram, drops that copy once the telegram is built.
TEnOceanMessage::TEnOceanMessage(const TPacketESP3& packet, bool ownsObject) : TEnOceanMessage(ownsObject) {
    if (ownsObject) {
        fOwnedPacket = packet.CreateCopy();
        CreateFromPacket(*fOwnedPacket);
        if (fMessageType == TEnOceanMessageType::emtRadioTelegram)
            fOwnedPacket.reset();
    } else {
        CreateFromPacket(packet);
    }
}

TEnOceanMessage::TEnOceanMessage(const TSysExMessage& message, bool ownsObject) : TEnOceanMessage(ownsObject) {
    // The envelope keeps its own copy either way, so the content never depends on the caller's object.
    fSysEx = message.CreateCopy();
    CreateAsSysEx(*fSysEx);
}

// fCdm points either at the owned copy or at the caller's message; only the owned copy is freed
// with the envelope.
TEnOceanMessage::TEnOceanMessage(const TCdmMessage& message, bool ownsObject) : TEnOceanMessage(ownsObject) {
    if (ownsObject) {
        fOwnedCdm = message.CreateCopy();
        CreateAsCdm(*fOwnedCdm);
    } else {
        CreateAsCdm(message);
    }
}

TEnOceanMessage::~TEnOceanMessage() = default;

// The first matching test wins. A packet of none of these four classes raises EInvalidEnOceanData.
void TEnOceanMessage::CreateFromPacket(const TPacketESP3& packet) {
    if (dynamic_cast<const TPacketCommonCommand*>(&packet))
        CreateAsCommonCommand(packet);
    else if (dynamic_cast<const TPacketResponse*>(&packet))
        CreateAsResponse(packet);
    else if (dynamic_cast<const TPacketAbstractSecurityRadio*>(&packet))
        CreateAsRadioTelegramData(packet);
    else if (dynamic_cast<const TPacketRemoteCommand*>(&packet))
        CreateAsRemoteCommand(packet);
    else
        throw EInvalidEnOceanData("TEnOceanMessage: Invalid EnOcean message type");
}

// Common commands and responses set no sender, destination or RSSI here, so those keep the
// envelope defaults.
void TEnOceanMessage::CreateAsCommonCommand(const TPacketESP3& packet) {
    fMessageType = TEnOceanMessageType::emtCommonCommand;
    fTimeStamp = packet.GetTimeStamp();
    fPacket = &packet;
}

void TEnOceanMessage::CreateAsResponse(const TPacketESP3& packet) {
    fMessageType = TEnOceanMessageType::emtResponse;
    fTimeStamp = packet.GetTimeStamp();
    fPacket = &packet;
}

void TEnOceanMessage::CreateAsRemoteCommand(const TPacketESP3& packet) {
    // This reference cast cannot fail, because CreateFromPacket only calls this method for a
    // TPacketRemoteCommand.
    const auto& command = dynamic_cast<const TPacketRemoteCommand&>(packet);
    fMessageType = TEnOceanMessageType::emtRemoteCommand;
    fTimeStamp = packet.GetTimeStamp();
    fSenderId = command.GetSenderId();
    fDestinationId = command.GetDestinationId();
    fRSSI = command.GetRSSI();
    fPacket = &packet;
}

// Destination and RSSI come from the packet and the sender from the telegram, so a packet without
// a telegram keeps sender 00000000. In the telegram case fPacket stays null, so GetPacket returns
// nullptr.
void TEnOceanMessage::CreateAsRadioTelegramData(const TPacketESP3& packet) {
    const auto& radio = dynamic_cast<const TPacketAbstractSecurityRadio&>(packet);
    fTimeStamp = packet.GetTimeStamp();
    fDestinationId = radio.GetDestinationId();
    fRSSI = radio.GetRSSI();
    auto telegram = CreateRadioTelegramForPacket(packet);
    if (!telegram) {
        // A RORG without a telegram class keeps the packet under a kind of its own.
        fMessageType = TEnOceanMessageType::emtRadioPacket;
        fPacket = &packet;
        return;
    }
    fMessageType = TEnOceanMessageType::emtRadioTelegram;
    fSenderId = telegram->GetSenderId();
    fTelegram = std::move(telegram);
}

// Stores no pointer: the constructor has already put the message into fSysEx, which
// GetSysExMessage reads.
void TEnOceanMessage::CreateAsSysEx(const TSysExMessage& message) {
    fMessageType = TEnOceanMessageType::emtSysEx;
    fTimeStamp = message.GetTimeStamp();
    fSenderId = message.GetSenderId();
    fDestinationId = message.GetDestinationId();
    fRSSI = message.GetRSSI();
}

void TEnOceanMessage::CreateAsCdm(const TCdmMessage& message) {
    fMessageType = TEnOceanMessageType::emtChainedData;
    fTimeStamp = message.GetTimeStamp();
    fSenderId = message.GetSenderId();
    fDestinationId = message.GetDestinationId();
    fRSSI = message.GetRSSI();
    fCdm = &message;
}

// The copy always owns its content. SysEx and chained data go through the owning constructors, a
// telegram is copied, and every other kind copies the packet and points fPacket at that copy. The
// shared fields are copied last so they override what the constructors derived, which keeps a
// destination set through SetDestinationId and the handled flag.
std::unique_ptr<TEnOceanMessage> TEnOceanMessage::CreateCopy() const {
    std::unique_ptr<TEnOceanMessage> copy;
    switch (fMessageType) {
    case TEnOceanMessageType::emtUnknown:
        throw EInvalidEnOceanData("TEnOceanMessage.CreateCopy: Invalid EnOcean message type");
    case TEnOceanMessageType::emtSysEx:
        copy = std::make_unique<TEnOceanMessage>(fSysEx->CreateCopy());
        break;
    case TEnOceanMessageType::emtChainedData:
        copy = std::make_unique<TEnOceanMessage>(fCdm->CreateCopy());
        break;
    case TEnOceanMessageType::emtRadioTelegram: {
        copy = std::make_unique<TEnOceanMessage>(true);
        copy->fMessageType = fMessageType;
        auto telegram = fTelegram->CreateCopy();
        // The telegram copy comes back under a more general pointer type and is narrowed to
        // TRadioTelegram before the copy takes ownership.
        copy->fTelegram.reset(static_cast<TRadioTelegram*>(telegram.release()));
        break;
    }
    default:
        copy = std::make_unique<TEnOceanMessage>(true);
        copy->fMessageType = fMessageType;
        copy->fOwnedPacket = fPacket->CreateCopy();
        copy->fPacket = copy->fOwnedPacket.get();
        break;
    }
    copy->fHandled = fHandled;
    copy->fTimeStamp = fTimeStamp;
    copy->fSenderId = fSenderId;
    copy->fDestinationId = fDestinationId;
    copy->fRSSI = fRSSI;
    return copy;
}

} // namespace brevanti
