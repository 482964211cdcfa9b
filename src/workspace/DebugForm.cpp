/*
 * Shows, in a small window kept on top, one row per station with the number of commands waiting in
 * that station's queue, read from TInverters1. The timer set up in the constructor calls
 * DebugTimer1Timer every 500 ms once SetWatching(true) starts it. Each tick builds all row texts
 * and then writes only the rows whose text changed.
 */
#include "workspace/DebugForm.h"

#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "link/Inverters1.h"

TDebugForm::TDebugForm(TInverters1* inverters, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      inverters_(inverters),
      list_(new QListWidget(this)),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("DebugForm"));
    setWindowTitle(QStringLiteral("DebugForm"));
    list_->setObjectName(QStringLiteral("DBList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    timer_->setObjectName(QStringLiteral("DebugTimer1"));
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &TDebugForm::DebugTimer1Timer);
    resize(160, 420);
}

void TDebugForm::DebugTimer1Timer() {
    QStringList rows;
    // There is one row per station index from 0 to kStations-1, numbered from 1 with two digits.
    // For example, station index 4 with 3 queued commands reads "05:3". A null inverters_ or a
    // missing station reads 0.
    for (int i = 0; i < TInverters1::kStations; ++i) {
        const TKorvanInverter* s = inverters_ ? inverters_->GetStation(i) : nullptr;
        const int n = s ? s->Queue().Count() : 0;
        rows << QStringLiteral("%1:%2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(n);
    }
    // Rewritten in place, so the list keeps its scroll position.
    if (list_->count() != rows.size()) {
        // The row count differs here, as it does on the first tick while the list is still empty,
        // so the list is filled from scratch.
        list_->clear();
        list_->addItems(rows);
        return;
    }
    for (int i = 0; i < rows.size(); ++i)
        if (list_->item(i)->text() != rows[i]) list_->item(i)->setText(rows[i]);
}

void TDebugForm::SetWatching(bool on) {
    if (on) timer_->start();
    else timer_->stop();
}
