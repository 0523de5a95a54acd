// Task files: what the writer puts in them and what the reader makes of them.
#include "sendtab/sendtask.h"
#include "sendtab/uitabsendtaskpage.h"
#include "taskfile/xmltaskreader.h"
#include "taskfile/xmltaskwriter.h"

#include <QBuffer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

#include "common/uifiledialog.h"
#include "testsupport.h"

namespace {

using Page = UiTabSendTaskPage;
using Attributes = QMap<QString, QString>;

// Gives the writer the table alone, without a strategy, so the root gets no SendStrategy
// attribute. A failed write returns an empty array, which the callers notice when they find no
// tasks in it.
QByteArray writeTable(Page &page)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    xmlTaskWriter writer(page.table());
    if (!writer.writeFile(&buffer)) return QByteArray();
    return buffer.data();
}

// The attributes of every TaskObj in a document, in file order.
QList<Attributes> taskElements(const QByteArray &document)
{
    // Parses with Qt's own reader and not with xmlTaskReader, so the writer is checked
    // independently. The map drops the attribute order, and a parse error ends the loop with the
    // elements found so far.
    QList<Attributes> result;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("TaskObj")) {
            Attributes attributes;
            for (const QXmlStreamAttribute &a : xml.attributes())
                attributes.insert(a.name().toString(), a.value().toString());
            result << attributes;
        }
    }
    return result;
}

bool readDocument(Page &page, const QByteArray &document, QString *error = nullptr)
{
    QBuffer buffer;
    // QBuffer ignores setData once it is open, so the document has to be set first.
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    xmlTaskReader reader(&page);
    const bool ok = reader.readFile(&buffer);
    // The error string is copied after a successful read as well; callers should go by the return
    // value.
    if (error) *error = reader.errorString();
    return ok;
}

// An absent item reads as an empty string.
QString cell(Page &page, int row, int column)
{
    QTableWidgetItem *item = page.table()->item(row, column);
    return item ? item->text() : QString();
}

// The value stored behind the text; an absent item gives an invalid QVariant.
QVariant value(Page &page, int row, int column)
{
    QTableWidgetItem *item = page.table()->item(row, column);
    return item ? item->data(Qt::UserRole) : QVariant();
}

// Builds a task with the given identifier, frame format and data, and leaves the other fields at
// their defaults for the test to change. The data must not be longer than the task's data array.
SendTask task(quint32 id, bool extended, const QByteArray &data)
{
    SendTask t;
    t.id = id;
    t.extended = extended;
    t.dataLen = quint8(data.size());
    for (int i = 0; i < data.size(); ++i)
        t.data[i] = quint8(data[i]);
    return t;
}

const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xml>\n";

} // namespace

// Some tests call the writer and reader directly on buffers. Others go through the page's
// saveTasks and loadTasks, where FileAnswers stands in for the file dialogs and MessageLog
// collects the warnings. Files are written to temporary folders.
class TestXmlTask : public QObject
{
    Q_OBJECT
private slots:
    void defaultRowIsWrittenExactly();
    void rows_data();
    void rows();
    void everyColumnSurvivesSaveAndLoad();
    void dataLength_data();
    void dataLength();
    void refusedDocuments_data();
    void refusedDocuments();
    void aFailedReadAddsNoTask();
    void valuesTheEditorRefuses_data();
    void valuesTheEditorRefuses();
    void refusalInChinese();
    void taskObjCountsAnywhereBelowTheRoot();
    void saveAndLoadOnThePage();
    void pageWarnsAboutBadFiles();
    void strategyIsSavedAndLoaded();
    void strategyAttributeChangesNoRow();
};

