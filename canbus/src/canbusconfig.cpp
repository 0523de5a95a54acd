/*
 * Turns a device index into a plugin name and a list of interfaces, from the INI file or, for
 * index 0 without a section, from the socketcan interfaces present. resolveDevice leads: it picks
 * the path, has the whole file parsed into sections, checks only the section asked for, and last
 * confirms that the plugin is installed. The parsing helpers report by text, where an empty string
 * means success, and resolveDevice turns that text into an error code. Nothing is kept between
 * calls, so an edited file takes effect at the next one.
 */
#include "canbus/canbusconfig.h"

#include <QCanBus>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <map>

namespace canbus {

namespace {

const char *const kDefaultPlugin = "socketcan";

// Leaves plugin and interfaces empty, so a failed result names nothing to open.
DeviceConfig failed(unsigned code, const QString &text, const QString &source = QString())
{
    DeviceConfig c;
    c.error = code;
    c.errorText = text;
    c.source = source;
    return c;
}

// One [DEVICEn] section as the file gives it. Keys are PLUGIN and CHANNEL0..3.
struct Entry
{
    QString value;
    int line = 0; // 0: not given
};

struct Section
{
    QString name; // as written
    int line = 0;
    Entry plugin;
    std::array<Entry, kMaxChannels> channels;
};

// The device index a section name means, or -1. Names are matched without case, as in every
// private-profile file; the number is written plainly (DEVICE7, not DEVICE07).
int deviceIndexOf(const QString &name)
{
    static const QLatin1String prefix("DEVICE");
    if (!name.startsWith(prefix, Qt::CaseInsensitive)) return -1;
    const QString digits = name.mid(prefix.size());
    // Two digits are enough for the highest index, 15. DEVICE16 passes this test and is refused by
    // the range check below.
    if (digits.isEmpty() || digits.size() > 2 || (digits.size() > 1 && digits.front() == QLatin1Char('0')))
        return -1;
    bool ok = false;
    const unsigned n = digits.toUInt(&ok);
    return ok && n < kMaxDevices ? int(n) : -1;
}

// Reads the whole file, so that a line the reader does not know is found whichever index is
// opened. On success sections holds every [DEVICEn] by index.
QString parseIni(const QString &path, const QByteArray &bytes, std::map<int, Section> &sections)
{
    QString text = QString::fromUtf8(bytes);
    // A byte order mark left in front would keep a header on the first line from being recognised.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    Section *current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        // Trimming also drops the '\r' of a file with CRLF line ends.
        const QString line = lines[i].trimmed();
        const auto where = [&](const QString &why) {
            return QStringLiteral("%1:%2: %3").arg(path).arg(lineNo).arg(why);
        };
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            const QString rest = close < 0 ? QString() : line.mid(close + 1).trimmed();
            // Only a comment may follow the bracket: "[DEVICE0] ; left bus" is a header,
            // "[DEVICE0] left" fails the file.
            if (close < 0 ||
                !(rest.isEmpty() || rest.startsWith(QLatin1Char(';')) || rest.startsWith(QLatin1Char('#'))))
                return where(QStringLiteral("\"%1\" is not a section header").arg(line));
            const QString name = line.mid(1, close - 1).trimmed();
            const int index = deviceIndexOf(name);
            if (index < 0)
                return where(QStringLiteral("section [%1] is not known: the sections are DEVICE0 to DEVICE%2")
                                 .arg(name)
                                 .arg(kMaxDevices - 1));
            // Creates the section on first sight. The pointer stays good while later headers add
            // entries, because a std::map does not move its elements.
            current = &sections[index];
            if (current->line == 0) { // a section given twice goes on where the first left off
                current->name = name;
                current->line = lineNo;
            }
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
        // Refuses both a bare word such as PLUGIN and a line such as "=can0".
        if (key.isEmpty())
            return where(QStringLiteral("\"%1\" is neither a section, a key=value nor a comment").arg(line));
        QString value = line.mid(eq + 1).trimmed();
        // Quotes come off after the trim, so blanks inside them are kept. Unlike on a header line,
        // a ';' after a value belongs to the value.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (!current) return where(QStringLiteral("key %1 is outside any section").arg(key));
        Entry *entry = nullptr;
        if (key.compare(QLatin1String("PLUGIN"), Qt::CaseInsensitive) == 0) entry = &current->plugin;
        for (int ch = 0; ch < kMaxChannels && !entry; ++ch)
            if (key.compare(QStringLiteral("CHANNEL%1").arg(ch), Qt::CaseInsensitive) == 0)
                entry = &current->channels[ch];
        if (!entry) return where(QStringLiteral("key %1 is not known in [%2]").arg(key, current->name));
        // Sections given twice share one Section, so a key repeated under the second header is
        // caught here too.
        if (entry->line != 0)
            return where(QStringLiteral("key %1 is given twice in [%2] (first on line %3)")
                             .arg(key, current->name)
                             .arg(entry->line));
        // Also catches a quoted empty value. Since no empty value is stored, resolveDevice can
        // take an empty plugin to mean that the file has no such section.
        if (value.isEmpty())
            return where(QStringLiteral("key %1 in [%2] has no value").arg(key, current->name));
        entry->value = value;
        entry->line = lineNo;
    }
    return QString();
}

// What one section names must make a device: a plugin, and channels from CHANNEL0 on without gaps.
QString checkSection(const QString &path, const Section &s)
{
    const QString at = QStringLiteral("%1:%2: ").arg(path).arg(s.line);
    if (s.plugin.line == 0) return at + QStringLiteral("[%1] names no PLUGIN").arg(s.name);
    if (s.channels[0].line == 0) return at + QStringLiteral("[%1] names no CHANNEL0").arg(s.name);
    for (int ch = 1; ch < kMaxChannels; ++ch) {
        // CHANNEL0 is known to be present, so comparing neighbours finds every gap: with CHANNEL0
        // and CHANNEL2 only, ch = 2 sees channel 1 unset and the message points at the line of
        // CHANNEL2.
        if (s.channels[ch].line != 0 && s.channels[ch - 1].line == 0)
            return QStringLiteral("%1:%2: the channels of [%3] must be CHANNEL0 on, without gaps")
                .arg(path)
                .arg(s.channels[ch].line)
                .arg(s.name);
    }
    return QString();
}

DeviceConfig socketcanDefault()
{
    QString why;
    const QList<QCanBusDeviceInfo> found =
        QCanBus::instance()->availableDevices(QLatin1String(kDefaultPlugin), &why);
    QStringList names;
    for (const QCanBusDeviceInfo &info : found)
        names.append(info.name());
    // The sort makes channel numbers independent of the order in which the plugin lists
    // interfaces. It compares text, not numbers: of can0, can1, can2, can10 and can11, the first
    // four are can0, can1, can10 and can11.
    names.sort();
    if (names.isEmpty())
        return failed(ErrNoDevice, why.isEmpty() ? QStringLiteral("no socketcan interface is present") : why);
    DeviceConfig c;
    c.plugin = QLatin1String(kDefaultPlugin);
    c.interfaces = names.mid(0, kMaxChannels);
    return c;
}

} // namespace

