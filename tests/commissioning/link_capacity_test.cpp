#include "commissioning/link_capacity.h"
#include "project_builder.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using test::ProjectBuilder;

// The count must agree with the table an upload builds, also while senders have no radio ID yet: otherwise a link
// accepted today fails the upload once the senders are identified.
TEST(LinkCapacity, TheCountIsTheUploadsTableAlsoBeforeSendersHaveRadioIds) {
    struct Case {
        const char* Name;
        TLinkTableType Type;
        int Rockers;
        std::vector<std::pair<int, int>> Links; // rocker channel position -> output position, per rocker
        int Entries;
    };
    const auto merging = TLinkTableType::lttLegacySubprocessor;
    const auto plain = TLinkTableType::lttLegacyNoSubprocessor;
    const auto branded = TLinkTableType::lttTessaro0;
    const Case cases[] = {
        {"paddles A and B merge in the merging table", merging, 1, {{1, 1}, {2, 1}}, 1},
        {"the plain table keeps both", plain, 1, {{1, 1}, {2, 1}}, 2},
        {"two senders never merge", merging, 2, {{1, 1}}, 2},
        {"branded table merges paddles into one output", branded, 2, {{1, 1}, {2, 1}}, 2},
        {"branded table keeps outputs apart", branded, 1, {{1, 1}, {1, 2}}, 2},
        {"no table", TLinkTableType::lttNone, 3, {{1, 1}}, 0},
    };
    for (const Case& c : cases) {
        ProjectBuilder project;
        TDbDevice& receiver = project.Add("ctl", c.Type, 0x01000001, test::Outputs(2));
        std::vector<TDbDevice*> rockers;
        for (int i = 0; i < c.Rockers; ++i) {
            rockers.push_back(&project.Add("rocker " + std::to_string(i), TLinkTableType::lttNone, 0, test::Rocker()));
            for (const auto& [from, to] : c.Links)
                project.Link(*rockers.back(), from, receiver, to);
        }
        const TLinkTableFill before = LinkTableFillFor(receiver, project.Devices);
        EXPECT_EQ(before.Entries, c.Entries) << c.Name << ": senders without radio IDs";
        for (size_t i = 0; i < rockers.size(); ++i)
            rockers[i]->SetBaseRadioId(Uint32ToRadioId(0x0180A200 + uint32_t(i)));
        EXPECT_EQ(LinkTableFillFor(receiver, project.Devices).Entries, c.Entries) << c.Name << ": identified";
        if (c.Type != TLinkTableType::lttNone) {
            const auto upload = BuildDeviceConfiguration(receiver.GetDeviceUID(), project.Devices);
            ASSERT_TRUE(upload.Configuration) << c.Name;
            EXPECT_EQ(upload.Configuration->LinkTable->EntryCount(), c.Entries) << c.Name << ": the upload's table";
        }
        EXPECT_EQ(before.Capacity, c.Type == TLinkTableType::lttNone ? 0 : LinkTableFormat(c.Type).MaxEntries);
    }
}

TEST(LinkCapacity, OnlyALinkThatNeedsAnEntryBeyondTheTableIsAnOverflow) {
    ProjectBuilder project;
    TDbDevice& receiver = project.Add("ctl", TLinkTableType::lttLegacySubprocessor, 0x01000001, test::Outputs(1));
    TDbDevice& other = project.Add("other ctl", TLinkTableType::lttLegacySubprocessor, 0x01000002, test::Outputs(1));
    std::vector<TDbDevice*> rockers;
    for (int i = 0; i < 21; ++i)
        rockers.push_back(
            &project.Add("rocker", TLinkTableType::lttNone, i % 2 ? 0x0180A200 + uint32_t(i) : 0, test::Rocker()));
    for (int i = 0; i < 20; ++i)
        project.Link(*rockers[size_t(i)], 1, receiver, 1);
    auto link = [&](const TDbDevice& sender, int position, const TDbDevice& to) {
        return TProjectLinkRef{sender.Channels().Items(position).GetUID(), to.Channels().Items(1).GetUID()};
    };
    EXPECT_EQ(LinkTableFillFor(receiver, project.Devices).Entries, 20);
    EXPECT_FALSE(LinkTableOverflowFor(project.Devices, {}));

    const auto full = LinkTableOverflowFor(project.Devices, {link(*rockers[20], 1, receiver)});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Receiver, &receiver);
    EXPECT_EQ(full->Fill.Entries, 21);
    EXPECT_EQ(full->Fill.Capacity, 20);
    // Paddle B of a linked rocker merges into its entry; another receiver has room; the link already made adds none.
    EXPECT_FALSE(LinkTableOverflowFor(project.Devices, {link(*rockers[0], 2, receiver)}));
    EXPECT_FALSE(LinkTableOverflowFor(project.Devices, {link(*rockers[20], 1, other)}));
    EXPECT_FALSE(LinkTableOverflowFor(project.Devices, {link(*rockers[3], 1, receiver)}));
    // Both directions of one drop at once: the one into the full table decides.
    const auto both =
        LinkTableOverflowFor(project.Devices, {link(*rockers[20], 1, other), link(*rockers[20], 1, receiver)});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->Receiver, &receiver);

    // A file may bring a table that is over already: what merges still goes, a further entry does not.
    project.Link(*rockers[20], 1, receiver, 1);
    EXPECT_TRUE(LinkTableFillFor(receiver, project.Devices).Overflows());
    EXPECT_FALSE(LinkTableOverflowFor(project.Devices, {link(*rockers[1], 2, receiver)}));
    TDbDevice& late = project.Add("late rocker", TLinkTableType::lttNone, 0x0180B000, test::Rocker());
    EXPECT_TRUE(LinkTableOverflowFor(project.Devices, {link(late, 1, receiver)}));
}

} // namespace
} // namespace brevanti
