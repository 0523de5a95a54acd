#include "xmltaskwriter.h"

#include "sendtab/sendtext.h"
#include "sendtab/uitabsendtaskpage.h"

#include <QTableWidget>

xmlTaskWriter::xmlTaskWriter(QTableWidget *table) : m_table(table)
{
    setAutoFormatting(true);
}

bool xmlTaskWriter::writeFile(QIODevice *device)
{
    setDevice(device);
    writeStartDocument();
    writeDTD(QStringLiteral("<!DOCTYPE xml>"));
    writeStartElement(QStringLiteral("xml"));
    writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    QAbstractItemModel *model = m_table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        writeItem(model, row);
    writeEndDocument();
    return true;
}

void xmlTaskWriter::writeItem(QAbstractItemModel *model, int row)
{
    using Page = UiTabSendTaskPage;
    auto value = [&](int column) { return model->index(row, column).data(Qt::UserRole); };
    auto number = [&](int column) { return QString::number(value(column).toInt()); };

    quint8 data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int len = sendDataFromText(value(Page::ColData).toString(), data);

    writeStartElement(QStringLiteral("TaskObj"));
    writeAttribute(QStringLiteral("Frames"), number(Page::ColFrames));
    writeAttribute(QStringLiteral("Interval"), number(Page::ColInterval));
    writeAttribute(QStringLiteral("Times"), number(Page::ColTimes));
    writeAttribute(QStringLiteral("IdIncrease"), number(Page::ColIdRule));
    writeAttribute(QStringLiteral("DataIncrease"), number(Page::ColDataRule));
    writeAttribute(QStringLiteral("ID"), QString::number(sendIdFromText(value(Page::ColId).toString())));
    writeAttribute(QStringLiteral("SendType"), number(Page::ColSendMode));
    writeAttribute(QStringLiteral("RemoteFlag"), number(Page::ColType));
    writeAttribute(QStringLiteral("ExternFlag"), number(Page::ColFormat));
    writeAttribute(QStringLiteral("DataLen"), QString::number(len));
    writeAttribute(QStringLiteral("Data"), sendDataToText(data, 8));
    writeEndElement();
}
