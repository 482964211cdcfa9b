/*
 * Shows one flight-recorder incident file in its own top-level window, with the plot in a label
 * above a selectable label holding the path. Open reads the file and renders its plot into the
 * upper label; when reading fails, that label shows the reader's error text instead and Open
 * returns false. Esc pressed alone closes the window.
 */
#include "operation/IncidentView.h"

#include <QLabel>
#include <QPixmap>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "jobs/Incident.h"
#include "printing/IncidentPlot.h"

TIncidentView::TIncidentView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("IncidentView"));
    setWindowTitle(QStringLiteral("Trend around this trip"));
    auto* top = new QVBoxLayout(this);
    plot_ = new QLabel(this);
    plot_->setObjectName(QStringLiteral("IncidentPlot"));
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("IncidentPath"));
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(plot_, 1);
    top->addWidget(path_);
}

// A view to look at and put away with Esc, like the program's dialogs.
void TIncidentView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TIncidentView::Open(const QString& path) {
    TIncident in;
    std::string error;
    // The path is set before reading, so a failed read still names the file whose error the window
    // shows.
    path_->setText(path);
    if (!vantel::ReadIncidentFile(path.toStdString(), in, &error)) {
        plot_->setPixmap(QPixmap());
        plot_->setText(QString::fromStdString(error));
        return false;
    }
    plot_->setPixmap(QPixmap::fromImage(IncidentPlotImage(in)));
    return true;
}
