/*
 * Converts CAN values between text and binary: identifiers, data bytes, bits and time stamps. The
 * functions keep no state and do not call one another.
 */
#include "texthelpers.h"

static int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

QString getCanCodeFromLL(long long value)
{
    // Higher bits are dropped and negative values wrap, so -1 gives FFFFFFFF.
    return QString::asprintf("%08X",
                             static_cast<unsigned>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu));
}

int strtodata(const char *src, unsigned char *dst, int count, int separator)
{
    if (!src) return count > 0 ? 1 : 0;
    const char *p = src;
    for (int i = 0; i < count; ++i) {
        // The terminating NUL is not a digit, so the scan stops there.
        const int hi = hexValue(*p);
        // Bytes converted before the failure stay in dst.
        if (hi < 0) return 1;
        ++p;
        const int lo = hexValue(*p);
        if (lo < 0) return 1;
        ++p;
        dst[i] = static_cast<unsigned char>(hi << 4 | lo);
        // The separator may be any character, and the last pair may lack one: stepping over the
        // NUL would leave the text.
        if (separator == 1 && *p != '\0') ++p;
    }
    return 0;
}

QBitArray chartoBitArray(unsigned char byte)
{
    QBitArray bits(8);
    for (int i = 0; i < 8; ++i)
        bits.setBit(i, (byte >> i) & 1);
    return bits;
}

QString gSettleTime(const QString &direction, const QString &timeStamp, int reference)
{
    if (direction != QLatin1String("Rx")) return timeStamp;

    QString text = timeStamp.trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) text = text.mid(2);
    bool ok = false;
    const qulonglong t = text.toULongLong(&ok, 16);
    if (text.isEmpty() || !ok || t > 0xFFFFFFFFull) return timeStamp;

    // Time stamps are unsigned 32-bit counts of 0.1 ms; so is the reference.
    long long d = static_cast<long long>(t) - static_cast<long long>(static_cast<uint32_t>(reference));
    // The sign is taken off first, as division and remainder of a negative d would put a minus
    // into several fields.
    const bool negative = d < 0;
    if (negative) d = -d;
    // For example, stamp 0x3039 (12345) with reference 0 gives 1 second and rest 2345, shown as
    // 00:00:01.234.5.
    const long long seconds = d / 10000;
    const int rest = static_cast<int>(d % 10000);
    return QString::asprintf("%s%02lld:%02lld:%02lld.%03d.%d", negative ? "-" : "", seconds / 3600,
                             seconds / 60 % 60, seconds % 60, rest / 10, rest % 10);
}
