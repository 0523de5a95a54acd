#ifndef DBCLIST_H
#define DBCLIST_H

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <memory>

#include "dbc.h"

// The DBC files a channel or a log window decodes with, read as one set. Changed by the GUI
// thread; set() may be called from any thread and returns a snapshot that stays valid while
// held, whatever changes after.
class DbcList : public QObject
{
    Q_OBJECT
public:
    explicit DbcList(QObject *parent = nullptr);
    // A list kept in the settings under key, read from there now.
    DbcList(const QString &settingsKey, QObject *parent = nullptr);

    // The list of a live channel (0..3), kept in the settings.
    static DbcList *channel(int channel);

    QStringList files() const;
    // Reads the files in order (the first file that defines an identifier wins) and keeps the
    // list; a file that cannot be read stays in the list, so that it is read again next time.
    // Returns the problems: unreadable files, lines that did not parse, conflicts.
    QStringList setFiles(const QStringList &files);
    // Reads the files again (after they changed on disk).
    QStringList reload() { return setFiles(files()); }
    // What went wrong when the files were last read.
    QStringList problems() const;

    std::shared_ptr<const dbc::DatabaseSet> set() const;
    bool isEmpty() const;
    // The message a frame belongs to in the current set, or nullptr. The pointer is valid
    // while a snapshot from set() is held; use on the GUI thread only otherwise.
    const dbc::Message *find(quint32 id, bool extended) const;

    // Reads files into a set without keeping them; problems appended to *problems.
    static std::shared_ptr<const dbc::DatabaseSet> read(const QStringList &files, QStringList *problems);

signals:
    void changed();

private:
    void persist() const;

    QString m_key; // empty: not kept in the settings
    mutable QMutex m_mutex;
    QStringList m_files;
    QStringList m_problems;
    std::shared_ptr<const dbc::DatabaseSet> m_set;
};

#endif
