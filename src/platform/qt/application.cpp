// SPDX-License-Identifier: MIT
#include "platform/qt/application.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSplitter>
#include <QTranslator>
#include <QTreeView>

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

// The Swedish of Qt's own texts that its catalogue lacks, whatever their disambiguation.
class OwnQtTextsTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    void SetTexts(const std::vector<QtTextTranslation>& texts) {
        texts_.clear();
        for (const QtTextTranslation& text : texts) {
            texts_.insert({QString::fromLatin1(text.context), text.english.toString()}, text.swedish.toString());
        }
    }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        return texts_.value({QString::fromLatin1(context), QString::fromUtf8(sourceText)});
    }
    bool isEmpty() const override { return texts_.isEmpty(); }

private:
    QHash<std::pair<QString, QString>, QString> texts_;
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

bool UseQtTranslations(bool swedish, const std::vector<QtTextTranslation>& ours) {
    static QTranslator* catalogue = nullptr;
    static OwnQtTextsTranslator* own = nullptr;
    static bool catalogueLoaded = false;
    if (own != nullptr) {
        QCoreApplication::removeTranslator(catalogue);
        QCoreApplication::removeTranslator(own);
    }
    if (!swedish) return true;
    if (own == nullptr) {
        catalogue = new QTranslator(QCoreApplication::instance());
#if defined(Q_OS_WIN)
        const QString catalogues = QStringLiteral(":/translations");  // built in: see CMakeLists.txt
#else
        const QString catalogues = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
        catalogueLoaded = catalogue->load(QStringLiteral("qt_sv"), catalogues);
        own = new OwnQtTextsTranslator(QCoreApplication::instance());
    }
    own->SetTexts(ours);
    // The one installed last is asked first.
    if (catalogueLoaded) QCoreApplication::installTranslator(catalogue);
    QCoreApplication::installTranslator(own);
    return catalogueLoaded;
}

bool ExecuteOpenDialog(QWidget* parent, const QString& title, const QString& filter, bool swedish, QString& fileName) {
    // Qt names file types (and folders in a desktop's dialog) in the default locale's language,
    // Qt's English until told: the dialog's words follow the program's language. Set before the
    // dialog starts its thread that reads the folder, and back once that thread has ended.
    const QLocale previousLocale;
    if (swedish) QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(previousLocale); });
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("odOpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(filter);
    const QFileInfo named(fileName);
    if (!fileName.isEmpty() && named.absoluteDir().exists()) {
        dialog.setDirectory(named.absolutePath());
        if (named.isFile()) dialog.selectFile(named.fileName());
    } else {
        dialog.setDirectory(QDir::currentPath());
    }
    // Qt's own dialog sizes its columns for "128.88 GB" and "mp3Folder": a Swedish type such as
    // "rå cd-skivavbild" is cut. Once the folder is read, the columns fit what they show and the
    // name takes the rest.
    if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        if (auto* model = dialog.findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"))) {
            auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
            QObject::connect(model, &QFileSystemModel::directoryLoaded, files, [files, splitter] {
                files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
                for (int column = 1; column < files->header()->count(); ++column) files->resizeColumnToContents(column);
                // The places beside them as wide as "Computer" and a folder's name need.
                if (QList<int> sizes = splitter ? splitter->sizes() : QList<int>(); sizes.size() == 2 && sizes[0] < 150) {
                    sizes[1] -= 150 - sizes[0];
                    sizes[0] = 150;
                    splitter->setSizes(sizes);
                }
            });
        }
        dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 460)));
    }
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
