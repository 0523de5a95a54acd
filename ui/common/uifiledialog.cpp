#include "uifiledialog.h"

#include <QFileDialog>
#include <QFileInfo>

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

QString UiFileDialog::withSuffix(const QString &name, const QString &suffix)
{
    // As the file dialog does it: a name with no dot at all gets it; folders are left alone.
    const QFileInfo info(name);
    if (name.isEmpty() || suffix.isEmpty() || info.fileName().contains(QLatin1Char('.')) || info.isDir())
        return name;
    return name + QLatin1Char('.') + suffix;
}

QString UiFileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter, const QString &suffix)
{
    if (responder()) return withSuffix(responder()(Save, parent, caption, dir, filter), suffix);
    // The dialog adds the suffix itself, before it asks whether to replace an existing file.
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : withSuffix(files.first(), suffix);
}
