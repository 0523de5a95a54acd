#ifndef UIMDIAREA_H
#define UIMDIAREA_H

#include <QMdiArea>

// The main window's MDI area, one sub-window per channel window.
class UiMdiArea : public QMdiArea
{
    Q_OBJECT

public:
    explicit UiMdiArea(QWidget *parent = nullptr);
};

#endif
