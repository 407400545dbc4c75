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

#include "common/language.h"
#include "common/text_helpers.h"
#include "digest/digest_drivers.h"
#include "main/main_window.h"
#include "modal_answerer.h"
#include "platform/qt/application.h"
#include "platform/qt/command_line.h"
#include "platform/qt/messages.h"
#include "private_home.h"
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

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records every progress message the window receives with the window's state at each, and
// every caption the window shows.
class ProgressWatcher : public QObject {
public:
    explicit ProgressWatcher(TfrmMainTestAccess* window) : window_(window) {
        window->installEventFilter(this);
        connect(window, &QWidget::windowTitleChanged, this, [this](const QString& title) { captions << title; });
    }
    QList<qintptr> percents;
    QStringList captions;
    bool busyEachTime = true;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == platform::WindowMessageEvent::EventType()) {
            percents << static_cast<platform::WindowMessageEvent*>(event)->wParam();
            busyEachTime = busyEachTime && !window_->btnCalculate->isEnabled() && !window_->txtText->isEnabled() &&
                           QGuiApplication::overrideCursor() != nullptr;
        }
        return false;
    }

private:
    TfrmMainTestAccess* window_;
};

// Runs `action` with the percentage of each progress message, before the window handles it.
class OnProgress : public QObject {
public:
    explicit OnProgress(std::function<void(qintptr percent)> action) : action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == platform::WindowMessageEvent::EventType()) {
            action_(static_cast<platform::WindowMessageEvent*>(event)->wParam());
        }
        return false;
    }

private:
    std::function<void(qintptr)> action_;
};

// Presses Ctrl+Q in whichever window receives the progress message of `percent`.
class QuitAtProgress : public QObject {
public:
    explicit QuitAtProgress(qintptr percent) : percent_(percent) {}
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == platform::WindowMessageEvent::EventType() &&
            static_cast<platform::WindowMessageEvent*>(event)->wParam() == percent_) {
            QTest::keyClick(static_cast<QWidget*>(receiver), Qt::Key_Q, Qt::ControlModifier);
        }
        return false;
    }

private:
    qintptr percent_;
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
        platform::SetCommandLine(arguments);
        platform::SetApplicationTitle(QStringLiteral("MD5 1.20"));
        platform::SetApplicationTerminated(false);
        auto window = std::make_unique<TfrmMainTestAccess>();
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
    static void Cleanup() { platform::SetApplicationTerminated(false); }
};
