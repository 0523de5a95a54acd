// Writes the rows of the task page's table as a task file.
#ifndef XMLTASKWRITER_H
#define XMLTASKWRITER_H

#include <QXmlStreamWriter>

class QAbstractItemModel;
class QTableWidget;

class xmlTaskWriter : public QXmlStreamWriter
{
public:
    // strategy: the send strategy to record with the rows (a root attribute that readers
    // without it pass over), or -1 for none.
    explicit xmlTaskWriter(QTableWidget *table, int strategy = -1);

    // The attribute's name and its value for each strategy; an empty name for none.
    static const char *const kStrategyAttribute;
    // A task's optional attribute: the DBC message the row was set from by signal values.
    static const char *const kMessageAttribute;
    static QString strategyName(int strategy);
    static int strategyFromName(QStringView name); // -1 for an unknown name

    bool writeFile(QIODevice *device);

private:
    void writeItem(QAbstractItemModel *model, int row);

    QTableWidget *m_table;
    int m_strategy;
};

#endif
