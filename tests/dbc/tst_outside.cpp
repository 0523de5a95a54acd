// Checks against readers none of our code is in: canmatrix decodes the same frames of the
// fixtures and of real-world files, and real-world files load completely by an independent
// count of their BO_ and SG_ lines.
#include "dbctest.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace dbc;

namespace {

std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

bool canmatrixAvailable()
{
    static const bool ok =
        run("/usr/bin/python3 -c 'import canmatrix.formats; print(\"ok\")' 2>/dev/null") == "ok\n";
    return ok;
}

double number(const std::string &s)
{
    try {
        return std::stod(s);
    } catch (...) {
        ADD_FAILURE() << "not a number: " << s;
        return 0;
    }
}

struct CmFrame
{
    std::string name;
    std::string error;
    std::map<std::string, std::pair<std::string, double>> signals; // raw text, physical value
};

std::string hex(const std::vector<std::uint8_t> &data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t b : data)
        s += digits[b >> 4], s += digits[b & 15];
    return s;
}

std::vector<CmFrame>
canmatrixDecode(const std::string &file,
                const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> &frames)
{
    char path[] = "/tmp/tst_dbc_framesXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    {
        std::ofstream out(path);
        for (const auto &[name, data] : frames)
            out << name << ' ' << hex(data) << '\n';
    }
    close(fd);
    const std::string text =
        run(std::string("/usr/bin/python3 ") + DBC_CANMATRIX_SCRIPT + " '" + file + "' < " + path);
    std::remove(path);
    std::vector<CmFrame> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        if (kind == "frame") {
            result.emplace_back();
            l >> result.back().name;
        } else if (kind == "error" && !result.empty()) {
            result.back().error = line.substr(6);
        } else if (kind == "sig" && !result.empty()) {
            std::string name, raw, phys;
            l >> name >> raw >> phys;
            result.back().signals[name] = {raw, number(phys)};
        }
    }
    return result;
}

std::string rawText(const Decoded &d)
{
    if (d.signal->isFloat()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", d.rawValue);
        return buf;
    }
    return d.signal->isSigned() ? std::to_string(d.raw) : std::to_string(d.rawBits);
}

bool sameNumber(double x, double y)
{
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) && std::isnan(y); // the sign of a NaN means nothing
    return x == y || std::fabs(x - y) <= 1e-9 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)));
}

// Random frames of each message's length; half of them with the top multiplexer set to a value
// that selects some of its signals, so that multiplexed signals are compared too.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> randomFrames(const Database &db,
                                                                            int perMessage, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> frames;
    for (const Message &m : db.messages) {
        if (m.id > 0x1FFFFFFF) continue; // not a frame a bus carries
        std::vector<std::uint64_t> selectors;
        const Signal *top = nullptr;
        for (const Signal &s : m.signals)
            if (s.isMultiplexer && s.muxParent < 0) top = &s;
        for (const Signal &s : m.signals)
            if (top && s.muxParent >= 0 && &m.signals[std::size_t(s.muxParent)] == top)
                for (const MuxRange &r : s.muxRanges)
                    selectors.push_back(r.low), selectors.push_back(r.high);
        for (int i = 0; i < perMessage; ++i) {
            std::vector<std::uint8_t> data(std::size_t(m.length));
            for (auto &b : data)
                b = std::uint8_t(rng());
            if (top && !selectors.empty() && (i & 1))
                insert(*top, double(selectors[rng() % selectors.size()]), data.data(), m.length);
            frames.emplace_back(m.name, std::move(data));
        }
    }
    return frames;
}

// Where canmatrix is known to be wrong, counted instead of reported.
struct KnownFaults
{
    std::size_t refusedBeyondLength = 0; // frames canmatrix refused
    std::size_t dropped = 0;             // signals it did not read
};