void TestXmlTask::defaultRowIsWrittenExactly()
{
    Page page(nullptr, 0);
    page.onAddTask();
    const QByteArray document = writeTable(page);

    QVERIFY2(document.startsWith(kHead), document.constData());
    QXmlStreamReader xml(document);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name().toString(), QStringLiteral("xml"));
    // The version is the only root attribute as long as no strategy is passed to the writer.
    QCOMPARE(xml.attributes().size(), 1);
    QCOMPARE(xml.attributes().value("version").toString(), QStringLiteral("1.0"));

    const QList<Attributes> tasks = taskElements(document);
    QCOMPARE(tasks.size(), 1);
    // All numbers are decimal, the identifier too. The data has no trailing blank, unlike the
    // table cell. Comparing whole maps also catches an attribute too many.
    const Attributes expected{{"Frames", "1"},
                              {"Interval", "0"},
                              {"Times", "1"},
                              {"IdIncrease", "0"},
                              {"DataIncrease", "0"},
                              {"ID", "0"},
                              {"SendType", "0"},
                              {"RemoteFlag", "0"},
                              {"ExternFlag", "0"},
                              {"DataLen", "8"},
                              {"Data", "00 01 02 03 04 05 06 07"}};
    QCOMPARE(tasks.first(), expected);

    // The attributes come in this order, so other readers can rely on it.
    const QStringList order{"Frames",   "Interval",   "Times",      "IdIncrease", "DataIncrease", "ID",
                            "SendType", "RemoteFlag", "ExternFlag", "DataLen",    "Data"};
    int at = 0;
    // Each search starts at the previous hit, so an attribute that is absent or out of order gives
    // a position not above at. The "=" keeps "Data" from matching DataLen or DataIncrease.
    for (const QString &name : order) {
        const int found = document.indexOf(name.toLatin1() + "=", at);
        QVERIFY2(found > at, qPrintable(name));
        at = found;
    }
}

void TestXmlTask::rows_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("dataRule");
    QTest::addColumn<QString>("idAttribute");
    QTest::addColumn<QString>("dataLen");
    QTest::addColumn<QString>("dataAttribute");
    QTest::addColumn<QString>("idShown");
    QTest::addColumn<QString>("dataShown");

    // Hex 7ff is written as decimal 2047 and shown again as 07ff. The data is filled up to eight
    // bytes in the file, and DataLen says that only the first counts.
    QTest::newRow("7ff") << 0x7ffu << false << QByteArray("\x01", 1) << 0 << "2047"
                         << "1"
                         << "01 00 00 00 00 00 00 00"
                         << "07ff"
                         << "01 ";
    // 0xfffffff8 is 4294967288, more than a signed 32-bit number holds, so the identifier has to
    // stay unsigned both ways. With no data the file still lists eight zero bytes, and only
    // DataLen 0 tells the reader that the cell is empty.
    QTest::newRow("extended left-aligned") << 0xfffffff8u << true << QByteArray() << 0 << "4294967288"
                                           << "0"
                                           << "00 00 00 00 00 00 00 00"
                                           << "fffffff8"
                                           << "";
    QTest::newRow("two bytes") << 0x123u << false << QByteArray("\x11\x22", 2) << 0 << "291"
                               << "2"
                               << "11 22 00 00 00 00 00 00"
                               << "0123"
                               << "11 22 ";
    QTest::newRow("data increase") << 0u << false << QByteArray("\xff", 1) << 1 << "0"
                                   << "1"
                                   << "ff 00 00 00 00 00 00 00"
                                   << "0000"
                                   << "ff ";
}

void TestXmlTask::rows()
{
    QFETCH(quint32, id);
    QFETCH(bool, extended);
    QFETCH(QByteArray, data);
    QFETCH(int, dataRule);
    QFETCH(QString, idAttribute);
    QFETCH(QString, dataLen);
    QFETCH(QString, dataAttribute);
    QFETCH(QString, idShown);
    QFETCH(QString, dataShown);

    Page page(nullptr, 0);
    SendTask t = task(id, extended, data);
    t.dataRule = dataRule;
    page.addTask(toTaskObj(t));

    const QByteArray document = writeTable(page);
    const QList<Attributes> tasks = taskElements(document);
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks[0].value("ID"), idAttribute);
    QCOMPARE(tasks[0].value("ExternFlag"), QString::number(extended));
    QCOMPARE(tasks[0].value("DataLen"), dataLen);
    QCOMPARE(tasks[0].value("Data"), dataAttribute);
    QCOMPARE(tasks[0].value("DataIncrease"), QString::number(dataRule));

    // A fresh page reads the document, so whatever it shows can only have come from the file.
    Page loaded(nullptr, 0);
    QVERIFY(readDocument(loaded, document));
    QCOMPARE(loaded.table()->rowCount(), 1);
    QCOMPARE(cell(loaded, 0, Page::ColId), idShown);
    QCOMPARE(cell(loaded, 0, Page::ColData), dataShown);
    // The expected text comes from the page's own choiceText, which ties the check to the value
    // and not to a wording.
    QCOMPARE(cell(loaded, 0, Page::ColFormat), Page::choiceText(Page::ColFormat, extended));
    QCOMPARE(cell(loaded, 0, Page::ColDataRule), Page::choiceText(Page::ColDataRule, dataRule));
}

