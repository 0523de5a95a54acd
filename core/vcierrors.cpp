/*
 * Turns a device's error word into flags and readable text. interpret() picks out the device-gone
 * and overflow bits, read() fetches the words first, and text() translates the code one bit at a
 * time.
 */
#include "vcierrors.h"

#include <QCoreApplication>
#include <QStringList>

namespace vcierrors {

Reading interpret(const VCI_ERR_INFO &info)
{
    Reading r;
    r.code = info.ErrCode;
    r.gone = (info.ErrCode & VCI_ERR_DEVICE_GONE) != 0;
    if (info.ErrCode & VCI_ERR_RX_OVERFLOW) r.lost = VCI_LOST_FRAMES(info);
    return r;
}

Reading read(quint32 devType, quint32 devIndex, quint32 channel)
{
    VCI_ERR_INFO info{};
    // A failed read looks like no error: code 0, nothing lost, not gone.
    if (VCI_ReadErrInfo(devType, devIndex, channel, &info) != 1) return {};
    return interpret(info);
}

bool chineseUi()
{
    // Each catalogue names its own language under this entry.
    return QCoreApplication::translate("Trellmon", "English") == QStringLiteral("简体中文");
}

QString text(quint32 code)
{
    return text(code, chineseUi());
}

QString text(quint32 code, bool chinese)
{
    QStringList parts;
    quint32 unknown = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const quint32 mask = 1u << bit;
        if (!(code & mask)) continue;
        if (const char *t = VCI_ErrorText(mask, chinese ? 1 : 0))
            parts << QString::fromUtf8(t);
        else
            unknown |= mask;
    }
    // Bits without a text share one hexadecimal entry: if 0x100 and 0x200 have none, the entry
    // shows 0x300.
    if (unknown)
        parts << (chinese ? QStringLiteral("错误代码 0x%1") : QStringLiteral("error code 0x%1"))
                     .arg(unknown, 0, 16);
    return parts.join(chinese ? QStringLiteral("；") : QStringLiteral("; "));
}

} // namespace vcierrors
