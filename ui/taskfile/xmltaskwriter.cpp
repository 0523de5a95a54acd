/*
 * Writes a table's rows as XML, one TaskObj element per model row, under a root that can also
 * carry the send strategy. The constructor only stores the table pointer and strategy, so the
 * table must still exist when writeFile runs. writeFile attaches the device, opens the root and
 * passes the rows in order to writeItem, which takes values from the model's data roles. The two
 * strategy name functions share one array, so a written name converts back to the same number.
 */
#include "xmltaskwriter.h"

#include "sendtab/sendtext.h"
#include "sendtab/uitabsendtaskpage.h"

#include <QTableWidget>

namespace {
// The position is the strategy number: reordering entries changes what a number is saved as.
const char *const kStrategyNames[] = {"Orderly", "Recyclable", "Concurrent"};
const int kStrategyCount = int(sizeof(kStrategyNames) / sizeof(kStrategyNames[0]));
} // namespace

const char *const xmlTaskWriter::kStrategyAttribute = "SendStrategy";
const char *const xmlTaskWriter::kMessageAttribute = "Message";

QString xmlTaskWriter::strategyName(int strategy)
{
    if (strategy < 0 || strategy >= kStrategyCount) return QString();
    return QLatin1String(kStrategyNames[strategy]);
}

int xmlTaskWriter::strategyFromName(QStringView name)
{
    // The match is exact and case-sensitive: "Recyclable" gives 1, "recyclable" gives -1.
    for (int i = 0; i < kStrategyCount; ++i)
        if (name == QLatin1String(kStrategyNames[i])) return i;
    return -1;
}

xmlTaskWriter::xmlTaskWriter(QTableWidget *table, int strategy) : m_table(table), m_strategy(strategy)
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
    const QString strategy = strategyName(m_strategy);
    // Must come before the first row, since attributes can only be added while the root's start
    // tag is open.
    if (!strategy.isEmpty()) writeAttribute(QLatin1String(kStrategyAttribute), strategy);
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
    // A value that is absent or not numeric is written as 0.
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
    // Writes all 8 bytes whatever the length; DataLen carries the count from the parsed text.
    writeAttribute(QStringLiteral("Data"), sendDataToText(data, 8));
    // Optional: readers without it pass unknown attributes over.
    const QString message = model->index(row, Page::ColName).data(Page::MessageRole).toString();
    if (!message.isEmpty()) writeAttribute(QLatin1String(kMessageAttribute), message);
    writeEndElement();
}
