#pragma once
// The print preview: the pages of the prepared list drawn one at a time at
// screen scale, with the same layout and header as printing.
#include <QDialog>
#include <QImage>

#include "printing/GridPrinter.h"

class TPrintForm1;
class QLabel;
class QPushButton;
class QScrollArea;

class TPreView1 : public QDialog {
    Q_OBJECT
public:
    explicit TPreView1(TPrintForm1* form);

    int PageCount() const { return pageCount_; }
    int CurrentPage() const { return page_; }  // 1-based
    const QImage& Image() const { return image_; }
    QLabel* LblPage() const { return lblPage_; }
    QPushButton* BtnNext() const { return btnNext_; }
    QPushButton* BtnPrev() const { return btnPrev_; }

    void NextPage();
    void PrevPage();
    void PrintClick();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ShowPage(int page);

    TPrintForm1* form_;
    TGridPrinter printer_;
    QImage image_;
    int pageCount_ = 0;
    int page_ = 0;
    QScrollArea* scroll_;
    QLabel* view_;
    QLabel* lblPage_;
    QPushButton *btnNext_, *btnPrev_, *btnPrint_, *btnClose_;
};
