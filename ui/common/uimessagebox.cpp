/*
 * Runs modal message boxes, or hands the question to a responder when one is set. show() and
 * askSave() both look at that shared responder first, so setting it once redirects either kind.
 */
#include "uimessagebox.h"

#include <QPushButton>

UiMessageBox::Responder &UiMessageBox::responder()
{
    // Built on first use, so setResponder() works however early it is called.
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

int UiMessageBox::askSave(QWidget *parent, const QString &title, const QString &text, const QString &saveText,
                          const QString &discardText, const QString &cancelText)
{
    int answer;
    if (responder()) {
        answer = responder()(parent, QMessageBox::Question, title, text);
    } else {
        QMessageBox box(QMessageBox::Question, title, text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent,
                        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
        box.button(QMessageBox::Save)->setText(saveText);
        box.button(QMessageBox::Discard)->setText(discardText);
        box.button(QMessageBox::Cancel)->setText(cancelText);
        box.setDefaultButton(QMessageBox::Save);
        // Escape and the title bar's close button count as Cancel, which keeps the work.
        box.setEscapeButton(QMessageBox::Cancel);
        answer = box.exec();
    }
    // A responder may return something else, such as Ok; it becomes Cancel, so an unexpected
    // answer does not discard work.
    return answer == QMessageBox::Save || answer == QMessageBox::Discard ? answer : int(QMessageBox::Cancel);
}
