/*
 * Writes a held copy of a filter as an XML document: root, mode, then the NotReceiveFilter and
 * OnlyReceiveFilter ranges. writeFile() fixes that order, and the helpers emit empty elements on
 * the same stream. The reader requires the root name and version written here.
 */
#include "xmlfilterwriter.h"

xmlFilterWriter::xmlFilterWriter(const UlIdFilterMannger &filter) : QXmlStreamWriter(), m_filter(filter)
{
    setAutoFormatting(true);
}

bool xmlFilterWriter::writeFile(QIODevice *device)
{
    setDevice(device);
    writeStartDocument();
    writeDTD(QStringLiteral("<!DOCTYPE xml>"));
    writeStartElement(QStringLiteral("xml"));
    writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeFilterMode();
    for (const UlIdFilter &f : m_filter.getNotReceiveQueue())
        writeNotReceive(f);
    for (const UlIdFilter &f : m_filter.getOnlyReceiveQueue())
        writeOnlyReceive(f);
    // Closes the root element, which is still open here.
    writeEndDocument();
    return !hasError();
}

void xmlFilterWriter::writeFilterMode()
{
    writeEmptyElement(QStringLiteral("Filter"));
    writeAttribute(QStringLiteral("Mode"), QString::number(m_filter.getFilterMode()));
}

static void writeRange(QXmlStreamWriter &w, const QString &element, const UlIdFilter &f)
{
    w.writeEmptyElement(element);
    // Base 16 without a prefix, the base the reader parses: 2047 becomes 7ff.
    w.writeAttribute(QStringLiteral("LowID"), QString::number(f.low, 16));
    w.writeAttribute(QStringLiteral("HighID"), QString::number(f.high, 16));
    w.writeAttribute(QStringLiteral("Comment"), f.comment);
}

void xmlFilterWriter::writeNotReceive(const UlIdFilter &filter)
{
    writeRange(*this, QStringLiteral("NotReceiveFilter"), filter);
}

void xmlFilterWriter::writeOnlyReceive(const UlIdFilter &filter)
{
    writeRange(*this, QStringLiteral("OnlyReceiveFilter"), filter);
}
