<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BinaryLogReader</name>
    <message>
        <source>the file ended while it was being read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offset %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BlfReader</name>
    <message>
        <source>the object&apos;s time is out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is too short for a BLF header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a BLF file (no LOGG signature)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file header size %1 is out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file ends inside its header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no object follows in the log container</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the log container holds no object where one should start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>object size %1 is out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file ends inside an object header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file ends inside an object that starts in this log container</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no object starts here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file ends inside an object (%1 of %2 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the log container is too short (%1 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown compression method %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>log container size %1 is out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the compressed data of the log container is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a CAN message object is too short (%1 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>channel %1 is out of range</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PcapngReader</name>
    <message>
        <source>the packet&apos;s time is out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a PCAP-NG file (no section header)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file ends inside a block header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the section header has no byte-order magic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>block length %1 is not valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file ends inside a block (%1 of %2 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the block&apos;s closing length %1 differs from its length %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>block length %1 is out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the section header is too short (%1 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unsupported version %1.%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the interface description is too short (%1 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the block&apos;s options run past its end</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>time resolution %1 is out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than 256 CAN interfaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the packet block is too short (%1 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>captured length %1 runs past the block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a packet of interface %1, which no block describes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the CAN frame is cut short (%1 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CAN frame length %1 is out of range</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
