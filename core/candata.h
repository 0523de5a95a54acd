#ifndef CANDATA_H
#define CANDATA_H

#include "canobj.h"
#include <QObject>
#include <QQueue>

// Frames that the send thread transmits together.
class CanData : public QObject
{
    Q_OBJECT
public:
    CanData();
    explicit CanData(QObject *parent);
    CanData(const CanData &other);
    CanData &operator=(const CanData &other);

    void push(const CanObj &obj);
    CanObj pop();           // the head; a default frame when empty
    CanObj at(int i) const; // a default frame when out of range
    void clear();
    bool isEmpty() const;
    int size() const;

    QQueue<CanObj> queue;
};

#endif