void TestXmlTask::everyColumnSurvivesSaveAndLoad()
{
    Page page(nullptr, 0);
    SendTask a = task(0x1abcdef, true, QByteArray("\xde\xad\xbe", 3));
    // Frames, interval and send type are at the highest values the reader accepts, so a limit that
    // is one too low fails here. The default row added below covers the low end.
    a.frames = 9999;
    a.interval = 99999999;
    a.times = 12345;
    a.idRule = 1;
    a.dataRule = 1;
    a.sendType = 3;
    a.remote = 1;
    page.addTask(toTaskObj(a));
    page.onAddTask();

    Page loaded(nullptr, 0);
    QVERIFY(readDocument(loaded, writeTable(page)));
    QCOMPARE(loaded.table()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < Page::ColumnCount; ++column) {
            // Text and stored value are compared separately, since a cell could look right and
            // still hold another value.
            QCOMPARE(cell(loaded, row, column), cell(page, row, column));
            QCOMPARE(value(loaded, row, column), value(page, row, column));
        }
    }
}

void TestXmlTask::dataLength_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("dataShown");

    // DataLen wins over the number of pieces when it is between 0 and 8: with 3, only the first
    // three of eight bytes are kept, and with 0 none are.
    QTest::newRow("DataLen given") << "DataLen=\"3\" Data=\"01 02 03 04 05 06 07 08\""
                                   << "01 02 03 ";
    QTest::newRow("DataLen 0") << "DataLen=\"0\" Data=\"01 02 03 04 05 06 07 08\""
                               << "";
    QTest::newRow("no DataLen: pieces count") << "Data=\"0a 0b\""
                                              << "0a 0b ";
    // A DataLen of 9 is ignored, not refused, and the pieces decide: "0a 0b" gives two bytes.
    QTest::newRow("DataLen above 8: pieces count") << "DataLen=\"9\" Data=\"0a 0b\""
                                                   << "0a 0b ";
    // An unreadable DataLen falls back to the pieces too. "zz" is dropped and not counted, so "0a
    // zz 0b" leaves two bytes.
    QTest::newRow("DataLen not a number: pieces count") << "DataLen=\"x\" Data=\"0a zz 0b\""
                                                        << "0a 0b ";
    QTest::newRow("no Data") << ""
                             << "";
}

void TestXmlTask::dataLength()
{
    QFETCH(QString, attributes);
    QFETCH(QString, dataShown);

    // Frames and Times are given because their lowest value is 1. They have no 0 to fall back on,
    // and a task without Frames is refused.
    const QByteArray document = QByteArray(kHead) +
                                "<xml version=\"1.0\"><TaskObj Frames=\"1\" Times=\"1\" " +
                                attributes.toUtf8() + "/></xml>\n";
    Page page(nullptr, 0);
    QVERIFY(readDocument(page, document));
    QCOMPARE(page.table()->rowCount(), 1);
    QCOMPARE(cell(page, 0, Page::ColData), dataShown);
    // Missing numbers that may be 0 read as 0.
    QCOMPARE(cell(page, 0, Page::ColInterval), QStringLiteral("0"));
    QCOMPARE(cell(page, 0, Page::ColSendMode), Page::choiceText(Page::ColSendMode, 0));
    QCOMPARE(cell(page, 0, Page::ColId), QStringLiteral("0000"));
}

