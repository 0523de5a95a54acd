/*
 * A table whose constructor hides the row header and changes nothing else.
 */
#include "ucidfilterlistwidget.h"

#include <QHeaderView>

UcIdFilterListWidget::UcIdFilterListWidget(QWidget *parent) : QTableWidget(parent)
{
    verticalHeader()->hide();
}
