/*
 * Shows the form's prepared print job one page at a time, drawn into an image the size of the
 * printer's sheet at screen resolution and shown in a label inside a scroll area. The grid printer
 * only draws forward: the next button draws one more page, while going back or redrawing after a
 * resize starts again from the first page. The form must have prepared its job before this dialog
 * is built, because the job's grid and page setup are read here.
 */
#include "printing/PreView1.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>

#include "controls/DialogPos.h"
#include "printing/PrintForm1.h"

TPreView1::TPreView1(TPrintForm1* form) : QDialog(form), form_(form) {
    setObjectName(QStringLiteral("PreView1"));
    setWindowTitle(QStringLiteral("Preview"));
    setMinimumSize(450, 250);
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    btnPrev_ = button("BtnPrev", "Previous page");
    btnNext_ = button("BtnNext", "Next page");
    lblPage_ = new QLabel(this);
    lblPage_->setObjectName(QStringLiteral("LblPage"));
    bar->addWidget(lblPage_);
    bar->addStretch(1);
    btnPrint_ = button("BtnPrint", "Print");
    btnClose_ = button("BtnClose", "Close");
    top->addLayout(bar);
    scroll_ = new QScrollArea(this);
    view_ = new QLabel(scroll_);
    scroll_->setWidget(view_);
    scroll_->setBackgroundRole(QPalette::Dark);
    top->addWidget(scroll_, 1);
    connect(btnNext_, &QPushButton::clicked, this, &TPreView1::NextPage);
    connect(btnPrev_, &QPushButton::clicked, this, &TPreView1::PrevPage);
    connect(btnPrint_, &QPushButton::clicked, this, &TPreView1::PrintClick);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);

    // The page at screen scale: the same size the printer's pages are laid
    // out on, so that both count the same pages.
    const QSizeF page = PageSizeOnScreen(form->Printer()->pageLayout(), printer_.ScreenDpiValue);
    // Rounded up, so a fractional sheet such as 793.7 px gets a whole column of pixels and is not
    // cut short.
    image_ = QImage(static_cast<int>(std::ceil(page.width())), static_cast<int>(std::ceil(page.height())),
                    QImage::Format_RGB32);
    // Dots per meter from dots per inch: 96 dpi gives 96 / 0.0254 ≈ 3779.5, rounded to 3780, so
    // text drawn on the image measures as it does on screen.
    const int dpm = static_cast<int>(std::lround(printer_.ScreenDpiValue / 0.0254));
    image_.setDotsPerMeterX(dpm);
    image_.setDotsPerMeterY(dpm);
    // The true argument selects the preview's fixed 15 px left margin. The setup and the grid must
    // both be in place before PageCount can count pages.
    form->Job().Setup(printer_, true);
    printer_.SetGrid(&form->Job().Grid);
    pageCount_ = printer_.PageCount(page.height());
    ShowPage(1);

    // The dialog is sized to the page plus room for the bar, within 450..900 by 250..800; for
    // example, a 794 px wide sheet gives 854.
    resize(std::max(450, std::min(image_.width() + 60, 900)), std::max(250, std::min(image_.height() + 90, 800)));
    CenterOver(this, form->parentWidget() ? form->parentWidget() : form);
}

void TPreView1::ShowPage(int page) {
    // Draw from the first page up to the one asked for, as the printer runs.
    int drawn = printer_.Preview(image_, true);
    // A first result of zero or less leaves the loop; a negative result later stops at the last
    // page drawn.
    while (drawn > 0 && drawn < page) {
        const int next = printer_.Preview(image_, false);
        if (next < 0) break;
        drawn = next;
    }
    // Never below 1, so the label and the buttons always name a real page.
    page_ = std::max(1, drawn);
    view_->setPixmap(QPixmap::fromImage(image_));
    view_->resize(image_.size());
    lblPage_->setText(QStringLiteral("Page %1 / %2").arg(page_).arg(pageCount_));
    btnPrev_->setEnabled(page_ > 1);
    btnNext_->setEnabled(page_ < pageCount_);
}

void TPreView1::NextPage() {
    // Nothing is drawn past the counted last page; the view keeps its size because every page is
    // the same size.
    if (page_ >= pageCount_) return;
    const int next = printer_.Preview(image_, false);
    if (next < 0) return;
    page_ = next;
    view_->setPixmap(QPixmap::fromImage(image_));
    lblPage_->setText(QStringLiteral("Page %1 / %2").arg(page_).arg(pageCount_));
    btnPrev_->setEnabled(page_ > 1);
    btnNext_->setEnabled(page_ < pageCount_);
}

void TPreView1::PrevPage() {
    // The printer cannot step back, so ShowPage redraws from page 1 up to the page before this
    // one.
    if (page_ > 1) ShowPage(page_ - 1);
}

// The form prepares the job again itself and then prints it.
void TPreView1::PrintClick() { form_->PrintCopies(); }

void TPreView1::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // page_ stays 0 until the constructor's first ShowPage, so a resize before that draws nothing.
    if (page_ > 0) ShowPage(page_);
}
