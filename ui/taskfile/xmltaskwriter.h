// Writes the rows of the task page's table as a task file.
#ifndef XMLTASKWRITER_H
#define XMLTASKWRITER_H

#include <QXmlStreamWriter>

class QAbstractItemModel;
class QTableWidget;

class xmlTaskWriter : public QXmlStreamWriter
{
public:
    explicit xmlTaskWriter(QTableWidget *table);

    bool writeFile(QIODevice *device);

private:
    void writeItem(QAbstractItemModel *model, int row);

    QTableWidget *m_table;
};

#endif
