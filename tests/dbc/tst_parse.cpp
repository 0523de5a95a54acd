// The DBC reader: each grammar feature from a small fixture, diagnostics with their lines, text
// encodings, and inputs that must neither crash nor hang.
#include "dbctest.h"

#include <algorithm>
#include <random>

using namespace dbc;

// Each test loads a fixture file or parses a text literal, then compares the resulting messages,
// signals and attributes with values written out by hand. The reader is expected to return a
// database even from damaged text, so errors are checked as diagnostics next to whatever survived.
// The later tests put several parsed databases into one set and check which definition a lookup
// returns. Checks that guard a dereference or an index use ASSERT, which ends the test at once;
// the independent ones use EXPECT, so one run shows several mismatches.
TEST(DbcParse, SignalFieldsAndIdentifiers)
{
    auto db = loadData("layout.dbc");
    ASSERT_TRUE(db);
    // The streamed text is evaluated just when the expectation fails, so index 0 is not touched
    // while the list is empty.
    EXPECT_TRUE(db->diagnostics.empty()) << db->diagnosticTexts()[0];
    EXPECT_EQ(db->version, "layout 1");
    EXPECT_EQ(db->nodes, (std::vector<std::string>{"ECU", "TESTER"}));
    ASSERT_EQ(db->messages.size(), 9u);

    const Message &layout = messageNamed(*db, "Layout");
    EXPECT_EQ(layout.id, 256u);
    EXPECT_FALSE(layout.extended);
    EXPECT_EQ(layout.length, 8);
    EXPECT_EQ(layout.transmitter, "ECU");
    const Signal &be = signalNamed(layout, "BeS12");
    EXPECT_EQ(be.startBit, 39);
    EXPECT_EQ(be.length, 12);
    EXPECT_EQ(be.order, ByteOrder::BigEndian);
    EXPECT_EQ(be.type, ValueType::Signed);
    // -2048 to 2047 is the full range of 12 signed bits, -2^11 to 2^11 - 1.
    EXPECT_EQ(be.minimum, -2048);
    EXPECT_EQ(be.maximum, 2047);
    EXPECT_EQ(be.receivers, (std::vector<std::string>{"TESTER"}));
    const Signal &scaled = signalNamed(layout, "Scaled");
    EXPECT_EQ(scaled.order, ByteOrder::LittleEndian);
    EXPECT_EQ(scaled.type, ValueType::Unsigned);
    EXPECT_DOUBLE_EQ(scaled.factor, 0.5);
    EXPECT_DOUBLE_EQ(scaled.offset, -40);
    EXPECT_EQ(scaled.unit, "degC");

    EXPECT_EQ(signalNamed(messageNamed(*db, "Floats"), "BeFloat").type, ValueType::Float);
    EXPECT_EQ(signalNamed(messageNamed(*db, "Doubles"), "LeDouble").type, ValueType::Double);
    EXPECT_EQ(messageNamed(*db, "Empty").length, 0);
    // The length is a count of bytes, not a CAN FD length code: 12 stays 12. The reader takes
    // lengths up to 64.
    EXPECT_EQ(messageNamed(*db, "FdWide").length, 12);

    // Bit 31 marks an extended identifier and is not part of it.
    const Message &ext = messageNamed(*db, "ExtMsg");
    EXPECT_EQ(ext.id, 0x200u);
    EXPECT_TRUE(ext.extended);
    // StdMsg and ExtMsg share the number 0x200, so the extended flag has to be part of the lookup
    // key. Without it one of the two would hide the other. The last two lookups check a free
    // number and a used number with the wrong flag.
    ASSERT_TRUE(db->find(0x200, true));
    EXPECT_EQ(db->find(0x200, true)->name, "ExtMsg");
    ASSERT_TRUE(db->find(0x200, false));
    EXPECT_EQ(db->find(0x200, false)->name, "StdMsg");
    EXPECT_EQ(db->find(0x201, false), nullptr);
    EXPECT_EQ(db->find(0x100, true), nullptr);
}

