// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/os/file_manager_verb.h"
#include "platform/os/owned_files.h"
#include "platform/os/thunar_actions.h"
#include "read_all.h"

// The document type of the uca.xml that Thunar installs for the system: elements and attributes
// declared, with no default value and no entity.
constexpr const char* kSystemsDocumentType =
    "<!DOCTYPE actions [\n  <!ELEMENT actions (action)+>\n"
    "  <!ELEMENT action (icon|patterns|name|unique-id|command|description|directories|audio-files|image-files|"
    "other-files|text-files|video-files)*>\n"
    "  <!ELEMENT name (#PCDATA)>\n  <!ATTLIST name xml:lang CDATA #IMPLIED>\n  <!ELEMENT unique-id (#PCDATA)>\n"
    "  <!ELEMENT startup-notify EMPTY>\n  <!ELEMENT directories EMPTY>\n]>\n\n"
    "<!--\n  Default thunar-uca configuration file, which gets installed system-wide.\n-->\n\n";

// Failures show names as text.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using platform::DesktopExecProgram;
using platform::VerbProblem;
using platform::VerbProblems;
using Kind = VerbProblem::Kind;

const platform::VerbCaptions kSwedish{u"&MD5!", u"MD5-&lista!", u"MD5 &gör lista!"};
const platform::VerbCaptions kEnglish{u"Zorv-&MD5!", u"Zorv-MD5 &list!", u"Zorv-MD5 &make list!"};
const std::vector<platform::VerbCaptions> kCaptions = {kSwedish, kEnglish};

::testing::AssertionResult Succeeded(const VerbProblems& problems) {
    if (problems.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (const VerbProblem& problem : problems) {
        failure << problem.part << ": " << problem.path << ": kind " << static_cast<int>(problem.kind) << " "
                << problem.reason << "\n";
    }
    return failure;
}

::testing::AssertionResult Succeeded(const platform::VerbOutcome& outcome) { return Succeeded(outcome.problems); }

// The one problem there is, of the given kind and part.
::testing::AssertionResult OneProblem(const VerbProblems& problems, Kind kind, const std::string& part) {
    if (problems.size() == 1 && problems[0].kind == kind && problems[0].part == part) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected one problem of kind " << static_cast<int>(kind) << " for "
                                         << part << ", got " << problems.size() << ":\n"
                                         << Succeeded(problems).message();
}

::testing::AssertionResult OneProblem(const platform::VerbOutcome& outcome, Kind kind, const std::string& part) {
    return OneProblem(outcome.problems, kind, part);
}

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
    // A folder whose name is not UTF-8: the byte E5 held as U+DCE5.
    EXPECT_EQ(platform::CharacterTheVerbCannotCarry(u"/opt/\xdce5/x"), std::optional<char32_t>(0xdce5));
}

TEST(ShellQuote, SingleQuotesSurviveInside) {
    EXPECT_EQ(platform::ShellQuote("/opt/it's/x"), R"('/opt/it'\''s/x')");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The user's folders (HOME, data, configuration and the system's configuration folder) in a
