#ifndef UIDEVPAGECANBUS_H
#define UIDEVPAGECANBUS_H

#include "uidevpagesja.h"

class QLabel;

// A channel of a device Qt SerialBus drives (device type 22): the controller fields of the
// other adapters, and which plugin and interface the channel is. Settings live under "CANBUS".
class UiDevPageCanbus : public UiDevPageSja
{
    Q_OBJECT

public:
    // plugin and interfaceName say what the channel is; problem, when not empty, why the
    // device index cannot be opened.
    UiDevPageCanbus(QWidget *parent, int channel, const QString &plugin, const QString &interfaceName,
                    const QString &problem = QString());

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_plugin;
    QString m_interface;
    QString m_problem;
    QLabel *m_lblInterface;
};

#endif
