#ifndef UIMESSAGEBOX_H
#define UIMESSAGEBOX_H

#include <functional>
#include <QMessageBox>
#include <QString>

class QWidget;

// The analyser's one form of message box: icon, title, text and a single Ok button,
// title bar only, modal. Callers pass texts already translated in their own context.
class UiMessageBox
{
public:
    // What a test answers in place of the user; gets what would have been shown and
    // returns the box's result. While one is set no box is shown.
    using Responder = std::function<int(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text)>;

    static int show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                    const QString &okText);
    static int critical(QWidget *parent, const QString &title, const QString &text, const QString &okText)
    {
        return show(parent, QMessageBox::Critical, title, text, okText);
    }
    static int information(QWidget *parent, const QString &title, const QString &text, const QString &okText)
    {
        return show(parent, QMessageBox::Information, title, text, okText);
    }
    static int warning(QWidget *parent, const QString &title, const QString &text, const QString &okText)
    {
        return show(parent, QMessageBox::Warning, title, text, okText);
    }

    // Asks whether to save work before it is discarded: returns QMessageBox::Save, Discard or
    // Cancel (also for a box closed otherwise, or any other answer).
    static int askSave(QWidget *parent, const QString &title, const QString &text, const QString &saveText,
                       const QString &discardText, const QString &cancelText);

    static void setResponder(Responder responder);

private:
    static Responder &responder();
};

#endif
