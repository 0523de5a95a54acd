#ifndef VCIERRORS_H
#define VCIERRORS_H

#include <QString>
#include <vci.h>

// What a module's error words mean to the analyser: the one rule for "the device went away" and
// for frames lost before anyone read them, and the texts people are shown.
namespace vcierrors {

// One VCI_ReadErrInfo, interpreted. Reading clears the words, so a caller reads once and keeps
// what it needs from here.
struct Reading
{
    quint32 code = 0;
    quint32 lost = 0;  // frames the device dropped since the last read
    bool gone = false; // the device went away: close it and open it again
};

Reading interpret(const VCI_ERR_INFO &info);

// Reads and interprets the words of one channel (or VCI_DEVICE_CHANNEL) of a device.
Reading read(quint32 devType, quint32 devIndex, quint32 channel);

// The causes a code names, joined by "; ", in the language of the running program's catalogue
// (English without one); "error code 0x…" for bits no module documents, empty for 0.
QString text(quint32 code);
QString text(quint32 code, bool chinese);

// The catalogue the program runs with is Chinese.
bool chineseUi();

} // namespace vcierrors

#endif
