<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>FieldCheck</name>
    <message>
        <source>Hexadecimal digits only (0-9, A-F), at most %1 of them, up to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A whole number from %1 to %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Trellmon</name>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Open Device</translation>
    </message>
    <message>
        <source>Open the device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>Close Device</translation>
    </message>
    <message>
        <source>Close the device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ManualScroll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual Scroll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AutoScroll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Scroll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watch Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Buffer Setting</source>
        <translation>Data List</translation>
    </message>
    <message>
        <source>Data List Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID Format Setting</source>
        <translation>ID Format</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>Data List</translation>
    </message>
    <message>
        <source>ID Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toolbars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show or hide the toolbars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show or hide the status bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bus Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tabbed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tabbed the windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SubWindow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sub the windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Tile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tile the windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cascade the windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Trellmon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open device failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsaved Tasks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The task list of channel %1 has changes that were not saved.
Save them before closing?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Log…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a recorded log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs (*.log *.asc *.blf *.pcapng *.csv *.CSV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>candump log (*.log)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASC log (*.asc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BLF log (*.blf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCAP-NG capture (*.pcapng)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV File (*.csv *.CSV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Log</source>
        <translation></translation>
    </message>
    <message>
        <source>Replay Log…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send the frames of the active window on a started channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open device failed: %1.</source>
        <translation>Open device failed: %1.</translation>
    </message>
</context>
<context>
    <name>TrellmonClass</name>
    <message>
        <source>Trellmon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiCanObjListWidget</name>
    <message>
        <source>Rx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Direction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alias</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Id</source>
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
        <source>Length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data(HEX)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Id(Align Left)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Id(Align Right)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HEX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DEC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Δt Id(ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Δt(ms)</source>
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
        <source>Mean Period(ms)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiDevPageCanbus</name>
    <message>
        <source>Not available: %1</source>
        <translation>Not available: %1</translation>
    </message>
    <message>
        <source>Plugin: %1    Interface: %2</source>
        <translation>Plugin: %1    Interface: %2</translation>
    </message>
</context>
<context>
    <name>UiDevPageNet</name>
    <message>
        <source>Work Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device IP Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work Port:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiDevPageSja</name>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DualFilter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SingleFilter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ReadOnly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AccCode:0x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MaskCode:0x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baudrate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BTR0:0x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BTR1:0x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiGotoLineDlg</name>
    <message>
        <source>Goto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line Number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line Number(1 - %1):</source>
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
    <name>UiLogLoadDlg</name>
    <message>
        <source>%1 frames</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiMdiChildCanGen</name>
    <message>
        <source>Frames cleared at Start, waiting from before it: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start device failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame ID exceeded. Standard Frame ID&apos;s valid value is 0 - 0x7ff, Extend Frame ID&apos;s valid value is 0 - 0x1fffffff.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The adapter is no longer connected. Close the device, and open it again once the adapter is back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frames the device dropped before they could be read: its receive queue overflowed.</source>
        <translation>Frames the device dropped before they could be read: its receive queue overflowed.</translation>
    </message>
    <message>
        <source>1 frame lost</source>
        <translation>1 frame lost</translation>
    </message>
    <message>
        <source>%1 frames lost</source>
        <translation>%1 frames lost</translation>
    </message>
</context>
<context>
    <name>UiMdiChildLog</name>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open the log %1:
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log %1 is broken:
%2
The frames before the fault are shown.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is shown up to a fault in it: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiMdiChildTools</name>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Goto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Send Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Send Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clock Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comparative Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DEC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HEX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adapter Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Δt Same Identifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Δt Previous Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watch Rows by Identifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Databases…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DBC files that decode this window&apos;s frames into signals</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiOpenDevice</name>
    <message>
        <source>Open Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>   Device:</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>    Index:</source>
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
    <message>
        <source>The adapter at index %1 is in use by another program.</source>
        <translation>The adapter at index %1 is in use by another program.</translation>
    </message>
    <message>
        <source>Channel %1 could not be set up.</source>
        <translation>Channel %1 could not be set up.</translation>
    </message>
    <message>
        <source>Channel %1: %2</source>
        <translation>Channel %1: %2</translation>
    </message>
</context>
<context>
    <name>UiRecordControl</name>
    <message>
        <source>Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record every frame of the channel to a file until pressed again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2,
%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording stopped: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording to %1 stopped: %2.
The %3 frames written before stay readable in the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording %1: %2 frames, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recorded %1: %2 frames, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, %1 lost</source>
        <translation>, %1 lost</translation>
    </message>
</context>
<context>
    <name>UiStatusBar</name>
    <message>
        <source>Send Time(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Frames</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receive Frames</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
