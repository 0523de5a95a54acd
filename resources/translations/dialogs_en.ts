<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AboutLabel</name>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to launch external application.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiAboutDlg</name>
    <message>
        <source>About Trellmon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(C) 2026 The Trellmon developers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>website</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiBufferSetting</name>
    <message>
        <source>Data List Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Buffer Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh Cycle(ms):</source>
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
    <name>UiBusStatus</name>
    <message>
        <source>BusStatus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CAN0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Busload:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flowrate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fr/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CAN1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error counters:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error frames:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arbitration lost:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TX %1 / RX %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error passive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bus-off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiIdFilterSetting</name>
    <message>
        <source>ID Filter Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From Low(HEX):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To High(HEX):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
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
        <source>Load</source>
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
        <source>Disable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not receive IDs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only receive IDs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low(Hex)</source>
        <translation>Low(HEX)</translation>
    </message>
    <message>
        <source>High(Hex)</source>
        <translation>High(HEX)</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When the list is empty, that receives all ID.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When the list is empty, that it would not receive any ID.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter(*.filter)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2:
%3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2:

%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parse error in file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiIdFormatSetting</name>
    <message>
        <source>ID Format Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Right(Real ID)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Left(SJA1000 Compat ID)</source>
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
    <name>UiMdiChildCanGen</name>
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
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV File(*.CSV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>candump log(*.log)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASC log(*.asc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BLF log(*.blf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCAP-NG capture(*.pcapng)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiNameSetting</name>
    <message>
        <source>Name Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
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
        <source>Id(HEX)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiSaveProgressDlg</name>
    <message>
        <source>Saving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>saveThread</name>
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
        <source>Id(Align Right)</source>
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
</context>
<context>
    <name>xmlFilterReader</name>
    <message>
        <source>The file is not an XBEL version 1.0 file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1
Line %2, column %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
