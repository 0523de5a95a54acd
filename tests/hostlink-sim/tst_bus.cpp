// The pure parts of the simulated bus: bit rates, the SJA1000 acceptance filter, records.
#include <hostlinksim/bus.h>

#include <gtest/gtest.h>

using namespace hostlinksim;

namespace {

// Bit timing, frame length, stuffing, arbitration order, acceptance filtering and record layout
// are checked here as plain functions, without sockets or an adapter. The helper below builds the
// frames that most of the tests feed to them; the length code comes from the size of the vector,
// so a remote frame is given filler bytes to state its length. Expected numbers are worked out by
// hand from the CAN frame format and the SJA1000 registers. The last test combines the length
// rules to bound the demo's traffic.
BusFrame frame(uint32_t id, bool ext, bool rtr, std::vector<uint8_t> data)
{
    BusFrame f;
    f.id = id;
    f.extended = ext;
    f.remote = rtr;
    f.dataLen = uint8_t(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        f.data[i] = data[i];
    return f;
}

} // namespace

TEST(BusBitRate, FromBtrPairs)
{
    struct Case
    {
        uint8_t btr0, btr1;
        double rate;
    };
    // The rates fit a time base of 8 MHz divided by the prescaler and by the time quanta in a bit.
    // For 0x00/0x1C the prescaler is 1 and a bit has 1 + 13 + 2 = 16 quanta, so 8000000 / 16 =
    // 500000. For 0xBF/0xFF it is 64 and 1 + 16 + 8 = 25 quanta, so 8000000 / 1600 = 5000. Each
    // register field holds its value minus one.
    const Case cases[] = {
        {0x00, 0x14, 1000000},
        {0x00, 0x16, 800000},
        {0x00, 0x1C, 500000},
        {0x01, 0x1C, 250000},
        {0x03, 0x1C, 125000},
        {0x04, 0x1C, 100000},
        {0x09, 0x1C, 50000},
        {0x18, 0x1C, 20000},
        {0x31, 0x1C, 10000},
        {0xBF, 0xFF, 5000},
        // Jump width (BTR0 bits 6..7) and triple sampling (BTR1 bit 7) do not change the rate.
        {0xC0, 0x14, 1000000},
        {0x00, 0x94, 1000000},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(bitRate(c.btr0, c.btr1), c.rate) << std::hex << int(c.btr0) << "/" << int(c.btr1);
}

TEST(BusFrameBits, WithTheStuffBitsTheFramesOwnBitsNeed)
{
    struct Case
    {
        const char *what;
        BusFrame frame;
        unsigned unstuffed, stuff;
    };
    std::vector<uint8_t> eights(8, 0x11);
    // Without stuff bits a standard frame has 47 bits plus 8 for each data byte, and an extended
    // one 67 plus the same. Both figures include 13 bits that are not stuffed: the CRC delimiter,
    // two acknowledge bits, seven end-of-frame bits and three of intermission. So 8 bytes give 47
    // + 64 = 111. A remote frame states a length but carries no data and stays at 47 or 67.
    const Case cases[] = {
        // 19 dominant bits and a CRC of 0: 34 dominant bits, a stuff bit after every 5.
        {"std 0x000, no data", frame(0x000, false, false, {}), 47, 6},
        {"std 0x7FF, no data", frame(0x7FF, false, false, {}), 47, 3},
        {"std 0x0C0, 1 byte", frame(0x0C0, false, false, {0x01}), 55, 3},
        {"std 0x123, 8 bytes", frame(0x123, false, false, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
         111, 1},
        {"std 0x555, alternating", frame(0x555, false, false, std::vector<uint8_t>(8, 0x55)), 111, 1},
        {"std 0x000, 8 zero bytes", frame(0x000, false, false, std::vector<uint8_t>(8, 0x00)), 111, 16},
        {"std 0x7FF, 8 bytes 0xFF", frame(0x7FF, false, false, std::vector<uint8_t>(8, 0xFF)), 111, 15},
        {"std remote 0x123, length 4", frame(0x123, false, true, {0, 0, 0, 0}), 47, 0},
        {"ext 0x00000000, no data", frame(0x0, true, false, {}), 67, 7},
        {"ext 0x1FFFFFFF, 8 bytes 0xFF", frame(0x1FFFFFFF, true, false, std::vector<uint8_t>(8, 0xFF)), 131,
         18},
        {"ext remote 0x12345678, length 8",
         frame(0x12345678 & 0x1FFFFFFF, true, true, std::vector<uint8_t>(8, 0)), 67, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(unstuffedFrameBits(c.frame), c.unstuffed) << c.what;
        EXPECT_EQ(frameBits(c.frame), c.unstuffed + c.stuff) << c.what;
    }
}

TEST(BusFrameBits, ZeroToEightBytes)
{
    // Standard 0x7E0 with bytes 0x3C and extended 0x18DB33F1 with bytes 0x0F: total bits by length.
    const unsigned standard[9] = {51, 58, 66, 74, 82, 89, 97, 107, 130};
    // The totals do not grow by a steady 8 or more: extended frames take 128 bits with 6 bytes but
    // 124 with 7. Each length has a different CRC, and its bits can need more or fewer stuff bits.
    const unsigned extended[9] = {69, 78, 89, 93, 102, 108, 128, 124, 133};
    for (uint8_t n = 0; n <= 8; ++n) {
        EXPECT_EQ(frameBits(frame(0x7E0, false, false, std::vector<uint8_t>(n, 0x3C))), standard[n])
            << int(n);
        EXPECT_EQ(frameBits(frame(0x18DB33F1, true, false, std::vector<uint8_t>(n, 0x0F))), extended[n])
            << int(n);
        // Never more than the worst case: one stuff bit per 4 bits after the first.
        const BusFrame f = frame(0x7E0, false, false, std::vector<uint8_t>(n, 0x3C));
        // 34 + 8 * n is the region from start of frame to CRC, the part that is stuffed. With 8
        // bytes it has 98 bits, so at most 97 / 4 = 24 stuff bits and 135 in total; the frame
        // above takes 130.
        EXPECT_LE(frameBits(f), unstuffedFrameBits(f) + (34 + 8 * n - 1) / 4);
    }
}

TEST(BusFrameBits, LengthCodeAboveEightCarriesEightBytes)
{
    BusFrame f = frame(0x123, false, false, std::vector<uint8_t>(8, 0x11));
    // The code is raised after the frame is built, so the data stays at 8 bytes. Length codes 9 to
    // 15 are legal in classical CAN and mean 8 bytes. Multiplying the code by 8 would give 47 +
    // 120 = 167 bits instead of 111.
    f.dataLen = 15;
    EXPECT_EQ(unstuffedFrameBits(f), 111u);
    // The region comes back without its stuff bits: 34 + 64 = 98.
    EXPECT_EQ(stuffedRegionBits(f).size(), 98u);
}

TEST(BusStuffing, WorstCaseAndPlainPatterns)
{
    // Spaces are skipped, so the patterns can be grouped for reading without changing the count.
    auto bits = [](const char *text) {
        std::vector<bool> b;
        for (const char *p = text; *p; ++p)
            if (*p != ' ') b.push_back(*p == '1');
        return b;
    };
    struct Case
    {
        const char *pattern;
        unsigned stuff;
    };
    // A stuff bit has the opposite value of the run it ends and counts as the first bit of the
    // next run. That is why four equal bits are enough after the first five. The worst case has 33
    // bits, and (33 - 1) / 4 = 8. In "1111100000" the inserted 0 and the first four zeros make the
    // second run, so the last zero follows a second stuff bit.
    const Case cases[] = {
        {"0000", 0},
        {"00000", 1},
        {"0000000000", 2}, // the stuff bit starts a run of its own: 00000 1 00000 1
        {"00000 1111", 2}, // stuff 1 + four 1s = five equal bits
        {"00000 1111 0000 1111 0000 1111 0000 1111", 8}, // worst case: one every 4 bits
        {"0101010101010101", 0},
        {"1111100000", 2},
        {"000001", 1}, // the inserted 1 and the 1 that follows are two, not five
    };
    for (const Case &c : cases)
        EXPECT_EQ(stuffBitCount(bits(c.pattern)), c.stuff) << c.pattern;
}

TEST(BusArbitration, KeysOrderAsTheBusDecides)
{
    // Lower identifier first; a data frame beats the remote frame of the same identifier; a
    // standard frame beats an extended one that starts with the same 11 bits.
    EXPECT_LT(arbitrationKey(frame(0x100, false, false, {})), arbitrationKey(frame(0x101, false, false, {})));
    EXPECT_LT(arbitrationKey(frame(0x100, false, false, {})), arbitrationKey(frame(0x100, false, true, {})));
    // Shifting by 18 puts 0x100 into the top 11 of the 29 bits, so both frames start with the same
    // identifier bits. The standard remote frame still wins, because its identifier extension bit
    // is dominant where the extended frame's is recessive.
    EXPECT_LT(arbitrationKey(frame(0x100, false, true, {})),
              arbitrationKey(frame(0x100u << 18, true, false, {})));
    // An extended frame is not behind in general: 0x0FF in the top 11 bits beats 0x100 even with
    // the lower 18 bits all set. Comparing the raw identifiers as numbers would get this wrong.
    EXPECT_LT(arbitrationKey(frame(0x0FFu << 18 | 0x3FFFF, true, false, {})),
              arbitrationKey(frame(0x100, false, false, {})));
}

// One row describes a filter setting, a frame and the verdict. A set mask bit means that the code
// bit is not compared, the reverse of a usual AND mask: 0xFFFFFFFF accepts everything and 0
// compares every bit that the frame type supplies.
struct FilterCase
{
    const char *what;
    // True uses the 32 bits as one filter; false splits them into two shorter filters, and a frame
    // passes if either accepts it.
    bool single;
    uint32_t acc, mask;
    BusFrame frame;
    bool accepted;
};

class AcceptanceFilter : public ::testing::TestWithParam<FilterCase>
{
};

// Runs once for each row of the Single and Dual tables. As an example from the first, 0x123 << 5
// is 0x2460, so code 0x24600000 with mask 0x000FFFFF compares the 11 identifier bits and the
// remote bit and ignores the rest.
TEST_P(AcceptanceFilter, AsTheControllerApplies)
{
    const FilterCase &c = GetParam();
    EXPECT_EQ(acceptanceFilterPasses(c.single, c.acc, c.mask, c.frame), c.accepted) << c.what;
}

// ACR0..3/AMR0..3 as the bytes of the numbers, most significant first. Identifiers laid out by hand:
// 0x123 = ID.28..18 0010 0100 011 -> ACR0 0x24, ACR1 0x6x (RTR in bit 4);
// 0x456 = 1000 1010 110 -> 0x8A, 0xCx; 0x12345 << 3 = 0x00091A28; 0x12345 >> 13 = 0x0009.
INSTANTIATE_TEST_SUITE_P(
    Single, AcceptanceFilter,
    ::testing::Values(
        FilterCase{"open mask takes all", true, 0x12345678, 0xFFFFFFFF, frame(0x7FF, false, true, {}), true},
        FilterCase{"std id match", true, 0x24600000, 0x000FFFFF, frame(0x123, false, false, {9, 9}), true},
        FilterCase{"std id differs", true, 0x24600000, 0x000FFFFF, frame(0x124, false, false, {}), false},
        FilterCase{"std RTR compared", true, 0x24600000, 0x000FFFFF, frame(0x123, false, true, {}), false},
        FilterCase{"std RTR set in code", true, 0x24700000, 0x000FFFFF, frame(0x123, false, true, {}), true},
        FilterCase{"std RTR set, data frame", true, 0x24700000, 0x000FFFFF, frame(0x123, false, false, {}),
                   false},
        FilterCase{"std RTR don't care", true, 0x24700000, 0x001FFFFF, frame(0x123, false, false, {}), true},
        FilterCase{"ACR1 low nibble unused", true, 0x246F0000, 0x0000FFFF, frame(0x123, false, false, {}),
                   true},
        FilterCase{"std data byte 1 match", true, 0x2460AB00, 0x000F00FF, frame(0x123, false, false, {0xAB}),
                   true},
        FilterCase{"std data byte 1 differs", true, 0x2460AB00, 0x000F00FF,
                   frame(0x123, false, false, {0xAC}), false},
        FilterCase{"std no data byte: not compared", true, 0x2460AB00, 0x000F00FF,
                   frame(0x123, false, false, {}), true},
        FilterCase{"std remote: data not compared", true, 0x2460AB00, 0x001F00FF,
                   frame(0x123, false, true, {0xAC, 0x00}), true},
        FilterCase{"std data byte 2 match", true, 0x2460ABCD, 0x000F0000,
                   frame(0x123, false, false, {0xAB, 0xCD}), true},
        FilterCase{"std data byte 2 differs", true, 0x2460ABCD, 0x000F0000,
                   frame(0x123, false, false, {0xAB, 0xCE}), false},
        FilterCase{"std one data byte: byte 2 not compared", true, 0x2460ABCD, 0x000F0000,
                   frame(0x123, false, false, {0xAB}), true},
        FilterCase{"all bits compared, id 0", true, 0x00000000, 0x00000000, frame(0, false, false, {}), true},
        FilterCase{"all bits compared, id 1", true, 0x00000000, 0x00000000, frame(1, false, false, {}),
                   false},
        FilterCase{"std 0x7FF", true, 0xFFE00000, 0x000FFFFF, frame(0x7FF, false, false, {}), true},
        FilterCase{"ext id match", true, 0x00091A28, 0x00000003, frame(0x12345, true, false, {1, 2}), true},
        FilterCase{"ext id differs", true, 0x00091A28, 0x00000003, frame(0x12344, true, false, {}), false},
        FilterCase{"ext RTR compared", true, 0x00091A28, 0x00000003, frame(0x12345, true, true, {}), false},
        FilterCase{"ext RTR don't care", true, 0x00091A28, 0x00000007, frame(0x12345, true, true, {}), true},
        FilterCase{"ext low bits don't care, lowest", true, 0x00091A00, 0x000000FF,
                   frame(0x12340, true, false, {}), true},
        FilterCase{"ext low bits don't care, highest", true, 0x00091A00, 0x000000FF,
                   frame(0x1235F, true, false, {}), true},
        FilterCase{"ext low bits don't care, outside", true, 0x00091A00, 0x000000FF,
                   frame(0x12360, true, false, {}), false},
        FilterCase{"ext 0x1FFFFFFF", true, 0xFFFFFFF8, 0x00000003, frame(0x1FFFFFFF, true, false, {}), true},
        FilterCase{"std frame vs ext code", true, 0x00091A28, 0x00000003, frame(0x123, false, false, {}),
                   false}));

// In 0x24608AC0 the upper half is 0x123 << 5 and the lower half 0x456 << 5. The mask 0x000F000F
// opens the low nibble of each half, which for standard frames hold the two parts of filter 1's
// data byte. Extended frames are compared by their top 16 identifier bits: 0x12345 and 0x12000
// both give 0x0009 when shifted right by 13, while 0x14000 gives 0x000A and is refused.
INSTANTIATE_TEST_SUITE_P(
    Dual, AcceptanceFilter,
    ::testing::Values(
        // Filter 1 takes 0x123, filter 2 takes 0x456; data byte 1 don't care.
        FilterCase{"std filter 1", false, 0x24608AC0, 0x000F000F, frame(0x123, false, false, {0x55}), true},
        FilterCase{"std filter 2", false, 0x24608AC0, 0x000F000F, frame(0x456, false, false, {}), true},
        FilterCase{"std neither", false, 0x24608AC0, 0x000F000F, frame(0x457, false, false, {}), false},
        FilterCase{"std neither 2", false, 0x24608AC0, 0x000F000F, frame(0x124, false, false, {}), false},
        FilterCase{"std RTR compared in both", false, 0x24608AC0, 0x000F000F, frame(0x456, false, true, {}),
                   false},
        // Filter 1: 0x123 data frame with data byte 1 = 0xAB (ACR1 low nibble A, ACR3 low nibble B);
        // filter 2: 0x7FF remote frame.
        FilterCase{"std filter 1 data byte", false, 0x246AFFFB, 0, frame(0x123, false, false, {0xAB, 0x01}),
                   true},
        FilterCase{"std filter 1 data byte differs", false, 0x246AFFFB, 0, frame(0x123, false, false, {0xAC}),
                   false},
        FilterCase{"std filter 1 low nibble differs", false, 0x246AFFFB, 0,
                   frame(0x123, false, false, {0xAA}), false},
        FilterCase{"std filter 1 no data byte", false, 0x246AFFFB, 0, frame(0x123, false, false, {}), true},
        FilterCase{"std filter 2 remote", false, 0x246AFFFB, 0, frame(0x7FF, false, true, {}), true},
        FilterCase{"std filter 2 wants remote", false, 0x246AFFFB, 0, frame(0x7FF, false, false, {}), false},
        FilterCase{"std filter 1 remote: data not compared", false, 0x247AFFFB, 0,
                   frame(0x123, false, true, {0x00}), true},
        // Extended: ID.28..13 in ACR0/ACR1 and in ACR2/ACR3; RTR and the rest not compared.
        FilterCase{"ext filter 1", false, 0x0009FFFF, 0, frame(0x12345, true, false, {}), true},
        FilterCase{"ext filter 2", false, 0x0009FFFF, 0, frame(0x1FFFFFFF, true, false, {}), true},
        FilterCase{"ext ID.12..0 not compared", false, 0x0009FFFF, 0, frame(0x12000, true, false, {}), true},
        FilterCase{"ext remote, RTR not compared", false, 0x0009FFFF, 0, frame(0x12345, true, true, {}),
                   true},
        FilterCase{"ext neither", false, 0x0009FFFF, 0, frame(0x14000, true, false, {}), false},
        FilterCase{"ext mask on filter 2", false, 0x0009FFFF, 0x0000FFFF, frame(0x0, true, false, {}),
                   true}));

TEST(BusRecord, EncodeAndDecodeRoundTrip)
{
    // Identifier positions as the host lays them out: 0x123 -> 60 24 00 00, 0x12345 -> 28 1A 09 00.
    const Record std = encodeRecord(frame(0x123, false, false, {1, 2, 3}), 1, 0x01020304);
    // A local variable called std does not get in the way of std::vector, since a name before ::
    // is looked up among namespaces and types. The record starts with the time, lowest byte first.
    // Byte 6 is 0x13: channel 1 in the upper nibble and length 3 in the lower. The identifier
    // follows left-aligned and lowest byte first, so 0x123 << 5 = 0x2460 becomes 60 24.
    EXPECT_EQ((std::vector<uint8_t>(std.begin(), std.begin() + 11)),
              (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01, 0, 0, 0x13, 0x60, 0x24, 0x00, 0x00}));
    const Record ext = encodeRecord(frame(0x12345, true, true, {}), 0, 0);
    // The two top bits mark an extended and a remote frame; channel and length are both 0 here, so
    // nothing else is set.
    EXPECT_EQ(ext[6], 0xC0);
    EXPECT_EQ((std::vector<uint8_t>(ext.begin() + 7, ext.begin() + 11)),
              (std::vector<uint8_t>{0x28, 0x1A, 0x09, 0x00}));

    for (const BusFrame &f : {frame(0x7FF, false, false, {1, 2, 3, 4, 5, 6, 7, 8}),
                              frame(0x1FFFFFFF, true, false, {0xFF}), frame(0, false, true, {})}) {
        // Starting from -1 shows whether decodeRecord really writes the channel.
        int ch = -1;
        const Record r = encodeRecord(f, 1, 7);
        const BusFrame back = decodeRecord(r.data(), &ch);
        EXPECT_EQ(ch, 1);
        EXPECT_EQ(back.id, f.id);
        EXPECT_EQ(back.extended, f.extended);
        EXPECT_EQ(back.remote, f.remote);
        EXPECT_EQ(back.dataLen, f.dataLen);
        // The whole data field is compared, so bytes beyond the frame's length must come back
        // unchanged as well.
        EXPECT_EQ(back.data, f.data);
    }
}

// The demo's bit count, which the bus-status window's load is checked against, lies between the
// same messages without stuff bits and with the most stuff bits their length allows.
TEST(DemoProfile, BitsASecondBetweenNoStuffingAndTheWorst)
{
    struct Message
    {
        double perSecond;
        bool extended;
        unsigned bytes;
    };
    // The rows stand for the demo's traffic, so a change to its rates or lengths has to be made
    // here too. Without stuff bits they add up to 11100 + 3550 + 790 + 252 + 131 = 15823 bits a
    // second. The most stuffing adds 2400 + 700 + 160 + 48 + 29 = 3337, which gives 19160.
    const Message messages[] = {{100, false, 8}, {50, false, 3}, {10, false, 4}, {4, false, 2}, {1, true, 8}};
    double unstuffed = 0, worst = 0;
    for (const Message &m : messages) {
        const unsigned bits = (m.extended ? 67 : 47) + 8 * m.bytes;
        const unsigned region = (m.extended ? 54 : 34) + 8 * m.bytes; // start of frame to CRC
        unstuffed += m.perSecond * bits;
        // The integer division comes before the multiplication by the rate, because a single frame
        // cannot hold a fraction of a stuff bit. For 8 standard bytes it is 97 / 4 = 24, not
        // 24.25.
        worst += m.perSecond * (bits + (region - 1) / 4);
    }
    const double demo = demoBitsPerSecond();
    // Both bounds are strict: a count that forgets stuff bits equals the lower one and fails, and
    // one that assumes the worst for each frame equals the upper one and fails too.
    EXPECT_GT(demo, unstuffed);
    EXPECT_LT(demo, worst);
}
