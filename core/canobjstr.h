#ifndef CANOBJSTR_H
#define CANOBJSTR_H

#include <QObject>
#include <QQueue>
#include <QString>

// One frame rendered as text for the frame table and the CSV file.
class CanObjStr : public QObject
{
    Q_OBJECT
public:
    CanObjStr();
    explicit CanObjStr(QObject *parent);
    CanObjStr(const CanObjStr &other);
    CanObjStr &operator=(const CanObjStr &other);

    QString index;     // position in the channel buffer, decimal
    QString id;        // "%08x "
    QString alias;     // name of the identifier, may be empty
    QString timeStamp; // device time stamp "0x%x"; "NULL" for a sent frame
    QString clockTime; // PC time when stored, "hh:mm:ss:zzz"
    QString format;    // "Remote" or "Data"
    QString type;      // "Extend" or "Standard"
    QString length;    // "%02x"
    QString data;      // "%02x " per shown byte
    QString direction; // "Rx" or "Tx"

private:
    void copyFrom(const CanObjStr &other);
};

typedef QQueue<CanObjStr> CanObjStrQueue;

#endif
