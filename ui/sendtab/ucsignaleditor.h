// Picks a message of the channel's DBC files and edits its signal values: the frame's bytes
// follow every accepted value, and bytes set from outside are decoded back, so that the signal
// view and the bytes always agree.
#ifndef UCSIGNALEDITOR_H
#define UCSIGNALEDITOR_H

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "dbc.h"

class DbcList;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

class UcSignalEditor : public QWidget
{
    Q_OBJECT
public:
    enum Column { ColSignal, ColValue, ColUnit, ColRaw, ColumnCount };
    // Classic frames: the send path carries no more.
    static constexpr int kMaxLength = 8;

    explicit UcSignalEditor(QWidget *parent = nullptr);

    // The list whose messages are offered; followed when it changes. nullptr: none offered.
    void setDbcList(DbcList *list);
    // Shows the editor's own identifier line and data field (where no other form shows them).
    void setFrameFieldsVisible(bool visible);

    // Picks a message by name with its signals at their start values, as the user does in the
    // box; false when the list has no such message (the selection is then "no message").
    bool selectMessage(const QString &name);
    // Picks a message by name and shows the given bytes as its signals (nothing is changed).
    bool showMessage(const QString &name, const QByteArray &data);
    // Picks the message an identifier belongs to (or none) and shows the given bytes.
    void showFrame(quint32 id, bool extended, const QByteArray &data);
    // Follows a frame typed elsewhere while a message is picked: its signals show the bytes,
    // and an identifier that is no longer the message's drops it. Raw entry stays raw.
    void followFrame(quint32 id, bool extended, const QByteArray &data);
    void clearMessage();

    QString messageName() const;
    const dbc::Message *message() const { return m_message; }
    // A message is picked and can go out as a classic frame.
    bool isSendable() const;
    quint32 id() const;
    bool extended() const;
    QByteArray data() const { return m_data; }
    // Bytes typed by hand: decoded into the values shown; no value is changed.
    void setData(const QByteArray &data);
    // Sets a signal's value as if typed in its row; false (bytes unchanged) when refused.
    bool setSignalValue(const QString &signal, const QString &text);

    // The signal a table row shows, or nullptr.
    const dbc::Signal *signalAt(int row) const;
    // The last refusal or notice shown under the table (empty when there is none).
    QString statusText() const;

signals:
    // The user picked a message (or none) or the list changed it: identifier, format and bytes
    // should be taken over from the editor.
    void messagePicked();
    // A signal value changed the bytes.
    void dataChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void reloadList();
    void fillMessageBox();
    const dbc::Message *messageFor(quint32 id, bool extended) const;
    void updateMessageBoxTip();
    void onMessageActivated(int index);
    void onItemChanged(QTableWidgetItem *item);
    void onDataEdited(const QString &text);
    // Makes message the current one; with data null the signals start at their start values.
    void setMessage(const dbc::Message *message, const QByteArray *data);
    bool applyText(int signalIndex, const QString &text);
    void refresh();
    void rebuildRows();
    void updateValues();
    void updateFrameFields();
    void showStatus(const QString &text, bool error);
    void retranslate();

    QPointer<DbcList> m_list;
    std::shared_ptr<const dbc::DatabaseSet> m_set; // holds the messages pointed to below
    std::vector<const dbc::Message *> m_messages;  // the box's entries after "no message"
    const dbc::Message *m_message = nullptr;
    QByteArray m_data;
    std::vector<bool> m_shown; // the signals the table shows
    std::vector<int> m_rows;   // the signal of each row
    bool m_filling = false;    // the table is being written, not edited
    bool m_typing = false;     // the data field is being typed in

    QComboBox *m_messageBox;
    QTableWidget *m_table;
    QLabel *m_status;
    QLabel *m_frameLabel;
    QLabel *m_dataLabel;
    QLineEdit *m_dataEdit;
};

#endif
