/*
 * Shows one decoded frame as a read-only table with a row for each decoded signal. showFrame()
 * decodes into a member list, sorts it into the message's own order and writes the texts into the
 * cells, reusing the items left from the previous frame. The header labels, the column constants
 * and the text array in showFrame() must keep the same order.
 */
#include "uisignalframetable.h"

#include <QEvent>
#include <QHeaderView>

#include <algorithm>

#include "signaltext.h"

UiSignalFrameTable::UiSignalFrameTable(QWidget *parent) : QTableWidget(0, ColumnCount, parent)
{
    setObjectName(QStringLiteral("signalFrameTable"));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(21);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(true);
    setShowGrid(false);
    horizontalHeader()->setStretchLastSection(true);
    // Needs an entry for each column before ColText; the last column stretches over the remaining
    // width.
    const int widths[] = {180, 110, 70, 110};
    for (int c = 0; c < ColText; ++c)
        setColumnWidth(c, widths[c]);
    setHeaders();
}

void UiSignalFrameTable::setHeaders()
{
    setHorizontalHeaderLabels({tr("Signal"), tr("Value"), tr("Unit"), tr("Raw"), tr("Text")});
}

void UiSignalFrameTable::clearRows()
{
    setRowCount(0);
}

// Returns the number of signals decoded; with none, the table is left without rows.
int UiSignalFrameTable::showFrame(const dbc::Message &message, const quint8 *data, int length)
{
    m_decoded.clear();
    dbc::decode(message, data, length, m_decoded);
    // The file's order, not the decoder's (which puts multiplexers first).
    const dbc::Signal *first = message.signalList().data();
    // The sort key is the signal's index in signalList(), found by pointer subtraction, so every
    // decoded signal must point into that list of this same message.
    std::sort(m_decoded.begin(), m_decoded.end(), [first](const dbc::Decoded &a, const dbc::Decoded &b) {
        return a.signal - first < b.signal - first;
    });
    const int n = int(m_decoded.size());
    setRowCount(n);
    for (int r = 0; r < n; ++r) {
        const dbc::Decoded &d = m_decoded[size_t(r)];
        const dbc::Signal &s = *d.signal;
        const QString texts[] = {
            signaltext::fromStd(s.name), signaltext::value(d.value, signaltext::decimals(s)),
            signaltext::fromStd(s.unit), signaltext::raw(s, d.raw, d.rawBits, d.rawValue),
            d.text ? signaltext::fromStd(*d.text) : QString()};
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem *it = item(r, c);
            // Changing the row count keeps the items of surviving rows, while new rows start
            // without any. Alignment is therefore set once, at creation, and later frames replace
            // only the text.
            if (!it) {
                it = new QTableWidgetItem;
                if (c == ColValue || c == ColRaw) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                setItem(r, c, it);
            }
            it->setText(texts[c]);
        }
    }
    return n;
}

void UiSignalFrameTable::changeEvent(QEvent *event)
{
    // Only the headers are translated; the cells hold signal data and stay as they are.
    if (event->type() == QEvent::LanguageChange) setHeaders();
    QTableWidget::changeEvent(event);
}
