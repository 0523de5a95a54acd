#ifndef ABOUTLABEL_H
#define ABOUTLABEL_H

#include <QTextBrowser>

// Rich text without a frame that loads nothing itself and opens its links in the
// desktop's browser instead of following them.
class AboutLabel : public QTextBrowser
{
    Q_OBJECT
public:
    explicit AboutLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QVariant loadResource(int type, const QUrl &name) override;

protected:
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;
};

#endif