void TestXmlTask::refusedDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");

    // The task itself is in order, so a refusal can only come from the root element or its
    // version.
    const QByteArray row = "<TaskObj Frames=\"1\" Times=\"1\" ID=\"5\" DataLen=\"0\" Data=\"\"/>";
    QTest::newRow("version 2.0") << QByteArray(kHead) + "<xml version=\"2.0\">" + row + "</xml>"
                                 << "The file is not an XBEL version 1.0 file.";
    QTest::newRow("no version") << QByteArray(kHead) + "<xml>" + row + "</xml>"
                                << "The file is not an XBEL version 1.0 file.";
    QTest::newRow("other root") << QByteArray(kHead) + "<tasks version=\"1.0\">" + row + "</tasks>"
                                << "The file is not an XBEL version 1.0 file.";
    // An empty expected error means that the wording is the XML parser's own and is not compared.
    // Only the position at the end of the message is checked.
    QTest::newRow("not XML") << QByteArray("this is not xml") << "";
    QTest::newRow("empty file") << QByteArray() << "";
}

void TestXmlTask::refusedDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, error);

    Page page(nullptr, 0);
    // The page starts with one row, so both an added row and a cleared table would change the
    // count.
    page.onAddTask();
    QString message;
    QVERIFY(!readDocument(page, document, &message));
    QCOMPARE(page.table()->rowCount(), 1); // the table stays as it was
    // Every refusal, whatever its cause, ends with the line and column on a line of their own.
    QVERIFY(message.contains(QRegularExpression("\nLine \\d+, column \\d+$")));
    if (!error.isEmpty()) QVERIFY2(message.startsWith(error), qPrintable(message));
}

void TestXmlTask::aFailedReadAddsNoTask()
{
    const QByteArray document = QByteArray(kHead) + "<xml version=\"1.0\">\n"
                                                    "<TaskObj Frames=\"2\" Times=\"1\" ID=\"1\"/>\n"
                                                    "<TaskObj Frames=\"3\" Times=\"1\" ID=\"2\"/>\n"
                                                    "<TaskObj Frames=\"4\" Times=\"1\" ID=\"3\"\n"
                                                    "</xml>\n";
    Page page(nullptr, 0);
    page.onAddTask();
    QString message;
    QVERIFY(!readDocument(page, document, &message));
    QCOMPARE(page.table()->rowCount(), 1);
    // The tasks in the file have 2, 3 and 4 frames, so a 1 shows that the row is still the old
    // one. The reader therefore may not add tasks to the table until the whole document has been
    // read.
    QCOMPARE(cell(page, 0, Page::ColFrames), QStringLiteral("1"));
    QVERIFY2(message.contains("Line 7, column 1"), qPrintable(message));
}

void TestXmlTask::taskObjCountsAnywhereBelowTheRoot()
{
    const QByteArray document = QByteArray(kHead) +
                                "<xml version=\"1.0\"><group><TaskObj Frames=\"1\" Times=\"1\" ID=\"16\"/>"
                                "</group><note>text</note>"
                                "<TaskObj Frames=\"1\" Times=\"1\" ID=\"17\"/></xml>";
    Page page(nullptr, 0);
    QVERIFY(readDocument(page, document));
    QCOMPARE(page.table()->rowCount(), 2);
    // The identifiers in the file are decimal, so 16 and 17 show as 0010 and 0011. The rows come
    // in document order, whether or not a task sits inside another element, and the note is
    // skipped.
    QCOMPARE(cell(page, 0, Page::ColId), QStringLiteral("0010"));
    QCOMPARE(cell(page, 1, Page::ColId), QStringLiteral("0011"));

    Page empty(nullptr, 0);
    // A root without tasks is a valid file with no rows, not an error.
    QVERIFY(readDocument(empty, QByteArray(kHead) + "<xml version=\"1.0\"/>"));
    QCOMPARE(empty.table()->rowCount(), 0);
}

