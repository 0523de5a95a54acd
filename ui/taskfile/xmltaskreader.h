// Reads a task file and hands every task in it to the task page.
#ifndef XMLTASKREADER_H
#define XMLTASKREADER_H

#include <QCoreApplication>
#include <QXmlStreamReader>

class UiTabSendTaskPage;

class xmlTaskReader
{
    Q_DECLARE_TR_FUNCTIONS(xmlTaskReader)
public:
    explicit xmlTaskReader(UiTabSendTaskPage *page);

    bool readFile(QIODevice *device);
    void readXML();
    void addItem(QXmlStreamAttributes &attributes);
    QString errorString() const;

private:
    QXmlStreamReader xml;
    UiTabSendTaskPage *m_page;
};

#endif
