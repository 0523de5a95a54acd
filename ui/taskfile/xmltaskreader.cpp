#include "xmltaskreader.h"

#include "sendtab/sendtask.h"
#include "sendtab/sendtext.h"
#include "sendtab/uitabsendtaskpage.h"
#include "xmltaskwriter.h"

using Page = UiTabSendTaskPage;

xmlTaskReader::xmlTaskReader(UiTabSendTaskPage *page) : m_page(page) {}

bool xmlTaskReader::readFile(QIODevice *device)
{
    m_tasks.clear();
    m_messages.clear();
    m_strategy = -1;
    xml.setDevice(device);
    if (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("xml") &&
            xml.attributes().value(QLatin1String("version")) == QLatin1String("1.0")) {
            // An unknown strategy (a later program's) leaves the page's own as it is.
            m_strategy = xmlTaskWriter::strategyFromName(
                xml.attributes().value(QLatin1String(xmlTaskWriter::kStrategyAttribute)));
            readXML();
        } else
            xml.raiseError(tr("The file is not an XBEL version 1.0 file."));
    }
    if (xml.error()) return false;
    m_page->setTasks(m_tasks, m_messages);
    return true;
}

void xmlTaskReader::readXML()
{
    // A TaskObj counts wherever it stands below the root; other elements are passed over.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("TaskObj")) {
            QXmlStreamAttributes attributes = xml.attributes();
            if (!addItem(attributes)) return;
        }
    }
}

bool xmlTaskReader::refuse(const char *name, QStringView text, qint64 low, qint64 high)
{
    const int row = int(m_tasks.size()) + 1;
    const QLatin1String field(name);
    if (text.isEmpty())
        xml.raiseError(tr("Row %1: %2 is missing.").arg(row).arg(field));
    else if (low > high)
        xml.raiseError(
            tr("Row %1: %2 is \"%3\", which is not a number.").arg(row).arg(field, text.toString()));
    else
        xml.raiseError(tr("Row %1: %2 is %3, outside %4 to %5.")
                           .arg(row)
                           .arg(field, text.toString())
                           .arg(low)
                           .arg(high));
    return false;
}

bool xmlTaskReader::number(const QXmlStreamAttributes &attributes, const char *name, qint64 low, qint64 high,
                           qint64 &out)
{
    // Absent reads as 0, which is refused where the editor does not allow 0.
    const QStringView text = attributes.value(QLatin1String(name));
    if (text.isEmpty()) {
        out = 0;
        return low <= 0 || refuse(name, text, low, high);
    }
    bool ok = false;
    out = text.trimmed().toLongLong(&ok);
    if (!ok) return refuse(name, text, 1, 0);
    return (out >= low && out <= high) || refuse(name, text, low, high);
}

bool xmlTaskReader::number(const QXmlStreamAttributes &attributes, const char *name, int column, int &out)
{
    qint64 value = 0;
    if (!number(attributes, name, Page::valueMinimum(column), Page::valueMaximum(column), value))
        return false;
    out = int(value);
    return true;
}

bool xmlTaskReader::addItem(QXmlStreamAttributes &attributes)
{
    SendTask t;
    int sendType = 0, remote = 0, extended = 0;
    if (!number(attributes, "Frames", Page::ColFrames, t.frames) ||
        !number(attributes, "Interval", Page::ColInterval, t.interval) ||
        !number(attributes, "Times", Page::ColTimes, t.times) ||
        !number(attributes, "IdIncrease", Page::ColIdRule, t.idRule) ||
        !number(attributes, "DataIncrease", Page::ColDataRule, t.dataRule) ||
        !number(attributes, "SendType", Page::ColSendMode, sendType) ||
        !number(attributes, "RemoteFlag", Page::ColType, remote) ||
        !number(attributes, "ExternFlag", Page::ColFormat, extended))
        return false;
    t.sendType = quint8(sendType);
    t.remote = quint8(remote);
    t.extended = quint8(extended);

    // Any 32-bit value: its range depends on the identifier format, and sending checks it, as
    // it does for an identifier the format column changed.
    qint64 id = 0;
    if (!number(attributes, "ID", 0, 0xFFFFFFFFll, id)) return false;
    t.id = quint32(id);

    const int pieces = sendDataFromText(attributes.value(QLatin1String("Data")).toString(), t.data);
    // The writer always writes eight bytes; DataLen says how many of them the row had.
    bool ok = false;
    const int len = attributes.value(QLatin1String("DataLen")).toInt(&ok);
    t.dataLen = quint8(ok && len >= 0 && len <= 8 ? len : pieces);

    m_tasks.append(toTaskObj(t));
    // Only a name: a message the channel's DBC files no longer have is looked up by identifier.
    m_messages.append(attributes.value(QLatin1String(xmlTaskWriter::kMessageAttribute)).toString());
    return true;
}

QString xmlTaskReader::errorString() const
{
    return tr("%1\nLine %2, column %3").arg(xml.errorString()).arg(xml.lineNumber()).arg(xml.columnNumber());
}
