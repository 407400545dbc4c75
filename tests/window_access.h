// SPDX-License-Identifier: MIT
// The window as tests and the benchmark reach it: its controls and handlers are private to the
// program, and this friend publishes them, nothing more.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "gui/file_digest_job.h"
#include "gui/main_window.h"

class TfrmMainTestAccess : public TfrmMain {
public:
    using TfrmMain::TfrmMain;

    using TfrmMain::btnBrowse;
    using TfrmMain::btnCalculate;
    using TfrmMain::lblFileName;
    using TfrmMain::lblMD5Value;
    using TfrmMain::lblMD5ValueCompare;
    using TfrmMain::lblStatus;
    using TfrmMain::lblText;
    using TfrmMain::lblTextMD5Value;
    using TfrmMain::lblTextMD5ValueCompare;
    using TfrmMain::lblTextStatus;
    using TfrmMain::mnuMainFile;
    using TfrmMain::mnuMainFileAddUpdateIntegration;
    using TfrmMain::mnuMainFileBreak1;
    using TfrmMain::mnuMainFileQuit;
    using TfrmMain::mnuMainFileRemoveIntegration;
    using TfrmMain::mnuMainHelp;
    using TfrmMain::mnuMainHelpAbout;
    using TfrmMain::odOpenDialogFilter;
    using TfrmMain::odOpenDialogTitle;
    using TfrmMain::txtFileName;
    using TfrmMain::txtMD5Value;
    using TfrmMain::txtMD5ValueCompare;
    using TfrmMain::txtText;
    using TfrmMain::txtTextMD5Value;
    using TfrmMain::txtTextMD5ValueCompare;

    using TfrmMain::btnBrowseClick;
    using TfrmMain::ClientArea;
    using TfrmMain::txtTextChange;
    using TfrmMain::WMDigestProgress;
    using TfrmMain::digestJob_;

    bool Resting() const { return mode_ == Mode::AtRest; }
    // The click, and the digest it starts to its end, with the box that ends it: the event loop
    // runs meanwhile, as it does for the user.
    void btnCalculateClick() {
        TfrmMain::btnCalculateClick();
        WaitForRest();
    }
    void WaitForRest() {
        const QDeadlineTimer deadline(120000);
        while (!Resting() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};
