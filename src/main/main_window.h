// SPDX-License-Identifier: MIT
// The one window of the program. Its left column digests a file, its right column the typed
// text; the handlers below carry every workflow, and the controls hold all of their state.
// Progress reaches the window as the posted message WM_DIGESTPROGRESS while FileDigest runs
// inside btnCalculateClick, so the window stays alive through nested message processing.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>

#include <cstdint>

#include "platform/qt/controls.h"

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window from its layout (Swedish captions), then runs FormCreate.
    explicit TfrmMain(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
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
    // Escape while a file is digested: enabled only then.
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
    void txtTextKeyDown(int key, platform::TShiftState shift);
    void txtTextChange();
    void txtTextMD5ValueCompareChange();
    void txtMD5ValueKeyDown(int key, platform::TShiftState shift);
    void txtMD5ValueCompareKeyDown(int key, platform::TShiftState shift);
    void mnuMainFileAddUpdateIntegrationClick();
    void mnuMainFileRemoveIntegrationClick();
    void WMDigestProgress(std::intptr_t wParam, std::intptr_t lParam);

    void CreateMenus();
    void CreateFileColumn();
    void CreateTextColumn();
    void ConnectHandlers();
    void SetTabOrder();
    void SetEnglishCaptions();
    // Each field named by its label (its buddy) and described in the language of the moment.
    void DescribeFields();
    void CommandLineStart();
    QList<QWidget*> BusySet() const;
    void FlipBusySet();
    void ReturnToRest();
    void ChooseFile(const QString& fileName);
    void SaveFailed(const QString& reason);
    // Focus with the caret after the last character and nothing selected.
    static void PutCaretAfterText(platform::TEdit* field);

    QWidget* client_;
};

// The one instance, made by the program start.
extern TfrmMain* frmMain;
