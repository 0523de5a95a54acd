<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UcSignalEditor</name>
    <message>
        <source>%1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: enter a value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 does not fit in the signal&apos;s %3 bits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is neither a number nor one of the signal&apos;s labels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 is outside the signal&apos;s range %3.</source>
        <translation type="unfinished"></translation>
    </message>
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
        <source>%1 is no longer in this channel&apos;s DBC files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(no message: raw bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The message whose signals are edited: its identifier, format and bytes are what is sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No DBC file for this channel: add one with Databases…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is %2 bytes long: only classic frames of up to %3 bytes can be sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 The value is kept.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 does not fit in a frame of %2 bytes. The value is kept.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multiplexer: its value selects the signals the frame carries.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Carried when %1 is %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data is too short for this signal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID %1, %2 frame, %3 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>extended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No message: the bytes are sent as typed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data(Hex):</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiSignalDialog</name>
    <message>
        <source>Signals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiTabSend</name>
    <message>
        <source>Base</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Task</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiTabSendBasePage</name>
    <message>
        <source>Frames:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Interval(ms):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Times:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID(Hex):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data(Hex):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fixed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Increase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extend Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send &amp; Receive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single Send&amp;Rec</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiTabSendTaskPage</name>
    <message>
        <source>Task List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Task Operation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID(Hex)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data(Hex)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frames</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID Rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Times</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interval(ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send &amp; Receive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single Send&amp;Rec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extend Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fixed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Increase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orderly Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recyclable Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write file %1:
%2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parse error in file %1:

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Task File(*.%1);;All Files(*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Concurrent Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edits the selected row by the signal values of a DBC message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signals…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>xmlTaskReader</name>
    <message>
        <source>The file is not an XBEL version 1.0 file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1
Line %2, column %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row %1: %2 is missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row %1: %2 is &quot;%3&quot;, which is not a number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row %1: %2 is %3, outside %4 to %5.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
