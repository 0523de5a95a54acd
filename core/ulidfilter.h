#ifndef ULIDFILTER_H
#define ULIDFILTER_H

#include <QObject>
#include <QString>

// One identifier range, inclusive at both ends; low above high matches nothing.
class UlIdFilter : public QObject
{
    Q_OBJECT
public:
    UlIdFilter();
    explicit UlIdFilter(QObject *parent);
    UlIdFilter(uint32_t low, uint32_t high, const QString &comment = QString());
    UlIdFilter(const UlIdFilter &other);
    UlIdFilter &operator=(const UlIdFilter &other);

    bool contains(uint32_t id) const { return low <= id && id <= high; }

    uint32_t low = 0;
    uint32_t high = 0;
    QString comment;
};

#endif
