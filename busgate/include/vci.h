/*
 * The VCI interface: the one binary contract between the analyser, BusGate and
 * every kernel module. Layouts, widths and codes here are fixed; the records
 * cross library boundaries byte for byte and are always owned by the caller.
 */
#ifndef VCI_H
#define VCI_H

#include <stdint.h>

/* Calling convention of the fourteen functions: stdcall on 32-bit Windows,
 * the platform default everywhere else. */
#if defined(_WIN32) && !defined(_WIN64)
#define VCI_API __stdcall
#else
#define VCI_API
#endif

/* Libraries that implement the interface export exactly the fourteen functions. */
#if defined(_WIN32)
#define VCI_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define VCI_EXPORT __attribute__((visibility("default")))
#else
#define VCI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Device-type codes the analyser offers. */
enum {
    VCI_DEV_USB1 = 3,     /* USB adapter, one channel */
    VCI_DEV_USB2 = 4,     /* USB adapter, two channels */
    VCI_DEV_PCI2 = 5,     /* PCI or PC/104-Plus card, two channels */
    VCI_DEV_NET_UDP = 12, /* network adapter, UDP */
    VCI_DEV_PCI4 = 14,    /* PCI card, four channels */
    VCI_DEV_NET_TCP = 17, /* network adapter, TCP */
    VCI_DEV_CANBUS = 22   /* any interface Qt SerialBus drives, 1 to 4 channels */
};

/* ErrCode bits, one list for every module: no two causes share a bit. A module sets the bits
   of the causes it can tell; VCI_ERROR_LIST gives each bit its texts in English and Chinese. */
#define VCI_ERROR_LIST(X)                                                                                    \
    X(VCI_ERR_RX_OVERFLOW, 0x0001, "frames were lost: the receive queue overflowed", "帧丢失：接收队列溢出") \
    X(VCI_ERR_PASSIVE, 0x0002, "the controller is error passive", "控制器处于错误被动状态")                  \
    X(VCI_ERR_WARNING, 0x0004, "the controller reached its error warning level", "控制器达到错误警告级别")   \
    X(VCI_ERR_BUS_OFF, 0x0008, "the controller is bus off", "控制器总线关闭")                                \
    X(VCI_ERR_BUS, 0x0010, "error frames on the bus", "总线上有错误帧")                                      \
    X(VCI_ERR_WRITE, 0x0020, "the interface refused or failed a write", "接口拒绝或未能发送")                \
    X(VCI_ERR_BITRATE_NOT_SET, 0x0040,                                                                       \
      "the bit rate was not set: this interface keeps the rate the system gave it",                          \
      "未设置波特率：此接口使用系统设定的波特率")                                                            \
    X(VCI_ERR_BITRATE, 0x0080, "the interface refused the bit rate", "接口拒绝该波特率")                     \
    X(VCI_ERR_ALREADY_OPEN, 0x0100, "the device is open already", "设备已经打开")                            \
    X(VCI_ERR_CONFIG, 0x0200, "the module's configuration file is wrong", "模块的配置文件有误")              \
    X(VCI_ERR_NOT_OPEN, 0x0400, "the device is not open or the channel not started",                         \
      "设备未打开或通道未启动")                                                                              \
    X(VCI_ERR_UNSUPPORTED, 0x0800, "the interface cannot do what was asked", "接口不支持该操作")             \
    X(VCI_ERR_DEVICE_TYPE, 0x1000, "no such device type", "没有这种设备类型")                                \
    X(VCI_ERR_NOT_LOADED, 0x2000, "the driver module of this device type is not loaded",                     \
      "此设备类型的驱动模块未加载")                                                                          \
    X(VCI_ERR_COMMAND, 0x4000, "the adapter did not take or answer a command", "适配器未接受或未应答命令")   \
    X(VCI_ERR_DEVICE_GONE, 0x8000, "the device went away (unplugged?)", "设备已断开（被拔出？）")            \
    X(VCI_ERR_NO_DEVICE, 0x10000, "no device at that index, or the interface was not found",                 \
      "该索引处没有设备，或找不到接口")                                                                      \
    X(VCI_ERR_PLUGIN, 0x20000, "the Qt SerialBus plugin is not installed", "未安装 Qt SerialBus 插件")       \
    X(VCI_ERR_IN_USE, 0x40000, "the device is in use by another program", "设备正被其他程序使用")

