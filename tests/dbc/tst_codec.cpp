// Decoding and encoding: values worked out by hand for both byte orders, every length, float
// and double, frames too short, multiplexing, and encode/decode round trips.
#include "dbctest.h"

#include <cmath>
#include <cstring>
#include <random>

using namespace dbc;

namespace {

std::shared_ptr<Database> layoutDb()
{
    static auto db = loadData("layout.dbc");
    return db;
}

// The frame bits a signal occupies: all ones written into a zero frame.
std::vector<std::uint8_t> bitsOf(const Signal &s, std::size_t length)
{
    Signal plain = s;
    plain.type = ValueType::Unsigned;
    std::vector<std::uint8_t> mask(length, 0);
    EXPECT_TRUE(insert(plain, 18446744073709551616.0, mask.data(), int(length))); // clamps to all ones
    return mask;
}

} // namespace

TEST(DbcDecode, HandWorkedValuesBothByteOrders)
{
    auto db = layoutDb();
    ASSERT_TRUE(db);
    struct Case
    {
        const char *message, *frame, *signal;
        std::int64_t raw;
        double value;
    };
    // Frame 12 34 56 78 9A BC DE F0:
    //   BeU10 starts at bit 3 of byte 0: 0010 (byte 0 low nibble) + 001101 (byte 1 top) = 141.
    //   BeU16x3 starts at bit 4 of byte 1: 10100 + 01010110 + 011 = 0xA2B3, over three bytes.
    //   BeS12 starts at bit 7 of byte 4: 0x9A, then 0xB: 0x9AB = 2475 - 4096 = -1621.
    const Case cases[] = {
        {"Layout", "123456789ABCDEF0", "LeU12", 0x412, 1042},
        {"Layout", "123456789ABCDEF0", "BeU12", 0x123, 291},
        {"Layout", "123456789ABCDEF0", "BeU10", 141, 141},
        {"Layout", "123456789ABCDEF0", "BeU16x3", 0xA2B3, 41651},
        {"Layout", "123456789ABCDEF0", "LeS8", -102, -102},
        {"Layout", "123456789ABCDEF0", "BeS12", -1621, -1621},
        {"Layout", "123456789ABCDEF0", "Bit63", 1, 1},
        {"Layout", "123456789ABCDEF0", "Bit56", 0, 0},
        {"Layout", "123456789ABCDEF0", "Scaled", 222, 71},
        {"Wide", "123456789ABCDEF0", "LeS64", -1090226688147180526, -1090226688147180526.0},
        {"Wide", "123456789ABCDEF0", "BeU64", 0x123456789ABCDEF0, 1311768467463790320.0},
        // Nine bytes touched: start bit 4 (Intel) or 3 (Motorola) with 64 bits, in a 12-byte frame.
        {"FdWide", "0123456789ABCDEF11223344", "LeU64Off4", 0x1EFCDAB896745230, 2232900001601966640.0},
        {"FdWide", "0123456789ABCDEF11223344", "BeU64Off3", 0x123456789ABCDEF1, 1311768467463790321.0},
        {"FdWide", "0123456789ABCDEF11223344", "Tail", 0x44, 68},
        {"Floats", "0000C03FC0100000", "LeFloat", 1, 1.5},   // 1.5f little-endian
        {"Floats", "0000C03FC0100000", "BeFloat", -2, -3.5}, // -2.25f big-endian, *2 + 1
        {"Doubles", "000000000000C4BF", "LeDouble", 0, -0.15625},
        {"BeDoubles", "40934A0000000000", "BeDouble", 1234, 1234.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.message) + "." + c.signal);
        const Message &m = messageNamed(*db, c.message);
        const Frame f = decodeFrame(m, bytes(c.frame));
        ASSERT_TRUE(f.byName.count(c.signal));
        const Decoded &d = f.byName.at(c.signal);
        if (!d.signal->isFloat()) {
            EXPECT_EQ(d.raw, c.raw);
        }
        EXPECT_DOUBLE_EQ(d.value, c.value);
    }
    // The raw bits of the unsigned 64-bit signal, above INT64_MAX.
    const Frame wide = decodeFrame(messageNamed(*db, "Wide"), bytes("123456789ABCDEF0"));
    EXPECT_EQ(wide.byName.at("LeU64").rawBits, 0xF0DEBC9A78563412u);
    EXPECT_EQ(wide.byName.at("LeU64").rawValue, 17356517385562371090.0);
    EXPECT_EQ(wide.byName.at("LeS64").rawBits, 0xF0DEBC9A78563412u);
    const Frame floats = decodeFrame(messageNamed(*db, "Floats"), bytes("0000C03FC0100000"));
    EXPECT_EQ(floats.byName.at("BeFloat").rawValue, -2.25);
    EXPECT_EQ(floats.byName.at("BeFloat").rawBits, 0xC0100000u);
}

