// How canbus.ini is read: the module and the open-device dialog both take it from here.
#include "canbus/canbusconfig.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Each row drives one round of a table test: its text becomes the whole canbus.ini,
// canbus::resolveDevice reads that file for index, and the outcome is compared with error and why.
// All rows share one path, handed over through an environment variable, so the check relies on the
// file being read again on every call.
struct IniCase
{
    const char *name;
    std::string text;
    // The device asked for, which need not be the section at fault: an unknown key in [device3]
    // also fails a request for device 0.
    unsigned index;
    unsigned error;  // 0: resolves
    std::string why; // the error text after "<file>:", or the plugin and interfaces joined by '|'
};

// Flattens a result so that one comparison covers the plugin, the interfaces and their order:
// interfaces a and b give "virtualcan|a|b".
std::string joined(const canbus::DeviceConfig &c)
{
    return (c.plugin + QLatin1Char('|') + c.interfaces.join(QLatin1Char('|'))).toStdString();
}

} // namespace

TEST(CanbusIni, ReadAsAPrivateProfileFileWithEveryMistakeNamedByLine)
{
    const std::string url = "tcp://127.0.0.1:35468/can0";
    const std::vector<IniCase> cases = {
        {"upper case", "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=" + url + "\n", 0, 0, "virtualcan|" + url},
        {"lower-case section and keys", "[device1]\nplugin=virtualcan\nchannel0=a\nChannel1=b\n", 1, 0,
         "virtualcan|a|b"},
        {"comments, blanks, spaces around '=', CRLF",
         "; first\r\n# second\r\n\r\n  [ Device0 ]  \r\n\tPLUGIN =  virtualcan\t\r\n;CHANNEL1=x\r\nCHANNEL0 "
         "= " +
             url + " \r\n",
         0, 0, "virtualcan|" + url},
        {"a value in quotes", "[DEVICE0]\nPLUGIN=\"virtualcan\"\nCHANNEL0=\"can 0\"\n", 0, 0,
         "virtualcan|can 0"},
        {"another section's mistake in the content is its own",
         "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=a\n[DEVICE1]\nPLUGIN=virtualcan\n", 0, 0, "virtualcan|a"},
        {"key outside any section", "PLUGIN=virtualcan\n[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=a\n", 0,
         canbus::ErrConfig, ":1: key PLUGIN is outside any section"},
        {"unknown key", "; devices\n\n[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=a\n\nPLUGN=socketcan\n", 0,
         canbus::ErrConfig, ":7: key PLUGN is not known in [DEVICE0]"},
        {"unknown key in a section not opened",
         "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=a\n[device3]\nCHANNEL4=b\n", 0, canbus::ErrConfig,
         ":5: key CHANNEL4 is not known in [device3]"},
        {"unknown section", "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=a\n[DEVCE1]\n", 0, canbus::ErrConfig,
         ":4: section [DEVCE1] is not known: the sections are DEVICE0 to DEVICE15"},
        {"device index out of range", "[DEVICE16]\nPLUGIN=virtualcan\nCHANNEL0=a\n", 0, canbus::ErrConfig,
         ":1: section [DEVICE16] is not known: the sections are DEVICE0 to DEVICE15"},
        {"a line that is nothing", "[DEVICE0]\nPLUGIN virtualcan\n", 0, canbus::ErrConfig,
         ":2: \"PLUGIN virtualcan\" is neither a section, a key=value nor a comment"},
        {"an unclosed section", "[DEVICE0\nPLUGIN=virtualcan\n", 0, canbus::ErrConfig,
         ":1: \"[DEVICE0\" is not a section header"},
        {"a key given twice, in two spellings",
         "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=a\nplugin=socketcan\n", 0, canbus::ErrConfig,
         ":4: key plugin is given twice in [DEVICE0] (first on line 2)"},
        {"a key without value", "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=\n", 0, canbus::ErrConfig,
         ":3: key CHANNEL0 in [DEVICE0] has no value"},
        {"no plugin", "\n[DEVICE0]\nCHANNEL0=a\n", 0, canbus::ErrConfig, ":2: [DEVICE0] names no PLUGIN"},
        {"a gap in the channels", "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=a\nCHANNEL2=c\n", 0,
         canbus::ErrConfig, ":4: the channels of [DEVICE0] must be CHANNEL0 on, without gaps"},
        {"no section for the index", "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=a\n", 2, canbus::ErrConfig,
         "no [DEVICE2] in "},
        {"a plugin that is not installed", "[DEVICE0]\nPLUGIN=nosuchplugin\nCHANNEL0=a\n", 0,
         canbus::ErrPlugin, "the Qt SerialBus plugin \"nosuchplugin\" is not installed"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("canbus.ini"));
    // Has to be set before the first resolveDevice call. It stays set after this test, when the
    // directory is already deleted, so a further test needs a path of its own.
    qputenv("TRELLMON_CANBUS_INI", path.toLocal8Bit());
    for (const IniCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The unnamed stream closes at the end of this statement, so the text is on disk before it
        // is read. Binary mode keeps the CRLF row as written, and truncation removes what a longer
        // previous row left.
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << c.text;
        const canbus::DeviceConfig got = canbus::resolveDevice(c.index, QString());
        EXPECT_EQ(got.error, c.error) << got.errorText.toStdString();
        // A failing row needs a non-empty why, since its first character selects the comparison.
        if (c.error == 0) {
            EXPECT_EQ(joined(got), c.why);
        } else if (c.why.front() == ':') {
            // A leading colon means the full message is known: path, line and wording must all
            // match.
            EXPECT_EQ(got.errorText.toStdString(), path.toStdString() + c.why);
        } else {
            // Other messages are matched by a fragment, so "no [DEVICE2] in " leaves open what
            // follows.
            EXPECT_NE(got.errorText.toStdString().find(c.why), std::string::npos)
                << got.errorText.toStdString();
        }
    }
}

int main(int argc, char **argv)
{
    // Created before any test runs, because Qt's plugin search includes the application's
    // directory only once this object exists.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
