/*
 * Holds the byte image every telegram owns, plus the tail layout shared by variable-length radio
 * telegrams. TTelegram keeps the bytes in fTelegram. Its bounds-checked helpers ByteAt, PutByte,
 * PutBits, RadioIdAt and PutRadioId sit under the derived accessors, so reads past the image give
 * a fallback and writes there are dropped. TRadioTelegram maps DB_0-style data indices, the
 * trailing sender ID and the status byte onto the end of the image. Its data accessors raise
 * EInvalidEnOceanData for indices outside the data count.
 */
#include "radio/telegram.h"

#include "radio/enocean_errors.h"
#include "radio/packet_esp3.h"

#include <cmath>

namespace brevanti {

// ---------------------------------------------------------------------------------------------------------------------
// TTelegram

TTelegram::TTelegram(const TPacketESP3& packet) : fTelegram(packet.GetData()) {}

void TTelegram::Assign(const TTelegram& source) {
    if (&source != this)
        fTelegram = source.fTelegram;
}

std::string TTelegram::AsHexString() const {
    std::string text;
    // Each byte takes two hex digits plus a separator, so seven bytes need 20 characters.
    text.reserve(fTelegram.size() * 3);
    for (size_t i = 0; i < fTelegram.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += BytesToHex(&fTelegram[i], 1);
    }
    return text;
}

json TTelegram::AsJSONArray() const {
    return DynamicByteArrayToJSONArray(fTelegram);
}

bool TTelegram::FromJSONArray(const json& array) {
    if (!array.is_array())
        return false;
    fTelegram.assign(array.size(), 0);
    for (size_t i = 0; i < array.size(); ++i) {
        const json& element = array[i];
        // Whole numbers are read through int64_t, so both -1 and 300 are caught by the range
        // check.
        if (element.is_number_unsigned() || element.is_number_integer()) {
            const auto value = element.get<int64_t>();
            if (value < 0 || value > 255)
                return false;
            fTelegram[i] = static_cast<uint8_t>(value);
        } else if (element.is_number_float()) {
            const double value = element.get<double>();
            // The negated comparison also rejects NaN; 12.0 is stored as 12, while 12.5 fails the
            // floor test.
            if (!(value >= 0 && value <= 255) || std::floor(value) != value)
                return false;
            fTelegram[i] = static_cast<uint8_t>(value);
        } else {
            return false;
        }
    }
    return true;
}

uint8_t TTelegram::ByteAt(int index, uint8_t fallback) const {
    return index >= 0 && index < GetCount() ? fTelegram[static_cast<size_t>(index)] : fallback;
}

void TTelegram::PutByte(int index, uint8_t value) {
    if (index >= 0 && index < GetCount())
        fTelegram[static_cast<size_t>(index)] = value;
}

void TTelegram::PutBits(int index, uint8_t mask, uint8_t value) {
    // Example: byte F0, mask 0C, value 04 gives (F0 & F3) | 04 = F4. At an index outside the
    // image, ByteAt reads 0 and PutByte drops the write.
    PutByte(index, static_cast<uint8_t>((ByteAt(index) & ~mask) | (value & mask)));
}

TEnOceanRadioId TTelegram::RadioIdAt(int index) const {
    if (index < 0 || index + 4 > GetCount())
        return kNoRadioId;
    TEnOceanRadioId id;
    for (int i = 0; i < 4; ++i)
        id[static_cast<size_t>(3 - i)] = fTelegram[static_cast<size_t>(index + i)];
    return id;
}

void TTelegram::PutRadioId(int index, const TEnOceanRadioId& radioId) {
    if (index < 0 || index + 4 > GetCount())
        return;
    for (int i = 0; i < 4; ++i)
        fTelegram[static_cast<size_t>(index + i)] = radioId[static_cast<size_t>(3 - i)];
}

void TTelegram::ResetTo(int size, uint8_t rorg) {
    fTelegram.assign(static_cast<size_t>(size), 0);
    // A size of 0 leaves an empty image and drops the RORG.
    if (size > 0)
        fTelegram[0] = rorg;
}

// ---------------------------------------------------------------------------------------------------------------------
// TRadioTelegram

void TRadioTelegram::SetRORG(TEnOceanRORG value) {
    if (fTelegram.empty())
        fTelegram.push_back(0);
    fTelegram[0] = static_cast<uint8_t>(value);
}

uint8_t TRadioTelegram::GetVariableData(int index, const char* indexError) const {
    const int count = VariableDataCount();
    if (index < 0 || index >= count)
        throw EInvalidEnOceanData(indexError);
    // Indices count back from the byte just before the sender. For a 10-byte image the count is 4:
    // index 0 reads byte 4 and index 3 reads byte 1.
    return ByteAt(count - index);
}

void TRadioTelegram::SetVariableData(int index, uint8_t value, const char* indexError) {
    const int count = VariableDataCount();
    if (index < 0 || index >= count)
        throw EInvalidEnOceanData(indexError);
    PutByte(count - index, value);
}

TEnOceanRadioId TRadioTelegram::GetTrailingSenderId() const {
    // Six bytes are the least that hold RORG, four sender bytes and status. With n = 6 the sender
    // is at bytes 1..4 and there are no data bytes.
    return GetCount() >= 6 ? RadioIdAt(GetCount() - 5) : kNoRadioId;
}

void TRadioTelegram::SetTrailingSenderId(const TEnOceanRadioId& radioId) {
    if (GetCount() >= 6)
        PutRadioId(GetCount() - 5, radioId);
}

uint8_t TRadioTelegram::GetTrailingStatus() const {
    return GetCount() >= 6 ? ByteAt(GetCount() - 1) : 0;
}

void TRadioTelegram::SetTrailingStatus(uint8_t value) {
    if (GetCount() >= 6)
        PutByte(GetCount() - 1, value);
}

} // namespace brevanti
