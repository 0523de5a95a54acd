// The .filter reader on arbitrary bytes: it must come to an end without a fault, and a filter it
// accepts must come back the same after a write and a second read.
#include "xmlfilterreader.h"
#include "xmlfilterwriter.h"

#include <cstdint>
#include <cstdlib>
#include <QBuffer>

static bool sameRanges(const QQueue<UlIdFilter> &a, const QQueue<UlIdFilter> &b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].low != b[i].low || a[i].high != b[i].high || a[i].comment != b[i].comment) return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly | QIODevice::Text);
    xmlFilterReader reader;
    const bool ok = reader.readFile(&in);
    if (!reader.errorString().contains(QLatin1String("\nLine "))) std::abort();
    if (!ok) return 0;

    const UlIdFilterMannger first = reader.getIdFilterMannger();
    // Whatever the mode, only 1 and 2 filter anything.
    if (first.getFilterMode() != UlIdFilterMannger::NotReceive &&
        first.getFilterMode() != UlIdFilterMannger::OnlyReceive && !first.isValid(0x123))
        std::abort();

    QBuffer out;
    out.open(QIODevice::WriteOnly | QIODevice::Text);
    xmlFilterWriter writer(first);
    if (!writer.writeFile(&out)) std::abort();
    out.close();
    out.open(QIODevice::ReadOnly | QIODevice::Text);
    xmlFilterReader again;
    if (!again.readFile(&out)) std::abort();
    const UlIdFilterMannger second = again.getIdFilterMannger();
    if (second.getFilterMode() != first.getFilterMode() ||
        !sameRanges(second.getNotReceiveQueue(), first.getNotReceiveQueue()) ||
        !sameRanges(second.getOnlyReceiveQueue(), first.getOnlyReceiveQueue()))
        std::abort();
    return 0;
}