TEST(DbcParse, MultiplexingStructure)
{
    auto db = loadData("mux.dbc");
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->diagnostics.empty());
    struct Case
    {
        const char *message, *signal;
        bool isMux;
        // The table gives the parent by name, while a signal stores it as an index into its
        // message's signal list, with -1 for none.
        const char *parent; // nullptr: always present
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    };
    // Ranges include both ends, and a plain multiplexer value becomes a range of one. Leaf3 with
    // {3, 3} and {5, 7} is therefore present when Sub is 3, 5, 6 or 7, but not when it is 4. Sub
    // is both a multiplexer and a child of Top, so the two properties are independent.
    const Case cases[] = {
        {"SimpleMux", "Always", false, nullptr, {}},
        {"SimpleMux", "Mux", true, nullptr, {}},
        {"SimpleMux", "A0", false, "Mux", {{0, 0}}},
        {"SimpleMux", "A1", false, "Mux", {{1, 1}}},
        // SG_MUL_VAL_ decides the parent: Leaf2 names Sub, not the top multiplexer.
        {"ChainMux", "Top", true, nullptr, {}},
        {"ChainMux", "Sub", true, "Top", {{1, 1}}},
        {"ChainMux", "Leaf2", false, "Sub", {{2, 2}}},
        {"ChainMux", "Leaf3", false, "Sub", {{3, 3}, {5, 7}}},
        {"ChainMux", "TopOnly", false, "Top", {{0, 0}}},
        {"RangeMux", "Low", false, "Sel", {{0, 9}, {200, 255}}},
        {"RangeMux", "Mid", false, "Sel", {{10, 19}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.message) + "." + c.signal);
        const Message &m = messageNamed(*db, c.message);
        const Signal &s = signalNamed(m, c.signal);
        EXPECT_EQ(s.isMultiplexer, c.isMux);
        if (!c.parent) {
            EXPECT_EQ(s.muxParent, -1);
            EXPECT_TRUE(s.muxRanges.empty());
            continue;
        }
        // This has to hold before the cast below: -1 converted to std::size_t would be a huge
        // index.
        ASSERT_GE(s.muxParent, 0);
        EXPECT_EQ(m.signals[std::size_t(s.muxParent)].name, c.parent);
        // The loop indexes both lists by the same counter, so their sizes must agree first. Ranges
        // are compared in order, which makes the order part of the expectation.
        ASSERT_EQ(s.muxRanges.size(), c.ranges.size());
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(s.muxRanges[i].low, c.ranges[i].first);
            EXPECT_EQ(s.muxRanges[i].high, c.ranges[i].second);
        }
    }
}

