<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>UiReplayDialog</name>
    <message>
        <source>Replay</source>
        <translation>回放</translation>
    </message>
    <message>
        <source>There is no started channel to send on.</source>
        <translation>没有已启动的通道可供发送。</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an identifier: give hexadecimal identifiers up to 1FFFFFFF, separated by blanks or commas.</source>
        <translation>“%1”不是标识符：请输入不超过 1FFFFFFF 的十六进制标识符，以空格或逗号分隔。</translation>
    </message>
    <message>
        <source>Channel %1 is not started.</source>
        <translation>通道 %1 未启动。</translation>
    </message>
    <message>
        <source>There are no frames to replay.</source>
        <translation>没有可回放的帧。</translation>
    </message>
    <message>
        <source>Channel %1 is sending. Stop its send first.</source>
        <translation>通道 %1 正在发送，请先停止其发送。</translation>
    </message>
    <message>
        <source>Stopped: %1 frames sent.</source>
        <translation>已停止：已发送 %1 帧。</translation>
    </message>
    <message>
        <source>Done: %1 frames sent.</source>
        <translation>完成：已发送 %1 帧。</translation>
    </message>
    <message>
        <source>%1 frames sent, pass %2.</source>
        <translation>已发送 %1 帧，第 %2 遍。</translation>
    </message>
    <message>
        <source>%1 frames sent.</source>
        <translation>已发送 %1 帧。</translation>
    </message>
    <message>
        <source>Replay Log</source>
        <translation>回放日志</translation>
    </message>
    <message>
        <source>Source: %1 (%2 frames)</source>
        <translation>来源：%1（%2 帧）</translation>
    </message>
    <message>
        <source>Send on:</source>
        <translation>发送通道：</translation>
    </message>
    <message>
        <source>As recorded</source>
        <translation>按原始间隔</translation>
    </message>
    <message>
        <source>Speed factor</source>
        <translation>速度倍数</translation>
    </message>
    <message>
        <source>As fast as the bus allows</source>
        <translation>总线允许的最快速度</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>循环</translation>
    </message>
    <message>
        <source>Only identifiers (hex):</source>
        <translation>仅限标识符(十六进制)：</translation>
    </message>
    <message>
        <source>all, or e.g. 100 1A0 18FEF100</source>
        <translation>全部，或如 100 1A0 18FEF100</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
</TS>
