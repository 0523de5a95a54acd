#ifndef XMLFILTERREADER_H
#define XMLFILTERREADER_H

#include "ulidfiltermannger.h"
#include <QIODevice>
#include <QXmlStreamReader>

// Reads a .filter file into a filter.
class xmlFilterReader : public QXmlStreamReader
{
public:
    xmlFilterReader();

    // Parses the file; true when the reader reports no error. What was read before an
    // error stays in the held filter.
    bool readFile(QIODevice *device);
    // "message\nLine n, column m".
    QString errorString() const;
    UlIdFilterMannger getIdFilterMannger() const;

private:
    void readXML();
    void addNotReceive();
    void addOnlyReceive();
    UlIdFilter rangeFromAttributes() const;

    UlIdFilterMannger m_filter;
};

#endif
