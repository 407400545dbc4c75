// SPDX-License-Identifier: MIT
// The File menu's verb commands, as the window reports them.
#include "window_test_fixture.h"

class FileManagerIntegrationTest : public WindowTestFixture {
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void cleanup() { Cleanup(); }

    void integrationReportsOnlyRealSuccess() {
        QTemporaryDir data;
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([saved] { qputenv("XDG_DATA_HOME", saved); });
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        ModalAnswerer answerer;
        {
            auto w = Open({"/ENGLISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("Integration with Windows has been added/updated."));
            QCOMPARE(answerer.seen.last().caption, QStringLiteral("Information"));
            QVERIFY(QFile::exists(data.filePath("nautilus/scripts/Zorv-MD5!")));
        }
        {
            auto w = Open({"/SWEDISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("Integreringen med Windows har lagts till/uppdaterats."));
            QFile entry(data.filePath("applications/zorv-md5-verb.desktop"));
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QVERIFY(entry.readAll().contains("\nName=MD5!\n"));
            QVERIFY(entry.exists());
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileRemoveIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("Integreringen med Windows har tagits bort."));
            QVERIFY(!QFile::exists(data.filePath("applications/zorv-md5-verb.desktop")));
            QVERIFY(!QFile::exists(data.filePath("nautilus/scripts/Zorv-MD5!")));
        }
        {
            // A data folder that is a plain file: nothing can be written, and the user is told so.
            QFile(data.filePath("plain")).open(QIODevice::WriteOnly);
            qputenv("XDG_DATA_HOME", data.filePath("plain").toLocal8Bit());
            auto w = Open({"/ENGLISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("The integration with Windows could not be changed. Not a directory"));
            QCOMPARE(answerer.seen.last().icon, QMessageBox::Critical);
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileRemoveIntegration->trigger();
            QCOMPARE(answerer.seen.last().caption, QStringLiteral("Error"));
        }
    }
};

QTEST_MAIN(FileManagerIntegrationTest)
#include "file_manager_integration_test.moc"
