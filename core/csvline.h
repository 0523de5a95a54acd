#ifndef CSVLINE_H
#define CSVLINE_H

// Rendering of the CSV file's lines from frames as the buffer renders them; identifier and
// data cells come from the frame-text layer, like the frame table's.

#include "canobjstr.h"
#include "frametext.h"
#include "texthelpers.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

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

// The words of the frame texts, marked for the catalogues in the save thread's context.
constexpr const char *kRx = QT_TRANSLATE_NOOP("saveThread", "Rx");
constexpr const char *kTx = QT_TRANSLATE_NOOP("saveThread", "Tx");
constexpr const char *kData = QT_TRANSLATE_NOOP("saveThread", "Data");
constexpr const char *kRemote = QT_TRANSLATE_NOOP("saveThread", "Remote");
constexpr const char *kStandard = QT_TRANSLATE_NOOP("saveThread", "Standard");
constexpr const char *kExtend = QT_TRANSLATE_NOOP("saveThread", "Extend");

// A field as it goes into the file: quoted, with inner quotes doubled, only when it holds
// a separator, a quote or a line break, so names with commas keep their column.
inline QString quote(const QString &field)
{
    for (const QChar c : field) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r')) {
            QString q = field;
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + q + QLatin1Char('"');
        }
    }
    return field;
}

inline QString header(bool leftAligned)
{
    static const char *const texts[] = {QT_TRANSLATE_NOOP("saveThread", "Index"),
                                        QT_TRANSLATE_NOOP("saveThread", "Direction"),
                                        QT_TRANSLATE_NOOP("saveThread", "Time"),
                                        QT_TRANSLATE_NOOP("saveThread", "Alias"),
                                        QT_TRANSLATE_NOOP("saveThread", "Id(Align Right)"),
                                        QT_TRANSLATE_NOOP("saveThread", "Format"),
                                        QT_TRANSLATE_NOOP("saveThread", "Type"),
                                        QT_TRANSLATE_NOOP("saveThread", "Length"),
                                        QT_TRANSLATE_NOOP("saveThread", "Data(HEX)")};
    const char *const left = QT_TRANSLATE_NOOP("saveThread", "Id(Align Left)");
    QString line;
    for (int i = 0; i < 9; ++i) {
        if (i) line += QLatin1Char(',');
        line += quote(tr(i == 4 && leftAligned ? left : texts[i]));
    }
    return line;
}

// A hexadecimal text, "0x" allowed, as an unsigned 32-bit number; 0 when it is none.
inline quint32 hexValue(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) t = t.mid(2);
    bool ok = false;
    const quint32 v = t.toUInt(&ok, 16);
    return ok ? v : 0;
}

// The translated words of the frame texts, looked up once per save rather than per line.
struct Words
{
    QByteArray rx, tx, data, remote, standard, extend;

    static Words translated()
    {
        return {tr(kRx).toUtf8(),     tr(kTx).toUtf8(),       tr(kData).toUtf8(),
                tr(kRemote).toUtf8(), tr(kStandard).toUtf8(), tr(kExtend).toUtf8()};
    }
    QByteArray direction(const QString &t) const { return pick(t, kRx, rx, kTx, tx); }
    QByteArray format(const QString &t) const { return pick(t, kData, data, kRemote, remote); }
    QByteArray type(const QString &t) const { return pick(t, kStandard, standard, kExtend, extend); }

private:
    static QByteArray pick(const QString &t, const char *a, const QByteArray &ta, const char *b,
                           const QByteArray &tb)
    {
        if (t == QLatin1String(a)) return ta;
        if (t == QLatin1String(b)) return tb;
        return tr(t.toLatin1().constData()).toUtf8();
    }
};

// Appends one field, quoted when it holds a separator, a quote or a line break.
inline void appendField(QByteArray &out, const QByteArray &field)
{
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r')) {
        QByteArray q = field;
        q.replace('"', "\"\"");
        out += '"';
        out += q;
        out += '"';
    } else {
        out += field;
    }
}

// Appends a text that the buffer renders in ASCII (digits, hex, clock); anything else goes
// through the quoting path.
inline void appendText(QByteArray &out, const QString &text)
{
    const int start = out.size();
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x80 || u == ',' || u == '"' || u == '\n' || u == '\r') {
            out.truncate(start);
            appendField(out, text.toUtf8());
            return;
        }
        out += static_cast<char>(u);
    }
}

inline void appendId(QByteArray &out, const CanObjStr &f, const Settings &s)
{
    const quint32 id = frametext::renderedId(f);
    frametext::appendIdCell(out, frametext::shownId(id, frametext::renderedExtended(f), s.leftAligned),
                            s.hex);
}

inline void appendData(QByteArray &out, const CanObjStr &f, bool hex)
{
    if (hex) {
        appendText(out, f.data);
        return;
    }
    quint8 data[8];
    frametext::appendDataCell(out, data, frametext::renderedData(f, data), false);
}

inline void appendTime(QByteArray &out, const CanObjStr &f, const Settings &s, Base &base)
{
    if (!s.comparative) {
        appendText(out, f.clockTime);
        return;
    }
    if (base.pending && f.direction == QLatin1String("Rx")) {
        base.stamp = hexValue(f.timeStamp);
        base.pending = false;
    }
    appendText(out, gSettleTime(f.direction, f.timeStamp, static_cast<int>(base.stamp)));
}

// Appends one frame's line, with its line end, encoded in UTF-8.
inline void appendLine(QByteArray &out, const CanObjStr &f, const Settings &s, Base &base, const Words &w)
{
    appendText(out, f.index);
    out += ',';
    appendField(out, w.direction(f.direction));
    out += ',';
    appendTime(out, f, s, base);
    out += ',';
    appendText(out, f.alias);
    out += ',';
    appendId(out, f, s);
    out += ',';
    appendField(out, w.format(f.format));
    out += ',';
    appendField(out, w.type(f.type));
    out += ',';
    appendText(out, f.length);
    out += ',';
    appendData(out, f, s.hex);
    out += '\n';
}

// One frame's line as text, without the line end.
inline QString frameLine(const CanObjStr &f, const Settings &s, Base &base)
{
    QByteArray out;
    appendLine(out, f, s, base, Words::translated());
    out.chop(1);
    return QString::fromUtf8(out);
}

} // namespace csvline

#endif
