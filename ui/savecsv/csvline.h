#ifndef CSVLINE_H
#define CSVLINE_H

// Rendering of the CSV file's lines from frames as the buffer renders them. Header-only on
// purpose: the save thread in the core library uses it without linking the window library.

#include "canobjstr.h"
#include "texthelpers.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace csvline {

// Display settings that shape one line; read once per line so a change during a save
// applies from the next line on.
struct Settings
{
    bool leftAligned = false; // identifier format 1
    bool comparative = false; // channel time mode 1
    bool hex = true;          // channel number base 1
};

// Comparative-time base of one save: the device time stamp of the first received frame.
struct Base
{
    quint32 stamp = 0;
    bool pending = true;
};

// Texts the file shows through the translator, in the save thread's context.
inline QString tr(const char *text)
{
    return QCoreApplication::translate("saveThread", text);
}

// Marks the frame texts for the catalogues; they are translated from the buffer's words.
inline void markFrameTexts()
{
    (void)QT_TRANSLATE_NOOP("saveThread", "Rx");
    (void)QT_TRANSLATE_NOOP("saveThread", "Tx");
    (void)QT_TRANSLATE_NOOP("saveThread", "Data");
    (void)QT_TRANSLATE_NOOP("saveThread", "Remote");
    (void)QT_TRANSLATE_NOOP("saveThread", "Standard");
    (void)QT_TRANSLATE_NOOP("saveThread", "Extend");
}

// A field as it goes into the file: quoted, with inner quotes doubled, only when it holds
// a separator, a quote or a line break, so names with commas keep their column.
inline QString quote(const QString &field)
{
    for (const QChar c : field) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            QString q = field;
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + q + QLatin1Char('"');
        }
    }
    return field;
}

inline QString join(const QStringList &fields)
{
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            line += QLatin1Char(',');
        line += quote(fields.at(i));
    }
    return line;
}

inline QString header(bool leftAligned)
{
    return join({tr("Index"), tr("Direction"), tr("Time"), tr("Alias"),
                 leftAligned ? tr("Id(Align Left)") : tr("Id(Align Right)"), tr("Format"), tr("Type"),
                 tr("Length"), tr("Data(HEX)")});
}

// A hexadecimal text, "0x" allowed, as an unsigned 32-bit number; 0 when it is none.
inline quint32 hexValue(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = false;
    const quint32 v = t.toUInt(&ok, 16);
    return ok ? v : 0;
}

inline QString idField(const CanObjStr &f, const Settings &s)
{
    quint32 v = hexValue(f.id);
    if (s.leftAligned)
        v *= f.type == QLatin1String("Standard") ? 32u : 8u;
    return s.hex ? QString::asprintf("0x%08x", v) : QString::number(v);
}

inline QString dataField(const QString &data, bool hex)
{
    if (hex)
        return data;
    QString out;
    for (const QString &byte : data.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        out += QString::number(byte.toUInt(nullptr, 16));
        out += QLatin1Char(' ');
    }
    return out;
}

inline QString timeField(const CanObjStr &f, const Settings &s, Base &base)
{
    if (!s.comparative)
        return f.clockTime;
    if (base.pending && f.direction == QLatin1String("Rx")) {
        base.stamp = hexValue(f.timeStamp);
        base.pending = false;
    }
    return gSettleTime(f.direction, f.timeStamp, static_cast<int>(base.stamp));
}

// One frame's line, without the line end.
inline QString frameLine(const CanObjStr &f, const Settings &s, Base &base)
{
    const QByteArray direction = f.direction.toLatin1();
    const QByteArray format = f.format.toLatin1();
    const QByteArray type = f.type.toLatin1();
    return join({f.index, tr(direction.constData()), timeField(f, s, base), f.alias, idField(f, s),
                 tr(format.constData()), tr(type.constData()), f.length, dataField(f.data, s.hex)});
}

} // namespace csvline

#endif
