#ifndef UIOPENDEVICE_H
#define UIOPENDEVICE_H

#include <QDialog>
#include <QList>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QTabWidget;
class UiDevPage;

// Chooses an adapter model and index, sets up each of its channels on a page of its own
// and opens the device. Result: 1 opened, 0 cancelled, -1 the open failed.
class UiOpenDevice : public QDialog
{
    Q_OBJECT

public:
    enum PageKind { UsbPage, PciPage, NetPage, CanbusPage };
    struct Model
    {
        int select; // item data of the model row
        const char *name;
        int devType; // 0: decided by the page
        PageKind kind;
        int channels; // 0: as many as the device index has (canbus.ini)
    };
    static const Model kModels[9];
    static constexpr int kFailed = -1;
    static constexpr int kLastIndex = 6;

    explicit UiOpenDevice(QWidget *parent = nullptr);

    int selectedModel() const { return m_devSelect; }
    int deviceType() const { return m_devType; }
    int deviceIndex() const { return m_devIndex; }
    QList<UiDevPage *> pages() const { return m_pages; }
    // Why the last Ok did not open the device, for people; empty when it did.
    QString failureText() const { return m_failure; }

public slots:
    void ChangedCanDevSelect();
    void ChangedCanDevIndex();
    void ChangedCanDevType(int nType);
    void accept() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Attached adapters whose module can tell what they are, by index: model row and index.
    struct Attached
    {
        int select;
        int index;
        bool inUse; // another program holds it: what it is cannot be asked
    };
    static QList<Attached> attachedAdapters();
    void buildPages(int select);
    void buildCanbusPages();
    void deletePages();
    void retranslate();
    void showInUse();
    QString describeFailure(quint32 code) const;

    QLabel *m_lblDevice;
    QComboBox *m_ctrlDevSelect;
    QLabel *m_lblIndex;
    QComboBox *m_ctrlDevIndex;
    QTabWidget *m_tabWidget;
    QDialogButtonBox *m_buttonBox;
    QList<UiDevPage *> m_pages;
    QLabel *m_lblInUse;
    QList<int> m_inUse; // indexes of adapters another program holds
    QString m_failure;
    int m_devSelect = 0;
    int m_devType = 4;
    int m_devIndex = 0;
};

#endif
