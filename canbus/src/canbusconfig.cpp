#include "canbus/canbusconfig.h"

#include <QCanBus>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace canbus {

namespace {

const char *const kDefaultPlugin = "socketcan";

DeviceConfig failed(unsigned code, const QString &text, const QString &source = QString())
{
    DeviceConfig c;
    c.error = code;
    c.errorText = text;
    c.source = source;
    return c;
}

// QSettings turns a value with commas into a list; an interface name is one text.
QString textValue(const QVariant &v)
{
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}

DeviceConfig fromSection(QSettings &ini, const QString &group, const QString &path)
{
    DeviceConfig c;
    c.source = path;
    ini.beginGroup(group);
    const QStringList keys = ini.childKeys();
    c.plugin = textValue(ini.value(QStringLiteral("PLUGIN"))).trimmed();
    for (const QString &key : keys) {
        if (key == QLatin1String("PLUGIN")) continue;
        bool known = false;
        for (int i = 0; i < kMaxChannels; ++i)
            known = known || key == QStringLiteral("CHANNEL%1").arg(i);
        if (!known) {
            ini.endGroup();
            return failed(ErrConfig, QStringLiteral("%1: unknown key %2 in [%3]").arg(path, key, group),
                          path);
        }
    }
    for (int i = 0; i < kMaxChannels; ++i) {
        const QString name = textValue(ini.value(QStringLiteral("CHANNEL%1").arg(i))).trimmed();
        if (name.isEmpty()) break;
        c.interfaces.append(name);
    }
    const int given = int(std::count_if(
        keys.begin(), keys.end(), [](const QString &k) { return k.startsWith(QLatin1String("CHANNEL")); }));
    ini.endGroup();
    if (c.plugin.isEmpty())
        return failed(ErrConfig, QStringLiteral("%1: [%2] names no PLUGIN").arg(path, group), path);
    if (c.interfaces.isEmpty())
        return failed(ErrConfig, QStringLiteral("%1: [%2] names no CHANNEL0").arg(path, group), path);
    if (given != c.interfaces.size())
        return failed(
            ErrConfig,
            QStringLiteral("%1: the channels of [%2] must be CHANNEL0 on, without gaps").arg(path, group),
            path);
    return c;
}

DeviceConfig socketcanDefault()
{
    QString why;
    const QList<QCanBusDeviceInfo> found =
        QCanBus::instance()->availableDevices(QLatin1String(kDefaultPlugin), &why);
    QStringList names;
    for (const QCanBusDeviceInfo &info : found)
        names.append(info.name());
    names.sort();
    if (names.isEmpty())
        return failed(ErrInterface,
                      why.isEmpty() ? QStringLiteral("no socketcan interface is present") : why);
    DeviceConfig c;
    c.plugin = QLatin1String(kDefaultPlugin);
    c.interfaces = names.mid(0, kMaxChannels);
    return c;
}

} // namespace

QString iniPath(const QString &moduleFolder)
{
    const QString env = qEnvironmentVariable("TRELLMON_CANBUS_INI");
    if (!env.isEmpty()) return env;
    return QDir(moduleFolder).filePath(QStringLiteral("canbus.ini"));
}

DeviceConfig resolveDevice(unsigned index, const QString &moduleFolder)
{
    const QString path = iniPath(moduleFolder);
    const bool named = !qEnvironmentVariable("TRELLMON_CANBUS_INI").isEmpty();
    const QString group = QStringLiteral("DEVICE%1").arg(index);
    DeviceConfig c;
    const QFileInfo file(path);
    if (file.exists()) {
        if (!file.isFile() || !file.isReadable())
            return failed(ErrConfig, QStringLiteral("%1 cannot be read").arg(path), path);
        QSettings ini(path, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError)
            return failed(ErrConfig, QStringLiteral("%1 is not a valid INI file").arg(path), path);
        if (ini.childGroups().contains(group)) c = fromSection(ini, group, path);
    } else if (named) {
        return failed(ErrConfig, QStringLiteral("%1 does not exist").arg(path), path);
    }
    if (c.plugin.isEmpty() && c.ok()) {
        if (index != 0) return failed(ErrConfig, QStringLiteral("no [%1] in %2").arg(group, path), path);
        c = socketcanDefault();
    }
    if (c.ok() && !QCanBus::instance()->plugins().contains(c.plugin)) {
        const QString source = c.source;
        c = failed(ErrPlugin, QStringLiteral("the Qt SerialBus plugin \"%1\" is not installed").arg(c.plugin),
                   source);
    }
    return c;
}

} // namespace canbus
