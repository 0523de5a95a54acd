#include "uimessagebox.h"

#include <QPushButton>

UiMessageBox::Responder &UiMessageBox::responder()
{
    static Responder r;
    return r;
}

void UiMessageBox::setResponder(Responder r)
{
    responder() = std::move(r);
}

int UiMessageBox::show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                       const QString &okText)
{
    if (responder()) return responder()(parent, icon, title, text);

    QMessageBox box(icon, title, text, QMessageBox::Ok, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    box.button(QMessageBox::Ok)->setText(okText);
    return box.exec();
}
