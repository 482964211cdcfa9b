/*
 * Posts work to the context object's thread as a queued call, and reports whether the caller
 * already runs on that thread.
 */
#include "workspace/QtDispatcher.h"

#include <QMetaObject>
#include <QThread>

TQtDispatcher::TQtDispatcher(QObject* context) : context_(context) {}

void TQtDispatcher::Post(std::function<void()> fn) {
    QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

bool TQtDispatcher::IsDispatchThread() const {
    return QThread::currentThread() == context_->thread();
}
