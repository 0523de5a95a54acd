#ifndef ULNAMEMAPPING_H
#define ULNAMEMAPPING_H

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

// Names of identifiers, shown beside them. Changed by the GUI thread, read by any thread.
class UlNameMapping : public QObject
{
    Q_OBJECT
public:
    // The one table, created on first call; deleting it lets the next call create a new one.
    static UlNameMapping *getSingleton();
    ~UlNameMapping() override;

    QString find(unsigned int id) const;
    void add(unsigned int id, const QString &name);
    void clear();
    QList<QPair<unsigned int, QString>> getList() const;

private:
    UlNameMapping();

    mutable QMutex m_mutex;
    QMap<unsigned int, QString> m_names;
};

#endif
