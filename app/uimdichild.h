#ifndef UIMDICHILD_H
#define UIMDICHILD_H

#include <QWidget>

// Base of the windows that live in the main window's MDI area.
class UiMdiChild : public QWidget
{
    Q_OBJECT

public:
    explicit UiMdiChild(QWidget *parent = nullptr);
};

#endif