namespace {

// Answers the page's file dialogs with the next name in line and notes what was asked.
struct FileAnswers
{
    // What the page passed to one dialog call, kept so that tests can check the caption, the
    // suggested name and the filter.
    struct Ask
    {
        UiFileDialog::Kind kind;
        QString caption;
        QString dir;
        QString filter;
    };
    // Used up from the front, one name per dialog. When the list is empty the answer is an empty
    // string, which the page takes as a cancelled dialog.
    QStringList names;
    QList<Ask> asked;

    FileAnswers()
    {
        // The responder is global and captures this, so the object must stay in place while it is
        // installed. The destructor takes it out again, otherwise a later dialog would call into a
        // destroyed object.
        UiFileDialog::setResponder([this](UiFileDialog::Kind kind, QWidget *, const QString &caption,
                                          const QString &dir, const QString &filter) {
            asked.append({kind, caption, dir, filter});
            return names.isEmpty() ? QString() : names.takeFirst();
        });
    }
    ~FileAnswers() { UiFileDialog::setResponder(nullptr); }
};

} // namespace

void TestXmlTask::saveAndLoadOnThePage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tasks");
    MessageLog messages;
    FileAnswers files;

    Page page(nullptr, 0);
    page.saveTasks(); // nothing to save: no dialog
    QCOMPARE(files.asked.size(), 0);

    page.onAddTask();
    page.addTask(toTaskObj(task(0x7ff, false, QByteArray("\x11\x22", 2))));
    files.names << path; // typed without an extension: the task files' own is added
    page.saveTasks();
    QCOMPARE(files.asked.size(), 1);
    QCOMPARE(files.asked[0].kind, UiFileDialog::Save);
    QCOMPARE(files.asked[0].caption, QStringLiteral("Save As"));
    QCOMPARE(files.asked[0].dir, QString());
    QCOMPARE(files.asked[0].filter, QStringLiteral("Task File(*.task);;All Files(*)"));
    // Only the name with the added extension may exist; nothing is written under the bare name.
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(path + ".task"));
    QVERIFY(!page.hasUnsavedTasks());

    // The next save starts at the name last saved; a cancelled dialog changes nothing.
    page.saveTasks();
    QCOMPARE(files.asked[1].dir, path + ".task");
    // A name with an extension of its own keeps it.
    files.names << dir.filePath("tasks.xml");
    page.saveTasks();
    QVERIFY(QFile::exists(dir.filePath("tasks.xml")));

    Page loaded(nullptr, 0);
    // Three rows against two in the file: ending with two shows that loading replaces the rows and
    // does not append to them.
    loaded.onAddTask();
    loaded.onAddTask();
    loaded.onAddTask();
    loaded.loadTasks(); // cancelled: the rows stay
    QCOMPARE(loaded.table()->rowCount(), 3);
    // Rows that were added and not saved count as unsaved. Loading a file clears this, because
    // table and file then agree.
    QVERIFY(loaded.hasUnsavedTasks());
    files.names << path + ".task";
    loaded.loadTasks();
    QCOMPARE(files.asked.last().kind, UiFileDialog::Open);
    QCOMPARE(files.asked.last().filter, QStringLiteral("Task File(*.task);;All Files(*)"));
    QVERIFY(!loaded.hasUnsavedTasks());
    QCOMPARE(loaded.table()->rowCount(), 2);
    QCOMPARE(cell(loaded, 1, Page::ColId), QStringLiteral("07ff"));
    QCOMPARE(cell(loaded, 1, Page::ColData), QStringLiteral("11 22 "));
    QCOMPARE(messages.entries.size(), 0);
}

