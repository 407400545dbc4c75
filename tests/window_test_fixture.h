// SPDX-License-Identifier: MIT
// The shared fixture of the window tests, one test program per workflow of the window.
#pragma once

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "text/language.h"
#include "text/text_helpers.h"
#include "jobs/digest_drivers.h"
#include "gui/main_window.h"
#include "modal_answerer.h"
#include "platform/qt/application.h"
#include "platform/qt/command_line.h"
#include "private_home.h"
#include "read_all.h"
#include "window_access.h"

inline const QString kAbcDigest = QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
inline const QString kEmptyDigest = QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");

// Types the name into Qt's own file dialog and presses Enter, as a user would.
inline void TypeIntoFileDialog(QFileDialog* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

inline QColor TextColor(QWidget* widget, QPalette::ColorRole role) { return widget->palette().color(role); }

// Records every percentage the window is given, with the window's state as it takes each, and
// every caption the window shows.
class ProgressWatcher : public QObject {
public:
    explicit ProgressWatcher(TfrmMainTestAccess* window) : window_(window) {
        // Queued after the window's own handler, on the window's thread.
        connect(window->digestJob_, &FileDigestJob::progress, this, [this](std::uint64_t, int percent) {
            percents << percent;
            busyEachTime = busyEachTime && !window_->btnCalculate->isEnabled() && !window_->txtText->isEnabled() &&
                           QGuiApplication::overrideCursor() != nullptr;
        });
        connect(window, &QWidget::windowTitleChanged, this, [this](const QString& title) { captions << title; });
    }
    QList<qintptr> percents;
    QStringList captions;
    bool busyEachTime = true;

private:
    TfrmMainTestAccess* window_;
};

// Runs `action` on the window's thread with each percentage as the digest reports it, while the
// digest waits for it: what the action does (a file changed, a key pressed) comes exactly there.
class OnProgress : public QObject {
public:
    OnProgress(TfrmMainTestAccess* window, std::function<void(qintptr percent)> action) : action_(std::move(action)) {
        connect(window->digestJob_, &FileDigestJob::progress, this, [this, window](std::uint64_t, int percent) {
            QMetaObject::invokeMethod(window, [this, percent] { action_(percent); }, Qt::BlockingQueuedConnection);
        }, Qt::DirectConnection);
    }

private:
    std::function<void(qintptr)> action_;
};

// Presses Ctrl+Q in the window when the digest reports `percent`.
class QuitAtProgress : public OnProgress {
public:
    QuitAtProgress(TfrmMainTestAccess* window, qintptr percent)
        : OnProgress(window, [window, percent](qintptr reported) {
              if (reported == percent) QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
          }) {}
};

// What every window test needs: a scratch folder, files in it, and a fresh window.
class WindowTestFixture : public QObject {
protected:
    QTemporaryDir folder_;

    QString MakeFile(const QString& name, const QByteArray& content) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    // A fresh window as the program start makes it, with the given command line.
    std::unique_ptr<TfrmMainTestAccess> Open(const QStringList& arguments) {
        SetLanguageSwitch(LanguageSwitchOf(arguments));
        platform::SetApplicationTitle(QStringLiteral("MD5 " ZORV_VERSION));
        auto window = std::make_unique<TfrmMainTestAccess>(arguments);
        window->show();
        window->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(window.get())); }();
        return window;
    }

    void Type(QWidget* widget, const QString& text) {
        widget->setFocus();
        QTest::keyClicks(widget, text);
    }

    // Qt's own file dialog, which a test can drive (a native one cannot be).
    static void InitTestCase() {
        UsePrivateHome();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }
};
