<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DbcList</name>
    <message>
        <source>Identifier 0x%1 is defined twice: %2 is used, %3 is not</source>
        <translation>标识符 0x%1 定义了两次：使用 %2，不用 %3</translation>
    </message>
</context>
<context>
    <name>UiDbcListDialog</name>
    <message>
        <source>Databases of %1</source>
        <translation>%1 的数据库</translation>
    </message>
    <message>
        <source>DBC files decode frames into signals. Where two files define the same identifier, the file higher in the list is used.</source>
        <translation>DBC 文件把帧解码为信号。两个文件定义同一标识符时，使用列表中靠上的文件。</translation>
    </message>
    <message>
        <source>Add…</source>
        <translation>添加…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>No problems.</source>
        <translation>没有问题。</translation>
    </message>
    <message>
        <source>Add DBC File</source>
        <translation>添加 DBC 文件</translation>
    </message>
    <message>
        <source>DBC files (*.dbc);;All files (*)</source>
        <translation>DBC 文件 (*.dbc);;所有文件 (*)</translation>
    </message>
    <message>
        <source>%1 files read: %2 messages, %3 signals</source>
        <translation>已读取 %1 个文件：%2 条报文，%3 个信号</translation>
    </message>
</context>
<context>
    <name>UiSignalFrameTable</name>
    <message>
        <source>Signal</source>
        <translation>信号</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Raw</source>
        <translation>原始值</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本</translation>
    </message>
</context>
<context>
    <name>UiSignalPanel</name>
    <message>
        <source>No DBC files for this window: signals are not decoded.</source>
        <translation>此窗口没有 DBC 文件：不解码信号。</translation>
    </message>
    <message>
        <source>Select a frame to see its signals.</source>
        <translation>选择一帧以查看其信号。</translation>
    </message>
    <message>
        <source>No message for identifier %1 in the DBC files.</source>
        <translation>DBC 文件中没有标识符为 %1 的报文。</translation>
    </message>
    <message>
        <source>Message %1 (PGN 0x%2), source address 0x%3</source>
        <translation>报文 %1（PGN 0x%2），源地址 0x%3</translation>
    </message>
    <message>
        <source>Message %1 (%2)</source>
        <translation>报文 %1（%2）</translation>
    </message>
    <message>
        <source>Watched messages the DBC files define: %1</source>
        <translation>DBC 文件定义的监视报文：%1</translation>
    </message>
    <message>
        <source>%1 frames not decoded (buffer overrun)</source>
        <translation>%1 帧未解码（缓冲区溢出）</translation>
    </message>
    <message>
        <source>Signals</source>
        <translation>信号</translation>
    </message>
    <message>
        <source>Show or hide the signals of the DBC files under the frame table</source>
        <translation>在帧列表下显示或隐藏 DBC 文件的信号</translation>
    </message>
</context>
<context>
    <name>UiSignalWatchModel</name>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>帧ID</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>计数</translation>
    </message>
    <message>
        <source>Period(ms)</source>
        <translation>周期(ms)</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>Raw</source>
        <translation>原始值</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>late</source>
        <translation>超时</translation>
    </message>
</context>
</TS>
