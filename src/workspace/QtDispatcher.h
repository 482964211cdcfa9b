#pragma once
// The link's hand-over to the user-interface thread, done with Qt: posted
// work becomes a queued invocation on the application's thread.
#include "link/Dispatcher.h"

#include <QObject>

class TQtDispatcher : public TDispatcher {
public:
    explicit TQtDispatcher(QObject* context);
    void Post(std::function<void()> fn) override;
    bool IsDispatchThread() const override;

private:
    QObject* context_;
};
