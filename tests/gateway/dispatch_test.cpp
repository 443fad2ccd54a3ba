/*
 * Unit tests of the message router driven through TRouterFixture. They check which packet kinds
 * become client messages and which stay in the inbound queue, and how chained remote-management
 * answers reassemble under reordering, repeats, staleness, foreign telegrams and time-outs.
 * Further tests cover client registration, filtering and notification, field rules on clients, the
 * locked collections and the transmitter list, and clients churning on several threads while
 * traffic flows. Every test but one moves the fixture's manual clock instead of waiting.
 */
#include "gateway/dispatch_fixture.h"

#include "gateway/enocean_collections.h"
#include "gateway/transmitter_list.h"
#include "radio/cdm_message.h"
#include "radio/enocean_errors.h"
#include "radio/telegram_rmcc.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace brevanti {
namespace {

using namespace std::chrono_literals;
using testing::AnswerTelegrams;
using testing::FlashReadAnswer;
using testing::RadioPacket;
using testing::TCountingClient;
using testing::TRouterFixture;

const TEnOceanRadioId kDeviceA = Uint32ToRadioId(0x0181A2B3);
const TEnOceanRadioId kDeviceB = Uint32ToRadioId(0x05112233);

// A remote-command packet carrying an RMCC telegram with the ping-answer function code, addressed
// to broadcast.
std::unique_ptr<TPacketESP3> RemoteCommandPacket() {
    auto packet = std::make_unique<TPacketRemoteCommand>();
    TTelegramRMCC rmcc;
    rmcc.SetFunctionNumber(TRemoteMgmtCommandCode::rmccPingAnswer);
    packet->LoadCommandTelegram(rmcc, kBroadcastRadioId, false);
    return packet;
}

TEST(Router, EachPacketKindGoesWhereItBelongs) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TPacketESP3>()> packet;
        TEnOceanMessageType kind; // emtUnknown: no message
        // Whether Receive leaves a copy in the inbound queue. That happens for the response, which
        // is copied even though it is handled, and for the packets the router does not take.
        bool inInbound;
    } const cases[] = {
        {"response", [] { return std::make_unique<TPacketResponse>(); }, TEnOceanMessageType::emtResponse, true},
        {"common command", [] { return std::make_unique<TPacketCommonCmdNoData>(TCommonCommandCode::ccRdVersion); },
         TEnOceanMessageType::emtCommonCommand, false},
        {"remote command", RemoteCommandPacket, TEnOceanMessageType::emtRemoteCommand, false},
        {"rps", [] { return RadioPacket("F6300181A2B330"); }, TEnOceanMessageType::emtRadioTelegram, false},
        {"4bs", [] { return RadioPacket("A5082846800181A2B300"); }, TEnOceanMessageType::emtRadioTelegram, false},
        {"vld", [] { return RadioPacket("D2AA0181A2B300"); }, TEnOceanMessageType::emtRadioTelegram, false},
        {"gp complete data", [] { return RadioPacket("B2AA0181A2B300"); }, TEnOceanMessageType::emtRadioTelegram,
         false},
        {"1bs", [] { return RadioPacket("D5090181A2B300"); }, TEnOceanMessageType::emtUnknown, true},
        {"sys_ex payload without prefix", [] { return RadioPacket("C541000000000000000181A2B38F"); },
         TEnOceanMessageType::emtUnknown, true},
        {"single-telegram answer", [] { return RadioPacket("C54002004606A508283C0181A2B38F"); },
         TEnOceanMessageType::emtSysEx, false},
        {"function without a class", [] { return RadioPacket("C54000049990000000000181A2B38F"); },
         TEnOceanMessageType::emtUnknown, false},
    };
    for (const auto& c : cases) {
        // A fresh fixture and client per case keep counts from carrying over between cases.
        TRouterFixture f;
        TCountingClient client;
        client.SetMessageRouter(f.Router);
        f.Receive(*c.packet());
        EXPECT_EQ(client.Count(), c.kind == TEnOceanMessageType::emtUnknown ? 0 : 1) << c.name;
        if (client.Count() == 1)
            EXPECT_EQ(client.Take()->GetMessageType(), c.kind) << c.name;
        EXPECT_EQ(f.InboundCount(), c.inInbound ? 1 : 0) << c.name;
        // No case may leave a reassembly pending, not even the single-telegram answer.
        EXPECT_EQ(f.Router->GetPendingMessageCount(), 0) << c.name;
    }
}

