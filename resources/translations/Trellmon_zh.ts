<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FieldCheck</name>
    <message>
        <source>Hexadecimal digits only (0-9, A-F), at most %1 of them, up to %2.</source>
        <translation>只能输入十六进制数字（0-9、A-F），最多 %1 位，最大 %2。</translation>
    </message>
    <message>
        <source>A whole number from %1 to %2.</source>
        <translation>%1 到 %2 之间的整数。</translation>
    </message>
</context>
<context>
    <name>Trellmon</name>
    <message>
        <source>English</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Exit application</source>
        <translation>退出程序</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>打开设备</translation>
    </message>
    <message>
        <source>Open the device</source>
        <translation>打开设备</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>关闭设备</translation>
    </message>
    <message>
        <source>Close the device</source>
        <translation>关闭设备</translation>
    </message>
    <message>
        <source>ManualScroll</source>
        <translation>手动滚屏</translation>
    </message>
    <message>
        <source>Manual Scroll</source>
        <translation>手动滚屏</translation>
    </message>
    <message>
        <source>AutoScroll</source>
        <translation>自动滚屏</translation>
    </message>
    <message>
        <source>Auto Scroll</source>
        <translation>自动滚屏</translation>
    </message>
    <message>
        <source>Watch</source>
        <translation>监视数据</translation>
    </message>
    <message>
        <source>Watch Data</source>
        <translation>监视数据</translation>
    </message>
    <message>
        <source>Buffer Setting</source>
        <translation>数据列表设置</translation>
    </message>
    <message>
        <source>Data List Setting</source>
        <translation>数据列表设置</translation>
    </message>
    <message>
        <source>ID Format Setting</source>
        <translation>ID格式设置</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>数据列表</translation>
    </message>
    <message>
        <source>ID Format</source>
        <translation>ID格式</translation>
    </message>
    <message>
        <source>Toolbars</source>
        <translation>工具栏</translation>
    </message>
    <message>
        <source>Show or hide the toolbars</source>
        <translation>显示或隐藏工具栏</translation>
    </message>
    <message>
        <source>Status Bar</source>
        <translation>状态栏</translation>
    </message>
    <message>
        <source>Show or hide the status bar</source>
        <translation>显示或隐藏状态栏</translation>
    </message>
    <message>
        <source>Bus Status</source>
        <translation>总线状态</translation>
    </message>
    <message>
        <source>Name Setting</source>
        <translation>名称设置</translation>
    </message>
    <message>
        <source>Tabbed</source>
        <translation>选项卡式</translation>
    </message>
    <message>
        <source>Tabbed the windows</source>
        <translation>以选项卡方式排列窗口</translation>
    </message>
    <message>
        <source>SubWindow</source>
        <translation>子窗口式</translation>
    </message>
    <message>
        <source>Sub the windows</source>
        <translation>以子窗口方式排列窗口</translation>
    </message>
    <message>
        <source>&amp;Tile</source>
        <translation>拆分</translation>
    </message>
    <message>
        <source>Tile the windows</source>
        <translation>平铺窗口</translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation>层叠</translation>
    </message>
    <message>
        <source>Cascade the windows</source>
        <translation>层叠窗口</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>About Trellmon</source>
        <translation>关于 Trellmon</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>Import Config</source>
        <translation>导入配置</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Export Config</source>
        <translation>导出配置</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Open device failed.</source>
        <translation>打开设备失败。</translation>
    </message>
    <message>
        <source>Unsaved Tasks</source>
        <translation>未保存的任务</translation>
    </message>
    <message>
        <source>The task list of channel %1 has changes that were not saved.
Save them before closing?</source>
        <translation>通道 %1 的任务列表有未保存的修改。
关闭前是否保存？</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Open Log…</source>
        <translation>打开日志…</translation>
    </message>
    <message>
        <source>Open a recorded log</source>
        <translation>打开记录的日志文件</translation>
    </message>
    <message>
        <source>Logs (*.log *.asc *.blf *.pcapng *.csv *.CSV)</source>
        <translation>日志文件 (*.log *.asc *.blf *.pcapng *.csv *.CSV)</translation>
    </message>
    <message>
        <source>candump log (*.log)</source>
        <translation>candump 日志 (*.log)</translation>
    </message>
    <message>
        <source>ASC log (*.asc)</source>
        <translation>ASC 日志 (*.asc)</translation>
    </message>
    <message>
        <source>BLF log (*.blf)</source>
        <translation>BLF 日志 (*.blf)</translation>
    </message>
    <message>
        <source>PCAP-NG capture (*.pcapng)</source>
        <translation>PCAP-NG 抓包 (*.pcapng)</translation>
    </message>
    <message>
        <source>CSV File (*.csv *.CSV)</source>
        <translation>CSV 文件 (*.csv *.CSV)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>Open Log</source>
        <translation>打开日志</translation>
    </message>
    <message>
        <source>Replay Log…</source>
        <translation>回放日志…</translation>
    </message>
    <message>
        <source>Send the frames of the active window on a started channel</source>
        <translation>将当前窗口的帧在已启动的通道上发送</translation>
    </message>
    <message>
        <source>Open device failed: %1.</source>
        <translation>打开设备失败：%1。</translation>
    </message>
