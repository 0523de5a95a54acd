<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UiReplayDialog</name>
    <message>
        <source>Replay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no started channel to send on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an identifier: give hexadecimal identifiers up to 1FFFFFFF, separated by blanks or commas.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1 is not started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There are no frames to replay.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1 is sending. Stop its send first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped: %1 frames sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done: %1 frames sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 frames sent, pass %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 frames sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replay Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source: %1 (%2 frames)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send on:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed factor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As fast as the bus allows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only identifiers (hex):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>all, or e.g. 100 1A0 18FEF100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
