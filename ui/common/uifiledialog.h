#ifndef UIFILEDIALOG_H
#define UIFILEDIALOG_H

#include <functional>
#include <QString>

class QWidget;

// File choosers behind one seam, so that tests can pick a file without a dialog.
class UiFileDialog
{
public:
    enum Kind { Open, Save };
    // Returns the chosen path, or an empty string for a cancelled dialog.
    using Responder = std::function<QString(Kind kind, QWidget *parent, const QString &caption,
                                            const QString &dir, const QString &filter)>;

    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                   const QString &filter = QString());
    // A name typed without an extension gets `suffix` (no dot), so the file shows up under the
    // filter of the matching open dialog.
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                   const QString &filter = QString(), const QString &suffix = QString());
    static QString withSuffix(const QString &name, const QString &suffix);

    static void setResponder(Responder responder);

private:
    static Responder &responder();
};

#endif