</context>
<context>
    <name>TrellmonClass</name>
    <message>
        <source>Trellmon</source>
        <translation>Trellmon</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
</context>
<context>
    <name>UiCanObjListWidget</name>
    <message>
        <source>Rx</source>
        <translation>接收</translation>
    </message>
    <message>
        <source>Tx</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Remote</source>
        <translation>远程帧</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>标准帧</translation>
    </message>
    <message>
        <source>Extend</source>
        <translation>扩展帧</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>传输方向</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间标识</translation>
    </message>
    <message>
        <source>Alias</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>帧ID</translation>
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
        <source>Length</source>
        <translation>数据长度</translation>
    </message>
    <message>
        <source>Data(HEX)</source>
        <translation>数据(十六进制)</translation>
    </message>
    <message>
        <source>Id(Align Left)</source>
        <translation>帧ID(靠左对齐)</translation>
    </message>
    <message>
        <source>Id(Align Right)</source>
        <translation>帧ID(靠右对齐)</translation>
    </message>
    <message>
        <source>HEX</source>
        <translation>十六进制</translation>
    </message>
    <message>
        <source>DEC</source>
        <translation>十进制</translation>
    </message>
    <message>
        <source>Δt Id(ms)</source>
        <translation>Δt 同ID(ms)</translation>
    </message>
    <message>
        <source>Δt(ms)</source>
        <translation>Δt(ms)</translation>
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
        <source>Mean Period(ms)</source>
        <translation>平均周期(ms)</translation>
    </message>
</context>
<context>
    <name>UiDevPageCanbus</name>
    <message>
        <source>Not available: %1</source>
        <translation>不可用：%1</translation>
    </message>
    <message>
        <source>Plugin: %1    Interface: %2</source>
        <translation>插件：%1    接口：%2</translation>
    </message>
</context>
<context>
    <name>UiDevPageNet</name>
    <message>
        <source>Work Mode:</source>
        <translation>工作模式:</translation>
    </message>
    <message>
        <source>Local Port:</source>
        <translation>本地端口:</translation>
    </message>
    <message>
        <source>Device IP Address:</source>
        <translation>设备IP地址:</translation>
    </message>
    <message>
        <source>Work Port:</source>
        <translation>工作端口:</translation>
    </message>
</context>
<context>
    <name>UiDevPageSja</name>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>DualFilter</source>
        <translation>双滤波</translation>
    </message>
    <message>
        <source>SingleFilter</source>
        <translation>单滤波</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>ReadOnly</source>
        <translation>只听</translation>
    </message>
    <message>
        <source>AccCode:0x</source>
        <translation>验收码:0x</translation>
    </message>
    <message>
        <source>MaskCode:0x</source>
        <translation>屏蔽码:0x</translation>
    </message>
    <message>
        <source>Baudrate:</source>
        <translation>波特率:</translation>
    </message>
    <message>
        <source>BTR0:0x</source>
        <translation>定时器0:0x</translation>
    </message>
    <message>
        <source>BTR1:0x</source>
        <translation>定时器1:0x</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>滤波方式:</translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation>模式:</translation>
    </message>
</context>
<context>
    <name>UiGotoLineDlg</name>
    <message>
        <source>Goto</source>
        <translation>转到行</translation>
    </message>
    <message>
        <source>Line Number:</source>
        <translation>行号:</translation>
    </message>
    <message>
        <source>Line Number(1 - %1):</source>
        <translation>行号(1 - %1):</translation>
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
    <name>UiLogLoadDlg</name>
    <message>
        <source>%1 frames</source>
        <translation>%1 帧</translation>
    </message>
    <message>
        <source>Open Log</source>
        <translation>打开日志</translation>
    </message>
    <message>
        <source>Loading %1</source>
        <translation>正在加载 %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>UiMdiChildCanGen</name>
    <message>
        <source>Frames cleared at Start, waiting from before it: %1</source>
        <translation>启动时清除的帧（启动前已在等待）：%1</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Start device failed.</source>
        <translation>启动设备失败。</translation>
    </message>
    <message>
        <source>Send failed.</source>
        <translation>发送失败。</translation>
    </message>
    <message>
        <source>Frame ID exceeded. Standard Frame ID&apos;s valid value is 0 - 0x7ff, Extend Frame ID&apos;s valid value is 0 - 0x1fffffff.</source>
        <translation>帧ID溢出。标准帧有效范围 0 - 0x7ff，扩展帧有效范围 0 - 0x1fffffff。</translation>
    </message>
    <message>
        <source>The adapter is no longer connected. Close the device, and open it again once the adapter is back.</source>
        <translation>适配器已断开连接。请关闭设备，待适配器恢复后重新打开。</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>通道 %1</translation>
    </message>
    <message>
        <source>Frames the device dropped before they could be read: its receive queue overflowed.</source>
        <translation>设备在读取之前丢弃的帧：其接收队列溢出。</translation>
    </message>
    <message>
        <source>1 frame lost</source>
        <translation>1 帧丢失</translation>
    </message>
    <message>
        <source>%1 frames lost</source>
        <translation>%1 帧丢失</translation>
    </message>
