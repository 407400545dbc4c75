// SPDX-License-Identifier: MIT
// The one window of the program. Its left column digests a file, its right column the typed
// text; the handlers below carry every workflow, and the controls hold their state. A file
// digest runs on a thread of its own (FileDigestJob): its progress reaches WMDigestProgress and
// its result FileDigestFinished as queued signals, so the window answers throughout and no
// handler runs a nested event loop. The window's mode (at rest, digesting) is set in one place.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

#include <cstdint>

#include "jobs/file_check.h"
#include "platform/qt/controls.h"

class FileDigestJob;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window from its layout (Swedish captions), then runs FormCreate, whose
    // command-line start reads `arguments` (the program's, after its own path, as given).
    explicit TfrmMain(QStringList arguments = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Another client destroyed the window (not a request to close it).
    void FormDestroyedByOthers();
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Tests and the benchmark reach the controls and handlers through it (tests/window_access.h).
    friend class TfrmMainTestAccess;

    // The controls, in the order of the layout.
    QPushButton* btnCalculate;
    QLabel* lblStatus;
    platform::TEdit* txtMD5ValueCompare;
    QLabel* lblMD5ValueCompare;
    platform::TEdit* txtMD5Value;
    QLabel* lblMD5Value;
    QPushButton* btnBrowse;
    platform::TEdit* txtFileName;
    QLabel* lblFileName;
    QLabel* lblTextStatus;
    platform::TEdit* txtTextMD5ValueCompare;
    QLabel* lblTextMD5ValueCompare;
    platform::TEdit* txtTextMD5Value;
    QLabel* lblTextMD5Value;
    platform::TMemo* txtText;
    QLabel* lblText;
    QMenu* mnuMainFile;
    QAction* mnuMainFileAddUpdateIntegration;
    QAction* mnuMainFileRemoveIntegration;
    QAction* mnuMainFileBreak1;
    QAction* mnuMainFileQuit;
    QMenu* mnuMainHelp;
    QAction* mnuMainHelpAbout;
    // Escape while a file is digested, or while Calculate is down before its click.
    QAction* actStopDigest;
    // The open dialog's properties; the dialog itself exists while it runs.
    QString odOpenDialogTitle;
    QString odOpenDialogFilter;

    QWidget* ClientArea() const { return client_; }

    void FormCreate();
    void FormPaint();
    void mnuMainFileQuitClick();
    void mnuMainHelpAboutClick();
    void btnCalculateClick();
    void btnBrowseClick();
    void txtMD5ValueCompareChange();
    void txtTextKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void txtTextChange();
    void txtTextMD5ValueCompareChange();
    void txtMD5ValueKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void txtMD5ValueCompareKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void mnuMainFileAddUpdateIntegrationClick();
    void mnuMainFileRemoveIntegrationClick();
    void WMDigestProgress(std::intptr_t wParam, std::intptr_t lParam);
    void FileDigestFinished(std::uint64_t digest, const FileCheck& check);
    void actStopDigestExecute();

    void CreateMenus();
    void CreateFileColumn();
    void CreateTextColumn();
    void ConnectHandlers();
    void SetTabOrder();
    void SetEnglishCaptions();
    // Each field named by its label (its buddy) and described in the language of the moment, and
    // the keys told in tooltips.
    void DescribeFields();
    // The read-only digest fields' colours, from the scheme of the moment.
    void FollowPalette();
    void CommandLineStart();
    // The controls a file digest disables.
    QList<QWidget*> BusySet() const;
    enum class Mode { AtRest, Digesting };
    // The controls, the pointer, the caption and Escape, set together for the mode.
    void SetMode(Mode mode);
    void ChooseFile(const QString& fileName);
    void SaveFailed(const QString& reason);
    // Focus with the caret after the last character and nothing selected.
    static void PutCaretAfterText(platform::TEdit* field);

    const QStringList arguments_;
    QWidget* client_;
    Mode mode_ = Mode::AtRest;
    FileDigestJob* digestJob_;
    std::uint64_t digest_ = 0;  // the number of the digest the window waits for
    bool stopBeforeClick_ = false;  // Escape came between the press of Calculate and its click
    std::uint32_t digestStart_ = 0;
    bool closed_ = false;  // a digest's late result changes nothing then
};
