/*
 * Checks the press counter, whose AddPress reports when a press completes three presses of one
 * radio ID within 5000 ms. The first test replays scripted presses into a fresh counter per case
 * and collects the indexes where AddPress returned true. The second uses RecordCount to show when
 * other senders' stale records are dropped.
 */
#include "appcore/press_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevanti {
namespace {

TEST(PressCounter, ThreePressesOfOneSenderWithinTheWindowIdentifyIt) {
    // Each press: sender 'a' or 'b' and its time in ms; the result lists the presses that identified their sender.
    struct Press {
        char Sender;
        int64_t At;
    };
    // Edges traced: 0, 2500, 5000 identifies at index 2, so exactly 5000 ms fits, while 5001 does
    // not. Presses 3000 ms apart never fit three in the window. "the window slides" identifies at
    // 8000 with 4000 and 6000. A fourth quick press identifies again rather than starting a new
    // count.
    struct Case {
        const char* Name;
        std::vector<Press> Presses;
        std::vector<size_t> Identified;
    } cases[] = {
        {"three presses a second apart", {{'a', 0}, {'a', 1000}, {'a', 2000}}, {2}},
        {"two presses", {{'a', 0}, {'a', 1000}}, {}},
        {"first and third exactly 5000 ms apart", {{'a', 0}, {'a', 2500}, {'a', 5000}}, {2}},
        {"first and third 5001 ms apart", {{'a', 0}, {'a', 2500}, {'a', 5001}}, {}},
        {"three seconds apart never", {{'a', 0}, {'a', 3000}, {'a', 6000}, {'a', 9000}, {'a', 12000}}, {}},
        {"the window slides", {{'a', 0}, {'a', 4000}, {'a', 6000}, {'a', 8000}}, {3}},
        {"after a long pause it starts again", {{'a', 0}, {'a', 1000}, {'a', 20000}, {'a', 21000}, {'a', 22000}}, {4}},
        {"interleaved senders count apart",
         {{'a', 0}, {'b', 100}, {'a', 200}, {'b', 300}, {'b', 400}, {'a', 500}},
         {4, 5}},
        {"a fourth quick press identifies again", {{'a', 0}, {'a', 100}, {'a', 200}, {'a', 300}}, {2, 3}},
    };
    for (const Case& c : cases) {
        TPressCounter counter;
        std::vector<size_t> identified;
        for (size_t i = 0; i < c.Presses.size(); ++i) {
            // The two letters map to two distinct radio IDs.
            const uint32_t id = c.Presses[i].Sender == 'a' ? 0xFEF00001u : 0xFEF00002u;
            if (counter.AddPress(Uint32ToRadioId(id), c.Presses[i].At))
                identified.push_back(i);
        }
        EXPECT_EQ(identified, c.Identified) << c.Name;
    }
}

TEST(PressCounter, StaleRecordsOfOtherSendersGoUnlessAnIdentificationStopsTheWalk) {
    const TEnOceanRadioId a = Uint32ToRadioId(0xFEF00001), b = Uint32ToRadioId(0xFEF00002);
    TPressCounter counter;
    counter.AddPress(a, 0);
    // b's press at 10000 finds a's press from 0 beyond the window and removes it.
    counter.AddPress(b, 10000);
    EXPECT_EQ(counter.RecordCount(), 1u) << "a's only press is 10 s old";

    // b's record stands before a's; a's third press ends the walk before it reaches b's stale record.
    counter.AddPress(a, 11000);
    counter.AddPress(a, 11100);
    EXPECT_EQ(counter.RecordCount(), 2u);
    // 11000 to 16000 is exactly 5000 ms, so the third press identifies; b's record, 6000 ms old by
    // then, survives because the walk stopped.
    EXPECT_TRUE(counter.AddPress(a, 16000));
    EXPECT_EQ(counter.RecordCount(), 2u);
    // At 30000, b's record from 10000 is stale and goes, leaving one record.
    counter.AddPress(a, 30000);
    EXPECT_EQ(counter.RecordCount(), 1u);
}

} // namespace
} // namespace brevanti