#define VCI_ERR_ENUM_ENTRY(name, bit, en, zh) name = bit,
enum { VCI_ERROR_LIST(VCI_ERR_ENUM_ENTRY) };
#undef VCI_ERR_ENUM_ENTRY

/* With VCI_ERR_RX_OVERFLOW, ErrData[1..3] hold how many frames were lost since the last read
   (least significant byte first, 0xFFFFFF when more). */
#define VCI_LOST_FRAMES(info)                                                                                \
    ((uint32_t)(info).ErrData[1] | ((uint32_t)(info).ErrData[2] << 8) | ((uint32_t)(info).ErrData[3] << 16))

/* The text of one ErrCode bit (English when chinese is 0), or NULL for a bit not in the list. */
static inline const char *VCI_ErrorText(uint32_t bit, int chinese)
{
#define VCI_ERR_TEXT_ENTRY(name, b, en, zh)                                                                  \
    if (bit == (uint32_t)(b)) return chinese ? zh : en;
    VCI_ERROR_LIST(VCI_ERR_TEXT_ENTRY)
#undef VCI_ERR_TEXT_ENTRY
    return 0;
}

/* Channel index that addresses the device itself in VCI_ReadErrInfo. */
#define VCI_DEVICE_CHANNEL 0xFFFFFFFFu

/* Reference types. */
enum {
    VCI_REF_REGISTER = 1, /* hostlink get/set: controller register */
    VCI_REF_STATUS = 11,  /* hostlink get: status answer byte and load */
    VCI_REF_BLOCK = 20,   /* hostlink get/set: adapter memory block */
    VCI_REF_MARKER = 30,  /* hostlink get: oldest marker record */
    VCI_REF_NET_IP = 0,   /* network set: dotted address text */
    VCI_REF_NET_WORK_PORT = 1,
    VCI_REF_NET_LOCAL_PORT = 2,
    VCI_REF_NET_TCP_MODE = 4 /* 1 server, 0 client */
};

/* One CAN frame, 24 bytes. ID is right-aligned. */
typedef struct _VCI_CAN_OBJ
{
    uint32_t ID;
    uint32_t TimeStamp; /* adapter units of 0.1 ms; 0 on frames the analyser sends */
    uint8_t TimeFlag;
    uint8_t SendType; /* 0 normal, 1 single, 2 self-reception, 3 single self-reception */
    uint8_t RemoteFlag;
    uint8_t ExternFlag;
    uint8_t DataLen;
    uint8_t Data[8];
    uint8_t Reserved[3]; /* received: [0], [1] the record's marker bytes */
} VCI_CAN_OBJ, *PVCI_CAN_OBJ;

/* Channel initialisation, 16 bytes. */
typedef struct _INIT_CONFIG
{
    uint32_t AccCode;
    uint32_t MaskCode; /* a 1 bit is not compared */
    uint32_t Reserved;
    uint8_t Filter; /* 0 dual, 1 single */
    uint8_t BTR0;
    uint8_t BTR1;
    uint8_t Mode; /* 0 normal, 1 listen-only */
} VCI_INIT_CONFIG, *PVCI_INIT_CONFIG;

/* Adapter information, 80 bytes. */
typedef struct _VCI_BOARD_INFO
{
    uint16_t HardwareVersion;
    uint16_t FirmwareVersion;
    uint16_t DriverVersion;
    uint16_t InterfaceVersion;
    uint16_t InterruptNumber;
    uint8_t ChannelCount;
    char SerialNumber[20];
    char HardwareType[40];
    uint16_t Reserved[4];
} VCI_BOARD_INFO, *PVCI_BOARD_INFO;

/* Last error, 8 bytes. */
typedef struct _ERR_INFO
{
    uint32_t ErrCode;
    uint8_t ErrData[4];
} VCI_ERR_INFO, *PVCI_ERR_INFO;

/* Controller status, 12 bytes. */
typedef struct _VCI_CAN_STATUS
{
    uint8_t RegInterrupt;
    uint8_t RegMode;
    uint8_t RegStatus;
    uint8_t RegArbLost;
    uint8_t RegErrCode;
    uint8_t RegErrWarning;
    uint8_t RegRxErrors;
    uint8_t RegTxErrors;
    uint32_t LoadPercent;
} VCI_CAN_STATUS, *PVCI_CAN_STATUS;

