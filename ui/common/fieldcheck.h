#ifndef FIELDCHECK_H
#define FIELDCHECK_H

#include <QCoreApplication>
#include <QString>

class QLineEdit;
class QWidget;

// How a field refuses what it does not take: the keystroke or paste is not taken, the field
// is marked and its tooltip, shown at once, says what it takes. The next accepted edit clears
// the mark.
class FieldCheck
{
    Q_DECLARE_TR_FUNCTIONS(FieldCheck)

public:
    // Hex digits only, at most `width` of them and at most `maximum` in value.
    static void hexField(QLineEdit *edit, int width, quint32 maximum);
    // An edit whose validator is set already (a spin box's own edit, say); `field` is what
    // gets marked.
    static void watch(QLineEdit *edit, QWidget *field, const QString &takes);

    static void mark(QWidget *field, bool refused);
    static bool isMarked(const QWidget *field);
    // Marks the field and shows its tooltip beside it.
    static void refuse(QWidget *field);

    static QString hexTakes(int width, quint32 maximum);
};

#endif
