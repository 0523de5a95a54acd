#ifndef UISIGNALFRAMETABLE_H
#define UISIGNALFRAMETABLE_H

#include <QTableWidget>

#include <vector>

#include "dbc.h"

// The signals of one frame: name, value, unit, raw value and value-table text, one row each,
// in the order the message lists them (multiplexed ones only where the frame selects them).
class UiSignalFrameTable : public QTableWidget
{
    Q_OBJECT

public:
    enum Column { ColName, ColValue, ColUnit, ColRaw, ColText, ColumnCount };

    explicit UiSignalFrameTable(QWidget *parent = nullptr);

    // Decodes the frame with its message and shows its signals; returns how many.
    int showFrame(const dbc::Message &message, const quint8 *data, int length);
    void clearRows();

protected:
    void changeEvent(QEvent *event) override;

private:
    void setHeaders();

    std::vector<dbc::Decoded> m_decoded;
};

#endif
