// SPDX-License-Identifier: MIT
// The window that makes a checksum list, opened by the file manager's verb on a folder or on a
// selection of files (zorv-md5 --sum-window NAME...): everything under them digested, with a
// progress bar (bytes and speed), the file at work, Stop (or Escape), the files that cannot be
// read, and at the end the list written into the folder, names relative to it, named after its
// algorithm (SHA256SUMS, MD5SUMS, ...). The algorithm is the one asked for, else that of a list
// already there (to make it again), else SHA-256, what lists are published with now; another
// chosen makes the list again in that one, at once.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "digest/algorithms/digest_algorithm.h"

class SumJob;

class SumWindow : public QWidget {
    Q_OBJECT
public:
    explicit SumWindow(const QStringList& names, std::optional<DigestKind> algorithm = std::nullopt, QWidget* parent = nullptr);
    // A job under way is told to stop and left to end on its own: it writes nothing.
    ~SumWindow() override;

    bool Finished() const { return finished_; }
    // Where the list goes.
    const QString& ListPath() const { return listPath_; }
    DigestKind Algorithm() const { return kind_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Start();
    void Restart();
    void TakeOutcomes();
    void ShowProgress();
    void Finish();
    void Stop();
    QString WriteList();

    QComboBox* algorithm_;
    QTreeWidget* failures_;
    QLabel* current_;
    QProgressBar* progress_;
    QLabel* summary_;
    QPushButton* stopOrClose_;
    QTimer refresh_;

    QString listPath_;
    std::string listFolder_;              // bytes
    std::vector<std::string> listNames_;  // relative to it
    DigestKind kind_;
    std::unique_ptr<SumJob> job_;
    std::string lines_;  // the list, as it is made
    std::chrono::steady_clock::time_point started_;
    std::size_t listed_ = 0;
    std::size_t unreadable_ = 0;
    bool stopped_ = false;
    bool broken_ = false;  // the work ended early on an error of its own
    bool finished_ = false;
};