TEST(Router, ChainedAnswerReassemblesInAnyArrivalOrder) {
    struct Case {
        const char* name;
        std::vector<int> order; // telegram indices as they arrive
    } const cases[] = {
        {"in order", {0, 1, 2, 3}},
        {"payload before prefix", {2, 3, 0, 1}},
        {"reversed", {3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        TRouterFixture f;
        TCountingClient client;
        client.SetMessageRouter(f.Router);
        const auto answer = FlashReadAnswer(28); // four telegrams
        // 28 payload bytes need four telegrams, as the assertion checks.
        const auto packets = AnswerTelegrams(*answer, kDeviceA, 3);
        ASSERT_EQ(packets.size(), 4u);
        for (int index : c.order) {
            // Checked before each arrival, so no order may deliver anything before its last
            // telegram.
            EXPECT_EQ(client.Count(), 0) << c.name;
            f.Receive(*packets[size_t(index)]);
        }
        ASSERT_EQ(client.Count(), 1) << c.name;
        const auto message = client.Take();
        ASSERT_EQ(message->GetMessageType(), TEnOceanMessageType::emtSysEx);
        EXPECT_EQ(message->GetSysExMessage()->GetPayloadBytes(), answer->GetPayloadBytes()) << c.name;
        EXPECT_EQ(message->GetSenderId(), kDeviceA);
        // 0x40 is the default RSSI that AnswerTelegrams gives every packet.
        EXPECT_EQ(message->GetRSSI(), 0x40);
        EXPECT_EQ(f.Router->GetPendingMessageCount(), 0) << c.name;
        // Only a duplicate that arrived after completion is left for the other readers of the inbound queue.
        EXPECT_LE(f.InboundCount(), 1) << c.name;
    }
}

TEST(Router, StaleOrRepeatedPartsNeverCompleteAnAnswer) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        // (telegram index, ms to wait before it arrives)
        std::vector<std::pair<int, int>> arrivals;
        bool delivered;
    } const cases[] = {
        {"parts within the chain period", {{2, 0}, {3, 0}, {0, 900}, {1, 0}}, true},
        // Parts heard before the chain period began are leftovers of an earlier answer with the same SEQ.
        {"waiting parts older than the chain period", {{2, 0}, {3, 0}, {0, 1001}, {1, 0}}, false},
        // A part that comes twice means two answers with one SEQ are mixed: which copy belongs to which is unknown.
        {"a part twice", {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}}, false},
        // A second first telegram while the message is unfinished: a repeater's copy and the next answer overlap.
        {"a first telegram twice", {{0, 0}, {1, 0}, {0, 0}, {2, 0}, {3, 0}, {1, 0}, {2, 0}, {3, 0}}, false},
        {"the next answer after the chain period", {{0, 0}, {1, 0}, {0, 1001}, {1, 0}, {2, 0}, {3, 0}}, true},
    };
    for (const auto& c : cases) {
        TRouterFixture f;
        TCountingClient client;
        client.SetMessageRouter(f.Router);
        // Every arrival in a case is a packet from this one chain, so "twice" means an identical
        // copy arrives again.
        const auto packets = AnswerTelegrams(*FlashReadAnswer(28), kDeviceA, 3);
        for (const auto& [index, wait] : c.arrivals) {
            f.Clock->Advance(milliseconds(wait));
            f.Receive(*packets[size_t(index)]);
        }
        EXPECT_EQ(client.Count(), c.delivered ? 1 : 0) << c.name;
    }
}

