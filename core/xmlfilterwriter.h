#ifndef XMLFILTERWRITER_H
#define XMLFILTERWRITER_H

#include "ulidfiltermannger.h"
#include <QIODevice>
#include <QXmlStreamWriter>

// Writes a filter as a .filter file.
class xmlFilterWriter : public QXmlStreamWriter
{
public:
    explicit xmlFilterWriter(const UlIdFilterMannger &filter);

    // Writes the whole file; true unless the device reports a write error.
    bool writeFile(QIODevice *device);

private:
    void writeFilterMode();
    void writeNotReceive(const UlIdFilter &filter);
    void writeOnlyReceive(const UlIdFilter &filter);

    UlIdFilterMannger m_filter;
};

#endif