TEST(DbcParse, ValueTablesCommentsAttributesAndSkippedSections)
{
    auto db = loadData("tables.dbc");
    ASSERT_TRUE(db);
    // Each diagnostic becomes a failure of its own, so a broken fixture shows its whole list in
    // one run.
    for (const std::string &d : db->diagnosticTexts())
        ADD_FAILURE() << d;
    EXPECT_EQ(db->version, "1.2.3");
    EXPECT_EQ(db->nodes, (std::vector<std::string>{"Engine", "Gateway", "Dash"}));
    // The text of a comment that looks like a message is not a message.
    ASSERT_EQ(db->messages.size(), 2u);

    const Message &gear = messageNamed(*db, "Gear");
    const Signal &g = signalNamed(gear, "Gear");
    // Raw values are signed 64-bit keys, which is what lets a table describe -1.
    const std::map<std::int64_t, std::string> table{
        {-1, "Invalid"}, {0, "Park"}, {1, "Reverse"}, {2, "Neutral"}, {3, "Drive"}};
    EXPECT_EQ(g.values, table);
    ASSERT_TRUE(g.label(-1));
    EXPECT_EQ(*g.label(-1), "Invalid");
    // A value without a description gives a null pointer, not an empty string, so callers have to
    // test the result before they dereference it.
    EXPECT_EQ(g.label(7), nullptr);
    EXPECT_EQ(g.receivers, (std::vector<std::string>{"Dash", "Gateway"}));
    EXPECT_EQ(signalNamed(gear, "Mode").values,
              (std::map<std::int64_t, std::string>{{0, "Off"}, {1, "On"}, {15, "Error"}}));
    // A statement spread over lines: the signal and its VAL_.
    const Signal &flags = signalNamed(gear, "Flags");
    EXPECT_EQ(flags.length, 4);
    EXPECT_EQ(flags.maximum, 15);
    EXPECT_EQ(flags.receivers, (std::vector<std::string>{"Dash"}));
    EXPECT_EQ(flags.values, (std::map<std::int64_t, std::string>{{0, "None"}, {1, "First"}}));
    // The literal is split because a hex escape takes as many hex digits as follow: written in one
    // piece, the C would be read as part of \xB0C. The bytes C2 B0 are the degree sign in UTF-8.
    EXPECT_EQ(signalNamed(gear, "Temp").unit, "\xC2\xB0"
                                              "C");

    EXPECT_EQ(db->comment, "Global comment\non two lines");
    EXPECT_EQ(db->nodeComments.at("Engine"), "The engine controller");
    EXPECT_EQ(gear.comment, "Gear and \"temperature\"");
    EXPECT_EQ(signalNamed(gear, "Temp").comment, "Coolant temperature\nBO_ 1 NotAMessage: 8 Nobody\nend");
    EXPECT_EQ(gear.transmitters, (std::vector<std::string>{"Engine", "Gateway"}));

    // GenMsgCycleTime and GenSigStartValue: given, or the default; two BA_ on one line.
    const Message &cycle = messageNamed(*db, "Cycle");
    EXPECT_EQ(gear.cycleTimeMs, 100);
    EXPECT_EQ(cycle.cycleTimeMs, 20);
    // Comparing with a filled optional also fails when no start value was found, so a missing
    // value cannot pass for a number.
    EXPECT_EQ(signalNamed(gear, "Temp").startValue, std::optional<double>(30));
    EXPECT_EQ(signalNamed(gear, "Gear").startValue, std::optional<double>(5));
    EXPECT_EQ(signalNamed(cycle, "Counter").startValue, std::optional<double>(5));
    EXPECT_FALSE(gear.j1939);
}

TEST(DbcParse, J1939MessagesMatchByParameterGroup)
{
    auto db = loadData("j1939.dbc");
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->diagnostics.empty());
    EXPECT_TRUE(messageNamed(*db, "EEC1").j1939);  // VFrameFormat 3 = J1939PG
    EXPECT_TRUE(messageNamed(*db, "CCVS1").j1939); // ProtocolType J1939
    EXPECT_TRUE(messageNamed(*db, "PropA").j1939);
    EXPECT_FALSE(messageNamed(*db, "ExtPlain").j1939); // its VFrameFormat says ExtendedCAN
    EXPECT_FALSE(messageNamed(*db, "StdMsg").j1939);   // 11-bit
    // The second byte of the identifier decides how the group is formed. 0xF0 is 240 or more, so
    // the next byte belongs to the group and gives 0xF004. 0xEF is below 240, so the next byte is
    // a destination address and is replaced by zero, giving 0xEF00.
    EXPECT_EQ(messageNamed(*db, "EEC1").pgn(), 0xF004u);
    EXPECT_EQ(messageNamed(*db, "PropA").pgn(), 0xEF00u);

    struct Case
    {
        std::uint32_t id;
        bool extended;
        const char *expect; // nullptr: no message
    };
    // 0x18F00401 differs from 0x0CF004FE in priority (6, not 3) and in source address (0x01, not
    // 0xFE), yet both reduce to group 0xF004 and find EEC1. 0x0CF00500 reduces to 0xF005, which no
    // message here has. A message that is not J1939 takes no part in group matching, as the two
    // ExtPlain rows show.
    const Case cases[] = {
        {0x0CF004FE, true, "EEC1"},                                   // exact
        {0x18F00401, true, "EEC1"},                                   // other priority and source
        {0x0CF00400, true, "EEC1"},     {0x0CF00500, true, nullptr},  // other group
        {0x18FEF100, true, "CCVS1"},    {0x18EF2A10, true, "PropA"},  // PDU1: destination dropped
        {0x18EF3311, true, "PropA"},    {0x18FEDB00, true, nullptr},  // ExtPlain only by its exact id
        {0x18FEDBFE, true, "ExtPlain"}, {0x0CF004FE, false, nullptr}, // 11-bit frames never match by group
        {0x100, false, "StdMsg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const Message *m = db->find(c.id, c.extended);
        if (!c.expect) {
            EXPECT_EQ(m, nullptr);
        } else {
            // A failed ASSERT leaves the whole test, not just this round of the loop, so the cases
            // after it do not run.
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->name, c.expect);
        }
    }

    // These pairs test the edges of the formula. 0x03FFFFFF keeps both page bits above the 16-bit
    // group and gives 0x3FFFF; 0x0000FF00 has a destination of 0xFF that must vanish, leaving 0;
    // 0x00EFFFFF is the highest format byte that still drops its destination.
    const std::pair<std::uint32_t, std::uint32_t> pgns[] = {
        {0x0CF004FE, 0xF004}, {0x18FEF1FE, 0xFEF1},  {0x18EF2A10, 0xEF00}, {0x18EA00FE, 0xEA00},
        {0x1CECFF00, 0xEC00}, {0x03FFFFFF, 0x3FFFF}, {0x0000FF00, 0x0000}, {0x00EFFFFF, 0xEF00}};
    for (const auto &[id, pgn] : pgns)
        EXPECT_EQ(j1939Pgn(id), pgn) << std::hex << id;
    EXPECT_EQ(j1939Source(0x18FEF1FE), 0xFE);
}

