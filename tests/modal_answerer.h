// SPDX-License-Identifier: MIT
// Answers the modal boxes and dialogs a window test opens. It polls for the active modal widget,
// records what each box showed and presses the planned button from a queued call, so a box that
// opens another box never blocks it. A box with no planned answer fails the test and is closed.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QStringList buttonTexts;  // as shown, left to right in the box's order
};

class ModalAnswerer : public QObject {
public:
    // What to do with the next box: press a button, or act on it (e.g. press Escape).
    using Action = std::function<void(QWidget*)>;

    ModalAnswerer() {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
        timer_.start();
    }
    ~ModalAnswerer() override {
        if (!actions_.isEmpty()) qWarning("ModalAnswerer: %lld planned answers not used", static_cast<long long>(actions_.size()));
    }

    void Press(QMessageBox::StandardButton button) {
        actions_.append([button](QWidget* widget) {
            if (auto* box = qobject_cast<QMessageBox*>(widget)) box->button(button)->click();
        });
    }
    void Then(Action action) { actions_.append(std::move(action)); }
    // Runs when a box appears, before it is answered: to look at the window meanwhile.
    std::function<void(const SeenBox&)> onBox;

    QList<SeenBox> seen;
    int pending() const { return static_cast<int>(actions_.size()); }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == handled_) return;
        handled_ = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QStringList buttonTexts;
            for (QAbstractButton* button : box->buttons()) buttonTexts << button->text();
            const SeenBox shown{box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                                box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
                                buttonTexts};
            seen.append(shown);
            if (onBox) onBox(shown);
        }
        Action action = actions_.isEmpty() ? Action() : actions_.takeFirst();
        QPointer<QWidget> target = modal;
        QMetaObject::invokeMethod(
            this,
            [target, action] {
                if (!target) return;
                if (action) {
                    action(target);
                } else {
                    qWarning("unplanned modal widget: %s", qPrintable(target->windowTitle()));
                    if (auto* dialog = qobject_cast<QDialog*>(target.data())) dialog->reject();
                }
            },
            Qt::QueuedConnection);
    }

    QTimer timer_;
    QList<Action> actions_;
    QPointer<QWidget> handled_;
};
