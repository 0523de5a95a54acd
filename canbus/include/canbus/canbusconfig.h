// Which Qt SerialBus plugin and interfaces a device index of the canbus module means.
// Shared by the module and the open-device dialog, so both read canbus.ini the same way.
#ifndef CANBUS_CANBUSCONFIG_H
#define CANBUS_CANBUSCONFIG_H

#include "vci.h"

#include <QString>
#include <QStringList>

namespace canbus {

constexpr int kMaxChannels = 4;
constexpr unsigned kMaxDevices = 16;

// Short names of the ErrCode bits the module raises; the numbers are the one list of vci.h.
enum ErrorCode : unsigned {
    ErrOverflow = VCI_ERR_RX_OVERFLOW,          // receive queue full: frames were dropped
    ErrPassive = VCI_ERR_PASSIVE,               // controller error passive
    ErrWarning = VCI_ERR_WARNING,               // controller error warning
    ErrBusOff = VCI_ERR_BUS_OFF,                // controller bus off
    ErrBus = VCI_ERR_BUS,                       // error frames seen on the bus
    ErrWrite = VCI_ERR_WRITE,                   // the back-end refused or failed a write
    ErrBitRateNotSet = VCI_ERR_BITRATE_NOT_SET, // the interface keeps the rate the system gave it
    ErrBitRate = VCI_ERR_BITRATE,               // the back-end refused the bit rate
    ErrAlreadyOpen = VCI_ERR_ALREADY_OPEN,      // the device is open already
    ErrConfig = VCI_ERR_CONFIG,                 // canbus.ini unreadable or wrong
    ErrNotOpen = VCI_ERR_NOT_OPEN,              // device not open, channel not initialised or not started
    ErrUnsupported = VCI_ERR_UNSUPPORTED,       // a setting or frame the back-end cannot honour
    ErrDeviceGone = VCI_ERR_DEVICE_GONE,        // an interface that was up went away
    ErrNoDevice = VCI_ERR_NO_DEVICE,            // the interface cannot be found or reached
    ErrPlugin = VCI_ERR_PLUGIN,                 // the Qt SerialBus plugin is not installed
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
// plugin's interfaces in name order (up to four); other indexes do not exist. Section and key
// names are matched without case; a line the reader does not know fails the whole file, with
// "<file>:<line>: why" in errorText.
DeviceConfig resolveDevice(unsigned index, const QString &moduleFolder);

// Whether the module sets the bit rate of this plugin's interfaces. The others (socketcan:
// the system's rate; virtualcan: none) keep theirs.
bool setsBitRate(const QString &plugin);

} // namespace canbus

#endif