// The task page's strategy goes into the file as a root attribute (read here by Python's own
// XML parser too) and comes back on loading; a file without one leaves the page's strategy.
void TestXmlTask::strategyIsSavedAndLoaded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("concurrent.task");
    MessageLog messages;
    FileAnswers files;

    Page page(nullptr, 3);
    page.onAddTask();
    page.addTask(toTaskObj(task(0x200, false, QByteArray("\x01", 1))));
    page.setStrategy(Page::StrategyConcurrent);
    files.names << path;
    page.saveTasks();
    QVERIFY(!page.hasUnsavedTasks());
    page.setStrategy(Page::StrategyOrderly);
    QVERIFY(page.hasUnsavedTasks()); // the strategy is part of what is saved

    QProcess python;
    // The script prints the root's tag, version and strategy and the number of TaskObj elements
    // directly below it. waitForFinished returns false when the interpreter does not start, so the
    // test needs Python at this path.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                 "r = E.parse(sys.argv[1]).getroot()\n"
                                 "print(r.tag, r.get('version'), r.get('SendStrategy'),"
                                 " len(r.findall('TaskObj')))"),
                  path});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
             QStringLiteral("xml 1.0 Concurrent 2"));

    Page loaded(nullptr, 3);
    // Set to another strategy first, so that Concurrent can only have come from the file.
    loaded.setStrategy(Page::StrategyOrderly);
    files.names << path;
    loaded.loadTasks();
    QCOMPARE(loaded.table()->rowCount(), 2);
    QCOMPARE(loaded.strategy(), int(Page::StrategyConcurrent));
    QCOMPARE(loaded.findChild<QPushButton *>("strategicButton")->toolTip(),
             QStringLiteral("Concurrent Send"));
    QVERIFY(!loaded.hasUnsavedTasks());

    // An older file, and one naming a strategy this program does not know: rows load, the
    // strategy stays as it was.
    const QStringList roots{"<xml version=\"1.0\">", "<xml version=\"1.0\" SendStrategy=\"Sometimes\">"};
    for (const QString &root : roots) {
        const QString old = dir.filePath("old.task");
        // Both rounds use the same name; opening with WriteOnly empties the file before the second
        // root is written. It is closed before loading so that the page finds the whole content.
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kHead) + root.toUtf8() +
                   "<TaskObj Frames=\"1\" Times=\"1\" ID=\"5\"/></xml>\n");
        file.close();
        // Differs from the Concurrent loaded above, so the check below would notice a strategy
        // left over from that file.
        loaded.setStrategy(Page::StrategyRecyclable);
        files.names << old;
        loaded.loadTasks();
        QCOMPARE(loaded.table()->rowCount(), 1);
        QCOMPARE(cell(loaded, 0, Page::ColId), QStringLiteral("0005"));
        QCOMPARE(loaded.strategy(), int(Page::StrategyRecyclable));
    }
    QCOMPARE(messages.entries.size(), 0);
}

// A file with the attribute reads into exactly the rows of the same file without it, as a
// reader that knows nothing of it reads it.
void TestXmlTask::strategyAttributeChangesNoRow()
{
    Page page(nullptr, 2);
    page.onAddTask();
    page.addTask(toTaskObj(task(0x1abcdef, true, QByteArray("\x11\x22\x33", 3))));
    QBuffer with, without;
    with.open(QIODevice::WriteOnly | QIODevice::Text);
    without.open(QIODevice::WriteOnly | QIODevice::Text);
    // The writer's second argument is what adds the SendStrategy attribute. The same table is
    // written with and without it, so the two files can differ in nothing else.
    xmlTaskWriter(page.table(), Page::StrategyConcurrent).writeFile(&with);
    xmlTaskWriter(page.table()).writeFile(&without);
    QVERIFY(with.data().contains("SendStrategy=\"Concurrent\""));
    QVERIFY(!without.data().contains("SendStrategy"));
    // The TaskObj attributes are compared first, then the stored values of the loaded rows, so
    // both the writer and the reader are covered.
    QCOMPARE(taskElements(with.data()), taskElements(without.data()));

    Page a(nullptr, 2), b(nullptr, 2);
    QVERIFY(readDocument(a, with.data()));
    QVERIFY(readDocument(b, without.data()));
    QCOMPARE(a.table()->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < Page::ColumnCount; ++column)
            QCOMPARE(value(a, row, column), value(b, row, column));
}

