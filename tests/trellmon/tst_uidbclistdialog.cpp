// DBC files of a channel or a log: the list dialog, the settings it is kept in, and the message
// names the frame table shows.
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "common/uifiledialog.h"
#include "dbc/uidbclistdialog.h"
#include "dbclist.h"
#include "framelist/uicanobjlistwidget.h"
#include "testsupport.h"
#include "ulbuffer.h"
#include "ulglobalset.h"
#include "ulnamemapping.h"

namespace {

const char *const kEngine = R"(VERSION ""

BU_: ECU

BO_ 256 Engine: 8 ECU
 SG_ Speed : 0|16@1+ (0.25,0) [0|16383.75] "rpm" Vector__XXX

BO_ 2565866750 EEC1: 8 ECU
 SG_ EngineSpeed : 24|16@1+ (0.125,0) [0|8031.875] "rpm" Vector__XXX

BO_ 2147483904 ExtendedSame: 8 ECU
 SG_ Counter : 0|8@1+ (1,0) [0|255] "" Vector__XXX

BA_DEF_ BO_ "VFrameFormat" ENUM "StandardCAN","ExtendedCAN","reserved","J1939PG";
BA_DEF_DEF_ "VFrameFormat" "StandardCAN";
BA_ "VFrameFormat" BO_ 2565866750 3;
)";

// Defines 0x100 again under another name, and has a line that does not parse.
const char *const kBody = R"(VERSION ""

BO_ 256 BodyStatus: 8 BCM
 SG_ Doors : 0|4@1+ (1,0) [0|15] "" Vector__XXX
BO_ this is not a message
BO_ 512 Lights: 2 BCM
 SG_ Low : 0|1@1+ (1,0) [0|1] "" Vector__XXX
)";

QString writeFile(const QTemporaryDir &dir, const QString &name, const char *text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(text);
    return path;
}

VCI_CAN_OBJ frame(uint32_t id, bool extended)
{
    VCI_CAN_OBJ f{};
    f.ID = id;
    f.ExternFlag = extended ? 1 : 0;
    f.DataLen = 8;
    f.TimeStamp = 1;
    return f;
}

} // namespace

class TestDbcList : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString engine, body;

private slots:
    void initTestCase()
    {
        engine = writeFile(dir, QStringLiteral("engine.dbc"), kEngine);
        body = writeFile(dir, QStringLiteral("body.dbc"), kBody);
        QVERIFY(!engine.isEmpty() && !body.isEmpty());
    }

    void cleanup()
    {
        UiFileDialog::setResponder(nullptr);
        DbcList::channel(1)->setFiles({});
    }

    // The user adds two files; the dialog shows what it read and what clashes before Ok, and
    // the order decides which definition of an identifier wins.
    void dialogShowsProblemsAndOrderDecides()
    {
        DbcList *list = DbcList::channel(1);
        UiDbcListDialog dialog(nullptr, list, QStringLiteral("Channel 1"));
        QStringList answers{engine, body};
        UiFileDialog::setResponder([&](UiFileDialog::Kind, QWidget *, const QString &, const QString &,
                                       const QString &) { return answers.takeFirst(); });
        dialog.findChild<QPushButton *>(QStringLiteral("btnAdd"))->click();
        dialog.findChild<QPushButton *>(QStringLiteral("btnAdd"))->click();
        QCOMPARE(dialog.files(), QStringList({engine, body}));

        QCOMPARE(dialog.summary()->text(), QStringLiteral("2 files read: 5 messages, 5 signals"));
        const QString problems = dialog.problemView()->toPlainText();
        QVERIFY2(problems.contains(QStringLiteral("body.dbc:5: ")), qPrintable(problems));
        QVERIFY2(
            problems.contains(QStringLiteral("Identifier 0x100 is defined twice: engine.dbc: Engine is used, "
                                             "body.dbc: BodyStatus is not")),
            qPrintable(problems));
        // Nothing changes before Ok.
        QVERIFY(list->files().isEmpty());

        // body.dbc first: its definition of 0x100 wins.
        dialog.fileList()->setCurrentRow(1);
        dialog.findChild<QPushButton *>(QStringLiteral("btnUp"))->click();
        QCOMPARE(dialog.files(), QStringList({body, engine}));
        dialog.accept();
        QCOMPARE(list->files(), QStringList({body, engine}));
        QCOMPARE(QString::fromStdString(list->find(0x100, false)->name), QStringLiteral("BodyStatus"));
        // The lines after the bad one were read.
        QVERIFY(list->find(0x200, false));

        // Kept in the settings: a list read from there has the same files.
        DbcList again(QStringLiteral("DBC/Channel1"));
        QCOMPARE(again.files(), QStringList({body, engine}));
        QCOMPARE(again.problems().size(), list->problems().size());
    }

    void unreadableFileIsReportedAndKept()
    {
        DbcList list;
        const QString missing = dir.filePath(QStringLiteral("missing.dbc"));
        const QStringList problems = list.setFiles({missing, engine});
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first(), missing + QStringLiteral(": No such file or directory"));
        // Kept, so that it is read again once it is there; the other file still decodes.
        QCOMPARE(list.files(), QStringList({missing, engine}));
        QVERIFY(list.find(0x100, false));
    }

    // What the frame table paints in its name column: the user's name first, else the DBC's
    // message, matched with the frame type and, for J1939, by PGN whatever the source address.
    void frameTableShowsMessageNames()
    {
        DbcList *list = DbcList::channel(1);
        list->setFiles({engine});
        UlBuffer &buffer = UlBuffer::instance(1);
        buffer.reset();
        buffer.setDbcList(list);
        UlNameMapping::getSingleton()->clear();
        UlNameMapping::getSingleton()->add(0x200, QStringLiteral("MyLights"));
        std::vector<VCI_CAN_OBJ> frames{frame(0x100, false),     frame(0x100, true),
                                        frame(0x200, false),     frame(0x18F00401, true),
                                        frame(0x0CF004FE, true), frame(0x300, false)};
        buffer.addFrame(frames.data(), int(frames.size()), false);

        UiCanObjListWidget table(nullptr, 1);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.updateList();
        const QStringList expected{QStringLiteral("Engine"),   QStringLiteral("ExtendedSame"),
                                   QStringLiteral("MyLights"), QStringLiteral("EEC1"),
                                   QStringLiteral("EEC1"),     QString()};
        for (int row = 0; row < expected.size(); ++row)
            QCOMPARE(table.item(row, 3)->text(), expected[row]);

        // Another list: the names follow at the next refresh.
        list->setFiles({});
        table.updateList();
        QCOMPARE(table.item(0, 3)->text(), QString());
        UlNameMapping::getSingleton()->clear();
        buffer.setDbcList(nullptr);
    }
};

TRELLMON_TEST_MAIN(TestDbcList)
#include "tst_uidbclistdialog.moc"
