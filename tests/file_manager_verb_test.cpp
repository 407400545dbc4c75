// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdlib>
#include <optional>

#include "outcome_assertions.h"
#include "platform/os/file_manager_verb.h"
#include "platform/os/thunar_actions.h"

namespace {

using platform::DesktopExecProgram;

const std::vector<std::u16string> kCaptions = {u"&MD5!", u"Zorv-&MD5!"};

TEST(DesktopExecProgram, QuotedAndEscapedOrRefused) {
    const struct {
        const char* path;
        std::optional<std::string> exec;
    } cases[] = {
        {"/usr/bin/zorv-md5", R"("/usr/bin/zorv-md5")"},
        {"/opt/my tools/zorv-md5", R"("/opt/my tools/zorv-md5")"},
        {R"(/opt/a"b/x)", R"("/opt/a\\"b/x")"},        // \" then the value escaping doubles the backslash
        {"/opt/$HOME/`id`/x", R"("/opt/\\$HOME/\\`id\\`/x")"},
        {R"(/opt/back\slash/x)", R"("/opt/back\\\\slash/x")"},
        {"/opt/100%/x", std::nullopt},  // gio refuses the entry, KIO looks the program up before undoing %%
        {"/opt/a=b/x", std::nullopt},
        {"/opt/line\nbreak/x", std::nullopt},
        {"/opt/\x01/x", std::nullopt},
        {"/opt/tab\there/x", std::nullopt},
        {"/opt/\x7f/x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopExecProgram(c.path), c.exec) << c.path;
}

TEST(CharacterTheVerbCannotCarry, NamesTheFirstOne) {
    EXPECT_EQ(platform::CharacterTheVerbCannotCarry(u"/usr/bin/zorv-md5"), std::nullopt);
    EXPECT_EQ(platform::CharacterTheVerbCannotCarry(u"/opt/\u00e5 \"q\" $d/zorv-md5"), std::nullopt);
    EXPECT_EQ(platform::CharacterTheVerbCannotCarry(u"/opt/100%/a=b"), std::optional<char32_t>(U'%'));
    EXPECT_EQ(platform::CharacterTheVerbCannotCarry(u"/opt/\x1f"), std::optional<char32_t>(0x1f));
    EXPECT_EQ(platform::CharacterTheVerbCannotCarry(u"/opt/\x7f"), std::optional<char32_t>(0x7f));
}

TEST(ShellQuote, SingleQuotesSurviveInside) {
    EXPECT_EQ(platform::ShellQuote("/opt/it's/x"), R"('/opt/it'\''s/x')");
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The verb's files in a data folder of the test's own, read by the real desktop tools.
class FileManagerVerbTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("XDG_DATA_HOME");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        // The stand-in for the program: it writes the arguments it got, one per line.
        QDir(folder_.path()).mkpath(kOddFolder);
        probe_ = folder_.filePath(kOddFolder + "/probe");
        QFile script(probe_);
        script.open(QIODevice::WriteOnly);
        // Written whole, then renamed into place: once the output exists, it is complete.
        script.write("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$PROBE_OUTPUT.part\"\n"
                     "mv \"$PROBE_OUTPUT.part\" \"$PROBE_OUTPUT\"\n");
        script.close();
        ::chmod(probe_.toLocal8Bit().constData(), 0755);
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", saved_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    QString Data(const QString& relative) const { return data_.filePath(relative); }
    QString Config(const QString& relative) const { return config_.filePath(relative); }

    // A command line as Thunar and PCManFM-Qt run it: %f becomes the path quoted as GLib's
    // g_shell_quote does, and the line is split as a POSIX shell would, which GLib's
    // g_shell_parse_argv follows for these quotes.
    QStringList LaunchCommandLine(QString command, const QString& path) {
        QString quoted = "'" + QString(path).replace("'", R"('\'')") + "'";
        return Launch("/bin/sh", {"-c", "exec " + command.replace("%f", quoted)});
    }

    // Runs a command with the probe's output file set, and returns what the probe received.
    QStringList Launch(const QString& program, const QStringList& arguments, const QString& folder = QString()) {
        const QString output = folder_.filePath("arguments");
        QFile::remove(output);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PROBE_OUTPUT", output);
        process.setProcessEnvironment(environment);
        if (!folder.isEmpty()) process.setWorkingDirectory(folder);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        // gio launch starts the program and returns: wait for the probe's output.
        QDeadlineTimer deadline(30000);
        while (!QFile::exists(output) && !deadline.hasExpired()) QThread::msleep(5);
        QString text = QString::fromLocal8Bit(ReadAll(output));
        if (text.endsWith('\n')) text.chop(1);
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    static inline const QString kOddFolder = QStringLiteral(R"(with space "quote" $dollar back\slash)");
    QTemporaryDir data_;
    QTemporaryDir config_;
    QTemporaryDir folder_;
    QString probe_;
    QByteArray saved_;
    QByteArray savedConfig_;
};

// A key file's value as GLib's key-file reader gives it: the string escapes undone.
QString KeyFileValue(const QString& path, const QString& group, const QString& key) {
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(ReadAll(path)).split('\n')) {
        if (line.startsWith('[')) inGroup = line == "[" + group + "]";
        if (!inGroup || !line.startsWith(key + "=")) continue;
        QString value;
        const QString raw = line.mid(key.size() + 1);
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\' || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            const QChar next = raw[++i];
            value += next == 's' ? QChar(' ') : next == 't' ? QChar('\t') : next == 'n' ? QChar('\n') : next;
        }
        return value;
    }
    return {};
}

// The command of Thunar's action with the given unique id, as Thunar reads uca.xml.
QString ThunarCommand(const QString& path, const QString& id) {
    QXmlStreamReader xml(ReadAll(path));
    QString uniqueId;
    QString command;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"action") {
            uniqueId.clear();
            command.clear();
        } else if (xml.isStartElement() && xml.name() == u"unique-id") {
            uniqueId = xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == u"command") {
            command = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"action" && uniqueId == id) {
            return command;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return {};
}

// desktop-file-validate knows no KDE service type: it objects to exactly the keys that make a
// service menu (Type=Service with MimeType and Actions, and KDE's all/allfiles). Nothing else may fail.
QStringList ValidatorErrors(const QString& path) {
    QProcess validate;
    validate.start("desktop-file-validate", {path});
    EXPECT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate is missing";
    QStringList errors;
    for (const QString& line : QString::fromUtf8(validate.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line.contains("error")) errors << line.mid(path.size() + 2);
    }
    return errors;
}

TEST_F(FileManagerVerbTest, DesktopToolsAcceptWhatAddWrites) {
    ASSERT_TRUE(Succeeded(platform::AddFileManagerVerb(u"Zorv-&MD5!", kCaptions, probe_.toStdU16String())));
    EXPECT_EQ(ValidatorErrors(Data("applications/zorv-md5-verb.desktop")).join('\n').toStdString(), "");
    const QStringList kdeOnly = {
        R"(error: (will be fatal in the future): value "all/allfiles;" for key "MimeType" in group "Desktop Entry" contains value "all/allfiles" which is an invalid MIME type: "all" is an unregistered media type)",
        R"(error: key "MimeType" is present in group "Desktop Entry", but the type is "Service" while this key is only valid for type "Application")",
        R"(error: key "Actions" is present in group "Desktop Entry", but the type is "Service" while this key is only valid for type "Application")",
    };
    for (const QString& error : ValidatorErrors(Data("kio/servicemenus/zorv-md5.desktop"))) {
        EXPECT_TRUE(kdeOnly.contains(error)) << error.toStdString();
    }
    const QByteArray entry = ReadAll(Data("applications/zorv-md5-verb.desktop"));
    EXPECT_TRUE(entry.contains("\nName=Zorv-MD5!\n"));
    EXPECT_TRUE(entry.contains("\nNoDisplay=true\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=application/octet-stream;\n"));
    const QByteArray serviceMenu = ReadAll(Data("kio/servicemenus/zorv-md5.desktop"));
    EXPECT_TRUE(serviceMenu.contains("\nMimeType=all/allfiles;\n"));
    EXPECT_EQ(QFileInfo(Data("kio/servicemenus/zorv-md5.desktop")).permissions() & QFile::ExeOwner, QFile::ExeOwner);
    EXPECT_TRUE(QFileInfo(Data("nautilus/scripts/Zorv-MD5!")).isExecutable());
}

TEST_F(FileManagerVerbTest, LaunchedEntryGetsThePathAsOneArgument) {
    ASSERT_TRUE(Succeeded(platform::AddFileManagerVerb(u"Zorv-&MD5!", kCaptions, probe_.toStdU16String())));
    const QString file = folder_.filePath("a file with spaces.iso");
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(Launch("gio", {"launch", Data("applications/zorv-md5-verb.desktop"), file}), QStringList{file});
}

TEST_F(FileManagerVerbTest, NautilusScriptGetsTheAbsolutePath) {
    ASSERT_TRUE(Succeeded(platform::AddFileManagerVerb(u"&MD5!", kCaptions, probe_.toStdU16String())));
    QFile(folder_.filePath("it's here.txt")).open(QIODevice::WriteOnly);
    EXPECT_EQ(Launch(Data("nautilus/scripts/MD5!"), {"it's here.txt"}, folder_.path()),
              QStringList{folder_.filePath("it's here.txt")});
}

// Every file manager hands the verb the file as one argument, as it launches the verb itself,
// whatever the file's name holds.
TEST_F(FileManagerVerbTest, EveryFileManagerGivesAnyNameAsOneArgument) {
    ASSERT_TRUE(Succeeded(platform::AddFileManagerVerb(u"Zorv-&MD5!", kCaptions, probe_.toStdU16String())));
    const QString name = QStringLiteral(R"(-leading "double" 'single' $HOME back\slash åäö.iso)");
    const QString file = folder_.filePath(name);
    QFile(file).open(QIODevice::WriteOnly);
    const QStringList expected{file};

    EXPECT_EQ(Launch("gio", {"launch", Data("applications/zorv-md5-verb.desktop"), file}), expected) << "Open With";
    // GNOME Files, Nemo and Caja start a script in the file's folder with the file's name.
    for (const QString& script : {Data("nautilus/scripts/Zorv-MD5!"), Data("nemo/scripts/Zorv-MD5!"),
                                  Config("caja/scripts/Zorv-MD5!")}) {
        EXPECT_EQ(Launch(script, {name}, folder_.path()), expected) << script.toStdString();
    }
    const QString pcmanfm = KeyFileValue(Data("file-manager/actions/zorv-md5.desktop"), "X-Action-Profile digest", "Exec");
    EXPECT_EQ(LaunchCommandLine(pcmanfm, file), expected) << "PCManFM-Qt: " << pcmanfm.toStdString();
    const QString thunar = ThunarCommand(Config("Thunar/uca.xml"), platform::kThunarActionId);
    EXPECT_EQ(LaunchCommandLine(thunar, file), expected) << "Thunar: " << thunar.toStdString();
}

TEST(ThunarActions, OursGoesInAndOutAndTheUsersStayByteForByte) {
    const std::string users =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<icon>utilities-terminal</icon>\n"
        "\t<name>Open Terminal Here</name>\n\t<unique-id>1234-1</unique-id>\n"
        "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n</action>\n</actions>\n";
    const std::string ours = platform::ThunarAction("R&D <MD5>", "'/opt/it'\\''s' %f", "icon");
    EXPECT_NE(ours.find("<name>R&amp;D &lt;MD5&gt;</name>"), std::string::npos) << ours;
    EXPECT_NE(ours.find("<command>&apos;/opt/it&apos;\\&apos;&apos;s&apos; %f</command>"), std::string::npos) << ours;

    const auto added = platform::WithThunarAction(users, ours);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->substr(0, users.size() - 11), users.substr(0, users.size() - 11));  // before "</actions>\n"
    EXPECT_EQ(platform::WithThunarAction(*added, ours), added) << "added again: still once";
    EXPECT_EQ(platform::WithoutThunarAction(*added), users);
    EXPECT_EQ(platform::WithoutThunarAction(users), users);

    const auto fresh = platform::WithThunarAction("", ours);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(platform::WithoutThunarAction(*fresh),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
    // Not what Thunar writes: left alone.
    EXPECT_EQ(platform::WithThunarAction("<actions>\n<action>", ours), std::nullopt);
    EXPECT_EQ(platform::WithoutThunarAction("<action>\n<unique-id>zorv-md5-verb</unique-id>\n"), std::nullopt);
}

TEST_F(FileManagerVerbTest, AddOverwritesAndRemoveTakesOnlyItsOwnFiles) {
    ASSERT_TRUE(Succeeded(platform::AddFileManagerVerb(u"Zorv-&MD5!", kCaptions, u"/old/place/zorv-md5")));
    ASSERT_TRUE(Succeeded(platform::AddFileManagerVerb(u"&MD5!", kCaptions, probe_.toStdU16String())));
    EXPECT_FALSE(ReadAll(Data("applications/zorv-md5-verb.desktop")).contains("/old/place"));
    // The other language's script, which would start the old program, is gone.
    EXPECT_EQ(QDir(Data("nautilus/scripts")).entryList(QDir::Files).join(","), "MD5!");
    EXPECT_TRUE(ReadAll(Data("applications/zorv-md5-verb.desktop")).contains("\nName=MD5!\n"));
    QFile(Data("applications/someone-else.desktop")).open(QIODevice::WriteOnly);

    // The user's own Thunar action stays through Add and Remove.
    const QByteArray thunarWithOurs = ReadAll(Config("Thunar/uca.xml"));
    ASSERT_TRUE(thunarWithOurs.contains("<unique-id>zorv-md5-verb</unique-id>"));
    {
        QFile uca(Config("Thunar/uca.xml"));
        ASSERT_TRUE(uca.open(QIODevice::WriteOnly));
        uca.write(QByteArray(thunarWithOurs).replace("</actions>", "<action>\n\t<name>Mine</name>\n\t<unique-id>1-1</unique-id>\n</action>\n</actions>"));
    }
    ASSERT_TRUE(Succeeded(platform::AddFileManagerVerb(u"&MD5!", kCaptions, probe_.toStdU16String())));
    EXPECT_EQ(ReadAll(Config("Thunar/uca.xml")).count("<unique-id>zorv-md5-verb</unique-id>"), 1);
    EXPECT_EQ(QDir(Config("caja/scripts")).entryList(QDir::Files).join(","), "MD5!");
    EXPECT_EQ(QDir(Data("nemo/scripts")).entryList(QDir::Files).join(","), "MD5!");

    ASSERT_TRUE(Succeeded(platform::RemoveFileManagerVerb(kCaptions)));
    EXPECT_TRUE(QDir(Data("nemo/scripts")).isEmpty());
    EXPECT_TRUE(QDir(Config("caja/scripts")).isEmpty());
    EXPECT_TRUE(QDir(Data("file-manager/actions")).isEmpty());
    const QByteArray thunarLeft = ReadAll(Config("Thunar/uca.xml"));
    EXPECT_FALSE(thunarLeft.contains("zorv-md5-verb"));
    EXPECT_TRUE(thunarLeft.contains("<name>Mine</name>"));
    // mimeinfo.cache belongs to the desktop database, which the refresh rewrites.
    EXPECT_EQ(QDir(Data("applications")).entryList({"*.desktop"}, QDir::Files).join(","), "someone-else.desktop");
    EXPECT_TRUE(QDir(Data("kio/servicemenus")).isEmpty());
    EXPECT_TRUE(QDir(Data("nautilus/scripts")).isEmpty());
    EXPECT_TRUE(Succeeded(platform::RemoveFileManagerVerb(kCaptions))) << "nothing to remove is no failure";
}

TEST_F(FileManagerVerbTest, PathsThatCannotBeWrittenSafelyAreRefused) {
    EXPECT_TRUE(FailedFor(platform::AddFileManagerVerb(u"&MD5!", kCaptions, u"/opt/a=b/zorv-md5"), "Invalid argument"));
    EXPECT_FALSE(QFile::exists(Data("applications/zorv-md5-verb.desktop")));
}

TEST_F(FileManagerVerbTest, UnwritableDataFolderIsAFailure) {
    QFile(Data("plain-file")).open(QIODevice::WriteOnly);
    qputenv("XDG_DATA_HOME", Data("plain-file").toLocal8Bit());
    EXPECT_TRUE(FailedFor(platform::AddFileManagerVerb(u"&MD5!", kCaptions, probe_.toStdU16String()), "Not a directory"));
    EXPECT_TRUE(FailedFor(platform::RemoveFileManagerVerb(kCaptions), "Not a directory"));
}

}  // namespace
