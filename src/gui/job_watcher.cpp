// SPDX-License-Identifier: MIT
#include "gui/job_watcher.h"

#include <QMetaObject>

JobWatcher::JobWatcher(QObject* parent) : QObject(parent), link_(std::make_shared<Link>()) { link_->watcher = this; }

JobWatcher::~JobWatcher() {
    // A call already posted is dropped with this object; none is posted after.
    const std::lock_guard guard(link_->lock);
    link_->watcher = nullptr;
}

std::function<void()> JobWatcher::Teller() const {
    return [link = link_] { link->Tell(); };
}

void JobWatcher::Again() { link_->Tell(); }

void JobWatcher::Link::Tell() {
    if (pending.exchange(true, std::memory_order_acq_rel)) return;  // one call is on its way
    const std::lock_guard guard(lock);
    if (watcher == nullptr) return;
    JobWatcher* const target = watcher;
    QMetaObject::invokeMethod(target, [target] { target->Deliver(); }, Qt::QueuedConnection);
}

void JobWatcher::Deliver() {
    // Cleared before the window looks, so that whatever comes while it looks is told again.
    link_->pending.store(false, std::memory_order_release);
    ++calls_;
    emit changed();
}
