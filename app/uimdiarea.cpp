/*
 * Hands the parent to QMdiArea and leaves its defaults untouched.
 */
#include "uimdiarea.h"

UiMdiArea::UiMdiArea(QWidget *parent) : QMdiArea(parent) {}