void TestXmlTask::pageWarnsAboutBadFiles()
{
    QTemporaryDir dir;
    MessageLog messages;
    FileAnswers files;
    Page page(nullptr, 0);
    page.onAddTask();

    // The folder does not exist, so the file cannot even be opened for writing. The warning names
    // the path, and the rows stay in the table.
    const QString unwritable = dir.filePath("missing/folder/tasks.task");
    files.names << unwritable;
    page.saveTasks();
    QCOMPARE(messages.entries.size(), 1);
    QCOMPARE(messages.entries[0].icon, QMessageBox::Warning);
    QCOMPARE(messages.entries[0].title, QStringLiteral("Warning"));
    QVERIFY2(messages.entries[0].text.startsWith("Cannot write file " + unwritable + ":\n"),
             qPrintable(messages.entries[0].text));
    QCOMPARE(page.table()->rowCount(), 1);

    // A write that fails on the way to the disk is no saved file either.
    const QString full = dir.filePath("full.task");
    // /dev/full can be opened, but writing to it fails with a full disk. The page therefore has to
    // check the outcome of the write and not only whether the file opened. The part is skipped
    // where the link cannot be made.
    if (QFile::link(QStringLiteral("/dev/full"), full)) {
        files.names << full;
        page.saveTasks();
        QCOMPARE(messages.entries.size(), 2);
        QVERIFY2(messages.entries[1].text.startsWith("Cannot write file " + full + ":\n"),
                 qPrintable(messages.entries[1].text));
        page.saveTasks(); // cancelled: the failed name is not offered again
        QCOMPARE(files.asked.last().dir, QString());
        // Takes the extra warning out again, so the counts and indexes below hold whether or not
        // this part ran.
        messages.entries.removeLast();
    }

    files.names << dir.filePath("no such file");
    page.loadTasks();
    QCOMPARE(messages.entries.size(), 2);
    QVERIFY(messages.entries[1].text.startsWith("Cannot read file " + dir.filePath("no such file") + ":\n"));
    QCOMPARE(page.table()->rowCount(), 1);

    const QString bad = dir.filePath("bad");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kHead) + "<xml version=\"2.0\"><TaskObj ID=\"1\"/></xml>");
    file.close();
    // A second row is added so that the unchanged count at the end is 2, unlike the single task in
    // the file.
    page.onAddTask();
    files.names << bad;
    page.loadTasks();
    QCOMPARE(messages.entries.size(), 3);
    QCOMPARE(messages.entries[2].text,
             "Parse error in file " + bad +
                 ":\n\nThe file is not an XBEL version 1.0 file.\nLine 3, column 19");
    QCOMPARE(page.table()->rowCount(), 2);
}

void TestXmlTask::valuesTheEditorRefuses_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("message");
    // Each entry gives the attributes of the second task in the file and the message they must
    // lead to. The first task is good, so every message says "Row 2".
    const auto row = [](const char *name, const QByteArray &fields, const char *message) {
        QTest::newRow(name) << fields << QString::fromUtf8(message);
    };
    row("frames too many", "Frames=\"20000000\" Times=\"1\"",
        "Row 2: Frames is 20000000, outside 1 to 9999.");
    row("frames 0", "Frames=\"0\" Times=\"1\"", "Row 2: Frames is 0, outside 1 to 9999.");
    row("frames missing", "Times=\"1\"", "Row 2: Frames is missing.");
    row("frames no number", "Frames=\"lots\" Times=\"1\"",
        "Row 2: Frames is \"lots\", which is not a number.");
    // A number too long for 64 bits cannot be parsed, so it is quoted as not a number. One that
    // can be parsed but is out of range is reported with its limits instead, like 20000000 above.
    row("frames past 64 bits", "Frames=\"99999999999999999999\" Times=\"1\"",
        "Row 2: Frames is \"99999999999999999999\", which is not a number.");
    row("times 0", "Frames=\"1\" Times=\"0\"", "Row 2: Times is 0, outside 1 to 99999999.");
    row("times too many", "Frames=\"1\" Times=\"100000000\"",
        "Row 2: Times is 100000000, outside 1 to 99999999.");
    row("negative interval", "Frames=\"1\" Times=\"1\" Interval=\"-5\"",
        "Row 2: Interval is -5, outside 0 to 99999999.");
    // Both flags are out of range, but only RemoteFlag is reported, as the reader stops at the
    // first bad field. The next entry makes RemoteFlag valid, and the message moves on to
    // ExternFlag.
    row("remote 7", "Frames=\"1\" Times=\"1\" RemoteFlag=\"7\" ExternFlag=\"2\"",
        "Row 2: RemoteFlag is 7, outside 0 to 1.");
    row("extern 2", "Frames=\"1\" Times=\"1\" RemoteFlag=\"1\" ExternFlag=\"2\"",
        "Row 2: ExternFlag is 2, outside 0 to 1.");
    row("send type 9", "Frames=\"1\" Times=\"1\" SendType=\"9\"", "Row 2: SendType is 9, outside 0 to 3.");
    row("id rule 5", "Frames=\"1\" Times=\"1\" IdIncrease=\"5\"", "Row 2: IdIncrease is 5, outside 0 to 1.");
    row("data rule -1", "Frames=\"1\" Times=\"1\" DataIncrease=\"-1\"",
        "Row 2: DataIncrease is -1, outside 0 to 1.");
    // The file may hold any 32-bit identifier, whatever the frame format. 4294967296 is 2 to the
    // power of 32, so the value must be read into a wider type; in 32 bits it would wrap to 0 and
    // pass.
    row("id negative", "Frames=\"1\" Times=\"1\" ID=\"-1\"", "Row 2: ID is -1, outside 0 to 4294967295.");
    row("id past 32 bits", "Frames=\"1\" Times=\"1\" ID=\"4294967296\"",
        "Row 2: ID is 4294967296, outside 0 to 4294967295.");
    // The hex form that the table shows is not accepted in a file, where identifiers are decimal.
    row("id in hex", "Frames=\"1\" Times=\"1\" ID=\"7ff\"", "Row 2: ID is \"7ff\", which is not a number.");
}

