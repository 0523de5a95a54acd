<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LogLoader</name>
    <message>
        <source>Channel %1 holds more frames than can be shown; the first %2 are loaded.</source>
        <translation>通道 %1 的帧数超过可显示的上限；已载入前 %2 帧。</translation>
    </message>
</context>
<context>
    <name>LogReader</name>
    <message>
        <source>the time is out of range</source>
        <translation>时间超出范围</translation>
    </message>
    <message>
        <source>Unreadable file</source>
        <translation>无法读取的文件</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>not a candump frame: it does not start with &quot;(&quot;</source>
        <translation>不是 candump 帧：行首不是“(”</translation>
    </message>
    <message>
        <source>the time is not &quot;(seconds.microseconds)&quot;</source>
        <translation>时间不是“(秒.微秒)”格式</translation>
    </message>
    <message>
        <source>the interface name is missing</source>
        <translation>缺少接口名</translation>
    </message>
    <message>
        <source>the interface number is above 255</source>
        <translation>接口编号大于 255</translation>
    </message>
    <message>
        <source>no identifier before &quot;#&quot;</source>
        <translation>“#”前没有标识符</translation>
    </message>
    <message>
        <source>identifier out of range</source>
        <translation>标识符超出范围</translation>
    </message>
    <message>
        <source>bad length after &quot;R&quot;</source>
        <translation>“R”后的长度无效</translation>
    </message>
    <message>
        <source>the data is not pairs of hexadecimal digits</source>
        <translation>数据不是成对的十六进制数字</translation>
    </message>
    <message>
        <source>more than eight data bytes</source>
        <translation>数据超过八个字节</translation>
    </message>
    <message>
        <source>unexpected text after the frame</source>
        <translation>帧后有多余的文本</translation>
    </message>
    <message>
        <source>not a line of an ASC log</source>
        <translation>不是 ASC 日志的行</translation>
    </message>
    <message>
        <source>the time is not a number of seconds</source>
        <translation>时间不是秒数</translation>
    </message>
    <message>
        <source>the line ends early</source>
        <translation>行提前结束</translation>
    </message>
    <message>
        <source>the identifier is not an extended identifier</source>
        <translation>标识符不是有效的扩展帧标识符</translation>
    </message>
    <message>
        <source>the identifier is not a standard identifier</source>
        <translation>标识符不是有效的标准帧标识符</translation>
    </message>
    <message>
        <source>&quot;d&quot; or &quot;r&quot; expected after the direction</source>
        <translation>方向后应为“d”或“r”</translation>
    </message>
    <message>
        <source>the length is missing</source>
        <translation>缺少长度</translation>
    </message>
    <message>
        <source>the length is not a number from 0 to 15</source>
        <translation>长度不是 0 到 15 之间的数</translation>
    </message>
    <message>
        <source>%1 data bytes expected, %2 found</source>
        <translation>应有 %1 个数据字节，实有 %2 个</translation>
    </message>
    <message>
        <source>data byte %1 is not a byte</source>
        <translation>第 %1 个数据字节无效</translation>
    </message>
    <message>
        <source>not the header of a frame CSV file</source>
        <translation>不是帧 CSV 文件的表头</translation>
    </message>
    <message>
        <source>the line does not have nine fields</source>
        <translation>该行不是九个字段</translation>
    </message>
    <message>
        <source>the direction is neither Rx nor Tx</source>
        <translation>方向既不是 Rx 也不是 Tx</translation>
    </message>
    <message>
        <source>the time is not &quot;hh:mm:ss:zzz&quot; nor a comparative time</source>
        <translation>时间既不是“hh:mm:ss:zzz”也不是相对时间</translation>
    </message>
    <message>
        <source>the format is neither Data nor Remote</source>
        <translation>格式既不是数据帧也不是远程帧</translation>
    </message>
    <message>
        <source>the type is neither Standard nor Extend</source>
        <translation>类型既不是标准帧也不是扩展帧</translation>
    </message>
    <message>
        <source>the identifier is not a number</source>
        <translation>标识符不是数字</translation>
    </message>
    <message>
        <source>the length is not a hexadecimal number</source>
        <translation>长度不是十六进制数</translation>
    </message>
    <message>
        <source>the data are not bytes</source>
        <translation>数据不是字节</translation>
    </message>
    <message>
        <source>The file is not a log of a known format.</source>
        <translation>该文件不是可识别格式的日志。</translation>
    </message>
    <message>
        <source>This log format cannot be read yet.</source>
        <translation>暂不支持读取此日志格式。</translation>
    </message>
</context>
</TS>
