<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BinaryLogReader</name>
    <message>
        <source>the file ended while it was being read</source>
        <translation>读取时文件已结束</translation>
    </message>
    <message>
        <source>Offset %1: %2</source>
        <translation>偏移 %1：%2</translation>
    </message>
</context>
<context>
    <name>BlfReader</name>
    <message>
        <source>the object&apos;s time is out of range</source>
        <translation>对象的时间超出范围</translation>
    </message>
    <message>
        <source>the file is too short for a BLF header</source>
        <translation>文件太短，容不下 BLF 文件头</translation>
    </message>
    <message>
        <source>not a BLF file (no LOGG signature)</source>
        <translation>不是 BLF 文件（没有 LOGG 标志）</translation>
    </message>
    <message>
        <source>file header size %1 is out of range</source>
        <translation>文件头大小 %1 超出范围</translation>
    </message>
    <message>
        <source>the file ends inside its header</source>
        <translation>文件在文件头中结束</translation>
    </message>
    <message>
        <source>no object follows in the log container</source>
        <translation>日志容器中后面没有对象</translation>
    </message>
    <message>
        <source>the log container holds no object where one should start</source>
        <translation>日志容器中应当开始对象的位置没有对象</translation>
    </message>
    <message>
        <source>object size %1 is out of range</source>
        <translation>对象大小 %1 超出范围</translation>
    </message>
    <message>
        <source>the file ends inside an object header</source>
        <translation>文件在对象头中结束</translation>
    </message>
    <message>
        <source>the file ends inside an object that starts in this log container</source>
        <translation>文件在始于此日志容器的对象中结束</translation>
    </message>
    <message>
        <source>no object starts here</source>
        <translation>此处没有对象开始</translation>
    </message>
    <message>
        <source>the file ends inside an object (%1 of %2 bytes)</source>
        <translation>文件在对象中结束（%2 字节中只有 %1 字节）</translation>
    </message>
    <message>
        <source>the log container is too short (%1 bytes)</source>
        <translation>日志容器太短（%1 字节）</translation>
    </message>
    <message>
        <source>unknown compression method %1</source>
        <translation>未知的压缩方法 %1</translation>
    </message>
    <message>
        <source>log container size %1 is out of range</source>
        <translation>日志容器大小 %1 超出范围</translation>
    </message>
    <message>
        <source>the compressed data of the log container is damaged</source>
        <translation>日志容器的压缩数据已损坏</translation>
    </message>
    <message>
        <source>a CAN message object is too short (%1 bytes)</source>
        <translation>CAN 报文对象太短（%1 字节）</translation>
    </message>
    <message>
        <source>channel %1 is out of range</source>
        <translation>通道 %1 超出范围</translation>
    </message>
</context>
<context>
    <name>PcapngReader</name>
    <message>
        <source>the packet&apos;s time is out of range</source>
        <translation>数据包的时间超出范围</translation>
    </message>
    <message>
        <source>not a PCAP-NG file (no section header)</source>
        <translation>不是 PCAP-NG 文件（没有节头）</translation>
    </message>
    <message>
        <source>the file ends inside a block header</source>
        <translation>文件在块头中结束</translation>
    </message>
    <message>
        <source>the section header has no byte-order magic</source>
        <translation>节头没有字节序标志</translation>
    </message>
    <message>
        <source>block length %1 is not valid</source>
        <translation>块长度 %1 无效</translation>
    </message>
    <message>
        <source>the file ends inside a block (%1 of %2 bytes)</source>
        <translation>文件在块中结束（%2 字节中只有 %1 字节）</translation>
    </message>
    <message>
        <source>the block&apos;s closing length %1 differs from its length %2</source>
        <translation>块的结尾长度 %1 与其长度 %2 不一致</translation>
    </message>
    <message>
        <source>block length %1 is out of range</source>
        <translation>块长度 %1 超出范围</translation>
    </message>
    <message>
        <source>the section header is too short (%1 bytes)</source>
        <translation>节头太短（%1 字节）</translation>
    </message>
    <message>
        <source>unsupported version %1.%2</source>
        <translation>不支持的版本 %1.%2</translation>
    </message>
    <message>
        <source>the interface description is too short (%1 bytes)</source>
        <translation>接口描述太短（%1 字节）</translation>
    </message>
    <message>
        <source>the block&apos;s options run past its end</source>
        <translation>块的选项超出了块的结尾</translation>
    </message>
    <message>
        <source>time resolution %1 is out of range</source>
        <translation>时间分辨率 %1 超出范围</translation>
    </message>
    <message>
        <source>more than 256 CAN interfaces</source>
        <translation>CAN 接口多于 256 个</translation>
    </message>
    <message>
        <source>the packet block is too short (%1 bytes)</source>
        <translation>数据包块太短（%1 字节）</translation>
    </message>
    <message>
        <source>captured length %1 runs past the block</source>
        <translation>捕获长度 %1 超出了块</translation>
    </message>
    <message>
        <source>a packet of interface %1, which no block describes</source>
        <translation>数据包属于接口 %1，但没有块描述该接口</translation>
    </message>
    <message>
        <source>the CAN frame is cut short (%1 bytes)</source>
        <translation>CAN 帧不完整（%1 字节）</translation>
    </message>
    <message>
        <source>CAN frame length %1 is out of range</source>
        <translation>CAN 帧长度 %1 超出范围</translation>
    </message>
</context>
</TS>
