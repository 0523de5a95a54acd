// Reads a task file and, when every task in it is one the task page can edit, hands them all to
// the page in place of its rows.
#ifndef XMLTASKREADER_H
#define XMLTASKREADER_H

#include "taskobj.h"
#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QXmlStreamReader>

class UiTabSendTaskPage;

class xmlTaskReader
{
    Q_DECLARE_TR_FUNCTIONS(xmlTaskReader)
public:
    explicit xmlTaskReader(UiTabSendTaskPage *page);

    // True when the whole file was read; only then are the page's rows replaced.
    bool readFile(QIODevice *device);
    void readXML();
    // Checks one TaskObj against what the page's editors allow; raises a reader error naming
    // the row and the field when a value does not fit.
    bool addItem(QXmlStreamAttributes &attributes);
    QString errorString() const;
    // The send strategy the file records, or -1 when it records none (or one not known here).
    int strategy() const { return m_strategy; }

private:
    // Reads one decimal attribute within low..high; an absent one reads as 0.
    bool number(const QXmlStreamAttributes &attributes, const char *name, qint64 low, qint64 high,
                qint64 &out);
    // The same, within what the editor of that page column allows.
    bool number(const QXmlStreamAttributes &attributes, const char *name, int column, int &out);
    // Raises the reader error for a field that is missing (empty text), no number (low > high)
    // or out of range; returns false.
    bool refuse(const char *name, QStringView text, qint64 low, qint64 high);

    QXmlStreamReader xml;
    UiTabSendTaskPage *m_page;
    QList<taskObj> m_tasks;
    QStringList m_messages; // each task's DBC message, empty for none
    int m_strategy = -1;
};

#endif
