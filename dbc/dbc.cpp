// Databases and sets of them: lookup by identifier and J1939 parameter group.
#include "dbc.h"
#include "dbc_internal.h"

namespace dbc {

// Answers which message a frame identifier belongs to, first by exact identifier and then, for
// extended ones, by J1939 parameter group. index() fills the hash maps from messages and the
// lookups read those maps, so it has to run again after messages change. A set asks its databases
// in the order they were added, and records a conflict when a new one repeats an identifier.
std::uint32_t j1939Pgn(std::uint32_t id)
{
    // For 0x18EF1234 this leaves 0xEF12; the format byte 0xEF is 239, below 240, so 0x12 is a
    // destination and the group is 0xEF00.
    std::uint32_t pgn = (id >> 8) & 0x3FFFF;
    if (((id >> 16) & 0xFF) < 240) pgn &= ~0xFFu; // PDU1: the low byte is the destination
    return pgn;
}

std::uint32_t Message::pgn() const
{
    return j1939Pgn(id);
}

int Message::signalIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < signals.size(); ++i)
        if (signals[i].name == name) return int(i);
    return -1;
}

const Message *Database::findExact(std::uint32_t id, bool extended) const
{
    const auto &map = extended ? m_extended : m_standard;
    auto it = map.find(id);
    // The maps hold positions, not pointers; the range check covers a messages vector that was
    // shortened after index() ran.
    return it != map.end() && it->second < messages.size() ? &messages[it->second] : nullptr;
}

const Message *Database::find(std::uint32_t id, bool extended) const
{
    if (const Message *m = findExact(id, extended)) return m;
    if (!extended || m_pgn.empty()) return nullptr;
    auto it = m_pgn.find(j1939Pgn(id));
    return it != m_pgn.end() && it->second < messages.size() ? &messages[it->second] : nullptr;
}

void Database::index()
{
    m_standard.clear();
    m_extended.clear();
    m_pgn.clear();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        Message &m = messages[i];
        (m.extended ? m_extended : m_standard).emplace(m.id, i); // the first keeps an id
        if (m.j1939 && m.extended) m_pgn.emplace(m.pgn(), i);
        for (Signal &s : m.signals)
            s.setLayout();
        m.decodeOrder = decodeOrderOf(m);
    }
}

std::vector<std::string> Database::diagnosticTexts() const
{
    std::vector<std::string> out;
    out.reserve(diagnostics.size());
    for (const Diagnostic &d : diagnostics)
        out.push_back(fileName + ":" + std::to_string(d.line) + ": " + d.what);
    return out;
}

void DatabaseSet::add(std::shared_ptr<const Database> database)
{
    if (!database) return;
    for (const Message &m : database->messages) {
        if (database->findExact(m.id, m.extended) != &m) continue; // not the one its file uses
        // The first earlier database that has the identifier is the one find() answers from, so
        // the search stops there with one conflict per message.
        for (const auto &earlier : m_databases) {
            if (const Message *kept = earlier->findExact(m.id, m.extended)) {
                m_conflicts.push_back({m.id, m.extended, earlier->fileName + ": " + kept->name,
                                       database->fileName + ": " + m.name});
                break;
            }
        }
    }
    m_databases.push_back(std::move(database));
}

const Message *DatabaseSet::find(std::uint32_t id, bool extended) const
{
    // An exact identifier anywhere wins over a J1939 group match.
    for (const auto &db : m_databases)
        if (const Message *m = db->findExact(id, extended)) return m;
    for (const auto &db : m_databases)
        if (const Message *m = db->find(id, extended)) return m;
    return nullptr;
}

} // namespace dbc
