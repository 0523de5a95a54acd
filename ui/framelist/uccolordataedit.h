#ifndef UCCOLORDATAEDIT_H
#define UCCOLORDATAEDIT_H

#include <QColor>
#include <QFontMetrics>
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
    // Digits of the widest byte text (2 hexadecimal, 3 decimal): the bytes are placed
    // so that the widest ones keep a gap.
    void setDigits(int digits) { m_digits = digits; }
    // Where text i starts: steps of 4 units, wider where the font needs it.
    int textX(int index) const { return kLeft + step(fontMetrics(), m_digits) * index; }
    // Width of 8 bytes of that many digits.
    static int widthFor(const QFontMetrics &metrics, int digits)
    {
        return kLeft + 7 * step(metrics, digits) +
               metrics.horizontalAdvance(QString(digits, QLatin1Char('0')));
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static int step(const QFontMetrics &metrics, int digits)
    {
        return qMax(4 * kStep, metrics.horizontalAdvance(QString(digits, QLatin1Char('0'))) +
                                   metrics.horizontalAdvance(QLatin1Char(' ')));
    }

    int m_digits = 2;
    QStringList m_texts;
    QColor m_colors[8];
};

#endif