// Through the page, as the user loads a file: the message names the row and the field, and the
// table keeps the rows it had.
void TestXmlTask::valuesTheEditorRefuses()
{
    QFETCH(QByteArray, fields);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("tasks");
    const QByteArray bad = "<TaskObj " + fields + " Data=\"01\"/>";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kHead) + "<xml version=\"1.0\">\n<TaskObj Frames=\"1\" Times=\"1\" ID=\"9\"/>\n" +
               bad + "\n</xml>\n");
    file.close();

    MessageLog messages;
    FileAnswers files;
    Page page(nullptr, 0);
    page.addTask(toTaskObj(task(0x123, false, QByteArray("\x11", 1))));
    page.onAddTask();
    files.names << path;
    page.loadTasks();
    QCOMPARE(messages.entries.size(), 1);
    QCOMPARE(messages.entries[0].title, QStringLiteral("Warning"));
    // The reader reports where it stands after the bad element. That element fills its line from
    // the first column, so the column equals its length.
    QCOMPARE(messages.entries[0].text, QStringLiteral("Parse error in file %1:\n\n%2\nLine 5, column %3")
                                           .arg(path, message)
                                           .arg(bad.size()));
    // The good first task of the file must not show up either: the two old rows are both still
    // there.
    QCOMPARE(page.table()->rowCount(), 2);
    QCOMPARE(cell(page, 0, Page::ColId), QStringLiteral("0123"));
    QCOMPARE(cell(page, 1, Page::ColData), QStringLiteral("00 01 02 03 04 05 06 07 "));
}

void TestXmlTask::refusalInChinese()
{
    QTranslator zh;
    QVERIFY(zh.load(QStringLiteral(":/translations/Trellmon_zh.qm")));
    // The translator is installed before the read, because the message is put together in the
    // language in use at that time.
    QCoreApplication::installTranslator(&zh);
    Page page(nullptr, 0);
    QString message;
    const bool ok = readDocument(
        page, QByteArray(kHead) + "<xml version=\"1.0\">\n<TaskObj Frames=\"0\"/>\n</xml>\n", &message);
    // Taken out before the checks, because a failed check returns from the function at once.
    QCoreApplication::removeTranslator(&zh);
    QVERIFY(!ok);
    QCOMPARE(message, QString::fromUtf8("第 1 行：Frames 为 0，超出 1 到 9999 的范围。\n第 4 行，第 21 列"));
}

TRELLMON_TEST_MAIN(TestXmlTask)
#include "tst_xmltask.moc"
