#ifndef PCAPNGFORMAT_H
#define PCAPNGFORMAT_H

#include <QtGlobal>

// The numbers of the packet capture format and of the Linux CAN frame that its writer and
// reader share.
namespace pcapng {
constexpr quint32 kSectionHeader = 0x0A0D0D0A; // block types
constexpr quint32 kInterfaceDescription = 1;
constexpr quint32 kObsoletePacket = 2;
constexpr quint32 kSimplePacket = 3;
constexpr quint32 kEnhancedPacket = 6;
constexpr quint32 kByteOrderMagic = 0x1A2B3C4D;
constexpr quint16 kLinkTypeSocketCan = 227;
constexpr quint16 kOptEnd = 0; // options
constexpr quint16 kIfName = 2;
constexpr quint16 kIfTsResol = 9;
constexpr quint16 kIfTsOffset = 14;
constexpr quint16 kPacketFlags = 2;
constexpr quint32 kInbound = 1; // direction in the packet flags
constexpr quint32 kOutbound = 2;
constexpr quint32 kCanEff = 0x80000000u; // identifier word flags
constexpr quint32 kCanRtr = 0x40000000u;
constexpr quint32 kCanErr = 0x20000000u;
constexpr int kCanFrameBytes = 16;
} // namespace pcapng

#endif