TEST(DbcDecode, FramesTooShortCarryOnlyTheSignalsThatFit)
{
    auto db = layoutDb();
    const Message &layout = messageNamed(*db, "Layout");
    const Frame four = decodeFrame(layout, bytes("12345678"));
    EXPECT_EQ(four.names, (std::vector<std::string>{"LeU12", "BeU12", "BeU10", "BeU16x3"}));
    EXPECT_EQ(four.byName.at("BeU16x3").raw, 0xA2B3);
    const Frame none = decodeFrame(layout, {});
    EXPECT_TRUE(none.list.empty());
    std::uint64_t bits = 7;
    EXPECT_FALSE(extract(signalNamed(layout, "LeS8"), bytes("12345678").data(), 4, &bits));
    EXPECT_FALSE(present(layout, std::size_t(layout.signalIndex("LeS8")), bytes("12345678").data(), 4));
    EXPECT_TRUE(present(layout, 0, bytes("12345678").data(), 4));
    // DLC 0: nothing to decode, whatever arrives.
    const Frame empty = decodeFrame(messageNamed(*db, "Empty"), bytes("0102030405060708"));
    EXPECT_TRUE(empty.list.empty());
    // A 64-byte CAN FD frame still decodes the signals of an 8-byte layout.
    std::vector<std::uint8_t> fd(64, 0);
    const auto head = bytes("123456789ABCDEF0");
    std::copy(head.begin(), head.end(), fd.begin());
    EXPECT_EQ(decodeFrame(layout, fd).byName.at("BeS12").raw, -1621);
}

TEST(DbcDecode, ValueTableLabelsIncludingNegativeRawValues)
{
    auto db = loadData("tables.dbc");
    const Message &gear = messageNamed(*db, "Gear");
    const Frame f = decodeFrame(gear, bytes("FF9CF1"));
    ASSERT_TRUE(f.byName.at("Gear").text);
    EXPECT_EQ(*f.byName.at("Gear").text, "Invalid"); // raw -1
    EXPECT_EQ(f.byName.at("Temp").raw, -100);
    EXPECT_DOUBLE_EQ(f.byName.at("Temp").value, -110);
    EXPECT_EQ(f.byName.at("Temp").text, nullptr);
    EXPECT_EQ(*f.byName.at("Mode").text, "On");
    EXPECT_EQ(f.byName.at("Flags").raw, 15);
    EXPECT_EQ(f.byName.at("Flags").text, nullptr);
}

