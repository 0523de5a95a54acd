<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>UcSignalEditor</name>
    <message>
        <source>%1 to %2</source>
        <translation>%1 至 %2</translation>
    </message>
    <message>
        <source>%1: enter a value.</source>
        <translation>%1：请输入数值。</translation>
    </message>
    <message>
        <source>%1: %2 does not fit in the signal&apos;s %3 bits.</source>
        <translation>%1：%2 超出该信号 %3 位所能表示的范围。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a number.</source>
        <translation>%1：“%2”不是数字。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is neither a number nor one of the signal&apos;s labels.</source>
        <translation>%1：“%2”既不是数字，也不是该信号的取值标签。</translation>
    </message>
    <message>
        <source>%1: %2 is outside the signal&apos;s range %3.</source>
        <translation>%1：%2 超出该信号的范围 %3。</translation>
    </message>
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
        <source>%1 is no longer in this channel&apos;s DBC files.</source>
        <translation>本通道的 DBC 文件中已没有 %1。</translation>
    </message>
    <message>
        <source>(no message: raw bytes)</source>
        <translation>（无报文：原始字节）</translation>
    </message>
    <message>
        <source>The message whose signals are edited: its identifier, format and bytes are what is sent</source>
        <translation>编辑其信号的报文：发送的是它的 ID、帧格式和数据字节</translation>
    </message>
    <message>
        <source>No DBC file for this channel: add one with Databases…</source>
        <translation>本通道没有 DBC 文件：请通过“数据库…”添加</translation>
    </message>
    <message>
        <source>%1 is %2 bytes long: only classic frames of up to %3 bytes can be sent.</source>
        <translation>%1 长 %2 字节：只能发送最多 %3 字节的经典帧。</translation>
    </message>
    <message>
        <source>%1 The value is kept.</source>
        <translation>%1 数值保持不变。</translation>
    </message>
    <message>
        <source>%1 does not fit in a frame of %2 bytes. The value is kept.</source>
        <translation>%1 无法放入 %2 字节的帧中。数值保持不变。</translation>
    </message>
    <message>
        <source>Multiplexer: its value selects the signals the frame carries.</source>
        <translation>多路复用器：它的值决定帧中携带哪些信号。</translation>
    </message>
    <message>
        <source>Carried when %1 is %2.</source>
        <translation>当 %1 为 %2 时携带。</translation>
    </message>
    <message>
        <source>Range: %1</source>
        <translation>范围：%1</translation>
    </message>
    <message>
        <source>Value: %1</source>
        <translation>数值：%1</translation>
    </message>
    <message>
        <source>The data is too short for this signal.</source>
        <translation>数据太短，容纳不下该信号。</translation>
    </message>
    <message>
        <source>ID %1, %2 frame, %3 bytes</source>
        <translation>ID %1，%2，%3 字节</translation>
    </message>
    <message>
        <source>extended</source>
        <translation>扩展帧</translation>
    </message>
    <message>
        <source>standard</source>
        <translation>标准帧</translation>
    </message>
    <message>
        <source>No message: the bytes are sent as typed.</source>
        <translation>无报文：按输入的字节发送。</translation>
    </message>
    <message>
        <source>Data(Hex):</source>
        <translation>数据(十六进制)：</translation>
    </message>
</context>
<context>
    <name>UiSignalDialog</name>
    <message>
        <source>Signals</source>
        <translation>信号</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>UiTabSend</name>
    <message>
        <source>Base</source>
        <translation>基本发送</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>任务发送</translation>
    </message>
</context>
<context>
    <name>UiTabSendBasePage</name>
    <message>
        <source>Frames:</source>
        <translation>发送帧数：</translation>
    </message>
    <message>
        <source>  Interval(ms):</source>
        <translation>  间隔(ms)：</translation>
    </message>
    <message>
        <source>Send Times:</source>
        <translation>发送次数：</translation>
    </message>
    <message>
        <source>ID(Hex):</source>
        <translation>帧ID(十六进制)：</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Data(Hex):</source>
        <translation>数据(十六进制)：</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>帧类型：</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>帧格式：</translation>
    </message>
    <message>
        <source>Send Mode:</source>
        <translation>发送方式：</translation>
    </message>
    <message>
        <source>Fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>Increase</source>
        <translation>递增</translation>
    </message>
    <message>
        <source>Data Frame</source>
        <translation>数据帧</translation>
    </message>
    <message>
        <source>Remote Frame</source>
        <translation>远程帧</translation>
    </message>
    <message>
        <source>Standard Frame</source>
        <translation>标准帧</translation>
    </message>
    <message>
        <source>Extend Frame</source>
        <translation>扩展帧</translation>
    </message>
    <message>
        <source>Normal Send</source>
        <translation>正常发送</translation>
    </message>
    <message>
        <source>Single Send</source>
        <translation>单次发送</translation>
    </message>
    <message>
        <source>Send &amp; Receive</source>
        <translation>自发自收</translation>
    </message>
    <message>
        <source>Single Send&amp;Rec</source>
        <translation>单次自发自收</translation>
    </message>
