// Which Qt SerialBus plugin and interfaces a device index of the canbus module means.
// Shared by the module and the open-device dialog, so both read canbus.ini the same way.
#ifndef CANBUS_CANBUSCONFIG_H
#define CANBUS_CANBUSCONFIG_H

#include <QString>
#include <QStringList>

namespace canbus {

constexpr int kMaxChannels = 4;

// Error codes of the module (ErrCode bits of VCI_ReadErrInfo).
enum ErrorCode : unsigned {
    ErrOverflow = 0x0001,    // receive queue full: frames were dropped
    ErrPassive = 0x0002,     // controller error passive
    ErrWarning = 0x0004,     // controller error warning
    ErrBusOff = 0x0008,      // controller bus off
    ErrBus = 0x0010,         // error frames seen on the bus
    ErrWrite = 0x0020,       // the back-end refused or failed a write
    ErrAlreadyOpen = 0x0100, // the device is open already
    ErrConfig = 0x0200,      // canbus.ini unreadable, or no interfaces for the index
    ErrNotOpen = 0x0400,     // device not open, channel not initialised or not started
    ErrUnsupported = 0x0800, // a setting or frame the back-end cannot honour (listen-only, id too wide)
    ErrPlugin = 0x8000,      // the Qt SerialBus plugin is not installed
    ErrInterface = 0x10000,  // the interface cannot be reached, or went away
};

struct DeviceConfig
{
    QString plugin;
    QStringList interfaces; // 1..kMaxChannels on success
    QString source;         // the file the settings came from, or empty for the built-in default
    unsigned error = 0;     // 0 or an ErrorCode
    QString errorText;      // why, for people
    bool ok() const { return error == 0; }
};

// The folder of the loaded library that holds symbol (the module's own folder, or BusGate's).
QString libraryFolderOf(const void *symbol);

// The configuration file: $TRELLMON_CANBUS_INI when set, else canbus.ini in moduleFolder.
QString iniPath(const QString &moduleFolder);

// Reads the section DEVICE<index>. Without a file or section, index 0 means the socketcan
// plugin's interfaces in name order (up to four); other indexes do not exist.
DeviceConfig resolveDevice(unsigned index, const QString &moduleFolder);

} // namespace canbus

#endif
