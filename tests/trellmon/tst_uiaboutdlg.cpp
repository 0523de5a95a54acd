// The About dialog: its text, and its link handed to the desktop instead of followed.

#include "about/aboutlabel.h"
#include "about/uiaboutdlg.h"
#include "common/uimessagebox.h"

#include "testsupport.h"
#include "trellmon.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Plays the part of the desktop for these tests. QDesktopServices calls a registered object's slot
// by its name, so open() must stay a slot taking a QUrl. It only stores the address, so no browser
// starts and the test can compare what arrived.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

class TestUiAboutDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void showsVersionAndLink();
    void linkOpensInTheDesktopHandler();
    void linkThatCannotOpenWarns();
    void loadsNoResources();

    void mainWindowRunsIt();

private:
    UrlCatcher m_catcher;
};

void TestUiAboutDlg::initTestCase()
{
    // The logo comes from the compiled-in resources. When this check fails, QtTest skips the other
    // tests, so a missing resource is reported here and not as a dialog without a picture.
    QVERIFY(!QPixmap(":/Resources/logo.png").isNull());
}

// Runs after each test, also after a failed one. The URL handler and the message box responder are
// global, and the responder of linkThatCannotOpenWarns refers to a local list, so neither may
// outlive its test.
void TestUiAboutDlg::cleanup()
{
    QDesktopServices::unsetUrlHandler("https");
    m_catcher.urls.clear();
    UiMessageBox::setResponder(nullptr);
}

void TestUiAboutDlg::showsVersionAndLink()
{
    UiAboutDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("About Trellmon"));
    QCOMPARE(dlg.size(), QSize(428, 195));
    QVERIFY(!dlg.findChild<QLabel *>("logoLabel")->pixmap().isNull());
    auto *about = dlg.findChild<AboutLabel *>();
    QVERIFY(about);
    QCOMPARE(about->frameShape(), QFrame::NoFrame);
    const QString text = about->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("Version:1.0.5.2\n")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("website: https://trellmon.example.org")), qPrintable(text));
    QVERIFY(about->toHtml().contains(QStringLiteral("href=\"https://trellmon.example.org\"")));

    QTest::mouseClick(dlg.findChild<QPushButton *>("OkButton"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestUiAboutDlg::linkOpensInTheDesktopHandler()
{
    QDesktopServices::setUrlHandler("https", &m_catcher, "open");
    UiAboutDlg dlg;
    auto *about = dlg.findChild<AboutLabel *>();
    const QString before = about->toHtml();
    // Calling setSource directly saves finding the link's pixels for a click.
    about->setSource(QUrl(QString::fromLatin1(UiAboutDlg::kWebsite)));
    QCOMPARE(m_catcher.urls, QList<QUrl>({QUrl("https://trellmon.example.org")}));
    // The label stays on its text rather than navigating.
    QCOMPARE(about->toHtml(), before);
}

void TestUiAboutDlg::linkThatCannotOpenWarns()
{
    QStringList boxes;
    // The responder answers in place of a box that would wait for a user.
    UiMessageBox::setResponder([&](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        boxes << title + "|" + text;
        return int(QMessageBox::Ok);
    });
    // A handler that cannot take the address makes the desktop refuse it.
    QDesktopServices::setUrlHandler("https", &m_catcher, "noSuchSlot");
    UiAboutDlg dlg;
    dlg.show();
    dlg.findChild<AboutLabel *>()->setSource(QUrl(QString::fromLatin1(UiAboutDlg::kWebsite)));
    QCOMPARE(boxes, QStringList({"Warning|Unable to launch external application."}));
    QVERIFY(dlg.isVisible());
}

void TestUiAboutDlg::loadsNoResources()
{
    AboutLabel label;
    // initTestCase has shown that this image exists, so the invalid result means a refusal, not a
    // missing file.
    QVERIFY(!label.loadResource(QTextDocument::ImageResource, QUrl(":/Resources/logo.png")).isValid());
    QVERIFY(!label.loadResource(QTextDocument::HtmlResource, QUrl("file:///etc/passwd")).isValid());
    label.setHtml("<p>x</p>");
    QVERIFY(label.sizeHint().isValid());
}

void TestUiAboutDlg::mainWindowRunsIt()
{
    Trellmon window;
    QString title;
    // Must be set up before aboutHelp(), which returns only once the dialog is closed. Without a
    // dialog, title stays empty and the compare fails.
    onNextModal([&title](QDialog *d) {
        title = d->objectName();
        d->findChild<QPushButton *>("OkButton")->click();
    });
    window.aboutHelp();
    QCOMPARE(title, QStringLiteral("UiAboutDlg"));
}

TRELLMON_TEST_MAIN(TestUiAboutDlg)
#include "tst_uiaboutdlg.moc"