</context>
<context>
    <name>UiMdiChildLog</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>%1 is not a file.</source>
        <translation>%1 不是文件。</translation>
    </message>
    <message>
        <source>The file %1 does not exist.</source>
        <translation>文件 %1 不存在。</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cannot open the log %1:
%2</source>
        <translation>无法打开日志 %1：
%2</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The log %1 is broken:
%2
The frames before the fault are shown.</source>
        <translation>日志 %1 已损坏：
%2
显示出错位置之前的帧。</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation>通道：</translation>
    </message>
    <message>
        <source>The file is shown up to a fault in it: %1</source>
        <translation>文件只显示到出错位置：%1</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>通道 %1</translation>
    </message>
</context>
<context>
    <name>UiMdiChildTools</name>
    <message>
        <source>Start</source>
        <translation>启动</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Goto</source>
        <translation>转到</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>过滤</translation>
    </message>
    <message>
        <source>Time Show</source>
        <translation>时间显示</translation>
    </message>
    <message>
        <source>Show Type</source>
        <translation>显示方式</translation>
    </message>
    <message>
        <source>Hide Send Frame</source>
        <translation>隐藏发送帧</translation>
    </message>
    <message>
        <source>Show Send Frame</source>
        <translation>显示发送帧</translation>
    </message>
    <message>
        <source>Clock Time</source>
        <translation>时钟时间</translation>
    </message>
    <message>
        <source>Comparative Time</source>
        <translation>相对时间</translation>
    </message>
    <message>
        <source>DEC</source>
        <translation>十进制</translation>
    </message>
    <message>
        <source>HEX</source>
        <translation>十六进制</translation>
    </message>
    <message>
        <source>Adapter Time</source>
        <translation>适配器时间</translation>
    </message>
    <message>
        <source>Δt Same Identifier</source>
        <translation>Δt 同一帧ID</translation>
    </message>
    <message>
        <source>Δt Previous Frame</source>
        <translation>Δt 上一帧</translation>
    </message>
    <message>
        <source>Watch Rows by Identifier</source>
        <translation>监视行按帧ID排序</translation>
    </message>
    <message>
        <source>Databases…</source>
        <translation>数据库…</translation>
    </message>
    <message>
        <source>DBC files that decode this window&apos;s frames into signals</source>
        <translation>把本窗口的帧解码为信号的 DBC 文件</translation>
    </message>
</context>
<context>
    <name>UiOpenDevice</name>
    <message>
        <source>Open Device</source>
        <translation>打开设备</translation>
    </message>
    <message>
        <source>   Device:</source>
        <translation>   设备类型:</translation>
    </message>
    <message>
        <source>    Index:</source>
        <translation>    索引号:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The adapter at index %1 is in use by another program.</source>
        <translation>索引 %1 处的适配器正被其他程序使用。</translation>
    </message>
    <message>
        <source>Channel %1 could not be set up.</source>
        <translation>无法设置通道 %1。</translation>
    </message>
    <message>
        <source>Channel %1: %2</source>
        <translation>通道 %1：%2</translation>
    </message>
</context>
<context>
    <name>UiRecordControl</name>
    <message>
        <source>Record</source>
        <translation>录制</translation>
    </message>
    <message>
        <source>Record every frame of the channel to a file until pressed again</source>
        <translation>将通道的每一帧录制到文件，再次按下时停止</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>%1 %2,
%3</source>
        <translation>%1 %2,
%3</translation>
    </message>
    <message>
        <source>Cannot write file</source>
        <translation>不能写文件</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Recording stopped: %1</source>
        <translation>录制已停止：%1</translation>
    </message>
    <message>
        <source>Recording to %1 stopped: %2.
The %3 frames written before stay readable in the file.</source>
        <translation>录制到 %1 已停止：%2。
之前写入的 %3 帧仍可在文件中读取。</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Recording %1: %2 frames, %3</source>
        <translation>正在录制 %1：%2 帧，%3</translation>
    </message>
    <message>
        <source>Recorded %1: %2 frames, %3</source>
        <translation>已录制 %1：%2 帧，%3</translation>
    </message>
    <message>
        <source>, %1 lost</source>
        <translation>，丢失 %1 帧</translation>
    </message>
</context>
<context>
    <name>UiStatusBar</name>
    <message>
        <source>Send Time(s)</source>
        <translation>发送耗时(s)</translation>
    </message>
    <message>
        <source>Send Frames</source>
        <translation>发送帧数</translation>
    </message>
    <message>
        <source>Receive Frames</source>
        <translation>接收帧数</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空计数</translation>
    </message>
</context>
</TS>