TEST(DbcParse, DiagnosticsNameTheLineAndTheRestLoads)
{
    auto db = loadData("errors.dbc");
    ASSERT_TRUE(db);
    std::vector<std::pair<int, std::string>> got;
    for (const Diagnostic &d : db->diagnostics)
        got.emplace_back(d.line, d.what);
    // Sorting by line and then by text frees the comparison from the order in which the reader
    // finds problems. It acts on this copy alone; the check of texts[0] at the end goes by the
    // list the database returns.
    std::sort(got.begin(), got.end());
    // The limits follow from 64 data bytes and 64-bit values: bits run from 0 to 511, lengths from
    // 1 to 64, so 512, 0 and 65 are the first values outside. The numbers are lines of errors.dbc,
    // so an added or removed line there shifts the entries below it.
    const std::vector<std::pair<int, std::string>> expected = {
        {7, "SG_: bad byte order '@3'"},
        {9, "SG_: bad length 65 of 'TooLong'; left out"},
        {10, "SG_: bad length 0 of 'ZeroLen'; left out"},
        {11, "SG_: bad start bit 512 of 'FarStart'; left out"},
        {12, "SG_: expected a factor, found 'x'"},
        {17, "unexpected 'garbage'"},
        {22, "SG_MUL_VAL_: 'X' is in a multiplexer loop; left out"},
        {23, "SG_MUL_VAL_: 'Y' is in a multiplexer loop; left out"},
        {27, "SG_: 'Lost' is multiplexed but 'Orphan' has no multiplexer; left out"},
        {29, "SIG_VALTYPE_: float signal 'F16' is 16 bits, not 32; left out"},
        {30, "SIG_VALTYPE_: double signal 'D32' is 32 bits, not 64; left out"},
        {33, "VAL_: expected a description, found ';'"},
        {35, "CM_: no signal 'Missing' in 'Good1'"},
        {36, "BO_: message 0x64 'Good1Again' defined again (first on line 5); left out"},
        {39, "CM_: unterminated string"},
    };
    EXPECT_EQ(got, expected);

    auto names = [&](const char *message) {
        std::vector<std::string> out;
        for (const Signal &s : messageNamed(*db, message).signals)
            out.push_back(s.name);
        return out;
    };
    // Floaty and Orphan lose all their signals but still count: a message stays when its own BO_
    // statement was good. The repeated 0x64 does not add a sixth.
    ASSERT_EQ(db->messages.size(), 5u);
    EXPECT_EQ(names("Good1"), (std::vector<std::string>{"Ok1", "Ok2"}));
    EXPECT_TRUE(names("Floaty").empty());
    EXPECT_EQ(names("Good2"), (std::vector<std::string>{"Ok3"}));
    EXPECT_EQ(names("Loop"), (std::vector<std::string>{"Z"}));
    EXPECT_TRUE(names("Orphan").empty());
    EXPECT_TRUE(signalNamed(messageNamed(*db, "Good1"), "Ok1").values.empty());
    EXPECT_EQ(signalNamed(messageNamed(*db, "Good1"), "Ok2").values.size(), 2u);
    EXPECT_EQ(messageNamed(*db, "Good2").cycleTimeMs, 50);
    // 100 is 0x64, the identifier that the file defines twice; the first definition is kept.
    EXPECT_EQ(db->find(100, false)->name, "Good1");

    const std::vector<std::string> texts = db->diagnosticTexts();
    ASSERT_FALSE(texts.empty());
    // The text form is path, line and message joined by colons, with the path as it was given to
    // load.
    EXPECT_EQ(texts[0], dataPath("errors.dbc") + ":7: SG_: bad byte order '@3'");
}