TEST(DbcDecode, MultiplexedSignalsFollowTheirMultiplexerChain)
{
    auto db = loadData("mux.dbc");
    ASSERT_TRUE(db);
    struct Case
    {
        const char *message, *frame;
        std::vector<std::string> names; // in decode order
    };
    const Case cases[] = {
        // Multiplexers first within their group, then the signals they select.
        {"SimpleMux", "00AA000000000077", {"Mux", "Always", "A0"}},
        {"SimpleMux", "01AABB0000000077", {"Mux", "Always", "A1"}},
        {"SimpleMux", "02AABB0000000077", {"Mux", "Always"}},
        {"ChainMux", "21AA550000000000", {"Top", "Sub", "Leaf2"}},
        {"ChainMux", "31AA550000000000", {"Top", "Sub", "Leaf3"}},
        {"ChainMux", "61AA550000000000", {"Top", "Sub", "Leaf3"}}, // range 5-7
        {"ChainMux", "41AA550000000000", {"Top", "Sub"}},
        {"ChainMux", "20AA550000000000", {"Top", "TopOnly"}}, // Sub absent, so its leaves too
        {"ChainMux", "22AA550000000000", {"Top"}},
        {"RangeMux", "05AABB0000000000", {"Sel", "Low"}},
        {"RangeMux", "C8AABB0000000000", {"Sel", "Low"}}, // 200, second range
        {"RangeMux", "0FAABB0000000000", {"Sel", "Mid"}},
        {"RangeMux", "64AABB0000000000", {"Sel"}},
        {"SimpleMux", "01AA", {"Mux"}}, // too short for A1 and Always
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + c.frame);
        const Message &m = messageNamed(*db, c.message);
        const auto data = bytes(c.frame);
        const Frame f = decodeFrame(m, data);
        EXPECT_EQ(f.names, c.names);
        for (std::size_t i = 0; i < m.signals.size(); ++i)
            EXPECT_EQ(present(m, i, data.data(), int(data.size())), f.byName.count(m.signals[i].name) == 1)
                << m.signals[i].name;
    }
    const Frame leaf3 = decodeFrame(messageNamed(*db, "ChainMux"), bytes("31AA550000000000"));
    EXPECT_EQ(leaf3.byName.at("Leaf3").raw, -86); // 0xAA signed
    EXPECT_DOUBLE_EQ(decodeFrame(messageNamed(*db, "RangeMux"), bytes("0FAABB")).byName.at("Mid").value,
                     4804.2); // 0xBBAA * 0.1
}

TEST(DbcDecode, SignalsBuiltByHandWithoutIndex)
{
    // Others may build signals in code: extract() works the layout out when it is stale.
    Signal s;
    s.startBit = 12;
    s.length = 16;
    s.order = ByteOrder::BigEndian;
    const auto data = bytes("123456789ABCDEF0");
    std::uint64_t bits;
    ASSERT_TRUE(extract(s, data.data(), 8, &bits));
    EXPECT_EQ(bits, 0xA2B3u);
    s.setLayout();
    s.startBit = 0; // changed after: the stored layout no longer applies
    s.order = ByteOrder::LittleEndian;
    ASSERT_TRUE(extract(s, data.data(), 8, &bits));
    EXPECT_EQ(bits, 0x3412u);
    Message m;
    m.signals.push_back(s);
    std::vector<Decoded> out;
    EXPECT_EQ(decode(m, data.data(), 8, out), 1u); // no decode order yet
}