TEST(Router, ForeignTelegramsAreNotTaken) {
    TRouterFixture f;
    TCountingClient client;
    client.SetMessageRouter(f.Router);
    const auto answer = FlashReadAnswer(12);
    // A 12-byte answer takes two telegrams. otherSeq has the same sender and a different SEQ, and
    // otherSender has the same SEQ and a different sender.
    const auto mine = AnswerTelegrams(*answer, kDeviceA, 1);
    const auto otherSeq = AnswerTelegrams(*FlashReadAnswer(12, 0x80), kDeviceA, 2);
    const auto otherSender = AnswerTelegrams(*FlashReadAnswer(12, 0x90), kDeviceB, 1);
    f.Receive(*otherSeq[1]);
    f.Receive(*otherSender[1]);
    f.Receive(*mine[0]);
    EXPECT_EQ(client.Count(), 0);
    // Both foreign parts wait in the inbound queue. The reassembly started by mine[0] does not
    // take them.
    EXPECT_EQ(f.InboundCount(), 2);
    f.Receive(*mine[1]);
    ASSERT_EQ(client.Count(), 1);
    EXPECT_EQ(client.Take()->GetSysExMessage()->GetPayloadBytes(), answer->GetPayloadBytes());
    // Still 2 after completion: the foreign parts stay queued, and no telegram of mine ends up in
    // the queue.
    EXPECT_EQ(f.InboundCount(), 2);
}

TEST(Router, NewestWaitingCopyWinsOverLeftoversOfAnOlderMessage) {
    TRouterFixture f;
    TCountingClient client;
    client.SetMessageRouter(f.Router);
    // Both answers share sender and SEQ 1. Each 20-byte answer takes three telegrams.
    const auto older = AnswerTelegrams(*FlashReadAnswer(20, 0xA0), kDeviceA, 1);
    const auto newer = AnswerTelegrams(*FlashReadAnswer(20, 0x10), kDeviceA, 1);
    // The older message lost its prefix; its payload telegrams wait in the inbound queue, then the newer message's
    // payload overtakes its own prefix.
    f.Receive(*older[1]);
    f.Receive(*older[2]);
    f.Receive(*newer[1]);
    f.Receive(*newer[2]);
    f.Receive(*newer[0]);
    ASSERT_EQ(client.Count(), 1);
    EXPECT_EQ(client.Take()->GetSysExMessage()->GetPayloadBytes(), FlashReadAnswer(20, 0x10)->GetPayloadBytes());
    // The older message's two payload telegrams are the ones left in the inbound queue.
    EXPECT_EQ(f.InboundCount(), 2);
}

TEST(Router, InterleavedChainsOfTwoSendersBothComplete) {
    TRouterFixture f;
    TCountingClient client;
    client.SetMessageRouter(f.Router);
    const auto a = AnswerTelegrams(*FlashReadAnswer(36, 0x00), kDeviceA, 2);
    const auto b = AnswerTelegrams(*FlashReadAnswer(36, 0x40), kDeviceB, 2);
    // B arrives in order while A arrives in reverse, one telegram of each per step, so the two
    // chains are pending at the same time.
    for (size_t i = 0; i < a.size(); ++i) {
        f.Receive(*b[i]);
        f.Receive(*a[a.size() - 1 - i]);
    }
    ASSERT_EQ(client.Count(), 2);
    std::vector<TEnOceanRadioId> senders;
    for (int i = 0; i < 2; ++i) {
        const auto message = client.Take();
        EXPECT_TRUE(message->GetSysExMessage()->GetValid());
        senders.push_back(message->GetSenderId());
    }
    // B's chain ends first: A's prefix comes last.
    EXPECT_EQ(senders, (std::vector<TEnOceanRadioId>{kDeviceB, kDeviceA}));
    // Every telegram of both chains went into a reassembly, and none was left queued.
    EXPECT_EQ(f.InboundCount(), 0);
}

TEST(Router, IncompleteMessageTimesOutAndLateTelegramsStayQueued) {
    TRouterFixture f;
    TCountingClient client;
    client.SetMessageRouter(f.Router);
    const auto packets = AnswerTelegrams(*FlashReadAnswer(20), kDeviceA, 1);
    f.Receive(*packets[0]);
    f.Receive(*packets[1]);
    EXPECT_EQ(f.Router->GetPendingMessageCount(), 1);
    // At 2999 ms an explicit expiry pass keeps the reassembly, 1 ms short of the 3000 ms timeout.
    f.Clock->Advance(2999ms);
    f.Router->ExpirePendingMessages();
    EXPECT_EQ(f.Router->GetPendingMessageCount(), 1);
    f.Clock->Advance(2ms);
    // At 3001 ms, receiving alone, with no explicit expiry pass, drops the pending reassembly. The
    // late third telegram completes nothing and goes to the inbound queue.
    f.Receive(*packets[2]);
    EXPECT_EQ(f.Router->GetPendingMessageCount(), 0);
    EXPECT_EQ(client.Count(), 0);
    EXPECT_EQ(f.InboundCount(), 1);
    EXPECT_EQ(f.Router->GetStatistics().TimedOut, 1u);
}