TEST(DbcParse, Windows1252AndUtf8WithBomReadAlike)
{
    auto cp = loadData("cp1252_crlf.dbc");
    auto utf = loadData("utf8_bom_crlf.dbc");
    ASSERT_TRUE(cp && utf);
    EXPECT_TRUE(cp->convertedFrom1252);
    EXPECT_FALSE(utf->convertedFrom1252);
    // Both files go through the same expectations, since the encoding may show in the flag alone.
    // Strings come out as UTF-8 in either case, and the byte order mark must not disturb the first
    // statement.
    for (const auto &db : {cp, utf}) {
        EXPECT_TRUE(db->diagnostics.empty());
        EXPECT_EQ(db->version, "cp1252");
        const Message &m = messageNamed(*db, "Temps");
        EXPECT_EQ(signalNamed(m, "Temp").unit, "\xC2\xB0"
                                               "C");
        // The euro sign is the single byte 0x80 in Windows-1252 but 0x80 in Latin-1 is a control
        // character, so a plain Latin-1 conversion would fail here.
        EXPECT_EQ(signalNamed(m, "Price").unit, "\xE2\x82\xAC");
        // CRLF inside a comment becomes one line break; 0x96 is an en dash in Windows-1252.
        EXPECT_EQ(signalNamed(m, "Temp").comment,
                  "Temp\xC3\xA9rature moteur\nzweite Zeile \xE2\x80\x93 \xC3\x96l");
        EXPECT_EQ(signalNamed(m, "Price").values.at(0), "Gratuit \xC3\xA0 0 \xE2\x82\xAC");
        EXPECT_EQ(signalNamed(m, "Temp").receivers, (std::vector<std::string>{"Motor"}));
    }
}

