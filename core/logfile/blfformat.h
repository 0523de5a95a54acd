#ifndef BLFFORMAT_H
#define BLFFORMAT_H

#include <QtGlobal>

// The numbers of the binary log format that its writer and reader share.
namespace blf {
constexpr quint32 kCanMessage = 1; // object types
constexpr quint32 kLogContainer = 10;
constexpr quint32 kCanMessage2 = 86;
constexpr quint16 kStored = 0; // container compression
constexpr quint16 kZlibDeflate = 2;
constexpr quint32 kTimeTenMicros = 1; // object time units
constexpr quint32 kTimeOneNanos = 2;
constexpr quint32 kExtendedId = 0x80000000u;
constexpr quint8 kDirTx = 0x01; // CAN message flags
constexpr quint8 kRemote = 0x80;
} // namespace blf

#endif
