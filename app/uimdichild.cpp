/*
 * Gives an MDI child window its starting position and smallest size.
 */
#include "uimdichild.h"

UiMdiChild::UiMdiChild(QWidget *parent) : QWidget(parent)
{
    // The minimum size set next enlarges this 100x100 to 400x300.
    setGeometry(100, 100, 100, 100);
    setMinimumSize(400, 300);
}
