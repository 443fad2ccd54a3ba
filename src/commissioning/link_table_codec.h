#pragma once

#include "commissioning/link_tables.h"
#include "radio/conversion_utils.h" // DynamicByteArraysEqual and the legacy comparison
#include "radio/enocean_ids.h"

#include <cstdint>
#include <string>

namespace brevanti {

// The bytes one entry occupies in the format of `type`; zeros of the entry size for an entry of another class.
TDynamicByteArray EncodeLinkTableEntry(TLinkTableType type, const TEnOceanLinkEntry& entry);

// Writes the table into an image of the format's size at the format's address (start and bytes are set).
// Entries in order from the start, every remaining byte 00. Nothing for lttNone (an empty image).
void EncodeLinkTable(TLinkTableType type, const TEnOceanLinkTable& table, uint16_t& startAddress,
                     TDynamicByteArray& bytes);

// Reads the table back from an image of the format's region. A slot whose sender is 00000000 or FFFFFFFF (erased
// memory) is empty. False, with the table cleared and the reason in `error`, when the image is not the format's
// region or a slot cannot be decoded: a table that did not decode must never be taken for an empty one.
bool DecodeLinkTable(TLinkTableType type, const TDynamicByteArray& bytes, TEnOceanLinkTable& table, std::string& error);

} // namespace brevanti