bool setsBitRate(const QString &plugin)
{
    // Any other name gives true, even one that is not installed; the comparison is case-sensitive.
    return plugin != QLatin1String("virtualcan") && plugin != QLatin1String("socketcan");
}

QString iniPath(const QString &moduleFolder)
{
    const QString env = qEnvironmentVariable("TRELLMON_CANBUS_INI");
    // A variable set to an empty string counts as not set, here and in resolveDevice.
    if (!env.isEmpty()) return env;
    return QDir(moduleFolder).filePath(QStringLiteral("canbus.ini"));
}

DeviceConfig resolveDevice(unsigned index, const QString &moduleFolder)
{
    const QString path = iniPath(moduleFolder);
    // A file named by the variable must exist, while a missing canbus.ini in the module folder
    // just leads to the default.
    const bool named = !qEnvironmentVariable("TRELLMON_CANBUS_INI").isEmpty();
    const QString group = QStringLiteral("DEVICE%1").arg(index);
    DeviceConfig c;
    const QFileInfo file(path);
    if (file.exists()) {
        QFile f(path);
        // A directory or an unreadable file is an error and does not fall back to the default,
        // which could open other interfaces than the file names.
        if (!file.isFile() || !f.open(QIODevice::ReadOnly))
            return failed(ErrConfig, QStringLiteral("%1 cannot be read").arg(path), path);
        std::map<int, Section> sections;
        const QString why = parseIni(path, f.readAll(), sections);
        if (!why.isEmpty()) return failed(ErrConfig, why, path);
        // An index above 15 is not found, as parseIni stores none that high, and ends in the "no
        // [DEVICEn]" error below.
        const auto it = sections.find(int(index));
        if (it != sections.end()) {
            const QString wrong = checkSection(path, it->second);
            if (!wrong.isEmpty()) return failed(ErrConfig, wrong, path);
            c.source = path;
            c.plugin = it->second.plugin.value;
            for (const Entry &e : it->second.channels) {
                // checkSection has ruled out gaps, so the first channel not given ends the list.
                if (e.line == 0) break;
                c.interfaces.append(e.value);
            }
        }
    } else if (named) {
        return failed(ErrConfig, QStringLiteral("%1 does not exist").arg(path), path);
    }
    // Reached with an empty plugin when there is no file or the file lacks this section. A file
    // that holds only DEVICE1 therefore still leaves index 0 on the socketcan default.
    if (c.plugin.isEmpty()) {
        if (index != 0) return failed(ErrConfig, QStringLiteral("no [%1] in %2").arg(group, path), path);
        c = socketcanDefault();
    }
    // A failed default has an empty plugin name; without the ok() test its ErrNoDevice and reason
    // would be replaced by ErrPlugin. The name must match the installed plugin's in case as well.
    if (c.ok() && !QCanBus::instance()->plugins().contains(c.plugin)) {
        const QString source = c.source;
        c = failed(ErrPlugin, QStringLiteral("the Qt SerialBus plugin \"%1\" is not installed").arg(c.plugin),
                   source);
    }
    return c;
}

} // namespace canbus
