#ifndef UIIDFILTERSETTING_H
#define UIIDFILTERSETTING_H

#include "ulidfiltermannger.h"

#include <QDialog>
#include <QString>

namespace Ui {
class UiIdFilterSetting;
}
class QLabel;

// Edits one channel's identifier filter on a working copy; Ok writes the copy back to the
// channel, Cancel drops it. Ranges can be saved to and loaded from .filter files.
class UiIdFilterSetting : public QDialog
{
    Q_OBJECT
public:
    enum Column { ColNo, ColLow, ColHigh, ColComment, ColDelete, ColumnCount };

    UiIdFilterSetting(QWidget *parent, int channel);
    // Edits a filter that belongs to no channel (an opened log's); Ok writes to *target.
    UiIdFilterSetting(QWidget *parent, UlIdFilterMannger *target);
    ~UiIdFilterSetting() override;

    const UlIdFilterMannger &workingCopy() const { return m_filter; }
    QString lastSavePath() const { return m_lastSavePath; }

public slots:
    void OnFilterModeChanged(int index);
    void OnCellChanged(int row, int column);
    void OnCellClicked(int row, int column);
    void OnAdd();
    void OnClear();
    void OnSave();
    void OnLoad();
    void reject() override;
    void accept() override;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillCombo();
    void setTableHeader();
    void refresh();
    void applyMode();
    void placeHint();
    // The list the current mode applies; modes other than 1 and 2 have none.
    int listCount() const;
    void appendRange(const UlIdFilter &range);
    void replaceRange(int index, const UlIdFilter &range);
    void removeRange(int index);
    void warn(const QString &text);

    Ui::UiIdFilterSetting *ui;
    UlIdFilterMannger *m_target;
    UlIdFilterMannger m_filter;
    QString m_lastSavePath;
    QLabel *m_hint = nullptr;
};

#endif
