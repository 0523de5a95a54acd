#ifndef UCIDFILTERLISTWIDGET_H
#define UCIDFILTERLISTWIDGET_H

#include <QTableWidget>

// The range table of the identifier filter dialog: a table without row header.
class UcIdFilterListWidget : public QTableWidget
{
public:
    explicit UcIdFilterListWidget(QWidget *parent = nullptr);
};

#endif
