#ifndef UCCOLORDATAEDIT_H
#define UCCOLORDATAEDIT_H

#include <QColor>
#include <QStringList>
#include <QWidget>

// Shows the data bytes of a watch row, each byte in its own colour.
class UcColorDataEdit : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLeft = 5;
    static constexpr int kBaseline = 15;
    static constexpr int kStep = 5;

    explicit UcColorDataEdit(QWidget *parent = nullptr);

    void setTexts(const QStringList &texts) { m_texts = texts; }
    QStringList texts() const { return m_texts; }
    void setColor(int index, const QColor &color);
    QColor color(int index) const;
    // Where text i starts.
    static int textX(int index) { return kLeft + 4 * kStep * index; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_texts;
    QColor m_colors[8];
};

#endif
