<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutLabel</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Unable to launch external application.</source>
        <translation>无法启动外部应用程序。</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>UiAboutDlg</name>
    <message>
        <source>About Trellmon</source>
        <translation>关于 Trellmon</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>版权所有</translation>
    </message>
    <message>
        <source>(C) 2026 The Trellmon developers</source>
        <translation>(C) 2026 Trellmon 开发者</translation>
    </message>
    <message>
        <source>All rights reserved.</source>
        <translation>保留所有权利。</translation>
    </message>
    <message>
        <source>website</source>
        <translation>网站</translation>
    </message>
</context>
<context>
    <name>UiBufferSetting</name>
    <message>
        <source>Data List Setting</source>
        <translation>数据列表设置</translation>
    </message>
    <message>
        <source>Buffer Size:</source>
        <translation>缓冲区大小:</translation>
    </message>
    <message>
        <source>Refresh Cycle(ms):</source>
        <translation>刷新周期(ms):</translation>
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
    <name>UiBusStatus</name>
    <message>
        <source>BusStatus</source>
        <translation>总线状态</translation>
    </message>
    <message>
        <source>CAN0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Busload:</source>
        <translation>总线负载:</translation>
    </message>
    <message>
        <source>Flowrate:</source>
        <translation>帧速率:</translation>
    </message>
    <message>
        <source>fr/s</source>
        <translation>帧/秒</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>状态:</translation>
    </message>
    <message>
        <source>CAN1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error counters:</source>
        <translation>错误计数:</translation>
    </message>
    <message>
        <source>Error frames:</source>
        <translation>错误帧:</translation>
    </message>
    <message>
        <source>Arbitration lost:</source>
        <translation>仲裁丢失:</translation>
    </message>
    <message>
        <source>TX %1 / RX %2</source>
        <translation>发送 %1 / 接收 %2</translation>
    </message>
    <message>
        <source>Error active</source>
        <translation>主动错误</translation>
    </message>
    <message>
        <source>Error passive</source>
        <translation>被动错误</translation>
    </message>
    <message>
        <source>Bus-off</source>
        <translation>总线关闭</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>已停止</translation>
    </message>
</context>
<context>
    <name>UiIdFilterSetting</name>
    <message>
        <source>ID Filter Setting</source>
        <translation>ID过滤设置</translation>
    </message>
    <message>
        <source>Current Mode:</source>
        <translation>当前模式:</translation>
    </message>
    <message>
        <source>From Low(HEX):</source>
        <translation>起始ID(HEX):</translation>
    </message>
    <message>
        <source>To High(HEX):</source>
        <translation>结束ID(HEX):</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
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
        <source>Load</source>
        <translation>加载</translation>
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
        <source>Disable</source>
        <translation>禁用</translation>
    </message>
    <message>
        <source>Not receive IDs</source>
        <translation>不接收以下ID</translation>
    </message>
    <message>
        <source>Only receive IDs</source>
        <translation>仅接收以下ID</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Low(Hex)</source>
        <translation>起始ID(HEX)</translation>
    </message>
    <message>
        <source>High(Hex)</source>
        <translation>结束ID(HEX)</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>备注</translation>
    </message>
    <message>
        <source>When the list is empty, that receives all ID.</source>
        <translation>列表为空时，接收所有ID。</translation>
    </message>
    <message>
        <source>When the list is empty, that it would not receive any ID.</source>
        <translation>列表为空时，不接收任何ID。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Filter(*.filter)</source>
        <translation>过滤文件(*.filter)</translation>
    </message>
    <message>
        <source>%1 %2:
%3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write file</source>
        <translation>不能写文件</translation>
    </message>
    <message>
        <source>Cannot read file</source>
        <translation>不能读文件</translation>
    </message>
    <message>
        <source>%1 %2:

%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parse error in file</source>
        <translation>文件解析错误</translation>
    </message>
</context>
<context>
    <name>UiIdFormatSetting</name>
    <message>
        <source>ID Format Setting</source>
        <translation>ID格式设置</translation>
    </message>
    <message>
        <source>Align Right(Real ID)</source>
        <translation>靠右对齐(实际ID)</translation>
    </message>
    <message>
        <source>Align Left(SJA1000 Compat ID)</source>
        <translation>靠左对齐(SJA1000兼容ID)</translation>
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
    <name>UiMdiChildCanGen</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>%1 %2,
%3</source>
        <translation type="unfinished"></translation>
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
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>CSV File(*.CSV)</source>
        <translation>CSV 文件(*.CSV)</translation>
    </message>
    <message>
        <source>candump log(*.log)</source>
        <translation>candump 日志(*.log)</translation>
    </message>
    <message>
        <source>ASC log(*.asc)</source>
        <translation>ASC 日志(*.asc)</translation>
    </message>
    <message>
        <source>BLF log(*.blf)</source>
        <translation>BLF 日志(*.blf)</translation>
    </message>
    <message>
        <source>PCAP-NG capture(*.pcapng)</source>
        <translation>PCAP-NG 抓包(*.pcapng)</translation>
    </message>
</context>
<context>
    <name>UiNameSetting</name>
    <message>
        <source>Name Setting</source>
        <translation>名称设置</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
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
        <source>Id(HEX)</source>
        <translation>帧ID(HEX)</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
</context>
<context>
    <name>UiSaveProgressDlg</name>
    <message>
        <source>Saving</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>saveThread</name>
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
        <source>Id(Align Right)</source>
        <translation>帧ID(靠右对齐)</translation>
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
        <translation>数据(HEX)</translation>
    </message>
    <message>
        <source>Id(Align Left)</source>
        <translation>帧ID(靠左对齐)</translation>
    </message>
</context>
<context>
    <name>xmlFilterReader</name>
    <message>
        <source>The file is not an XBEL version 1.0 file.</source>
        <translation>该文件不是 1.0 版的过滤器文件。</translation>
    </message>
    <message>
        <source>%1
Line %2, column %3</source>
        <translation>%1
第 %2 行，第 %3 列</translation>
    </message>
</context>
</TS>
