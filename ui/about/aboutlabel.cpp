/*
 * Shows rich text at the size of its document and passes each clicked link to the desktop, with a
 * warning box when that fails.
 */
#include "aboutlabel.h"

#include "common/uimessagebox.h"

#include <QDesktopServices>

AboutLabel::AboutLabel(QWidget *parent) : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    // QTextBrowser calls doSetSource() for a click only while it opens links but not external ones
    // by itself.
    setOpenLinks(true);
    setOpenExternalLinks(false);
}

QSize AboutLabel::sizeHint() const
{
    return document()->size().toSize();
}

QVariant AboutLabel::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(type);
    Q_UNUSED(name);
    return QVariant();
}

void AboutLabel::doSetSource(const QUrl &name, QTextDocument::ResourceType type)
{
    Q_UNUSED(type);
    if (!QDesktopServices::openUrl(name))
        UiMessageBox::warning(this, tr("Warning"), tr("Unable to launch external application."), tr("Ok"));
}