// Decodes every frame here and through canmatrix; returns the differences, one line each.
std::vector<std::string> compareWithCanmatrix(const std::string &file, const Database &db, int perMessage,
                                              const std::set<std::string> &canmatrixDrops = {},
                                              KnownFaults *known = nullptr)
{
    KnownFaults stats;
    const auto frames = randomFrames(db, perMessage, 42);
    const std::vector<CmFrame> theirs = canmatrixDecode(file, frames);
    std::vector<std::string> diffs;
    if (theirs.size() != frames.size()) {
        diffs.push_back("canmatrix answered " + std::to_string(theirs.size()) + " of " +
                        std::to_string(frames.size()));
        return diffs;
    }
    std::size_t compared = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Message &m = messageNamed(db, frames[i].first);
        const std::string where = m.name + " " + hex(frames[i].second) + ": ";
        if (!theirs[i].error.empty()) {
            bool beyond = false;
            for (const Signal &s : m.signals)
                beyond = beyond || s.layout.needed > m.length;
            // canmatrix refuses the whole frame when one signal lies past the message length;
            // here the signals that fit are decoded (FramesTooShortCarryOnlyTheSignalsThatFit).
            if (beyond)
                ++stats.refusedBeyondLength;
            else
                diffs.push_back(where + "canmatrix: " + theirs[i].error);
            continue;
        }
        std::map<std::string, int> count;
        for (const Signal &s : m.signals)
            ++count[s.name];
        const Frame ours = decodeFrame(m, frames[i].second);
        for (const auto &[name, d] : ours.byName) {
            if (count[name] > 1) continue; // a name given twice: which one is meant is not defined
            auto it = theirs[i].signals.find(name);
            if (it == theirs[i].signals.end()) {
                if (canmatrixDrops.count(name))
                    ++stats.dropped;
                else
                    diffs.push_back(where + name + " decoded here only");
                continue;
            }
            ++compared;
            if (rawText(d) != it->second.first && !sameNumber(number(rawText(d)), number(it->second.first)))
                diffs.push_back(where + name + " raw " + rawText(d) + " vs " + it->second.first);
            const double v = it->second.second;
            if (!sameNumber(d.value, v))
                diffs.push_back(where + name + " value " + std::to_string(d.value) + " vs " +
                                std::to_string(v));
        }
        for (const auto &[name, value] : theirs[i].signals)
            if (!ours.byName.count(name) && m.signalIndex(name) >= 0)
                diffs.push_back(where + name + " decoded by canmatrix only");
    }
    EXPECT_GT(compared, 0u);
    if (known) *known = stats;
    return diffs;
}

struct Counts
{
    std::size_t messages = 0, signals = 0;
};

// BO_ and SG_ statements counted line by line, independent of the parser.
Counts countStatements(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    Counts c;
    static const std::regex bo(R"(^\s*BO_\s+\d)"), sg(R"(^\s*SG_\s+\w)");
    while (std::getline(in, line)) {
        if (std::regex_search(line, bo)) ++c.messages;
        if (std::regex_search(line, sg)) ++c.signals;
    }
    return c;
}

} // namespace

#define REQUIRE_CANMATRIX()                                                                                  \
    if (!canmatrixAvailable()) GTEST_SKIP() << "/usr/bin/python3 with canmatrix is not installed"

