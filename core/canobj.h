#ifndef CANOBJ_H
#define CANOBJ_H

#include <QObject>
#include <vci.h>

// One frame to send or sent, with the two markers the send thread reads.
class CanObj : public QObject
{
    Q_OBJECT
public:
    CanObj();
    explicit CanObj(QObject *parent);
    CanObj(const CanObj &other);
    CanObj &operator=(const CanObj &other);

    // Fills the record handed to the device (time stamp and reserved bytes zero).
    void toVci(VCI_CAN_OBJ &rec) const;

    // The fields of VCI_CAN_OBJ, in their order.
    uint32_t ID = 0;
    uint32_t TimeStamp = 0;
    uint8_t TimeFlag = 0;
    uint8_t SendType = 0;
    uint8_t RemoteFlag = 0;
    uint8_t ExternFlag = 0;
    uint8_t DataLen = 0;
    uint8_t Data[8] = {};
    uint8_t Reserved[3] = {};

    bool tailFlag = false;     // last frame of a whole send job
    bool groupEndFlag = false; // last frame of one repetition: the batch closes after it

private:
    void copyFrom(const CanObj &other);
};

#endif