TEST(DbcParse, AwkwardInputsLoadWhatIsThere)
{
    struct Case
    {
        const char *name;
        std::string text;
        std::size_t messages, signals, diagnostics;
    };
    // Order matters, because two rows are used again by index after the loop. The row with nul
    // bytes passes its length, 13 + 3 + 13 = 29, since a string built from the bare literal would
    // end at the first nul. Its two nuls give one diagnostic. A BO_ that fails takes its signals
    // along without a diagnostic for each, while a broken signal leaves its message in place.
    const Case cases[] = {
        {"empty", "", 0, 0, 0},
        {"blank", " \n\t\r\n", 0, 0, 0},
        {"two statements on a line", "BO_ 1 A: 8 X SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n", 1, 1, 0},
        {"tabs and CR", "BO_\t1\tA:\t8\tX\r\n\tSG_\tS\t:\t0|8@1+\t(1,0)\t[0|0]\t\"\"\tX\r\n", 1, 1, 0},
        {"no receivers, no transmitter", "BO_ 1 A: 8\n SG_ S : 0|8@1+ (1,0) [0|0] \"\"\n", 1, 1, 0},
        {"BO_ cut short: its signals go with it", "BO_ 1 A:\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n", 0, 0, 1},
        {"signal before any message", " SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\nBO_ 2 B: 8 X\n", 1, 0, 1},
        {"unterminated string at the end", "BO_ 1 A: 8 X\n SG_ S : 0|8@1+ (1,0) [0|0] \"unit", 1, 0, 1},
        {"id out of range", "BO_ 99999999999 A: 8 X\nBO_ 2 B: 8 X\n", 1, 0, 1},
        {"DLC above 64", "BO_ 1 A: 65 X\nBO_ 2 B: 8 X\n", 1, 0, 1},
        {"nul bytes", std::string("BO_ 1 A: 8 X\n\0\0\nBO_ 2 B: 8 X\n", 29), 2, 0, 1},
        {"exponents and hex", "BO_ 0x10 A: 8 X\n SG_ S : 0|8@1- (1E-3,-1.5e+2) [-1.7E+308|1.7E+308] \"\" X\n",
         1, 1, 0},
        {"enum value list over lines",
         "BA_DEF_ BO_ \"VFrameFormat\" ENUM\n \"StandardCAN\",\n \"J1939PG\";\n", 0, 0, 0},
        {"VAL_ with a table name",
         "VAL_TABLE_ T 1 \"a\";\nBO_ 1 A: 8 X\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\nVAL_ 1 S T;\n", 1, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto db = parse(c.text, "t.dbc");
        ASSERT_TRUE(db);
        std::size_t signals = 0;
        for (const Message &m : db->messages)
            signals += m.signals.size();
        EXPECT_EQ(db->messages.size(), c.messages);
        EXPECT_EQ(signals, c.signals);
        EXPECT_EQ(db->diagnostics.size(), c.diagnostics);
        // The diagnostics are printed for reading along; just their number is checked.
        for (const std::string &d : db->diagnosticTexts())
            std::printf("  %s\n", d.c_str());
    }
    // Index 11 is the row with exponents and hex, 13 the one where VAL_ names a table. The
    // database is a temporary that is held until the end of the statement, so no reference into it
    // may be kept for later lines.
    EXPECT_EQ(messageNamed(*parse(cases[11].text), "A").id, 0x10u);
    EXPECT_EQ(messageNamed(*parse(cases[13].text), "A").signals[0].values.at(1), "a");
}

TEST(DbcParse, EveryPrefixAndRandomDamageStaysWithinTheText)
{
    // Cut a full fixture at every byte and damage copies at random: the reader ends, keeps its
    // diagnostics on lines that exist, and every signal it keeps is a valid one.
    std::string error;
    auto whole = load(dataPath("tables.dbc"), &error);
    ASSERT_TRUE(whole);
    FILE *f = std::fopen(dataPath("tables.dbc").c_str(), "rb");
    ASSERT_TRUE(f);
    // At most 4096 bytes of the fixture are used; the resize then cuts the buffer to what was
    // read.
    std::string text(4096, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), f));
    std::fclose(f);
    auto check = [](const std::string &t) {
        auto db = parse(t);
        const int lines = int(std::count(t.begin(), t.end(), '\n')) + 1;
        for (const Diagnostic &d : db->diagnostics) {
            EXPECT_GE(d.line, 1);
            EXPECT_LE(d.line, lines) << d.what;
        }
        for (const Message &m : db->messages)
            for (const Signal &s : m.signals) {
                EXPECT_TRUE(s.length >= 1 && s.length <= 64);
                EXPECT_TRUE(s.startBit >= 0 && s.startBit <= 511);
                // The size is cast to int because -1 is a valid parent; compared as unsigned it
                // would turn into a huge number and fail.
                EXPECT_LT(s.muxParent, int(m.signals.size()));
            }
    };
    // The bound is inclusive, so the run covers both the empty text and the undamaged one.
    for (std::size_t n = 0; n <= text.size(); ++n)
        check(text.substr(0, n));
    // A fixed seed gives the same damage on each run, so a failure can be repeated. Changing the
    // number or order of the draws changes all later texts.
    std::mt19937 rng(7);
    // The characters are mostly ones with a meaning in the grammar, which reach more of the
    // reader's branches than random bytes would. The two bytes at the end are not valid UTF-8
    // together. The draw below uses sizeof minus 1 to leave out the terminating nul.
    const char junk[] = "\"\\;:|@+-()[],\n\r\t 0123456789MmSG_BO_VAL_\xC3\xFF";
    for (int round = 0; round < 2000; ++round) {
        std::string t = text;
        for (int k = 0; k < 4; ++k)
            t[rng() % t.size()] = junk[rng() % (sizeof junk - 1)];
        check(t);
    }
}

