#ifndef UCHEXVALIDATOR_H
#define UCHEXVALIDATOR_H

#include <QValidator>

// Takes hexadecimal digits only, at most `width` of them and at most `maximum` in value.
// An empty text is intermediate: acceptable once a digit is there.
class UcHexValidator : public QValidator
{
    Q_OBJECT
public:
    UcHexValidator(int width, quint32 maximum, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    int width() const { return m_width; }
    quint32 maximum() const { return m_maximum; }

private:
    int m_width;
    quint32 m_maximum;
};

#endif
