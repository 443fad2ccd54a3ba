/*
 * Commissions one device through a gateway: keeps the project's link table and byte images of the
 * device regions, and reads, writes and validates them against the device. Each operation is
 * asynchronous: CanStart refuses while another runs or without a gateway, StartRead and StartWrite
 * set the busy flag and hook a one-shot completion handler on the image, and Finish clears the
 * flag and posts the matching event to the UI dispatcher. Per-region validated flags say whether
 * the device is known to hold the project's bytes; edits to the link table or watched images clear
 * them.
 */
#include "commissioning/norvale_commissioner.h"

#include "commissioning/link_table_codec.h"
#include "gateway/radio_messaging.h"

#include <algorithm>

namespace brevanti {

namespace {

// Block sizes in bytes: VZA settings regions move 4 at a time, the VZA link table reads 128 and
// writes 16, and the legacy-subprocessor link table writes 16.
constexpr uint8_t kVzaSettingsBlock = 4;
constexpr int kVzaLinkTableRead = 128;
constexpr int kVzaLinkTableWrite = 16;
constexpr int kLegacyLinkTableWrite = 16;

// Sets address and length together; empty bytes leave a zero-length image at the new address.
void SetImage(TEnOceanMemTable& image, uint16_t start, const TDynamicByteArray& bytes) {
    image.SetStartAddress(start);
    image.SetCount(static_cast<int>(bytes.size()));
    if (!bytes.empty())
        image.SetBytes(start, bytes);
}

int Blocks(int count, int blockSize) {
    // Ceiling division: 240 bytes in 16-byte blocks is 15 blocks; a block size of zero or less
    // counts every byte as its own block.
    return blockSize <= 0 ? count : (count + blockSize - 1) / blockSize;
}

} // namespace

TNorvaleCommissioner::TNorvaleCommissioner(TLinkTableType type) : fType(type), fLinkTable(CreateLinkTable(type)) {
    const TLinkTableFormat format = LinkTableFormat(type);
    // lttNone has no link table region, so its image is left unset.
    if (type != TLinkTableType::lttNone) {
        fLinkTableImage.SetStartAddress(format.StartAddress);
        fLinkTableImage.SetCount(format.ByteCount());
    }
    // Only the branded type has a precommissioned copy, the same size as the live table but at its
    // own address.
    if (type == TLinkTableType::lttTessaro0) {
        fPrecommLinkTableImage.SetStartAddress(kTessaroPrecommissionedLinkTableStart);
        fPrecommLinkTableImage.SetCount(format.ByteCount());
    }
    if (type == TLinkTableType::lttLegacySubprocessor)
        fLinkTableImage.SetMaxWriteByteCount(kLegacyLinkTableWrite);
    // VZA block sizes are set here and set again in SetMaxReadByteCount and SetMaxWriteByteCount,
    // so the shared values cannot replace them.
    if (type == TLinkTableType::lttVZA) {
        fLinkTableImage.SetMaxWriteByteCount(kVzaLinkTableWrite);
        for (TEnOceanMemTable* image : {&fOperatingSettings, &fPrecommissionedSettings, &fChannelZoneAssignments}) {
            image->SetMaxReadByteCount(kVzaSettingsBlock);
            image->SetMaxWriteByteCount(kVzaSettingsBlock);
        }
    }
    // Any table change leaves both the live and precommissioned copies unverified, since both are
    // encoded from fLinkTable.
    fLinkTable->OnBeforeLinkTableChange = [this] {
        fLinkTableValidated = false;
        fPrecommLinkTableValidated = false;
    };
    WatchImage(fOperatingSettings, fOperatingSettingsValidated);
    WatchImage(fPrecommissionedSettings, fPrecommissionedSettingsValidated);
    WatchImage(fChannelZoneAssignments, fChannelZoneValidated);
}

TNorvaleCommissioner::~TNorvaleCommissioner() {
    // The reset sequence, whose completion callback uses this object, is destroyed first.
    fReset.reset();
}

void TNorvaleCommissioner::WatchImage(TEnOceanMemTable& image, bool& flag) {
    // The flag is held by reference; both the image and the flag are members of this object.
    image.OnBytesChange = [&flag](TEnOceanMemTable&) { flag = false; };
}

void TNorvaleCommissioner::SetEoSerialInterface(TEnOceanSerialInterface* serialInterface) {
    fInterface = serialInterface;
    for (TEnOceanMemTable* image : {&fLinkTableImage, &fPrecommLinkTableImage, &fOperatingSettings,
                                    &fPrecommissionedSettings, &fChannelZoneAssignments})
        image->SetEnOceanSerialInterface(serialInterface);
    // The reset sequence is built for one interface, so it is rebuilt on every change; with no
    // interface there is none.
    fReset.reset();
    if (serialInterface)
        fReset = std::make_unique<TRemanSequence>(*serialInterface);
}

void TNorvaleCommissioner::SetRadioId(const TEnOceanRadioId& id) {
    fRadioId = id;
    for (TEnOceanMemTable* image : {&fLinkTableImage, &fPrecommLinkTableImage, &fOperatingSettings,
                                    &fPrecommissionedSettings, &fChannelZoneAssignments})
        image->SetRadioId(id);
}

void TNorvaleCommissioner::SetUnlockCode(const TEnOceanRemanSecurityCode& code) {
    fUnlockCode = code;
    for (TEnOceanMemTable* image : {&fLinkTableImage, &fPrecommLinkTableImage, &fOperatingSettings,
                                    &fPrecommissionedSettings, &fChannelZoneAssignments})
        image->SetUnlockCode(code);
}

void TNorvaleCommissioner::SetTiming(const TGatewayTiming& timing) {
    fTiming = timing;
    for (TEnOceanMemTable* image : {&fLinkTableImage, &fPrecommLinkTableImage, &fOperatingSettings,
                                    &fPrecommissionedSettings, &fChannelZoneAssignments})
        image->SetTiming(timing);
}

void TNorvaleCommissioner::SetMaxReadByteCount(int value) {
    for (TEnOceanMemTable* image : {&fLinkTableImage, &fPrecommLinkTableImage, &fOperatingSettings,
                                    &fPrecommissionedSettings, &fChannelZoneAssignments})
        image->SetMaxReadByteCount(value);
    // The VZA link table keeps its own read block size whatever value is set for the others.
    if (fType == TLinkTableType::lttVZA)
        fLinkTableImage.SetMaxReadByteCount(kVzaLinkTableRead);
}

void TNorvaleCommissioner::SetMaxWriteByteCount(int value) {
    for (TEnOceanMemTable* image : {&fLinkTableImage, &fPrecommLinkTableImage, &fOperatingSettings,
                                    &fPrecommissionedSettings, &fChannelZoneAssignments})
        image->SetMaxWriteByteCount(value);
    if (fType == TLinkTableType::lttVZA)
        fLinkTableImage.SetMaxWriteByteCount(kVzaLinkTableWrite);
}

void TNorvaleCommissioner::LoadConfiguration(const TDeviceConfiguration& configuration) {
    // Entries are copied and pass through AddEntry, so a merging table can end with fewer entries
    // than the configuration, and one over capacity throws. Each change also clears both link
    // table validated flags.
    fLinkTable->Clear();
    for (int k = 0; k < configuration.LinkTable->EntryCount(); ++k)
        fLinkTable->AddEntry(configuration.LinkTable->Entries(k).CreateCopy());
    const auto load = [](TEnOceanMemTable& image, const TMemoryImage& source) {
        SetImage(image, source.StartAddress, source.Bytes);
        image.SetMaxReadByteCount(source.ReadByteCount);
        image.SetMaxWriteByteCount(source.WriteByteCount);
    };
    if (fType != TLinkTableType::lttNone)
        load(fLinkTableImage, configuration.LinkTableImage);
    // The precommissioned image keeps the address and length set in the constructor; only its
    // block sizes follow the configuration.
    fPrecommLinkTableImage.SetMaxReadByteCount(configuration.LinkTableImage.ReadByteCount);
    fPrecommLinkTableImage.SetMaxWriteByteCount(configuration.LinkTableImage.WriteByteCount);
    load(fOperatingSettings, configuration.OperatingSettings);
    load(fPrecommissionedSettings, configuration.PrecommissionedSettings);
    load(fChannelZoneAssignments, configuration.ChannelZoneAssignmentsVZA);
}

// Checks busy, gateway, then region in that order; a refusal only sets fLastError and neither
// touches the busy flag nor fires an event.
bool TNorvaleCommissioner::CanStart(TEnOceanMemTable* image) {
    // Only the UI thread clears the busy flag, so waiting for it here could never succeed.
    if (fCommunicating) {
        fLastError = "another operation is in progress";
        return false;
    }
    if (!fInterface) {
        fLastError = "no gateway";
        return false;
    }
    if (image && image->IsRunning()) {
        fLastError = "the region is busy";
        return false;
    }
    return true;
}

void TNorvaleCommissioner::Finish(const TCommissionerEvent& event, const std::string& error) {
    // Without a gateway the busy flag is still cleared but no event is posted. The event is posted
    // to the UI dispatcher through PostIfAlive with a watch on fLifetime.
    fCommunicating = false;
    fLastError = error;
    if (!fInterface)
        return;
    PostIfAlive(fInterface->GetUiDispatcher(), fLifetime.Watch(), [this, event] {
        if (event)
            event(*this);
    });
}

bool TNorvaleCommissioner::StartRead(TEnOceanMemTable& image, Done done) {
    fCommunicating = true;
    // The handler is one-shot: it removes itself before calling done, so a later load on the same
    // image does not run it again.
    image.OnAfterLoadFromSource = [done](TEnOceanMemTable& sender) {
        // Clearing the handler destroys this closure: keep what it needs first.
        const Done keep = done;
        sender.OnAfterLoadFromSource = nullptr;
        keep(sender);
    };
    try {
        image.LoadFromDevice();
    } catch (const std::exception& e) {
        image.OnAfterLoadFromSource = nullptr;
        fCommunicating = false;
        fLastError = e.what();
        return false;
    }
    return true;
}

bool TNorvaleCommissioner::StartWrite(TEnOceanMemTable& image, Done done, std::function<void()> save) {
    fCommunicating = true;
    image.OnAfterSaveToSource = [this, done](TEnOceanMemTable& sender) {
        // Clearing the handler destroys this closure: keep what it needs first.
        const Done keep = done;
        TNorvaleCommissioner* self = this;
        sender.OnAfterSaveToSource = nullptr;
        // Recorded before done runs, so completion code and event handlers see this write's
        // result.
        self->fLastWriteOk = sender.LastWriteSuccessful();
        keep(sender);
    };
    try {
        save();
    } catch (const std::exception& e) {
        image.OnAfterSaveToSource = nullptr;
        fCommunicating = false;
        fLastError = e.what();
        return false;
    }
    return true;
}

TDynamicByteArray TNorvaleCommissioner::EncodedLinkTable(uint16_t& start) const {
    TDynamicByteArray bytes;
    // The encoder chooses the start address as well as the bytes; start is written through the
    // reference.
    EncodeLinkTable(fType, *fLinkTable, start, bytes);
    return bytes;
}

bool TNorvaleCommissioner::ReadLinkTable() {
    if (fType == TLinkTableType::lttNone) {
        fLastError = "the device type has no link table";
        return false;
    }
    if (!CanStart(&fLinkTableImage))
        return false;
    const TLinkTableFormat format = LinkTableFormat(fType);
    // A zero-filled buffer of the full format size sets the length to read, e.g. 400 bytes for the
    // branded table.
    SetImage(fLinkTableImage, format.StartAddress, TDynamicByteArray(size_t(format.ByteCount()), 0));
    return StartRead(fLinkTableImage, [this](TEnOceanMemTable& image) {
        std::string error;
        bool ok = image.LastReadSuccessful();
        if (!ok)
            error = image.GetLastReadResult().ErrorText;
        // A table that does not decode is a failed read: it must never stand for an empty table.
        else if (!DecodeLinkTable(fType, image.GetImage(), *fLinkTable, error))
            ok = false;
        // Assigned after decoding: filling fLinkTable through its Clear or AddEntry clears this
        // flag via OnBeforeLinkTableChange.
        fLinkTableValidated = ok;
        Finish(OnAfterLinkTableRead, ok ? "" : error);
    });
}

bool TNorvaleCommissioner::WriteLinkTable() {
    if (fType == TLinkTableType::lttNone) {
        fLastError = "the device type has no link table";
        return false;
    }
    if (!CanStart(&fLinkTableImage))
        return false;
    uint16_t start = 0;
    const TDynamicByteArray bytes = EncodedLinkTable(start);
    // The image takes the encoder's address and length in place of the format's full region.
    SetImage(fLinkTableImage, start, bytes);
    // Cleared before writing so a failed write never leaves the table marked verified; only a
    // validation sets it again.
    fLinkTableValidated = false;
    const bool legacy = fType == TLinkTableType::lttLegacySubprocessor;
    return StartWrite(
        fLinkTableImage,
        [this](TEnOceanMemTable& image) {
            Finish(OnAfterLinkTableWrite, image.LastWriteSuccessful() ? "" : image.GetLastWriteResult().ErrorText);
        },
        [this, legacy] {
            // Legacy-subprocessor devices are written through their own save routine; every other
            // type uses the plain save.
            if (legacy)
                fLinkTableImage.SaveAsLegacyControllerWithSubprocessorLinkTable();
            else
                fLinkTableImage.SaveToDevice(false);
        });
}

bool TNorvaleCommissioner::ValidateLinkTable() {
    if (fType == TLinkTableType::lttNone) {
        fLastError = "the device type has no link table";
        return false;
    }
    if (!CanStart(&fLinkTableImage))
        return false;
    uint16_t start = 0;
    const TDynamicByteArray expected = EncodedLinkTable(start);
    SetImage(fLinkTableImage, start, expected);
    return StartRead(fLinkTableImage, [this, expected, start](TEnOceanMemTable& image) {
        const bool readOk = image.LastReadSuccessful();
        const TDynamicByteArray read = image.GetImage();
        // Legacy-subprocessor tables are compared by their own equality rule; other types must
        // match byte for byte.
        const bool equal = fType == TLinkTableType::lttLegacySubprocessor
                               ? DynamicByteArraysEqualAsLegacyControllerWithSubLinkTables(read, expected)
                               : DynamicByteArraysEqual(read, expected);
        // The image is put back to the encoded table whatever the device returned, so it keeps
        // standing for the project.
        SetImage(image, start, expected);
        fLinkTableValidated = readOk && equal;
        // A read failure's text takes precedence over the mismatch message.
        Finish(OnAfterLinkTableValidationRequest, !readOk ? image.GetLastReadResult().ErrorText
                                                  : equal ? ""
                                                          : "the link table read back differs from the one written");
    });
}

bool TNorvaleCommissioner::WritePrecommissionedLinkTable() {
    if (fType != TLinkTableType::lttTessaro0) {
        fLastError = "only branded tables have a precommissioned copy";
        return false;
    }
    if (!CanStart(&fPrecommLinkTableImage))
        return false;
    uint16_t start = 0;
    // The encoder's start is ignored: the copy always goes to the precommissioned address.
    SetImage(fPrecommLinkTableImage, kTessaroPrecommissionedLinkTableStart, EncodedLinkTable(start));
    fPrecommLinkTableValidated = false;
    return StartWrite(
        fPrecommLinkTableImage,
        [this](TEnOceanMemTable& image) {
            Finish(OnAfterPrecommLinkTableWrite,
                   image.LastWriteSuccessful() ? "" : image.GetLastWriteResult().ErrorText);
        },
        [this] { fPrecommLinkTableImage.SaveToDevice(false); });
}

bool TNorvaleCommissioner::ValidatePrecommissionedLinkTable() {
    if (fType != TLinkTableType::lttTessaro0) {
        fLastError = "only branded tables have a precommissioned copy";
        return false;
    }
    if (!CanStart(&fPrecommLinkTableImage))
        return false;
    uint16_t start = 0;
    const TDynamicByteArray expected = EncodedLinkTable(start);
    SetImage(fPrecommLinkTableImage, kTessaroPrecommissionedLinkTableStart, expected);
    return StartRead(fPrecommLinkTableImage, [this, expected](TEnOceanMemTable& image) {
        const bool readOk = image.LastReadSuccessful();
        // Compared byte for byte, since only branded tables reach here.
        const bool equal = image.GetImage() == expected;
        SetImage(image, kTessaroPrecommissionedLinkTableStart, expected);
        fPrecommLinkTableValidated = readOk && equal;
        Finish(OnAfterPrecommLinkTableValidationRequest, !readOk ? image.GetLastReadResult().ErrorText
                                                         : equal ? ""
                                                                 : "the precommissioned table differs");
    });
}

bool TNorvaleCommissioner::ReadRegion(TEnOceanMemTable& image, bool& flag, const TCommissionerEvent* event) {
    if (!CanStart(&image))
        return false;
    // Reading an empty region is refused, unlike writing or validating one.
    if (image.GetCount() == 0) {
        fLastError = "the region is empty";
        return false;
    }
    return StartRead(image, [this, &flag, event](TEnOceanMemTable& read) {
        // A successful read makes the image equal the device, so the flag is simply the read
        // result.
        flag = read.LastReadSuccessful();
        Finish(*event, flag ? "" : read.GetLastReadResult().ErrorText);
    });
}

bool TNorvaleCommissioner::WriteRegion(TEnOceanMemTable& image, bool& flag, const TCommissionerEvent* event,
                                       bool legacyDelay) {
    if (!CanStart(&image))
        return false;
    // Cleared before any return, including the empty case below, because only validation proves a
    // write.
    flag = false;
    if (image.GetCount() == 0) {
        // Nothing to write: the event still comes.
        fCommunicating = true;
        fLastWriteOk = true;
        Finish(*event, "");
        return true;
    }
    return StartWrite(
        image,
        [this, event](TEnOceanMemTable& written) {
            Finish(*event, written.LastWriteSuccessful() ? "" : written.GetLastWriteResult().ErrorText);
        },
        [&image, legacyDelay] { image.SaveToDevice(legacyDelay); });
}

bool TNorvaleCommissioner::Validate(TEnOceanMemTable& image, bool& flag, const TCommissionerEvent* event) {
    if (!CanStart(&image))
        return false;
    if (image.GetCount() == 0) {
        // An empty region holds nothing that could differ.
        fCommunicating = true;
        flag = true;
        Finish(*event, "");
        return true;
    }
    // Snapshot of the project's bytes, taken before the read overwrites the image.
    const TDynamicByteArray expected = image.GetImage();
    return StartRead(image, [this, &flag, event, expected](TEnOceanMemTable& read) {
        const bool readOk = read.LastReadSuccessful();
        const bool equal = read.GetImage() == expected;
        // The image holds the project's bytes again whatever came back.
        if (!equal)
            read.SetBytes(read.GetStartAddress(), expected);
        flag = readOk && equal;
        std::string error;
        if (!readOk)
            error = read.GetLastReadResult().ErrorText;
        else if (!equal)
            error = "the bytes read back differ from the ones written";
        Finish(*event, error);
    });
}

bool TNorvaleCommissioner::ReadOperatingSettings() {
    return ReadRegion(fOperatingSettings, fOperatingSettingsValidated, &OnAfterOperatingSettingsRead);
}

bool TNorvaleCommissioner::WriteOperatingSettings() {
    // Legacy-subprocessor and VZA devices get the extra controller delay on settings writes.
    const bool legacyDelay = fType == TLinkTableType::lttLegacySubprocessor || fType == TLinkTableType::lttVZA;
    return WriteRegion(fOperatingSettings, fOperatingSettingsValidated, &OnAfterOperatingSettingsWrite, legacyDelay);
}

bool TNorvaleCommissioner::ValidateOperatingSettings() {
    return Validate(fOperatingSettings, fOperatingSettingsValidated, &OnAfterOperatingSettingsValidationRequest);
}

bool TNorvaleCommissioner::ReadPrecommissionedSettings() {
    return ReadRegion(fPrecommissionedSettings, fPrecommissionedSettingsValidated, &OnAfterPrecommissionedSettingsRead);
}

bool TNorvaleCommissioner::WritePrecommissionedSettings() {
    return WriteRegion(fPrecommissionedSettings, fPrecommissionedSettingsValidated,
                       &OnAfterPrecommissionedSettingsWrite, false);
}

bool TNorvaleCommissioner::ValidatePrecommissionedSettings() {
    return Validate(fPrecommissionedSettings, fPrecommissionedSettingsValidated,
                    &OnAfterPrecommissionedSettingsValidationRequest);
}

bool TNorvaleCommissioner::ReadChannelZoneAssignmentsVZA() {
    // Checked before CanStart, so this error wins over a busy or missing gateway.
    if (fType != TLinkTableType::lttVZA) {
        fLastError = "only VZA devices have channel/zone assignments";
        return false;
    }
    return ReadRegion(fChannelZoneAssignments, fChannelZoneValidated, &OnAfterChannelZoneAssignmentsVZARead);
}

bool TNorvaleCommissioner::WriteChannelZoneAssignmentsVZA() {
    if (fType != TLinkTableType::lttVZA) {
        fLastError = "only VZA devices have channel/zone assignments";
        return false;
    }
    return WriteRegion(fChannelZoneAssignments, fChannelZoneValidated, &OnAfterChannelZoneAssignmentsVZAWrite, false);
}

bool TNorvaleCommissioner::ValidateChannelZoneAssignmentsVZA() {
    if (fType != TLinkTableType::lttVZA) {
        fLastError = "only VZA devices have channel/zone assignments";
        return false;
    }
    return Validate(fChannelZoneAssignments, fChannelZoneValidated, &OnAfterChannelZoneAssignmentsVZAValidationRequest);
}

bool TNorvaleCommissioner::ResetDevice() {
    // CanStart fails first when there is no interface, and SetEoSerialInterface builds fReset
    // whenever one is set.
    if (!CanStart(nullptr) || !fReset)
        return false;
    fCommunicating = true;
    fLastResetSent = false;
    // ID and code are copied so the steps use the values current at start, even if the setters run
    // during the sequence.
    const TEnOceanRadioId id = fRadioId;
    const TEnOceanRemanSecurityCode code = fUnlockCode;
    const TEnOceanSecurityLevelFormat level;
    const TCommissioningTiming& t = fCommissioningTiming;
    // Each step sends its command and then waits its pause: unlock, start learn, stop learn, then
    // lock with no pause.
    std::vector<TRemanStep> steps{
        {"unlock", [=](TEnOceanSerialInterface& g) { SysExUnlock(g, code, id, level); }, t.ResetAfterUnlock},
        {"learn start",
         [=](TEnOceanSerialInterface& g) {
             SysExRemoteLearn(g, TEnOceanEEP{}, TRemoteLearnBehavior::rlbStartLearn, id, level);
         },
         t.ResetAfterLearnStart},
        {"learn stop",
         [=](TEnOceanSerialInterface& g) {
             SysExRemoteLearn(g, TEnOceanEEP{}, TRemoteLearnBehavior::rlbStopLearn, id, level);
         },
         t.ResetAfterLearnStop},
        {"lock", [=](TEnOceanSerialInterface& g) { SysExLock(g, code, id, level); }, std::chrono::milliseconds(0)},
    };
    // Completion updates state and calls OnAfterReset directly, not through Finish.
    fReset->Start(std::move(steps), [this](bool ok, const std::string& error) {
        fLastResetSent = ok;
        fCommunicating = false;
        fLastError = error;
        if (OnAfterReset)
            OnAfterReset(*this);
    });
    return true;
}

std::chrono::milliseconds TNorvaleCommissioner::ReadWorstCase(const TEnOceanMemTable& image) const {
    const TGatewayTiming t = fTiming.value_or(fInterface ? fInterface->GetTiming() : TGatewayTiming{});
    // Each block costs a request and an answer: 240 bytes in 16-byte blocks is 15 blocks, each
    // counted twice as answer window plus outbound delay, on top of unlock, lock, two outbound
    // delays and the margin.
    const int blocks = Blocks(image.GetCount(), image.GetMaxReadByteCount());
    return t.RemanUnlockPause + t.RemanLockPause + 2 * t.OutboundTimeDelay +
           blocks * 2 * (t.FlashReadAnswerWindow + t.OutboundTimeDelay) + fCommissioningTiming.DeadlineMargin;
}

std::chrono::milliseconds TNorvaleCommissioner::WriteWorstCase(const TEnOceanMemTable& image, bool legacyDelay) const {
    const TGatewayTiming t = fTiming.value_or(fInterface ? fInterface->GetTiming() : TGatewayTiming{});
    const int blockSize = image.GetMaxWriteByteCount();
    const int blocks = Blocks(image.GetCount(), blockSize);
    // One telegram plus one per 8 bytes of block, so 16-byte blocks take 3 telegrams; a block size
    // of zero or less gives 1 telegram and one block per byte.
    const int telegrams = 1 + Blocks(blockSize, 8);
    auto total = t.RemanUnlockPause + t.RemanLockPause + 2 * t.OutboundTimeDelay +
                 blocks * (telegrams * t.OutboundTimeDelay + t.FlashWritePause) + fCommissioningTiming.DeadlineMargin;
    if (legacyDelay)
        total += t.LegacyControllerDelay + 2 * t.OutboundTimeDelay + t.FlashWritePause;
    return total;
}

std::chrono::milliseconds TNorvaleCommissioner::LegacyLinkTableWriteWorstCase() const {
    const TGatewayTiming t = fTiming.value_or(fInterface ? fInterface->GetTiming() : TGatewayTiming{});
    // Legacy link table writes go entry by entry: kEntryCount entries of three telegrams and a
    // flash pause each, after unlock, lock, the controller delay and four telegrams.
    return t.RemanUnlockPause + t.RemanLockPause + t.LegacyControllerDelay + 4 * t.OutboundTimeDelay +
           TNorvaleLegacyLinkTableWriteThread::kEntryCount * (3 * t.OutboundTimeDelay + t.FlashWritePause) +
           fCommissioningTiming.DeadlineMargin;
}

std::chrono::milliseconds TNorvaleCommissioner::ResetWorstCase() const {
    const TGatewayTiming t = fTiming.value_or(fInterface ? fInterface->GetTiming() : TGatewayTiming{});
    const TCommissioningTiming& c = fCommissioningTiming;
    // Three step pauses plus one outbound delay for each of the four steps; the lock step has no
    // pause.
    return c.ResetAfterUnlock + c.ResetAfterLearnStart + c.ResetAfterLearnStop + 4 * t.OutboundTimeDelay +
           c.DeadlineMargin;
}

} // namespace brevanti