TEST(DbcOutside, FixturesDecodeAsCanmatrixDoes)
{
    REQUIRE_CANMATRIX();
    for (const char *name : {"layout.dbc", "mux.dbc", "j1939.dbc", "cp1252_crlf.dbc"}) {
        SCOPED_TRACE(name);
        auto db = loadData(name);
        ASSERT_TRUE(db);
        for (const std::string &d : compareWithCanmatrix(dataPath(name), *db, 30))
            ADD_FAILURE() << d;
    }
    // canmatrix 0.9.5 reads a line at a time: two statements on one line (tables.dbc has
    // 'BA_ ...; BA_ ...;') stop it loading the file at all. It gets a copy with them apart.
    std::ifstream in(dataPath("tables.dbc"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find("20; BA_");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, "20;\nBA_");
    const std::string copy = "/tmp/tst_dbc_tables_" + std::to_string(getpid()) + ".dbc";
    std::ofstream(copy, std::ios::binary) << text;
    // It also drops, without a word, a signal whose SG_ statement goes on over two lines
    // (Flags), which this reader keeps.
    auto db = loadData("tables.dbc");
    KnownFaults known;
    for (const std::string &d : compareWithCanmatrix(copy, *db, 30, {"Flags"}, &known))
        ADD_FAILURE() << "tables.dbc: " << d;
    EXPECT_EQ(known.dropped, 30u);
    std::remove(copy.c_str());
}

TEST(DbcOutside, RealWorldFilesLoadCompletely)
{
    struct Case
    {
        const char *file;
        std::size_t leftOut; // signals the file gets wrong, each with a diagnostic
        std::size_t diagnostics;
    };
    // canmatrix_j1939.dbc has text fields of up to 13824 bits written as signals (18) and eight
    // names given twice in a message, which stay.
    const Case cases[] = {
        {"realworld/tesla_model3_party.dbc", 0, 0},
        {"realworld/canmatrix_j1939.dbc", 18, 26},
        {"realworld/canmatrix_test_frame_decoding.dbc", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        auto db = loadData(c.file);
        ASSERT_TRUE(db);
        const Counts counts = countStatements(dataPath(c.file));
        std::size_t signals = 0;
        for (const Message &m : db->messages)
            signals += m.signals.size();
        EXPECT_EQ(db->messages.size(), counts.messages);
        EXPECT_EQ(signals + c.leftOut, counts.signals);
        EXPECT_EQ(db->diagnostics.size(), c.diagnostics);
        for (const Diagnostic &d : db->diagnostics)
            EXPECT_TRUE(d.what.find("bad length") != std::string::npos ||
                        d.what.find("defined twice") != std::string::npos)
                << d.line << ": " << d.what;
    }
    auto j = loadData("realworld/canmatrix_j1939.dbc");
    std::size_t j1939 = 0;
    for (const Message &m : j->messages)
        j1939 += m.j1939;
    EXPECT_EQ(j1939, j->messages.size()); // VFrameFormat 4 of its own enum list is J1939PG
    ASSERT_TRUE(j->find(0x0CF00400, true));
    EXPECT_EQ(j->find(0x0CF00400, true)->name, "EEC1");
}

TEST(DbcOutside, RealWorldFilesListAndDecodeAsCanmatrixDoes)
{
    REQUIRE_CANMATRIX();
    for (const char *name :
         {"realworld/tesla_model3_party.dbc", "realworld/canmatrix_test_frame_decoding.dbc",
          "realworld/canmatrix_j1939.dbc"}) {
        SCOPED_TRACE(name);
        auto db = loadData(name);
        ASSERT_TRUE(db);
        // Messages: name, identifier, frame format.
        std::istringstream list(run(std::string("/usr/bin/python3 ") + DBC_CANMATRIX_SCRIPT + " '" +
                                    dataPath(name) + "' --list"));
        std::string line;
        std::size_t listed = 0;
        while (std::getline(list, line)) {
            std::istringstream l(line);
            std::string kind, msg;
            std::uint32_t id;
            int extended, j1939;
            std::size_t signals;
            l >> kind >> msg >> id >> extended >> j1939 >> signals;
            const Message &m = messageNamed(*db, msg);
            EXPECT_EQ(m.id, id) << msg;
            EXPECT_EQ(m.extended, extended != 0) << msg;
            EXPECT_EQ(m.j1939, j1939 != 0) << msg;
            ++listed;
        }
        EXPECT_EQ(listed, db->messages.size());
        const bool j1939 = std::string(name).find("j1939") != std::string::npos;
        KnownFaults known;
        for (const std::string &d : compareWithCanmatrix(dataPath(name), *db, j1939 ? 3 : 40, {}, &known))
            ADD_FAILURE() << d;
        // canmatrix_j1939.dbc has multi-packet groups with signals past their 8 bytes (ETH ...).
        if (j1939) {
            EXPECT_GT(known.refusedBeyondLength, 0u);
        }
    }
}