TEST(DbcEncode, ToRawRoundsAndClamps)
{
    auto sig = [](int length, ValueType type, double factor, double offset) {
        Signal s;
        s.length = length;
        s.type = type;
        s.factor = factor;
        s.offset = offset;
        return s;
    };
    struct Case
    {
        Signal s;
        double value, raw;
    };
    const Case cases[] = {
        {sig(8, ValueType::Unsigned, 0.5, -40), 71, 222},
        {sig(8, ValueType::Unsigned, 0.5, -40), 71.2, 222}, // 222.4 rounds down
        {sig(8, ValueType::Unsigned, 0.5, -40), 71.3, 223}, // 222.6 rounds up
        {sig(8, ValueType::Unsigned, 0.1, 0), 0.3, 3},      // 2.9999999999999996
        {sig(8, ValueType::Unsigned, 1, 0), 300, 255},
        {sig(8, ValueType::Unsigned, 1, 0), -5, 0},
        {sig(8, ValueType::Signed, 1, 0), -200, -128},
        {sig(8, ValueType::Signed, 1, 0), 200, 127},
        {sig(12, ValueType::Signed, 2, 0), -4096.8, -2048},
        {sig(1, ValueType::Unsigned, 1, 0), 0.6, 1},
        {sig(64, ValueType::Unsigned, 1, 0), 1e30, 18446744073709551616.0}, // insert clamps to 2^64-1
        {sig(32, ValueType::Float, 2, 1), 4.5, 1.75},                       // floats keep the fraction
        {sig(8, ValueType::Unsigned, 1, 0), NAN, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(toRaw(c.s, c.value), c.raw);
    }
}

TEST(DbcEncode, RoundTripsTouchOnlyTheSignalsBits)
{
    auto db = layoutDb();
    struct Case
    {
        const char *message, *signal;
        double value, expect; // expect: what decodes after clamping and rounding
    };
    const Case cases[] = {
        {"Layout", "LeU12", 1042, 1042},
        {"Layout", "LeU12", 5000, 4095},
        {"Layout", "BeU16x3", 41651, 41651},
        {"Layout", "BeU10", 1, 1},
        {"Layout", "BeS12", -1621, -1621},
        {"Layout", "BeS12", -3000, -2048},
        {"Layout", "LeS8", 127, 127},
        {"Layout", "Bit63", 1, 1},
        {"Layout", "Scaled", 71.3, 71.5},
        {"Wide", "LeS64", -1, -1},
        {"Wide", "BeU64", 1311768467463790320.0, 1311768467463790320.0},
        {"Floats", "LeFloat", 3.25, 3.25},
        {"Floats", "BeFloat", -3.5, -3.5},
        {"Doubles", "LeDouble", -0.15625, -0.15625},
        {"BeDoubles", "BeDouble", 1e300, 1e300},
        {"FdWide", "BeU64Off3", 12345678901234.0, 12345678901234.0},
        {"FdWide", "LeU64Off4", 98765, 98765},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.message) + "." + c.signal);
        const Message &m = messageNamed(*db, c.message);
        const Signal &s = signalNamed(m, c.signal);
        for (const std::uint8_t fill : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(0x5A)}) {
            std::vector<std::uint8_t> data(std::size_t(m.length), fill);
            ASSERT_TRUE(encodeSignal(s, c.value, data.data(), int(data.size())));
            Decoded d;
            ASSERT_TRUE(decodeSignal(s, data.data(), int(data.size()), &d));
            EXPECT_DOUBLE_EQ(d.value, c.expect);
            // Every bit outside the signal keeps the fill.
            const std::vector<std::uint8_t> mask = bitsOf(s, data.size());
            for (std::size_t i = 0; i < data.size(); ++i)
                EXPECT_EQ(data[i] & ~mask[i] & 0xFF, fill & ~mask[i] & 0xFF) << "byte " << i;
        }
        std::vector<std::uint8_t> shortFrame(std::size_t(signalNamed(m, c.signal).layout.needed - 1), 0);
        EXPECT_FALSE(encodeSignal(s, c.value, shortFrame.data(), int(shortFrame.size())));
    }
}

TEST(DbcEncode, RandomLayoutsInsertAndExtractAgree)
{
    // Any start, length and order: extract() returns what insert() wrote, and the bits around
    // are as they were.
    std::mt19937_64 rng(1939);
    for (int i = 0; i < 20000; ++i) {
        Signal s;
        s.order = rng() & 1 ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
        s.length = int(rng() % 64) + 1;
        s.startBit = int(rng() % 512);
        s.type = ValueType::Unsigned;
        s.setLayout();
        if (s.layout.needed > 64) continue;
        std::vector<std::uint8_t> data(64);
        for (auto &b : data)
            b = std::uint8_t(rng());
        const std::vector<std::uint8_t> before = data;
        const std::uint64_t mask = s.length == 64 ? ~0ull : (1ull << s.length) - 1;
        const std::uint64_t value = rng() & mask & ((1ull << 53) - 1); // exact through a double
        ASSERT_TRUE(insert(s, double(value), data.data(), 64));
        std::uint64_t bits;
        ASSERT_TRUE(extract(s, data.data(), 64, &bits));
        ASSERT_EQ(bits, value) << s.startBit << "|" << s.length
                               << (s.order == ByteOrder::BigEndian ? "@0" : "@1");
        // Signed signals read the top bit as the sign.
        Signal sgn = s;
        sgn.type = ValueType::Signed;
        Decoded d;
        ASSERT_TRUE(decodeSignal(sgn, data.data(), 64, &d));
        const bool negative = s.length < 64 && ((bits >> (s.length - 1)) & 1);
        EXPECT_EQ(d.raw < 0, negative || (s.length == 64 && (bits >> 63)));
        // Restore the old bits: the frame is as before.
        std::uint64_t old;
        ASSERT_TRUE(extract(s, before.data(), 64, &old));
        if (s.length <= 52) {
            ASSERT_TRUE(insert(s, double(old), data.data(), 64));
            ASSERT_EQ(data, before);
        }
    }
}