/* The fourteen functions. Results: 1 success, 0 failure, or a count. */
VCI_EXPORT uint32_t VCI_API VCI_OpenDevice(uint32_t DevType, uint32_t DevIndex, uint32_t Reserved);
VCI_EXPORT uint32_t VCI_API VCI_CloseDevice(uint32_t DevType, uint32_t DevIndex);
VCI_EXPORT uint32_t VCI_API VCI_InitCAN(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex,
                                        PVCI_INIT_CONFIG pInitConfig);
VCI_EXPORT uint32_t VCI_API VCI_ReadBoardInfo(uint32_t DevType, uint32_t DevIndex, PVCI_BOARD_INFO pInfo);
VCI_EXPORT uint32_t VCI_API VCI_ReadErrInfo(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex,
                                            PVCI_ERR_INFO pErrInfo);
VCI_EXPORT uint32_t VCI_API VCI_ReadCANStatus(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex,
                                              PVCI_CAN_STATUS pCANStatus);
VCI_EXPORT uint32_t VCI_API VCI_GetReference(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex,
                                             uint32_t RefType, void *pData);
VCI_EXPORT uint32_t VCI_API VCI_SetReference(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex,
                                             uint32_t RefType, void *pData);
VCI_EXPORT uint32_t VCI_API VCI_GetReceiveNum(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex);
VCI_EXPORT uint32_t VCI_API VCI_ClearBuffer(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex);
VCI_EXPORT uint32_t VCI_API VCI_StartCAN(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex);
VCI_EXPORT uint32_t VCI_API VCI_ResetCAN(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex);
VCI_EXPORT uint32_t VCI_API VCI_Transmit(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex,
                                         PVCI_CAN_OBJ pSend, uint32_t Len);
VCI_EXPORT uint32_t VCI_API VCI_Receive(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex,
                                        PVCI_CAN_OBJ pReceive, uint32_t Len, int32_t WaitTime);

/* Pointer types of the fourteen functions, as a dispatcher or a test looks them up. */
typedef uint32_t(VCI_API *PFN_VCI_OpenDevice)(uint32_t, uint32_t, uint32_t);
typedef uint32_t(VCI_API *PFN_VCI_CloseDevice)(uint32_t, uint32_t);
typedef uint32_t(VCI_API *PFN_VCI_InitCAN)(uint32_t, uint32_t, uint32_t, PVCI_INIT_CONFIG);
typedef uint32_t(VCI_API *PFN_VCI_ReadBoardInfo)(uint32_t, uint32_t, PVCI_BOARD_INFO);
typedef uint32_t(VCI_API *PFN_VCI_ReadErrInfo)(uint32_t, uint32_t, uint32_t, PVCI_ERR_INFO);
typedef uint32_t(VCI_API *PFN_VCI_ReadCANStatus)(uint32_t, uint32_t, uint32_t, PVCI_CAN_STATUS);
typedef uint32_t(VCI_API *PFN_VCI_GetReference)(uint32_t, uint32_t, uint32_t, uint32_t, void *);
typedef uint32_t(VCI_API *PFN_VCI_SetReference)(uint32_t, uint32_t, uint32_t, uint32_t, void *);
typedef uint32_t(VCI_API *PFN_VCI_GetReceiveNum)(uint32_t, uint32_t, uint32_t);
typedef uint32_t(VCI_API *PFN_VCI_ClearBuffer)(uint32_t, uint32_t, uint32_t);
typedef uint32_t(VCI_API *PFN_VCI_StartCAN)(uint32_t, uint32_t, uint32_t);
typedef uint32_t(VCI_API *PFN_VCI_ResetCAN)(uint32_t, uint32_t, uint32_t);
typedef uint32_t(VCI_API *PFN_VCI_Transmit)(uint32_t, uint32_t, uint32_t, PVCI_CAN_OBJ, uint32_t);
typedef uint32_t(VCI_API *PFN_VCI_Receive)(uint32_t, uint32_t, uint32_t, PVCI_CAN_OBJ, uint32_t, int32_t);

