// SPDX-License-Identifier: MIT
#include "platform/qt/application.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/os/text_encoding.h"
#include "platform/qt/file_url.h"

#if defined(Q_OS_LINUX)
#include <unistd.h>
#endif

namespace platform {
namespace {

// Qt's standard buttons (Cancel in a file dialog) in the language of the given texts.
class StandardButtonTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    void SetTexts(const QHash<QString, QString>& texts) { texts_ = texts; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (qstrcmp(context, "QPlatformTheme") != 0) return QString();
        return texts_.value(QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return texts_.isEmpty(); }

private:
    QHash<QString, QString> texts_;
};

}  // namespace

QString ApplicationTitle() { return QCoreApplication::applicationName(); }

// Only the name: Qt appends the display name to every window title that does not end with it
// (on X11 and Wayland), so a box captioned "Fel" would read "Fel — MD5 1.20".
void SetApplicationTitle(const QString& title) { QCoreApplication::setApplicationName(title); }

QString ExeName() {
#if defined(Q_OS_LINUX)
    // The link's bytes, so that a folder whose name is not UTF-8 keeps them (Qt would put U+FFFD).
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof path) {
        return QString::fromStdU16String(DecodeFileName(std::string(path, static_cast<std::size_t>(length))));
    }
#endif
    return QCoreApplication::applicationFilePath();
}

bool UseQtTranslations(bool swedish, const QHash<QString, QString>& standardButtons) {
    static QTranslator* catalogue = nullptr;
    static StandardButtonTranslator* buttons = nullptr;
    static bool installed = false;
    if (installed) {
        QCoreApplication::removeTranslator(catalogue);
        QCoreApplication::removeTranslator(buttons);
        installed = false;
    }
    if (!swedish) return true;
    if (catalogue == nullptr) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QStringLiteral("qt_sv"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete translator;
            return false;
        }
        catalogue = translator;
        buttons = new StandardButtonTranslator(QCoreApplication::instance());
    }
    buttons->SetTexts(standardButtons);
    installed = QCoreApplication::installTranslator(catalogue) && QCoreApplication::installTranslator(buttons);
    return installed;
}

bool ExecuteOpenDialog(QWidget* parent, const QString& title, const QString& filter, QString& fileName) {
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("odOpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return false;
    // From the URL, which a desktop dialog fills with the name's bytes, so none is lost.
    fileName = QDir::toNativeSeparators(LocalFileOfUrl(dialog.selectedUrls().constFirst()));
    return true;
}

namespace {

// Watches the X events Qt receives for the destruction of one window.
class DestroyWatch : public QObject, public QAbstractNativeEventFilter {
public:
    DestroyWatch(QWidget* window, std::function<void()> destroyed)
        : QObject(window), window_(window), destroyed_(std::move(destroyed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DestroyWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        if (eventType != "xcb_generic_event_t" || !destroyed_) return false;
        // DestroyNotify as the X protocol lays it out: code 17 (the top bit marks a sent event),
        // then the window told, at byte 4, and the window destroyed, at byte 8.
        constexpr std::uint8_t kDestroyNotify = 17;
        const auto* bytes = static_cast<const unsigned char*>(message);
        if ((bytes[0] & 0x7f) != kDestroyNotify) return false;
        std::uint32_t destroyedWindow = 0;
        std::memcpy(&destroyedWindow, bytes + 8, sizeof destroyedWindow);
        if (!window_->windowHandle() || destroyedWindow != window_->winId()) return false;
        // Called from the event loop, not from inside the filter, which Qt runs while dispatching.
        QMetaObject::invokeMethod(this, std::exchange(destroyed_, nullptr), Qt::QueuedConnection);
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> destroyed_;
};

}  // namespace

void WhenDestroyedByOthers(QWidget* window, std::function<void()> destroyed) {
    new DestroyWatch(window, std::move(destroyed));
}

}  // namespace platform
