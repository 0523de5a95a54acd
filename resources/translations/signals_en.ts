<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>DbcList</name>
    <message>
        <source>Identifier 0x%1 is defined twice: %2 is used, %3 is not</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiDbcListDialog</name>
    <message>
        <source>Databases of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DBC files decode frames into signals. Where two files define the same identifier, the file higher in the list is used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No problems.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add DBC File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DBC files (*.dbc);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 files read: %2 messages, %3 signals</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiSignalFrameTable</name>
    <message>
        <source>Signal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiSignalPanel</name>
    <message>
        <source>No DBC files for this window: signals are not decoded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a frame to see its signals.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No message for identifier %1 in the DBC files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message %1 (PGN 0x%2), source address 0x%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watched messages the DBC files define: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 frames not decoded (buffer overrun)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show or hide the signals of the DBC files under the frame table</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiSignalWatchModel</name>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Period(ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>late</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
