#include "xmltaskreader.h"

#include "sendtab/sendtask.h"
#include "sendtab/sendtext.h"
#include "sendtab/uitabsendtaskpage.h"

xmlTaskReader::xmlTaskReader(UiTabSendTaskPage *page) : m_page(page) {}

bool xmlTaskReader::readFile(QIODevice *device)
{
    xml.setDevice(device);
    if (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("xml") &&
            xml.attributes().value(QLatin1String("version")) == QLatin1String("1.0"))
            readXML();
        else
            xml.raiseError(tr("The file is not an XBEL version 1.0 file."));
    }
    return !xml.error();
}

void xmlTaskReader::readXML()
{
    // A TaskObj counts wherever it stands below the root; other elements are passed over.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("TaskObj")) {
            QXmlStreamAttributes attributes = xml.attributes();
            addItem(attributes);
        }
    }
}

void xmlTaskReader::addItem(QXmlStreamAttributes &attributes)
{
    auto number = [&](const char *name) { return attributes.value(QLatin1String(name)).toInt(); };

    SendTask t;
    t.frames = number("Frames");
    t.interval = number("Interval");
    t.times = number("Times");
    t.idRule = number("IdIncrease");
    t.dataRule = number("DataIncrease");
    t.sendType = quint8(number("SendType"));
    t.remote = quint8(number("RemoteFlag"));
    t.extended = quint8(number("ExternFlag"));
    t.id = attributes.value(QLatin1String("ID")).toUInt();

    const int pieces = sendDataFromText(attributes.value(QLatin1String("Data")).toString(), t.data);
    // The writer always writes eight bytes; DataLen says how many of them the row had.
    bool ok = false;
    const int len = attributes.value(QLatin1String("DataLen")).toInt(&ok);
    t.dataLen = quint8(ok && len >= 0 && len <= 8 ? len : pieces);

    m_page->addTask(toTaskObj(t));
}

QString xmlTaskReader::errorString() const
{
    return tr("%1\nLine %2, column %3").arg(xml.errorString()).arg(xml.lineNumber()).arg(xml.columnNumber());
}
