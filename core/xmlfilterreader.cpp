/*
 * Parses an XML filter description into a held filter object. readFile() checks the root element
 * and its version, then readXML() walks the tokens and hands each range element to one of two add
 * methods. The result is fetched with getIdFilterMannger() once readFile() has returned.
 */
#include "xmlfilterreader.h"

#include <QCoreApplication>

xmlFilterReader::xmlFilterReader() : QXmlStreamReader() {}

bool xmlFilterReader::readFile(QIODevice *device)
{
    setDevice(device);
    if (readNextStartElement()) {
        if (name() == QLatin1String("xml") &&
            attributes().value(QLatin1String("version")) == QLatin1String("1.0"))
            readXML();
        else
            raiseError(
                QCoreApplication::translate("xmlFilterReader", "The file is not an XBEL version 1.0 file."));
    }
    return !error();
}

QString xmlFilterReader::errorString() const
{
    return QCoreApplication::translate("xmlFilterReader", "%1\nLine %2, column %3")
        .arg(QXmlStreamReader::errorString())
        .arg(lineNumber())
        .arg(columnNumber());
}

UlIdFilterMannger xmlFilterReader::getIdFilterMannger() const
{
    return m_filter;
}

void xmlFilterReader::readXML()
{
    // The loop is flat: nesting is not checked, so a known element counts at any depth and unknown
    // ones are passed over. It also ends on a parse error, since atEnd() is then true.
    while (!atEnd()) {
        readNext();
        if (!isStartElement()) continue;
        const QStringView n = name();
        if (n == QLatin1String("Filter")) {
            // Any number is kept: a mode other than 1 or 2 keeps every frame.
            m_filter.setFilterMode(attributes().value(QLatin1String("Mode")).toInt());
        } else if (n == QLatin1String("NotReceiveFilter")) {
            addNotReceive();
        } else if (n == QLatin1String("OnlyReceiveFilter")) {
            addOnlyReceive();
        }
    }
}

UlIdFilter xmlFilterReader::rangeFromAttributes() const
{
    // Both limits are hexadecimal: "7FF" is read as 2047. A missing or malformed one becomes 0 and
    // the entry is still added.
    const QXmlStreamAttributes a = attributes();
    bool ok = false;
    uint low = a.value(QLatin1String("LowID")).toUInt(&ok, 16);
    if (!ok) low = 0;
    uint high = a.value(QLatin1String("HighID")).toUInt(&ok, 16);
    if (!ok) high = 0;
    return UlIdFilter(low, high, a.value(QLatin1String("Comment")).toString());
}

void xmlFilterReader::addNotReceive()
{
    m_filter.addNotReceive(rangeFromAttributes());
}

void xmlFilterReader::addOnlyReceive()
{
    m_filter.addOnlyReceive(rangeFromAttributes());
}