// temporary folder of the test's own; a stand-in for the program that records each start.
class FileManagerVerbTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* variable : kVariables) saved_.push_back(qgetenv(variable));
        qputenv("HOME", home_.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", home_.filePath(".local/share").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home_.filePath(".config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", home_.filePath("etc-xdg").toLocal8Bit());
        // The stand-in writes the arguments it got, each ended by a NUL, into a file of its own in
        // the outputs folder: written as a hidden file, then renamed, so that one seen is complete.
        QDir(folder_.path()).mkpath(kOddFolder);
        QDir(folder_.path()).mkpath("outputs");
        probe_ = folder_.filePath(kOddFolder + "/probe");
        WriteAll(probe_, "#!/bin/sh\n"
                         "for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > \"$PROBE_OUTPUTS/.$$\"\n"
                         "mv \"$PROBE_OUTPUTS/.$$\" \"$PROBE_OUTPUTS/$$\"\n");
        ::chmod(probe_.toLocal8Bit().constData(), 0755);
        qputenv("PROBE_OUTPUTS", folder_.filePath("outputs").toLocal8Bit());
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) qputenv(kVariables[i], saved_[i]);
        qunsetenv("PROBE_OUTPUTS");
    }

    QString Data(const QString& relative) const { return home_.filePath(".local/share/" + relative); }
    QString Config(const QString& relative) const { return home_.filePath(".config/" + relative); }
    QString System(const QString& relative) const { return home_.filePath("etc-xdg/" + relative); }

    platform::VerbOutcome Add(const platform::VerbCaptions& captions = kEnglish) {
        return platform::AddFileManagerVerb(captions, kCaptions, probe_.toStdU16String());
    }

    // A file of the given name in the test's folder (a name may hold a line break).
    QString MakeFile(const QString& name) {
        WriteAll(folder_.filePath(name), "x");
        return folder_.filePath(name);
    }

    // Runs a command and gives the arguments of each start of the stand-in, sorted: once
    // `starts` of them have written their output.
    QList<QStringList> Launch(const QString& program, const QStringList& arguments, int starts = 1,
                              const QString& workingFolder = QString()) {
        QDir outputs(folder_.filePath("outputs"));
        for (const QString& old : outputs.entryList(QDir::Files)) outputs.remove(old);
        QProcess process;
        if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        // The launchers start the program and return: wait for the stand-ins' outputs.
        QDeadlineTimer deadline(30000);
        while (outputs.entryList({"[0-9]*"}, QDir::Files).size() < starts && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
        QList<QStringList> received;
        for (const QString& output : outputs.entryList({"[0-9]*"}, QDir::Files)) {
            QString text = QString::fromUtf8(ReadAll(outputs.filePath(output)));
            text.chop(1);  // the last argument's end
            received << text.split(QChar(0));
        }
        std::sort(received.begin(), received.end());
        return received;
    }

    // A command line as Thunar and PCManFM-Qt run it: %f becomes the path quoted as GLib's
    // g_shell_quote does (%F every path so, one a word), and the line is split as a POSIX shell
    // would, which GLib's g_shell_parse_argv follows for these quotes.
    QList<QStringList> LaunchCommandLine(QString command, const QStringList& paths) {
        QStringList quoted;
        for (const QString& path : paths) quoted << "'" + QString(path).replace("'", R"('\'')") + "'";
        return Launch("/bin/sh", {"-c", "exec " + command.replace("%f", quoted.value(0)).replace("%F", quoted.join(' '))});
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
    static inline const QString kOddFolder = QStringLiteral(R"(with space "quote" $dollar back\slash)");
    QTemporaryDir home_;
    QTemporaryDir folder_;
    QString probe_;
    std::vector<QByteArray> saved_;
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

// The actions of a uca.xml as Thunar reads them: unique id and command of each <action> of the
// root; nothing but a failure when the file is not well-formed.
QList<QPair<QString, QString>> ThunarActions(const QByteArray& file) {
    QXmlStreamReader xml(file);
    QList<QPair<QString, QString>> actions;
    QString uniqueId;
    QString command;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() && !(xml.isEndElement() && xml.name() == u"action")) continue;
        if (xml.isEndElement()) {
            actions << qMakePair(uniqueId, command);
        } else if (xml.name() == u"action") {
            uniqueId.clear();
            command.clear();
        } else if (xml.name() == u"unique-id") {
            uniqueId = xml.readElementText();
        } else if (xml.name() == u"command") {
            command = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << "\n" << file.toStdString();
    return actions;
}

QString ThunarCommand(const QString& path, const QString& id) {
    for (const auto& [uniqueId, command] : ThunarActions(ReadAll(path))) {
        if (uniqueId == id) return command;
    }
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
    ASSERT_TRUE(Succeeded(Add()));
    const QStringList kdeOnly = {
        R"(error: (will be fatal in the future): value "all/allfiles;" for key "MimeType" in group "Desktop Entry" contains value "all/allfiles" which is an invalid MIME type: "all" is an unregistered media type)",
        R"(error: key "MimeType" is present in group "Desktop Entry", but the type is "Service" while this key is only valid for type "Application")",
        R"(error: key "Actions" is present in group "Desktop Entry", but the type is "Service" while this key is only valid for type "Application")",
    };
    for (const QString& error : ValidatorErrors(Data("kio/servicemenus/zorv-md5.desktop"))) {
        EXPECT_TRUE(kdeOnly.contains(error)) << error.toStdString();
    }
    const QByteArray serviceMenu = ReadAll(Data("kio/servicemenus/zorv-md5.desktop"));
    EXPECT_TRUE(serviceMenu.contains("\nMimeType=all/allfiles;\n"));
    EXPECT_EQ(QFileInfo(Data("kio/servicemenus/zorv-md5.desktop")).permissions() & QFile::ExeOwner, QFile::ExeOwner);
    for (const QString& script : {Data("nautilus/scripts/Zorv-MD5!"), Data("nemo/scripts/Zorv-MD5!"),
                                  Config("caja/scripts/Zorv-MD5!")}) {
        EXPECT_TRUE(QFileInfo(script).isExecutable()) << script.toStdString();
        // The script is valid for the shell the file managers run it with.
        EXPECT_EQ(QProcess::execute("/bin/sh", {"-n", script}), 0) << script.toStdString();
    }
}

// The verb is a context-menu entry, never an association: every type keeps its default application.
TEST_F(FileManagerVerbTest, AddLeavesEveryDefaultApplicationAsItWas) {
    const QStringList types = {"application/octet-stream", "text/plain", "image/png", "application/x-cd-image"};
    const auto defaults = [&types] {
        QStringList answers;
        for (const QString& type : types) {
            QProcess gio;
            gio.start("gio", {"mime", type});
            EXPECT_TRUE(gio.waitForFinished(30000)) << "gio is missing";
            answers << QString::fromUtf8(gio.readAllStandardOutput() + gio.readAllStandardError());
        }
        return answers;
    };
    const QStringList before = defaults();
    // What an earlier version offered under Open With, with the desktop's cache that GLib reads
    // the types from: it made the verb the default for files of no known type. Add takes it away.
    WriteAll(Data("applications/zorv-md5-verb.desktop"),
             QByteArray("[Desktop Entry]\nType=Application\nName=Zorv-MD5!\nExec=") +
                 QByteArray::fromStdString(*DesktopExecProgram(probe_.toStdString())) +
                 " %f\nIcon=se.zorv.zorvmd5\nTerminal=false\nNoDisplay=true\nMimeType=application/octet-stream;\n");
    ASSERT_EQ(QProcess::execute("update-desktop-database", {Data("applications")}), 0);
    ASSERT_TRUE(defaults()[0].startsWith("Default application for") && defaults()[0].contains(": zorv-md5-verb.desktop\n"))
        << defaults()[0].toStdString();

    ASSERT_TRUE(Succeeded(Add()));
    // The cache is made again by a process of its own, which Add does not wait for.
    QDeadlineTimer deadline(30000);
    while (ReadAll(Data("applications/mimeinfo.cache")).contains("zorv-md5-verb") && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    EXPECT_FALSE(ReadAll(Data("applications/mimeinfo.cache")).contains("zorv-md5-verb"));
    EXPECT_EQ(defaults(), before);
    EXPECT_FALSE(defaults().join("").contains("zorv")) << defaults().join("\n").toStdString();
    EXPECT_FALSE(QFile::exists(Data("applications/zorv-md5-verb.desktop")));
}

// GNOME Files, Nemo and Caja start the script through GLib, which reads every % in a name as a
// field code; each selected file still reaches a program of its own as one argument, its path.
TEST_F(FileManagerVerbTest, ScriptsStartOneProgramPerFileWithEveryNameWhole) {
    ASSERT_TRUE(Succeeded(Add()));
    const QStringList names = {
        "50%off.iso", "100%f %% %u.txt", "line\nbreak.txt", "-leading dash.iso", R"(both "double" 'single'.txt)",
        "$HOME and `id`.txt", R"(back\slash.txt)", "åäö ÅÄÖ.txt", "plain.iso",
    };
    QList<QStringList> everyFile;
    for (const QString& name : names) everyFile << QStringList{MakeFile(name)};
    std::sort(everyFile.begin(), everyFile.end());

    const struct {
        QString script;
        const char* prefix;
    } fileManagers[] = {{Data("nautilus/scripts/Zorv-MD5!"), "NAUTILUS"},
                        {Data("nemo/scripts/Zorv-MD5!"), "NEMO"},
                        {Config("caja/scripts/Zorv-MD5!"), "CAJA"}};
    const QString launcher = QStringLiteral(ZORV_TEST_SOURCE_DIR "/glib_launch_script.py");
    for (const auto& [script, prefix] : fileManagers) {
        EXPECT_EQ(Launch("/usr/bin/python3", QStringList{launcher, script, folder_.path(), prefix} + names, names.size()),
                  everyFile)
            << prefix << ": all selected at once";
        for (const QString& name : names) {
            EXPECT_EQ(Launch("/usr/bin/python3", {launcher, script, folder_.path(), prefix, name}),
                      QList<QStringList>{{folder_.filePath(name)}})
                << prefix << ": " << name.toStdString();
        }
    }
    // A file named by the first line of "line\nbreak.txt": the list is ambiguous, the argument is not.
    MakeFile("line");
    EXPECT_EQ(Launch("/usr/bin/python3", {launcher, fileManagers[0].script, folder_.path(), "NAUTILUS", "line\nbreak.txt"}),
              QList<QStringList>{{folder_.filePath("line\nbreak.txt")}});
    // Without the list of paths (a file manager that gives none), the arguments are taken.
    EXPECT_EQ(Launch(Data("nautilus/scripts/Zorv-MD5!"), {"-leading dash.iso", "100%f %% %u.txt"}, 2, folder_.path()),
              (QList<QStringList>{{folder_.filePath("-leading dash.iso")}, {folder_.filePath("100%f %% %u.txt")}}));
}

// Thunar and PCManFM-Qt put the quoted path into the command line themselves.
TEST_F(FileManagerVerbTest, ThunarAndPcmanfmGiveAnyNameAsOneArgument) {
    ASSERT_TRUE(Succeeded(Add()));
    const QString file = MakeFile(QStringLiteral(R"(-leading "double" 'single' $HOME `id` back\slash 100% åäö.iso)"));
    const QList<QStringList> expected{{file}};
    const QString pcmanfm = KeyFileValue(Data("file-manager/actions/zorv-md5.desktop"), "X-Action-Profile digest", "Exec");
    EXPECT_EQ(LaunchCommandLine(pcmanfm, {file}), expected) << "PCManFM-Qt: " << pcmanfm.toStdString();
    const QString thunar = ThunarCommand(Config("Thunar/uca.xml"), platform::kThunarActionId);
    EXPECT_EQ(LaunchCommandLine(thunar, {file}), expected) << "Thunar: " << thunar.toStdString();
}

// The second verb is offered on checksum lists alone, of every algorithm under the names they are
// published with, the same in every file manager, and opens the list's window on each.
TEST_F(FileManagerVerbTest, ListVerbOnlyOnChecksumLists) {
    ASSERT_TRUE(Succeeded(Add()));
    const QByteArray uca = ReadAll(Config("Thunar/uca.xml"));
    EXPECT_TRUE(uca.contains("<unique-id>zorv-md5-check-verb</unique-id>")) << uca.toStdString();
    const qsizetype patternsAt = uca.indexOf("<patterns>", uca.indexOf("<unique-id>zorv-md5-check-verb</unique-id>"));
    const QByteArray patterns = uca.mid(patternsAt + 10, uca.indexOf("</patterns>", patternsAt) - patternsAt - 10);
    EXPECT_TRUE(patterns.startsWith("*.md5;*.MD5;MD5SUMS;")) << patterns.toStdString();
    for (const char* name : {"SHA256SUMS", "*.sha256", "*.SHA256", "*.sha256sum", "sha256sums.txt", "SHA512SUMS", "SHA1SUMS",
                             "*.SHA1", "SHA224SUMS", "SHA384SUMS", "B2SUMS", "*.b2", "*-CHECKSUM"}) {
        EXPECT_TRUE(patterns.split(';').contains(name)) << name << " in " << patterns.toStdString();
    }
    const QString thunar = ThunarCommand(Config("Thunar/uca.xml"), platform::kThunarListActionId);
    const QString list = MakeFile("it's MD5SUMS");
    EXPECT_EQ(LaunchCommandLine(thunar, {list}), (QList<QStringList>{{"--check-window", list}})) << thunar.toStdString();
    const QString action = Data("file-manager/actions/zorv-md5-check.desktop");
    EXPECT_EQ(KeyFileValue(action, "X-Action-Profile digest", "Basenames"), QString::fromUtf8(patterns + ";"));
    EXPECT_EQ(KeyFileValue(action, "Desktop Entry", "Name"), "Zorv-MD5 list!");

    // The script is in every file's Scripts menu: it opens lists and leaves the others alone.
    const QStringList names = {"MD5SUMS", "photo.jpg", "50%off.iso.md5", "notes.md5sum", "SHA256SUMS", "image.iso.SHA256",
                               "b2sums.txt", "Fedora-39-x86_64-CHECKSUM", "SHA256SUMS.gpg", "notes.txt"};
    for (const QString& name : names) MakeFile(name);
    const QString launcher = QStringLiteral(ZORV_TEST_SOURCE_DIR "/glib_launch_script.py");
    EXPECT_EQ(Launch("/usr/bin/python3", QStringList{launcher, Data("nautilus/scripts/Zorv-MD5 list!"), folder_.path(), "NAUTILUS"} + names, 7),
              (QList<QStringList>{{"--check-window", folder_.filePath("50%off.iso.md5")},
                                  {"--check-window", folder_.filePath("Fedora-39-x86_64-CHECKSUM")},
                                  {"--check-window", folder_.filePath("MD5SUMS")},
                                  {"--check-window", folder_.filePath("SHA256SUMS")},
                                  {"--check-window", folder_.filePath("b2sums.txt")},
                                  {"--check-window", folder_.filePath("image.iso.SHA256")},
                                  {"--check-window", folder_.filePath("notes.md5sum")}}));
}

// Thunar reads the system's uca.xml while the user has none of their own: Add starts from it,
// so the system's actions stay in Thunar, and Remove leaves them. The file Add made is taken away
// again while it is still the copy it made; one changed since (by hand, or saved by Thunar's
// editor, which writes no comment) is the user's and stays, without our actions.
TEST_F(FileManagerVerbTest, ThunarKeepsTheSystemsActions) {
    const QByteArray system =
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kSystemsDocumentType + "<actions>\n"
        "<action>\n\t<name>Open Terminal Here</name>\n\t<unique-id>1-1</unique-id>\n\t<command>exo-open %f</command>\n</action>\n"
        "<action>\n\t<name>Find</name>\n\t<unique-id>1-2</unique-id>\n\t<command>catfish %f</command>\n</action>\n"
        "</actions>\n";
    const auto edited = [](QByteArray file) { return file.replace("catfish %f", "catfish --path=%f"); };
    const auto savedByThunar = [](QByteArray file) { return file.left(file.lastIndexOf("<!--")); };
    const struct {
        const char* row;
        QByteArray system;                             // none: Thunar's empty list is copied
        std::function<QByteArray(QByteArray)> change;  // what happens to the user's file between Add and Remove
        std::optional<QByteArray> left;                // the user's file after Remove; none: taken away
    } cases[] = {
        {"the system's actions, as copied", system, nullptr, std::nullopt},
        {"Thunar's empty list, as copied", {}, nullptr, std::nullopt},
        {"the copy, edited by hand", system, edited, edited(system)},
        {"the copy, saved by Thunar's editor", system, savedByThunar, system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        QFile::remove(Config("Thunar/uca.xml"));
        QFile::remove(System("Thunar/uca.xml"));
        if (!c.system.isEmpty()) WriteAll(System("Thunar/uca.xml"), c.system);
        ASSERT_TRUE(Succeeded(Add()));
        const auto actions = ThunarActions(ReadAll(Config("Thunar/uca.xml")));
        const int systems = c.system.isEmpty() ? 0 : 2;
        ASSERT_EQ(actions.size(), systems + 3);
        if (systems > 0) {
            EXPECT_EQ(actions[0].first, "1-1");
            EXPECT_EQ(actions[1].first, "1-2");
        }
        EXPECT_EQ(actions[systems].first, platform::kThunarActionId);
        EXPECT_EQ(actions[systems + 1].first, platform::kThunarListActionId);
        EXPECT_EQ(actions[systems + 2].first, platform::kThunarMakeListActionId);
        ASSERT_TRUE(Succeeded(Add())) << "Add again keeps the mark of the copy";
        if (c.change) WriteAll(Config("Thunar/uca.xml"), c.change(ReadAll(Config("Thunar/uca.xml"))));
        ASSERT_TRUE(Succeeded(platform::RemoveFileManagerVerb(kCaptions)));
        EXPECT_EQ(QFile::exists(Config("Thunar/uca.xml")), c.left.has_value());
        if (c.left) {
            EXPECT_EQ(ReadAll(Config("Thunar/uca.xml")), *c.left);
        }
        if (!c.system.isEmpty()) {
            EXPECT_EQ(ReadAll(System("Thunar/uca.xml")), c.system) << "the system's file is never written";
        }
    }
}

// Our action goes in and out by the XML parser's positions: Add then Remove gives the user's
// bytes back, whatever the layout, and Thunar finds our action once among the user's. An action
// is ours only where Thunar's own reader would find our id in it.
TEST(ThunarActions, AddThenRemoveGivesBackEveryLayout) {
    const std::string id = platform::kThunarActionId;
    const std::string element = platform::ThunarAction(id, "R&D <MD5>", "'/opt/it'\\''s' %f", "icon", "*");
    const platform::ThunarActionOfOurs ours{id, element, {"R&D <MD5>", "FoU <MD5>"}, {"*.md5;*.MD5"}};
    EXPECT_NE(element.find("<name>R&amp;D &lt;MD5&gt;</name>"), std::string::npos) << element;
    EXPECT_NE(element.find("<command>&apos;/opt/it&apos;\\&apos;&apos;s&apos; %f</command>"), std::string::npos) << element;
    const std::string mine = "<action><name>Mine</name><unique-id>1-1</unique-id><command>mine %f</command></action>";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const struct {
        const char* layout;
        std::string file;
        int usersActions;
    } cases[] = {
        {"Thunar's own", head + "<actions>\n" + mine + "\n</actions>\n", 1},
        {"one line", head + "<actions>" + mine + "</actions>", 1},
        {"CR only", "<?xml version=\"1.0\"?>\r<actions>\r" + mine + "\r</actions>\r", 1},
        {"CR LF", head + "<actions>\r\n  " + mine + "\r\n</actions>\r\n", 1},
        {"end and start on one line", head + "<actions>\n" + mine + "<action><unique-id>1-2</unique-id></action>\n</actions>\n", 2},
        {"our id in CDATA", head + "<actions>\n<action><unique-id>1-3</unique-id><command><![CDATA[<unique-id>zorv-md5-verb</unique-id>]]></command></action>\n</actions>\n", 1},
        {"our id in a comment", head + "<actions>\n<action><unique-id>1-4</unique-id><!-- <unique-id>zorv-md5-verb</unique-id> --></action>\n</actions>\n", 1},
        {"</actions> in a trailing comment", head + "<actions>\n" + mine + "\n</actions>\n<!-- </actions> -->\n", 1},
        {"a BOM", "\xef\xbb\xbf" + head + "<actions>\n" + mine + "\n</actions>\n", 1},
        {"nested elements", head + "<actions>\n<action><unique-id>1-5</unique-id><x><unique-id>zorv-md5-verb</unique-id></x></action>\n</actions>\n", 1},
        {"</actions> indented after text", head + "<actions>" + mine + "\n   </actions>", 1},
        {"empty root", head + "<actions></actions>\n", 0},
        {"utf-8 declared in lower case, ASCII", "<?xml version='1.0' encoding='utf-8'?><actions>" + mine + "</actions>", 1},
        {"ASCII declared", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<actions>\n" + mine + "\n</actions>\n", 1},
        {"empty file", "", 0},
        {"blanks only", " \n\t\r\n\n", 0},
        {"Thunar's own with no action", platform::kThunarEmptyActions, 0},
        // Thunar takes an id as it stands, CDATA passed over, the last <unique-id> of several.
        {"our id with blanks around", head + "<actions>\n<action><unique-id> zorv-md5-verb </unique-id><command>mine %f</command></action>\n</actions>\n", 1},
        {"our id as CDATA", head + "<actions>\n<action><unique-id><![CDATA[zorv-md5-verb]]></unique-id><command>mine %f</command></action>\n</actions>\n", 1},
        {"our id, then another", head + "<actions>\n<action><unique-id>zorv-md5-verb</unique-id><unique-id>1-6</unique-id></action>\n</actions>\n", 1},
        {"a document type that declares nothing", head + "<!DOCTYPE actions>\n<actions>\n" + mine + "\n</actions>\n", 1},
        {"the system's document type", head + kSystemsDocumentType + "<actions>\n" + mine + "\n</actions>\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const platform::ThunarEdit added = platform::WithThunarAction(c.file, ours);
        ASSERT_FALSE(added.Refused()) << added.problem;
        EXPECT_TRUE(added.changed.empty());
        const auto actions = ThunarActions(QByteArray::fromStdString(added.file));
        ASSERT_EQ(actions.size(), c.usersActions + 1);
        EXPECT_EQ(actions.last().first, platform::kThunarActionId);
        EXPECT_EQ(actions.last().second, R"('/opt/it'\''s' %f)");
        EXPECT_EQ(platform::WithThunarAction(added.file, ours).file, added.file) << "added again: still once";
        const platform::ThunarEdit removed = platform::WithoutThunarAction(added.file, ours);
        EXPECT_FALSE(removed.Refused());
        EXPECT_EQ(removed.file, c.file);
        EXPECT_EQ(platform::WithoutThunarAction(c.file, ours).file, c.file) << "nothing of ours: unchanged";
    }

    // Files that hold an action of ours: Add puts the new one in its place and Remove takes it
    // out, while Thunar reads it as we wrote it but for the program's place and the language;
    // one changed in Thunar's editor or by hand is the user's, left through both and named.
    const auto replaced = [&element](const std::string& from, const std::string& to) {
        std::string changed = element;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    const std::string without = head + "<actions>\n" + mine + "\n</actions>\n";
    const auto with = [&](const std::string& action) { return head + "<actions>\n" + mine + "\n" + action + "</actions>\n"; };
    // A document type that gives our fields attributes by default, which Thunar's reader never sees.
    const std::string defaults = "<!DOCTYPE actions [<!ATTLIST command shell CDATA \"sh\">]>\n";
    const auto typed = [&](std::string file) { return file.insert(head.size(), defaults); };
    const struct {
        const char* held;
        std::string file;
        std::string changedName;  // empty: ours as we wrote it
        bool typed;               // under the document type that gives attributes by default
    } holding[] = {
        {"ours as Thunar's editor writes it back", with(replaced("&apos;/opt/it&apos;\\&apos;&apos;s&apos;", "&#39;/opt/it&#39;\\&#39;&#39;s&#39;")), "", false},
        {"ours from another place, in the other language",
         with(platform::ThunarAction(id, "FoU <MD5>", "'/usr/old/zorv-md5' %f", "icon", "*")), "", false},
        {"ours indented on a line of its own", head + "<actions>\n" + mine + "\n  " + element.substr(0, element.size() - 1) + "  \n</actions>\n", "", false},
        {"ours with its command changed", with(replaced(" %f</command>", " --extra %f</command>")), "R&D <MD5>", false},
        {"ours with its patterns changed", with(replaced("<patterns>*</patterns>", "<patterns>*.iso</patterns>")), "R&D <MD5>", false},
        {"ours with an earlier version's patterns", with(replaced("<patterns>*</patterns>", "<patterns>*.md5;*.MD5</patterns>")), "", false},
        {"ours renamed", with(replaced("R&amp;D &lt;MD5&gt;", "Mine now")), "Mine now", false},
        {"ours with startup notification", with(replaced("\t<audio-files/>", "\t<startup-notify/>\n\t<audio-files/>")), "R&D <MD5>", false},
        {"ours with a comment in its id", with(replaced("zorv-md5-verb", "zorv-md5<!-- mine -->-verb")), "R&D <MD5>", false},
        {"ours with a name for another language", with(replaced("<name>", "<name xml:lang=\"de\">")), "R&D <MD5>", false},
        {"ours with a CDATA section", with(replaced("<submenu></submenu>", "<submenu><![CDATA[]]></submenu>")), "R&D <MD5>", false},
        {"ours under a document type that gives attributes by default", typed(with(element)), "", true},
    };
    for (const auto& h : holding) {
        SCOPED_TRACE(h.held);
        const platform::ThunarEdit added = platform::WithThunarAction(h.file, ours);
        const platform::ThunarEdit removed = platform::WithoutThunarAction(h.file, ours);
        ASSERT_FALSE(added.Refused() || removed.Refused()) << added.problem << removed.problem;
        if (h.changedName.empty()) {
            EXPECT_EQ(added.file, h.typed ? typed(with(element)) : with(element));
            EXPECT_EQ(removed.file, h.typed ? typed(without) : without);
            EXPECT_TRUE(added.changed.empty() && removed.changed.empty());
        } else {
            EXPECT_EQ(added.file, h.file);
            EXPECT_EQ(removed.file, h.file);
            EXPECT_EQ(added.changed, std::vector<std::string>{h.changedName});
            EXPECT_EQ(removed.changed, std::vector<std::string>{h.changedName});
        }
    }

    // UTF-16 of an ASCII text, little-endian.
    const auto utf16 = [](const std::string& text) {
        std::string wide;
        for (const char c : text) wide += std::string{c, '\0'};
        return wide;
    };
    const struct {
        const char* layout;
        std::string file;
        std::string encoding;  // refused before any parse for this encoding
        bool documentType;     // refused for its document type; XML's reasons when neither
    } refused[] = {
        {"no end tag", "<actions>\n<action>", "", false},
        {"mismatched tags", "<actions><action></actions></action>", "", false},
        {"another root", head + "<menu></menu>\n", "", false},
        {"self-closing root", head + "<actions/>\n", "", false},
        {"text after the root", head + "<actions></actions>\n</actions>\n", "", false},
        {"UTF-16 with its mark", "\xff\xfe" + utf16(head + "<actions>\n" + mine + "\n</actions>\n"), "UTF-16", false},
        {"UTF-16 without a mark", utf16("<actions>\n" + mine + "\n</actions>\n"), "UTF-16", false},
        {"UTF-16 big-endian", "\xfe\xff" + utf16(head + "<actions></actions>").substr(1) + std::string(1, '\0'), "UTF-16", false},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<actions>\n" + mine + "\n</actions>\n",
         "ISO-8859-1", false},
        {"an entity that is our action", head + "<!DOCTYPE actions [<!ENTITY ours \"" + element + "\">]>\n<actions>\n&ours;\n" + mine + "\n</actions>\n", "", true},
        {"a DTD of its own", head + "<!DOCTYPE actions SYSTEM \"actions.dtd\">\n<actions>\n" + mine + "\n</actions>\n", "", true},
    };
    for (const auto& r : refused) {
        for (const platform::ThunarEdit& edit : {platform::WithThunarAction(r.file, ours), platform::WithoutThunarAction(r.file, ours)}) {
            EXPECT_EQ(edit.encoding, r.encoding) << r.layout;
            EXPECT_EQ(edit.documentType, r.documentType) << r.layout;
            EXPECT_EQ(edit.problem.empty(), !r.encoding.empty() || r.documentType) << r.layout << ": " << edit.problem;
            EXPECT_EQ(edit.file, "") << r.layout;
        }
    }
}

TEST_F(FileManagerVerbTest, ThunarFileNotWellFormedIsLeftWithAReason) {
    WriteAll(Config("Thunar/uca.xml"), "<actions><action></actions>");
    const VerbProblems problems = Add().problems;
    ASSERT_TRUE(OneProblem(problems, Kind::NotWellFormed, "Thunar"));
    EXPECT_EQ(problems[0].reason, "line 1: mismatched tag");
    EXPECT_EQ(ReadAll(Config("Thunar/uca.xml")), "<actions><action></actions>");
    EXPECT_TRUE(QFile::exists(Data("nautilus/scripts/Zorv-MD5!"))) << "the other parts are written";
}

// A FIFO, a device or a huge file at uca.xml is refused before anything waits on it.
TEST_F(FileManagerVerbTest, ThunarFileThatIsNoSmallRegularFileIsRefusedAtOnce) {
    QDir().mkpath(Config("Thunar"));
    const QByteArray uca = Config("Thunar/uca.xml").toLocal8Bit();
    ASSERT_EQ(::mkfifo(uca.constData(), 0644), 0);
    EXPECT_TRUE(OneProblem(Add(), Kind::NotARegularFile, "Thunar"));
    EXPECT_TRUE(OneProblem(platform::RemoveFileManagerVerb(kCaptions), Kind::NotARegularFile, "Thunar"));
    ::unlink(uca.constData());
    ASSERT_EQ(::symlink("/dev/zero", uca.constData()), 0);
    EXPECT_TRUE(OneProblem(Add(), Kind::NotARegularFile, "Thunar"));
    ::unlink(uca.constData());
    {
        QFile huge(Config("Thunar/uca.xml"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(qint64{17} << 20));  // sparse
    }
    EXPECT_TRUE(OneProblem(Add(), Kind::TooLarge, "Thunar"));
}

// Only files that carry the verb's mark are replaced or removed; another file of the same name
// stays, and the box says why.
TEST_F(FileManagerVerbTest, FilesNotWrittenByTheVerbAreLeftAsTheyAre) {
    const QByteArray usersScript = "#!/bin/sh\necho my own Zorv-MD5! script\n";
    WriteAll(Data("nautilus/scripts/Zorv-MD5!"), usersScript);
    WriteAll(Config("caja/scripts/MD5!"), usersScript);  // the other language's name
    const VerbProblems added = Add().problems;
    ASSERT_TRUE(OneProblem(added, Kind::NotOurs, "GNOME Files"));
    EXPECT_EQ(added[0].path, Data("nautilus/scripts/Zorv-MD5!").toStdString());
    EXPECT_EQ(ReadAll(Data("nautilus/scripts/Zorv-MD5!")), usersScript);
    EXPECT_EQ(ReadAll(Config("caja/scripts/MD5!")), usersScript);
    EXPECT_TRUE(QFile::exists(Data("nemo/scripts/Zorv-MD5!")));

    const VerbProblems removed = platform::RemoveFileManagerVerb(kCaptions).problems;
    ASSERT_EQ(removed.size(), 2u) << Succeeded(removed).message();
    EXPECT_EQ(ReadAll(Data("nautilus/scripts/Zorv-MD5!")), usersScript);
    EXPECT_EQ(ReadAll(Config("caja/scripts/MD5!")), usersScript);
    EXPECT_FALSE(QFile::exists(Data("nemo/scripts/Zorv-MD5!")));
    EXPECT_FALSE(QFile::exists(Config("caja/scripts/Zorv-MD5!")));
}

TEST_F(FileManagerVerbTest, AddOverwritesAndRemoveTakesOnlyItsOwnFiles) {
    ASSERT_TRUE(Succeeded(platform::AddFileManagerVerb(kEnglish, kCaptions, u"/old/place/zorv-md5")));
    ASSERT_TRUE(Succeeded(Add(kSwedish)));
    EXPECT_FALSE(ReadAll(Data("kio/servicemenus/zorv-md5.desktop")).contains("/old/place"));
    EXPECT_TRUE(ReadAll(Data("kio/servicemenus/zorv-md5.desktop")).contains("\nName=MD5!\n"));
    // The other language's scripts, which would start the old program, are gone.
    for (const QString& folder : {Data("nautilus/scripts"), Data("nemo/scripts"), Config("caja/scripts")}) {
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).join(","), "MD5 gör lista!,MD5!,MD5-lista!") << folder.toStdString();
    }
    WriteAll(Data("kio/servicemenus/someone-else.desktop"), "[Desktop Entry]\n");

    // The user's own Thunar action stays through Add and Remove.
    const QByteArray thunarWithOurs = ReadAll(Config("Thunar/uca.xml"));
    ASSERT_TRUE(thunarWithOurs.contains("<unique-id>zorv-md5-verb</unique-id>"));
    WriteAll(Config("Thunar/uca.xml"), QByteArray(thunarWithOurs).replace("</actions>", "<action>\n\t<name>Mine</name>\n\t<unique-id>1-1</unique-id>\n</action>\n</actions>"));
    ASSERT_TRUE(Succeeded(Add(kSwedish)));
    EXPECT_EQ(ReadAll(Config("Thunar/uca.xml")).count("<unique-id>zorv-md5-verb</unique-id>"), 1);
    EXPECT_EQ(ReadAll(Config("Thunar/uca.xml")).count("<unique-id>zorv-md5-check-verb</unique-id>"), 1);

    ASSERT_TRUE(Succeeded(platform::RemoveFileManagerVerb(kCaptions)));
    for (const QString& folder : {Data("nautilus/scripts"), Data("nemo/scripts"), Config("caja/scripts"),
                                  Data("file-manager/actions")}) {
        EXPECT_TRUE(QDir(folder).isEmpty()) << folder.toStdString();
    }
    const QByteArray thunarLeft = ReadAll(Config("Thunar/uca.xml"));
    EXPECT_FALSE(thunarLeft.contains("zorv-md5"));
    EXPECT_TRUE(thunarLeft.contains("<name>Mine</name>"));
    EXPECT_EQ(QDir(Data("kio/servicemenus")).entryList(QDir::Files).join(","), "someone-else.desktop");
    EXPECT_TRUE(Succeeded(platform::RemoveFileManagerVerb(kCaptions))) << "nothing to remove is no failure";
}

TEST_F(FileManagerVerbTest, PathsThatCannotBeWrittenSafelyAreRefused) {
    const VerbProblems problems = platform::AddFileManagerVerb(kSwedish, kCaptions, u"/opt/a=b/zorv-md5").problems;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].reason, "Invalid argument");
    EXPECT_FALSE(QFile::exists(Data("kio/servicemenus/zorv-md5.desktop")));
}

TEST_F(FileManagerVerbTest, EachPartThatFailsIsNamed) {
    WriteAll(home_.filePath("plain-file"), "");
    qputenv("XDG_DATA_HOME", home_.filePath("plain-file").toLocal8Bit());
    const platform::VerbOutcome outcome = Add();
    const VerbProblems& added = outcome.problems;
    QStringList parts;
    for (const VerbProblem& problem : added) {
        EXPECT_EQ(problem.kind, Kind::System);
        EXPECT_EQ(problem.reason, "Not a directory");
        parts << QString::fromStdString(problem.part);
    }
    EXPECT_EQ(parts.join(","), "Dolphin,GNOME Files,Nemo,PCManFM-Qt");
    EXPECT_TRUE(outcome.partly);
    EXPECT_TRUE(QFile::exists(Config("caja/scripts/Zorv-MD5!"))) << "the parts that can be written are";
}

TEST_F(FileManagerVerbTest, WithoutAHomeNothingIsWritten) {
    for (const char* variable : kVariables) qunsetenv(variable);
    EXPECT_TRUE(OneProblem(Add(), Kind::NoHome, ""));
    EXPECT_FALSE(Add().partly);
    EXPECT_TRUE(OneProblem(platform::RemoveFileManagerVerb(kCaptions), Kind::NoHome, ""));
    qputenv("HOME", "relative/home");
    EXPECT_TRUE(OneProblem(Add(), Kind::NoHome, ""));
}

// Dotfiles kept elsewhere with one link per file (GNU Stow): the verb writes through a link to
// the file it leads to and leaves the link; a link that leads nowhere or to no regular file is
// refused with the reason, and left as it was. So is Thunar's file with a second name (a hard
// link): a new file would part the names, and one written in place could be left half-written.
TEST_F(FileManagerVerbTest, LinksAreWrittenThroughAndKept) {
    const QByteArray usersUca = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action><unique-id>1-1</unique-id></action>\n</actions>\n";
    // Ours as an earlier Add from another place wrote it: both Add and Remove would change it.
    const QByteArray withOurs = QByteArray(usersUca).replace(
        "</actions>", QByteArray::fromStdString(platform::ThunarAction(platform::kThunarActionId, "Zorv-MD5!",
                                                                       "'/old/place' %f", ZORV_APP_ID, "*")) + "</actions>");
    const struct {
        const char* name;
        QString link;
        QByteArray target;  // the file the link leads to; none for a dangling link; "/" for a folder
        bool hard;          // a second name of the file, not a symbolic link
        std::optional<Kind> refused;
    } cases[] = {
        {"Thunar's file", Config("Thunar/uca.xml"), usersUca, false, std::nullopt},
        {"a script of ours", Data("nemo/scripts/Zorv-MD5!"), QByteArray("#!/bin/sh\n# ") + platform::kVerbMark + "\n", false, std::nullopt},
        {"Thunar's file, dangling", Config("Thunar/uca.xml"), {}, false, Kind::DanglingLink},
        {"a service menu, dangling", Data("kio/servicemenus/zorv-md5.desktop"), {}, false, Kind::DanglingLink},
        {"Thunar's file, to a folder", Config("Thunar/uca.xml"), "/", false, Kind::NotARegularFile},
        {"Thunar's file with a second name", Config("Thunar/uca.xml"), withOurs, true, Kind::SeveralNames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dotfiles;
        const QString target = c.target == "/" ? dotfiles.path() : dotfiles.filePath("kept");
        if (!c.target.isEmpty() && c.target != "/") WriteAll(target, c.target);
        QDir().mkpath(QFileInfo(c.link).path());
        QFile::remove(c.link);  // what the case before left
        if (c.hard) {
            ASSERT_EQ(::link(target.toLocal8Bit().constData(), c.link.toLocal8Bit().constData()), 0);
        } else {
            ASSERT_TRUE(QFile::link(target, c.link));
        }
        const auto unlink = qScopeGuard([&c] { QFile::remove(c.link); });
        const auto part = QFileInfo(c.link).path().contains("Thunar") ? "Thunar" : QFileInfo(c.link).path().contains("kio") ? "Dolphin" : "Nemo";
        for (const bool adding : {true, false}) {
            const platform::VerbOutcome outcome = adding ? Add() : platform::RemoveFileManagerVerb(kCaptions);
            if (c.refused) {
                EXPECT_TRUE(OneProblem(outcome, *c.refused, part)) << (adding ? "Add" : "Remove");
                EXPECT_TRUE(outcome.partly);
                if (c.hard) {
                    struct stat info {};
                    EXPECT_EQ(::stat(target.toLocal8Bit().constData(), &info), 0);
                    EXPECT_EQ(info.st_nlink, 2u) << "still one file under both names";
                    EXPECT_EQ(ReadAll(c.link), c.target);
                } else {
                    EXPECT_EQ(QFileInfo(c.link).symLinkTarget(), target);
                    EXPECT_EQ(QFileInfo::exists(target), c.target == "/");
                }
                continue;
            }
            EXPECT_TRUE(Succeeded(outcome));
            EXPECT_TRUE(QFileInfo(c.link).isSymLink() || (!adding && part != std::string("Thunar")));
            if (part == std::string("Thunar")) {
                EXPECT_EQ(ReadAll(target).contains("zorv-md5-verb"), adding);
                if (!adding) {
                    EXPECT_EQ(ReadAll(target), c.target) << "the user's bytes given back";
                }
            } else if (adding) {
                EXPECT_TRUE(ReadAll(target).startsWith("#!/bin/sh\n# Zorv-MD5 verb")) << "written through the link";
                EXPECT_TRUE(ReadAll(target).contains("start()"));
            } else {
                EXPECT_FALSE(QFileInfo::exists(c.link) || QFileInfo(c.link).isSymLink()) << "the link is taken away";
                EXPECT_TRUE(QFileInfo::exists(target)) << "the file it led to is the user's";
            }
        }
    }
}

// Thunar reads its actions at its start only: Add and Remove say when one of the user's runs.
TEST_F(FileManagerVerbTest, ARunningThunarIsTold) {
    EXPECT_FALSE(Add().thunarRunning);
    const QString thunar = folder_.filePath("thunar");
    ASSERT_TRUE(QFile::copy("/bin/sleep", thunar));
    QProcess running;
    running.start(thunar, {"600"});
    ASSERT_TRUE(running.waitForStarted());
    const auto stop = qScopeGuard([&running] {
        running.kill();
        running.waitForFinished();
    });
    EXPECT_FALSE(Add().thunarRunning) << "Thunar's file unchanged: nothing for it to read again";
    const platform::VerbOutcome removed = platform::RemoveFileManagerVerb(kCaptions);
    EXPECT_TRUE(Succeeded(removed));
    EXPECT_TRUE(removed.thunarRunning);
    EXPECT_TRUE(Add().thunarRunning);
}

// The verb that makes a list takes the whole selection, files and folders, to one start of the
// program, every name whole, in every file manager that can offer it.
TEST_F(FileManagerVerbTest, MakeListVerbGivesTheWholeSelectionToOneStart) {
    ASSERT_TRUE(Succeeded(Add()));
    const QStringList names = {"50%off.iso", "line\nbreak.txt", "it's a folder", "$HOME `id` back\\slash.txt", "åäö"};
    QStringList paths;
    for (const QString& name : names) {
        if (name.contains("folder")) {
            QDir(folder_.path()).mkpath(name);
        } else {
            MakeFile(name);
        }
        paths << folder_.filePath(name);
    }
    const QList<QStringList> oneStart{QStringList{"--sum-window"} + paths};
    const QString launcher = QStringLiteral(ZORV_TEST_SOURCE_DIR "/glib_launch_script.py");
    const struct {
        QString script;
        const char* prefix;
    } fileManagers[] = {{Data("nautilus/scripts/Zorv-MD5 make list!"), "NAUTILUS"},
                        {Data("nemo/scripts/Zorv-MD5 make list!"), "NEMO"},
                        {Config("caja/scripts/Zorv-MD5 make list!"), "CAJA"}};
    for (const auto& [script, prefix] : fileManagers) {
        EXPECT_EQ(Launch("/usr/bin/python3", QStringList{launcher, script, folder_.path(), prefix} + names), oneStart) << prefix;
    }
    const QString thunar = ThunarCommand(Config("Thunar/uca.xml"), platform::kThunarMakeListActionId);
    EXPECT_EQ(LaunchCommandLine(thunar, paths), oneStart) << "Thunar: " << thunar.toStdString();
    const QString action = Data("file-manager/actions/zorv-md5-make-list.desktop");
    EXPECT_EQ(LaunchCommandLine(KeyFileValue(action, "X-Action-Profile digest", "Exec"), paths), oneStart) << "PCManFM-Qt";
    // Offered on folders and on several files at once.
    const QByteArray uca = ReadAll(Config("Thunar/uca.xml"));
    const qsizetype ours = uca.indexOf("<unique-id>zorv-md5-make-list-verb</unique-id>");
    ASSERT_GE(ours, 0) << uca.toStdString();
    const QByteArray makeList = uca.mid(ours, uca.indexOf("</action>", ours) - ours);
    EXPECT_TRUE(makeList.contains("<range></range>") && makeList.contains("<directories/>")) << makeList.toStdString();
    EXPECT_EQ(KeyFileValue(action, "X-Action-Profile digest", "MimeTypes"), "all/all;");
    EXPECT_EQ(KeyFileValue(action, "X-Action-Profile digest", "SelectionCount"), ">0");
    const QString dolphin = Data("kio/servicemenus/zorv-md5-make-list.desktop");
    EXPECT_EQ(KeyFileValue(dolphin, "Desktop Entry", "MimeType"), "all/all;");
    EXPECT_TRUE(KeyFileValue(dolphin, "Desktop Action digest", "Exec").endsWith(" --sum-window %F"));

    ASSERT_TRUE(Succeeded(platform::RemoveFileManagerVerb(kCaptions)));
    for (const QString& gone : {fileManagers[0].script, fileManagers[1].script, fileManagers[2].script, action, dolphin}) {
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
    }
    EXPECT_FALSE(ReadAll(Config("Thunar/uca.xml")).contains("zorv-md5")) << "every action of ours taken away";
}

}  // namespace