TEST(Router, WorkerDropsTimedOutReassembliesOnItsOwn) {
    // A 50 ms timeout on the real clock. No test code ever calls ExpirePendingMessages here.
    TRouterFixture f(50ms, true);
    const auto packets = AnswerTelegrams(*FlashReadAnswer(20), kDeviceA, 1);
    f.Receive(*packets[0]);
    ASSERT_EQ(f.Router->GetPendingMessageCount(), 1);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // Polls for up to 2 s of real time for the router's own worker to drop the reassembly.
    while (f.Router->GetPendingMessageCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(f.Router->GetPendingMessageCount(), 0);
}

TEST(Router, GenericProfileTeachInChainBecomesAChainedDataMessage) {
    TRouterFixture f;
    TCountingClient client;
    client.SetMessageRouter(f.Router);
    TCdm_GpTeachInRequest request;
    request.SetManufacturerId(0x00B);
    // Three temperature channels make the request span two telegrams, as the assertion checks.
    for (int i = 0; i < 3; ++i)
        request.AddSuppliedChannel(TGenericProfileDataChannelDefn(TGenericProfileDataSignalType::gpdsTemperature));
    request.SetSeq(1);
    request.SetSenderId(kDeviceB);
    ASSERT_EQ(request.Count(), 2);
    // The second telegram arrives first, yet one message still results.
    f.Receive(*RadioPacket(request.GetTelegrams(1).GetTelegramBytes()));
    f.Receive(*RadioPacket(request.GetTelegrams(0).GetTelegramBytes()));
    ASSERT_EQ(client.Count(), 1);
    const auto message = client.Take();
    // A teach-in chain comes out as chained data carrying a CDM message, not as SysEx.
    ASSERT_EQ(message->GetMessageType(), TEnOceanMessageType::emtChainedData);
    EXPECT_EQ(message->GetSenderId(), kDeviceB);
    EXPECT_EQ(dynamic_cast<const TCdm_GpTeachInRequest&>(*message->GetCdmMessage()).SuppliedChannelCount(), 3);
}

TEST(Clients, RegistrationFilteringAndNotification) {
    TRouterFixture f;
    TCountingClient all, quiet, strong, fromA;
    for (auto* client : {&all, &quiet, &strong, &fromA}) {
        client->SetMessageRouter(f.Router);
        f.Router->RegisterClient(*client); // twice: still one entry
    }
    EXPECT_EQ(f.Router->GetClientCount(), 4);
    // Sets up three filters: quiet stops listening, strong passes only RSSI values from 50 upward,
    // as its counts show, and fromA needs both its sender and the broadcast destination.
    quiet.SetListening(false);
    strong.GetMessageFilter().SetRSSI(50);
    fromA.GetMessageFilter().AddSender(kDeviceA);
    fromA.GetMessageFilter().AddDestination(kBroadcastRadioId);

    f.Receive(*RadioPacket("F6300181A2B330", kBroadcastRadioId, 50));
    f.Receive(*RadioPacket("F6100511223330", kBroadcastRadioId, 51));
    // Addressed to id 9 rather than broadcast, and its RSSI of 20 is below strong's limit.
    f.Receive(*RadioPacket("F6700181A2B330", Uint32ToRadioId(9), 20));

    EXPECT_EQ(all.Count(), 3);
    EXPECT_EQ(quiet.Count(), 0);
    EXPECT_EQ(strong.Count(), 2);
    // Only one of the three packets passes both of fromA's lists.
    EXPECT_EQ(fromA.Count(), 1);
    // Arrival order is kept.
    EXPECT_EQ(all.Take(0)->GetTelegram()->GetMessageData(0), 0x30);
    EXPECT_EQ(all.Take(0)->GetTelegram()->GetMessageData(0), 0x10);

    // One notification per message offered, filtered or not, on the UI thread.
    f.Ui.ProcessEvents();
    // Notifications count messages offered, not messages kept: strong holds 2 messages but was
    // notified 3 times. A client that is not listening gets none.
    EXPECT_EQ(all.Notifications, 3);
    EXPECT_EQ(quiet.Notifications, 0);
    EXPECT_EQ(strong.Notifications, 3);

    // Unregistered before the UI thread ran them: never called back.
    f.Receive(*RadioPacket("F6300181A2B330"));
    // Unregistering twice is harmless. The notification already queued for this client never runs
    // after it.
    f.Router->UnRegisterClient(all);
    f.Router->UnRegisterClient(all);
    f.Ui.ProcessEvents();
    EXPECT_EQ(all.Notifications, 3);
    EXPECT_EQ(strong.Notifications, 4);
    EXPECT_EQ(f.Router->GetClientCount(), 3);
    {
        // Registered by SetMessageRouter and removed again by the destructor's Detach.
        TCountingClient shortLived;
        shortLived.SetMessageRouter(f.Router);
        EXPECT_EQ(f.Router->GetClientCount(), 4);
    }
    EXPECT_EQ(f.Router->GetClientCount(), 3);

    // Shutdown drops every remaining registration.
    f.Router->Shutdown();
    EXPECT_EQ(f.Router->GetClientCount(), 0);
}

TEST(Clients, FieldsKeepTheirRules) {
    TEnOceanSerialInterfaceClient client;
    // 2047 is the largest id accepted, 2^11 - 1. 2048 throws with this exact message and leaves
    // the stored value unchanged.
    client.SetManufacturerId(2047);
    try {
        client.SetManufacturerId(2048);
        FAIL();
    } catch (const EInvalidEnOceanData& e) {
        EXPECT_STREQ(e.what(), "Invalid Manufacturer ID");
    }
    EXPECT_EQ(client.GetManufacturerId(), 2047);
    // A negative channel reads back as 0.
    client.SetChannel(-3);
    EXPECT_EQ(client.GetChannel(), 0);
    client.SetRadioId(kDeviceA);
    // The 32-bit id fills the first four bytes in reversed order, 0x0181A2B3 giving B3 A2 81 01,
    // and the other four are zero. Going the other way copies the first four bytes unchanged.
    EXPECT_EQ(client.GetRadioId64(), (TEnOceanRadioId64Bit{0xB3, 0xA2, 0x81, 0x01, 0, 0, 0, 0}));
    client.SetRadioId64({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(client.GetRadioId(), (TEnOceanRadioId{1, 2, 3, 4}));
    // Every client gets its own UID, even a temporary one.
    EXPECT_NE(TEnOceanSerialInterfaceClient().GetUID(), client.GetUID());
}

TEST(Collections, CriticalListsAndTransmitters) {
    TCriticalRadioIdList ids;
    ids.Lock()->Add(kDeviceA);
    ids.Lock()->Add(kDeviceB);
    // Add keeps duplicates. After adding A, B and A, Delete removes the first A, which leaves B at
    // index 0 and A at index 1.
    ids.Lock()->Add(kDeviceA);
    ids.Lock()->Delete(kDeviceA);
    EXPECT_EQ(ids.Lock()->Count(), 2);
    EXPECT_EQ(ids.Lock()->IndexOf(kDeviceA), 1);
    EXPECT_EQ(ids.Lock()->IndexOf(kNoRadioId), -1);

    TCriticalByteArray bytes;
    bytes.Lock()->Add(7);
    // New entries added by SetCount are zero. ClearEntries zeroes the values but keeps the count
    // at 3, so byte 0 goes from 7 to 0.
    bytes.Lock()->SetCount(3);
    EXPECT_EQ(bytes.Lock()->GetBytes(2), 0);
    bytes.Lock()->ClearEntries();
    EXPECT_EQ(bytes.Lock()->Count(), 3);
    EXPECT_EQ(bytes.Lock()->GetBytes(0), 0);

    TCriticalEEPList eeps;
    eeps.Lock()->SetCount(2);
    // Entries added by SetCount read as 00-00-00.
    EXPECT_EQ(eeps.Lock()->GetEEPs(1).AsString(), "00-00-00");

    TEnOceanMessageFilter filter;
    filter.AddSender(kDeviceA);
    filter.SetRSSI(40);
    const auto copy = filter.CreateCopy();
    // The copy does not follow the original: after Clear the original's RSSI is back at 255 while
    // the copy keeps 40 and its sender.
    filter.Clear();
    EXPECT_EQ(copy->GetRSSI(), 40);
    EXPECT_EQ(copy->GetSenders().Lock()->Count(), 1);
    EXPECT_EQ(filter.GetRSSI(), 255);

    TEnOceanTransmitterList transmitters;
    const auto now = TPacketClock::now();
    // UpdateTransmitter returns the entry's index. B's second update reuses entry 0 and replaces
    // its RSSI with 65 and its RORG with 0xD2.
    EXPECT_EQ(transmitters.UpdateTransmitter(kDeviceB, now, 70, 0xF6), 0);
    EXPECT_EQ(transmitters.UpdateTransmitter(kDeviceA, now, 40, 0xA5), 1);
    EXPECT_EQ(transmitters.UpdateTransmitter(kDeviceB, now, 65, 0xD2), 0);
    EXPECT_EQ(transmitters.Count(), 2);
    EXPECT_EQ(transmitters.GetItems(0).GetRORG(), 0xD2);
    // A's id, 0x0181A2B3, is numerically below B's, so A comes first.
    transmitters.SortByRadioId();
    EXPECT_EQ(transmitters.GetItems(0).GetRadioId(), kDeviceA);
    // The highest RSSI sorts first, so B at 65 leads A at 40. ReverseList then puts A first.
    transmitters.SortByRSSI();
    EXPECT_EQ(transmitters.GetItems(0).GetLastRSSI(), 65);
    transmitters.ReverseList();
    EXPECT_EQ(transmitters.GetItems(0).GetLastRSSI(), 40);
    transmitters.DeleteTransmitter(kDeviceA);
    EXPECT_EQ(transmitters.IndexOfTransmitter(kDeviceA), -1);
    // The remaining entry, B, has never identified its firmware.
    EXPECT_FALSE(transmitters.GetItems(0).FirmwareIdentified());
}

// Clients come and go on several threads while the receive path delivers: no race, no call after unregistering.
TEST(Clients, ManyClientsRegisterAndUnregisterWhileTrafficFlows) {
    TRouterFixture f;
    std::atomic<bool> done{false};
    // A jthread joins when destroyed, so churners.clear() waits for every thread once done is set.
    std::vector<std::jthread> churners;
    for (int t = 0; t < 5; ++t) {
        churners.emplace_back([&, t] {
            // Seeded by thread index, so each thread repeats its own sequence of picks.
            std::mt19937 random(static_cast<uint32_t>(t));
            std::vector<std::unique_ptr<TCountingClient>> clients(10);
            while (!done) {
                auto& slot = clients[random() % clients.size()];
                // Each pick flips a random slot between a fresh registered client and nothing.
                // Detach comes before reset, while the router may be delivering.
                if (slot) {
                    slot->Detach();
                    slot.reset();
                } else {
                    slot = std::make_unique<TCountingClient>();
                    // A random RSSI filter leaves some clients receiving and others filtering
                    // everything out.
                    slot->GetMessageFilter().SetRSSI(static_cast<uint8_t>(random()));
                    slot->SetMessageRouter(f.Router);
                }
            }
        });
    }
    const auto answer = FlashReadAnswer(20);
    for (int i = 0; i < 300; ++i) {
        f.Receive(*RadioPacket("F6300181A2B330"));
        // SEQ alternates between 1 and 2, so neighbouring answers never share a SEQ, and each
        // round completes exactly one answer.
        f.Receive(AnswerTelegrams(*answer, kDeviceA, 1 + i % 2));
        // Notifications run on this thread while other threads add and remove clients.
        f.Ui.ProcessEvents();
    }
    done = true;
    churners.clear();
    // All threads have joined and their clients have detached in their destructors, so the final
    // event pass may call no one and the router must hold no clients.
    f.Ui.ProcessEvents();
    EXPECT_EQ(f.Router->GetClientCount(), 0);
    EXPECT_EQ(f.Router->GetStatistics().Completed, 300u);
}

} // namespace
} // namespace brevanti
