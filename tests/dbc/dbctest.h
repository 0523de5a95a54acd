// Helpers shared by the signal database tests.
#ifndef TRELLMON_TESTS_DBCTEST_H
#define TRELLMON_TESTS_DBCTEST_H

#include "dbc.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

inline std::string dataPath(const std::string &name)
{
    return std::string(DBC_TEST_DATA) + "/" + name;
}

// A failed load is recorded but does not stop the test, and the null pointer is returned. Use
// ASSERT_TRUE on the result before dereferencing it.
inline std::shared_ptr<dbc::Database> loadData(const std::string &name)
{
    std::string error;
    auto db = dbc::load(dataPath(name), &error);
    EXPECT_TRUE(db) << error;
    return db;
}

// Takes two digits per byte and drops an odd last one: "123" gives just 0x12. A pair that does not
// start with a hex digit makes std::stoul throw.
inline std::vector<std::uint8_t> bytes(const std::string &hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline const dbc::Message &messageNamed(const dbc::Database &db, const std::string &name)
{
    for (const dbc::Message &m : db.messages)
        if (m.name == name) return m;
    ADD_FAILURE() << "no message " << name;
    // A static object keeps the returned reference valid, so the test can go on after the recorded
    // failure.
    static const dbc::Message none;
    return none;
}

inline const dbc::Signal &signalNamed(const dbc::Message &m, const std::string &name)
{
    const int i = m.signalIndex(name);
    if (i >= 0) return m.signals[std::size_t(i)];
    ADD_FAILURE() << "no signal " << name << " in " << m.name;
    static const dbc::Signal none;
    return none;
}

// Decoded signals of one frame, by name, and their order.
struct Frame
{
    std::vector<dbc::Decoded> list;
    std::map<std::string, dbc::Decoded> byName;
    std::vector<std::string> names;
};

inline Frame decodeFrame(const dbc::Message &m, const std::vector<std::uint8_t> &data)
{
    Frame f;
    dbc::decode(m, data.data(), int(data.size()), f.list);
    for (const dbc::Decoded &d : f.list) {
        // If a name occurs twice, the map keeps the later signal, while list and names hold both.
        f.byName[d.signal->name] = d;
        f.names.push_back(d.signal->name);
    }
    return f;
}

#endif