/* X-macro over the fourteen names, in their fixed order. */
#define VCI_FUNCTION_LIST(X)                                                                                 \
    X(OpenDevice)                                                                                            \
    X(CloseDevice)                                                                                           \
    X(InitCAN)                                                                                               \
    X(ReadBoardInfo)                                                                                         \
    X(ReadErrInfo)                                                                                           \
    X(ReadCANStatus)                                                                                         \
    X(GetReference)                                                                                          \
    X(SetReference)                                                                                          \
    X(GetReceiveNum)                                                                                         \
    X(ClearBuffer)                                                                                           \
    X(StartCAN)                                                                                              \
    X(ResetCAN)                                                                                              \
    X(Transmit)                                                                                              \
    X(Receive)

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The layouts are a binary contract. */
#ifdef __cplusplus
#include <cstddef>
#define VCI_ASSERT(c, m) static_assert(c, m)
#else
#include <stddef.h>
#define VCI_ASSERT(c, m) _Static_assert(c, m)
#endif
VCI_ASSERT(sizeof(VCI_CAN_OBJ) == 24, "VCI_CAN_OBJ is 24 bytes");
VCI_ASSERT(offsetof(VCI_CAN_OBJ, TimeStamp) == 4, "TimeStamp at 4");
VCI_ASSERT(offsetof(VCI_CAN_OBJ, TimeFlag) == 8, "TimeFlag at 8");
VCI_ASSERT(offsetof(VCI_CAN_OBJ, SendType) == 9, "SendType at 9");
VCI_ASSERT(offsetof(VCI_CAN_OBJ, RemoteFlag) == 10, "RemoteFlag at 10");
VCI_ASSERT(offsetof(VCI_CAN_OBJ, ExternFlag) == 11, "ExternFlag at 11");
VCI_ASSERT(offsetof(VCI_CAN_OBJ, DataLen) == 12, "DataLen at 12");
VCI_ASSERT(offsetof(VCI_CAN_OBJ, Data) == 13, "Data at 13");
VCI_ASSERT(offsetof(VCI_CAN_OBJ, Reserved) == 21, "Reserved at 21");
VCI_ASSERT(sizeof(VCI_INIT_CONFIG) == 16, "INIT_CONFIG is 16 bytes");
VCI_ASSERT(offsetof(VCI_INIT_CONFIG, MaskCode) == 4, "MaskCode at 4");
VCI_ASSERT(offsetof(VCI_INIT_CONFIG, Reserved) == 8, "Reserved at 8");
VCI_ASSERT(offsetof(VCI_INIT_CONFIG, Filter) == 12, "Filter at 12");
VCI_ASSERT(offsetof(VCI_INIT_CONFIG, BTR0) == 13, "BTR0 at 13");
VCI_ASSERT(offsetof(VCI_INIT_CONFIG, BTR1) == 14, "BTR1 at 14");
VCI_ASSERT(offsetof(VCI_INIT_CONFIG, Mode) == 15, "Mode at 15");
VCI_ASSERT(sizeof(VCI_BOARD_INFO) == 80, "BOARD_INFO is 80 bytes");
VCI_ASSERT(offsetof(VCI_BOARD_INFO, FirmwareVersion) == 2, "FirmwareVersion at 2");
VCI_ASSERT(offsetof(VCI_BOARD_INFO, DriverVersion) == 4, "DriverVersion at 4");
VCI_ASSERT(offsetof(VCI_BOARD_INFO, InterfaceVersion) == 6, "InterfaceVersion at 6");
VCI_ASSERT(offsetof(VCI_BOARD_INFO, InterruptNumber) == 8, "InterruptNumber at 8");
VCI_ASSERT(offsetof(VCI_BOARD_INFO, ChannelCount) == 10, "ChannelCount at 10");
VCI_ASSERT(offsetof(VCI_BOARD_INFO, SerialNumber) == 11, "SerialNumber at 11");
VCI_ASSERT(offsetof(VCI_BOARD_INFO, HardwareType) == 31, "HardwareType at 31");
VCI_ASSERT(offsetof(VCI_BOARD_INFO, Reserved) == 72, "Reserved at 72");
VCI_ASSERT(sizeof(VCI_ERR_INFO) == 8, "ERR_INFO is 8 bytes");
VCI_ASSERT(offsetof(VCI_ERR_INFO, ErrData) == 4, "ErrData at 4");
VCI_ASSERT(sizeof(VCI_CAN_STATUS) == 12, "CAN_STATUS is 12 bytes");
VCI_ASSERT(offsetof(VCI_CAN_STATUS, LoadPercent) == 8, "LoadPercent at 8");
#undef VCI_ASSERT

#endif /* VCI_H */
