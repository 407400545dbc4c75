// SPDX-License-Identifier: MIT
// The window that makes a checksum list, opened by the file manager's verb on a folder or on a
// selection of files (zorv-md5 --sum-window NAME...): everything under them digested, with a
// progress bar (bytes and speed), the file at work, Stop (or Escape), the files that cannot be
// read, and at the end MD5SUMS written into the folder, names relative to it.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>

class SumJob;

class SumWindow : public QWidget {
    Q_OBJECT
public:
    explicit SumWindow(const QStringList& names, QWidget* parent = nullptr);
    // A job under way is told to stop and left to end on its own: it writes nothing.
    ~SumWindow() override;

    bool Finished() const { return finished_; }
    // Where the list goes.
    const QString& ListPath() const { return listPath_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Start(const QStringList& names);
    void TakeOutcomes();
    void ShowProgress();
    void Finish();
    void Stop();
    QString WriteList();

    QTreeWidget* failures_;
    QLabel* current_;
    QProgressBar* progress_;
    QLabel* summary_;
    QPushButton* stopOrClose_;
    QTimer refresh_;

    QString listPath_;
    std::unique_ptr<SumJob> job_;
    std::string lines_;  // the list, as it is made
    std::chrono::steady_clock::time_point started_;
    std::size_t listed_ = 0;
    std::size_t unreadable_ = 0;
    bool stopped_ = false;
    bool broken_ = false;  // the work ended early on an error of its own
    bool finished_ = false;
};
