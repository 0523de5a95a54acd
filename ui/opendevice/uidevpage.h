#ifndef UIDEVPAGE_H
#define UIDEVPAGE_H

#include <QByteArray>
#include <QString>
#include <QWidget>

// One tab of the open-device dialog: the set-up of one CAN channel, kept as a short byte
// string that mirrors the page's controls and is persisted per channel.
class UiDevPage : public QWidget
{
    Q_OBJECT

public:
    UiDevPage(QWidget *parent, int channel);

    int channelIndex() const { return m_channel; }
    QByteArray settingsBytes() const { return m_bytes; }

    virtual void fillLists() {}
    virtual void loadSettings() {}
    virtual void updateTimingEdits() {}
    // Initialises the channel and persists the bytes. False when the channel could not be
    // initialised (the device has then been closed).
    virtual bool apply() { return true; }
    virtual int deviceType() { return m_devType; }
    virtual int openReserved() { return m_reserved; }

    // Stored bytes of a channel under a settings application, or empty.
    static QByteArray readStored(const QString &application, int channel);
    static void writeStored(const QString &application, int channel, const QByteArray &bytes);

protected:
    const int m_channel;
    int m_devType = 0;
    int m_reserved = 0;
    QByteArray m_bytes;
};

#endif
