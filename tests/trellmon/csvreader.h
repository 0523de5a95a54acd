/*
 * Splits CSV text into rows of fields in one pass, where commas and line feeds divide only outside
 * quotes and carriage returns out there are dropped, so LF and CRLF text give the same rows.
 */
#ifndef CSVREADER_H
#define CSVREADER_H

// A small RFC 4180 reader, so that tests check saved files the way a spreadsheet reads them.

#include <QList>
#include <QString>
#include <QStringList>

inline QList<QStringList> readCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote, so "a""b" reads as a"b.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        any = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // Keeps a last line without a line feed. After a closing line feed nothing is pending, so no
    // empty row follows.
    if (any || !field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

#endif
