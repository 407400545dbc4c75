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
#include <thread>

class SumWindow : public QWidget {
    Q_OBJECT
public:
    explicit SumWindow(const QStringList& names, QWidget* parent = nullptr);
    // A digest under way is told to stop and left to end on its own: it writes nothing.
    ~SumWindow() override;

    bool Finished() const { return finished_; }
    // Where the list goes.
    const QString& ListPath() const { return listPath_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Run;

    void Start(const QStringList& names);
    void TakeOutcomes();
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
    std::shared_ptr<Run> run_;
    std::thread worker_;
    std::chrono::steady_clock::time_point started_;
    std::size_t listed_ = 0;
    std::size_t unreadable_ = 0;
    bool finished_ = false;
};
