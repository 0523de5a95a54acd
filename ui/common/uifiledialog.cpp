#include "uifiledialog.h"

#include <QFileDialog>

UiFileDialog::Responder &UiFileDialog::responder()
{
    static Responder r;
    return r;
}

void UiFileDialog::setResponder(Responder r)
{
    responder() = std::move(r);
}

QString UiFileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    if (responder()) return responder()(Open, parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString UiFileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    if (responder()) return responder()(Save, parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}