</context>
<context>
    <name>UiTabSendTaskPage</name>
    <message>
        <source>Task List</source>
        <translation>任务列表</translation>
    </message>
    <message>
        <source>Task Operation</source>
        <translation>任务操作</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>载入</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Send Mode</source>
        <translation>发送方式</translation>
    </message>
    <message>
        <source>ID(Hex)</source>
        <translation>帧ID(十六进制)</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>帧格式</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>帧类型</translation>
    </message>
    <message>
        <source>Data(Hex)</source>
        <translation>数据(十六进制)</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>发送帧数</translation>
    </message>
    <message>
        <source>ID Rule</source>
        <translation>帧ID规则</translation>
    </message>
    <message>
        <source>Data Rule</source>
        <translation>数据规则</translation>
    </message>
    <message>
        <source>Send Times</source>
        <translation>发送次数</translation>
    </message>
    <message>
        <source>Interval(ms)</source>
        <translation>间隔(ms)</translation>
    </message>
    <message>
        <source>Normal Send</source>
        <translation>正常发送</translation>
    </message>
    <message>
        <source>Single Send</source>
        <translation>单次发送</translation>
    </message>
    <message>
        <source>Send &amp; Receive</source>
        <translation>自发自收</translation>
    </message>
    <message>
        <source>Single Send&amp;Rec</source>
        <translation>单次自发自收</translation>
    </message>
    <message>
        <source>Standard Frame</source>
        <translation>标准帧</translation>
    </message>
    <message>
        <source>Extend Frame</source>
        <translation>扩展帧</translation>
    </message>
    <message>
        <source>Data Frame</source>
        <translation>数据帧</translation>
    </message>
    <message>
        <source>Remote Frame</source>
        <translation>远程帧</translation>
    </message>
    <message>
        <source>Fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>Increase</source>
        <translation>递增</translation>
    </message>
    <message>
        <source>Orderly Send</source>
        <translation>顺序发送</translation>
    </message>
    <message>
        <source>Recyclable Send</source>
        <translation>循环发送</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Cannot write file %1:
%2.</source>
        <translation>无法写入文件 %1：
%2。</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2.</source>
        <translation>无法读取文件 %1：
%2。</translation>
    </message>
    <message>
        <source>Parse error in file %1:

%2</source>
        <translation>文件 %1 解析错误：

%2</translation>
    </message>
    <message>
        <source>Task File(*.%1);;All Files(*)</source>
        <translation>任务文件(*.%1);;所有文件(*)</translation>
    </message>
    <message>
        <source>Concurrent Send</source>
        <translation>并行发送</translation>
    </message>
    <message>
        <source>Edits the selected row by the signal values of a DBC message</source>
        <translation>按 DBC 报文的信号值编辑选中的行</translation>
    </message>
    <message>
        <source>Signals…</source>
        <translation>信号…</translation>
    </message>
</context>
<context>
    <name>xmlTaskReader</name>
    <message>
        <source>The file is not an XBEL version 1.0 file.</source>
        <translation>该文件不是 1.0 版的任务文件。</translation>
    </message>
    <message>
        <source>%1
Line %2, column %3</source>
        <translation>%1
第 %2 行，第 %3 列</translation>
    </message>
    <message>
        <source>Row %1: %2 is missing.</source>
        <translation>第 %1 行：缺少 %2。</translation>
    </message>
    <message>
        <source>Row %1: %2 is &quot;%3&quot;, which is not a number.</source>
        <translation>第 %1 行：%2 为“%3”，不是数字。</translation>
    </message>
    <message>
        <source>Row %1: %2 is %3, outside %4 to %5.</source>
        <translation>第 %1 行：%2 为 %3，超出 %4 到 %5 的范围。</translation>
    </message>
</context>
</TS>