TEST(DbcParse, LoadReportsAFileThatCannotBeRead)
{
    std::string error;
    // A file that cannot be opened gives null, unlike a damaged one, which gives a database with
    // diagnostics.
    EXPECT_EQ(load(dataPath("no-such-file.dbc"), &error), nullptr);
    EXPECT_NE(error.find("no-such-file.dbc"), std::string::npos);
}

TEST(DbcSet, FirstDatabaseWinsAndLaterDefinitionsAreConflicts)
{
    auto a = parse("BO_ 100 A1: 8 X\nBO_ 2147483848 AExt: 8 X\n", "a.dbc");
    auto b = parse("BO_ 100 B1: 8 X\nBO_ 101 B2: 8 X\nBO_ 200 B3: 8 X\n", "b.dbc");
    auto c = parse("BO_ 101 C2: 8 X\n", "c.dbc");
    DatabaseSet set;
    EXPECT_TRUE(set.empty());
    // The order of the calls is the order of priority: on a clash the database added earlier keeps
    // the identifier.
    set.add(a);
    set.add(b);
    set.add(c);
    ASSERT_EQ(set.databases().size(), 3u);
    EXPECT_EQ(set.databases()[1], b);
    EXPECT_EQ(set.find(100, false)->name, "A1");
    EXPECT_EQ(set.find(101, false)->name, "B2");
    EXPECT_EQ(set.find(200, true)->name, "AExt"); // 2147483848 = bit 31 + 200
    EXPECT_EQ(set.find(200, false)->name, "B3");
    EXPECT_EQ(set.find(300, false), nullptr);
    // Just 100 and 101 clash. B3 and AExt both carry the number 200, but one is standard and the
    // other extended, so they are different identifiers.
    ASSERT_EQ(set.conflicts().size(), 2u);
    EXPECT_EQ(set.conflicts()[0].id, 100u);
    EXPECT_FALSE(set.conflicts()[0].extended);
    EXPECT_EQ(set.conflicts()[0].kept, "a.dbc: A1");
    EXPECT_EQ(set.conflicts()[0].ignored, "b.dbc: B1");
    EXPECT_EQ(set.conflicts()[1].kept, "b.dbc: B2");
    EXPECT_EQ(set.conflicts()[1].ignored, "c.dbc: C2");
}

TEST(DbcSet, ExactIdentifierInALaterFileBeatsAGroupMatch)
{
    // 2364540158 is 0x0CF004FE with bit 31 set, which belongs to group 0xF004. The attribute names
    // no message, so it applies to the network as a whole and makes EEC1 a J1939 message.
    auto j = parse("BO_ 2364540158 EEC1: 8 X\nBA_ \"ProtocolType\" \"J1939\";\n", "j.dbc");
    auto exact = parse("BO_ 2364539905 Exact: 8 X\n", "e.dbc"); // 0x0CF00401 + bit 31
    DatabaseSet set;
    set.add(j);
    set.add(exact);
    // The set has to look for the exact identifier in all its databases before it tries groups in
    // any. Asking each database in turn for its best match would return EEC1 from the first one.
    EXPECT_EQ(set.find(0x0CF00401, true)->name, "Exact");
    EXPECT_EQ(set.find(0x0CF00402, true)->name, "EEC1");
    // Overlap by group is not a conflict; that takes the same identifier with the same extended
    // flag.
    EXPECT_TRUE(set.conflicts().empty());
}
