<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>LogLoader</name>
    <message>
        <source>Channel %1 holds more frames than can be shown; the first %2 are loaded.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogReader</name>
    <message>
        <source>the time is out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unreadable file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a candump frame: it does not start with &quot;(&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the time is not &quot;(seconds.microseconds)&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the interface name is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the interface number is above 255</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no identifier before &quot;#&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>identifier out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bad length after &quot;R&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the data is not pairs of hexadecimal digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than eight data bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected text after the frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a line of an ASC log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the time is not a number of seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the line ends early</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the identifier is not an extended identifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the identifier is not a standard identifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;d&quot; or &quot;r&quot; expected after the direction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the length is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the length is not a number from 0 to 15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 data bytes expected, %2 found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>data byte %1 is not a byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not the header of a frame CSV file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the line does not have nine fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the direction is neither Rx nor Tx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the time is not &quot;hh:mm:ss:zzz&quot; nor a comparative time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the format is neither Data nor Remote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the type is neither Standard nor Extend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the identifier is not a number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the length is not a hexadecimal number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the data are not bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is not a log of a known format.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This log format cannot be read yet.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
