// SPDX-License-Identifier: MIT
// The File menu's verb commands, as the window reports them.
#include <unistd.h>

#include "platform/os/thunar_actions.h"
#include "project_info.h"
#include "window_test_fixture.h"

class FileManagerIntegrationTest : public WindowTestFixture {
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }

    void integrationReportsOnlyRealSuccess() {
        QTemporaryDir data;
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([saved] { qputenv("XDG_DATA_HOME", saved); });
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        {
            auto w = Open({"/SWEDISH"});
            QCOMPARE(w->mnuMainFileAddUpdateIntegration->text(), QStringLiteral("&Lägg till/uppdatera integrering med filhanterarna"));
            QCOMPARE(w->mnuMainFileRemoveIntegration->text(), QStringLiteral("&Ta bort integrering med filhanterarna"));
        }
        ModalAnswerer answerer;
        {
            auto w = Open({"/ENGLISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("Integration with the file managers has been added/updated."));
            QCOMPARE(answerer.seen.last().caption, QStringLiteral("Information"));
            QVERIFY(QFile::exists(data.filePath("nautilus/scripts/Zorv-MD5!")));
            QCOMPARE(w->mnuMainFileAddUpdateIntegration->text(), QStringLiteral("&Add/update integration with the file managers"));
            QCOMPARE(w->mnuMainFileRemoveIntegration->text(), QStringLiteral("&Remove integration with the file managers"));
        }
        {
            auto w = Open({"/SWEDISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("Integreringen med filhanterarna har lagts till/uppdaterats."));
            QVERIFY(ReadAll(data.filePath("kio/servicemenus/zorv-md5.desktop")).contains("\nName=MD5!\n"));
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileRemoveIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("Integreringen med filhanterarna har tagits bort."));
            QVERIFY(!QFile::exists(data.filePath("kio/servicemenus/zorv-md5.desktop")));
            QVERIFY(!QFile::exists(data.filePath("nautilus/scripts/MD5!")));
        }
        {
            // A script of the user's where ours would go, and a data folder that is a plain file:
            // the box says the rest was done, and names each part that failed, with its file and
            // the reason.
            const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
            QDir().mkpath(config + "/caja/scripts");
            QFile users(config + "/caja/scripts/Zorv-MD5!");
            QVERIFY(users.open(QIODevice::WriteOnly));
            users.write("#!/bin/sh\n");
            users.close();
            const auto removeUsers = qScopeGuard([&users] { users.remove(); });
            QFile(data.filePath("plain")).open(QIODevice::WriteOnly);
            qputenv("XDG_DATA_HOME", data.filePath("plain").toLocal8Bit());
            auto w = Open({"/ENGLISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileAddUpdateIntegration->trigger();
            const QString plain = data.filePath("plain");
            QCOMPARE(answerer.seen.last().text,
                     "Integration with the file managers has been added/updated, except for the parts below:\n\n"
                     "Dolphin: " + plain + "/kio: Not a directory\n"
                     "GNOME Files: " + plain + "/nautilus: Not a directory\n"
                     "Nemo: " + plain + "/nemo: Not a directory\n"
                     "Caja: " + config + "/caja/scripts/Zorv-MD5!: The file was not written by Zorv-MD5, so it was left as it was.\n"
                     "PCManFM-Qt: " + plain + "/file-manager: Not a directory");
            QCOMPARE(answerer.seen.last().icon, QMessageBox::Critical);
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileRemoveIntegration->trigger();
            QCOMPARE(answerer.seen.last().caption, QStringLiteral("Error"));
            QVERIFY(answerer.seen.last().text.startsWith(
                "Integration with the file managers has been removed, except for the parts below:\n\nCaja: "));
            // In Swedish too.
            auto s = Open({"/SWEDISH"});
            answerer.Press(QMessageBox::Ok);
            s->mnuMainFileRemoveIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, "Integreringen med filhanterarna har tagits bort, utom delarna nedan:\n\nCaja: " + config +
                                                    "/caja/scripts/Zorv-MD5!: Filen skrevs inte av Zorv-MD5 och lämnades orörd.");
        }
        {
            // Nothing could be done at all: the headline of a failure.
            const QByteArray home = qgetenv("HOME");
            const QByteArray config = qgetenv("XDG_CONFIG_HOME");
            const auto restoreHome = qScopeGuard([home, config] {
                qputenv("HOME", home);
                qputenv("XDG_CONFIG_HOME", config);
            });
            qputenv("HOME", "relative");
            qunsetenv("XDG_DATA_HOME");
            qunsetenv("XDG_CONFIG_HOME");
            auto w = Open({"/ENGLISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileRemoveIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, "The integration with the file managers could not be changed.\n\n"
                                                "There is no home folder to write into: HOME is not set.");
        }
    }

    // What only Thunar's file can be, in the box with the file's path, in the user's language:
    // an action of ours the user changed (it stays theirs), entities in its document type, a
    // second name (a hard link). Each is left as it was.
    void thunarFileLeftAsItWasIsTold() {
        QTemporaryDir folder;
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([config] { qputenv("XDG_CONFIG_HOME", config); });
        qputenv("XDG_CONFIG_HOME", folder.filePath("config").toLocal8Bit());
        const QString uca = folder.filePath("config/Thunar/uca.xml");
        QVERIFY(QDir().mkpath(QFileInfo(uca).path()));
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        const QByteArray changedOurs =
            head + "<actions>\n" +
            QByteArray::fromStdString(platform::ThunarAction(platform::kThunarActionId, "Zorv-MD5!",
                                                             "'/opt/zorv-md5' --my-own %f", ZORV_APP_ID, "*")) +
            "</actions>\n";
        const struct {
            const char* row;
            QByteArray file;
            bool secondName;
            const char* language;
            bool adding;
            QString text;
        } cases[] = {
            {"changed in Thunar", changedOurs, false, "/ENGLISH", true,
             "Integration with the file managers has been added/updated, except for the parts below:\n\nThunar: " + uca +
                 ": The action \"Zorv-MD5!\" is no longer as Zorv-MD5 wrote it (it was changed in Thunar or by hand), so "
                 "it is yours now and was left as it was. Thunar's Edit > Configure custom actions can delete it."},
            {"changed in Thunar, in Swedish", changedOurs, false, "/SWEDISH", false,
             "Integreringen med filhanterarna har tagits bort, utom delarna nedan:\n\nThunar: " + uca +
                 ": Åtgärden \"Zorv-MD5!\" är inte längre som Zorv-MD5 skrev den (den har ändrats i Thunar eller för "
                 "hand), så den är din nu och lämnades orörd. Thunars Redigera > Konfigurera anpassade åtgärder kan ta "
                 "bort den."},
            {"a document type", head + "<!DOCTYPE actions [<!ENTITY x \"\">]>\n<actions>&x;</actions>\n", false,
             "/ENGLISH", false,
             "Integration with the file managers has been removed, except for the parts below:\n\nThunar: " + uca +
                 ": The file's document type (<!DOCTYPE>) declares entities or names a DTD, which Thunar does not "
                 "read, so it was left as it was."},
            {"a second name", head + "<actions>\n</actions>\n", true, "/SWEDISH", true,
             "Integreringen med filhanterarna har lagts till/uppdaterats, utom delarna nedan:\n\nThunar: " + uca +
                 ": Filen har flera namn (hårda länkar), som en ny fil i dess ställe skulle skilja från den, och "
                 "lämnades orörd."},
        };
        ModalAnswerer answerer;
        for (const auto& c : cases) {
            QFile::remove(uca);
            QFile::remove(uca + ".other");
            QFile file(uca);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(c.file);
            file.close();
            if (c.secondName) QCOMPARE(::link(uca.toLocal8Bit().constData(), (uca + ".other").toLocal8Bit().constData()), 0);
            auto w = Open({c.language});
            answerer.Press(QMessageBox::Ok);
            (c.adding ? w->mnuMainFileAddUpdateIntegration : w->mnuMainFileRemoveIntegration)->trigger();
            QVERIFY2(answerer.seen.last().text == c.text, qPrintable(QStringLiteral("%1:\n%2").arg(c.row, answerer.seen.last().text)));
            QCOMPARE(answerer.seen.last().icon, QMessageBox::Critical);
            // Ours that were missing may have been put in beside, before the root's end.
            QVERIFY(ReadAll(uca).startsWith(c.file.left(c.file.lastIndexOf("</actions>"))));
        }
    }

    // A Thunar of the user's that runs reads its actions again only when it starts: the box
    // says how to restart it, in the user's language.
    void runningThunarIsTold() {
        QTemporaryDir folder;
        // A configuration of its own, so that Add surely changes Thunar's actions.
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([config] { qputenv("XDG_CONFIG_HOME", config); });
        qputenv("XDG_CONFIG_HOME", folder.filePath("config").toLocal8Bit());
        const QString thunar = folder.filePath("thunar");
        QVERIFY(QFile::copy("/bin/sleep", thunar));
        QProcess running;
        running.start(thunar, {"600"});
        QVERIFY(running.waitForStarted());
        const auto stop = qScopeGuard([&running] {
            running.kill();
            running.waitForFinished();
        });
        ModalAnswerer answerer;
        const struct {
            const char* language;
            QString text;
        } languages[] = {
            {"/ENGLISH",
             "Integration with the file managers has been added/updated.\n\nThunar is running and sees the change only "
             "when it starts again: quit it with the command thunar -q. Do not edit Thunar's custom actions before that, "
             "or it writes its old list back."},
            {"/SWEDISH",
             "Integreringen med filhanterarna har tagits bort.\n\nThunar körs och ser ändringen först när det startar om: "
             "avsluta det med kommandot thunar -q. Ändra inte Thunars anpassade åtgärder innan dess, då skriver det "
             "tillbaka sin gamla lista."},
        };
        for (const auto& language : languages) {
            auto w = Open({language.language});
            answerer.Press(QMessageBox::Ok);
            (language.text.contains("bort") ? w->mnuMainFileRemoveIntegration : w->mnuMainFileAddUpdateIntegration)->trigger();
            QCOMPARE(answerer.seen.last().text, language.text);
        }
    }
};

QTEST_MAIN(FileManagerIntegrationTest)
#include "file_manager_integration_test.moc"
