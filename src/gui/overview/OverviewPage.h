// The main window's first page, "Overview": this month's, quarter's and
// fiscal year's figures, the last twelve months as a chart, the largest
// expense accounts, and the lines of what needs attention. The figures are
// worked out on a thread of the page's own, on a reading context of its own
// (ReadOverview), so that the window goes on answering meanwhile; "…" stands
// in their place until the first arrive.
#pragma once

#include <QString>
#include <QWidget>
#include <thread>

#include "core/overview/OverviewFigures.h"

class ChartView;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class OverviewPage : public QWidget {
    Q_OBJECT
  public:
    explicit OverviewPage(QWidget* parent = nullptr);
    // Waits for figures under way: they are the page's to show.
    ~OverviewPage() override;

    // Works the figures out again for the books in dataDir. A refresh asked
    // for while one runs follows it, with the latest request.
    void refresh(const QString& dataDir, const OverviewRequest& request);
    // Whether figures are being worked out or are still to come.
    bool busy() const { return running_ || pending_; }
    // The figures shown (those of the last refresh once it is done).
    const OverviewFigures& figures() const { return shown_; }
    // The figures' cell of the table ("MonthIncome", "YearTaxOwed"...).
    QLabel* figure(const QString& objectName) const;

  signals:
    // The figures, then the attention lines, of a refresh are shown.
    void figuresShown();
    void attentionShown();
    // The user chose a month of the chart, an expense account, or an
    // attention line.
    void monthChosen(double from, double through);
    void expenseAccountChosen(int account, double from, double through);
    void attentionChosen(const AttentionLine& line);
    // The "Help" button.
    void helpAsked();

  private:
    void start();
    void showFigures(const OverviewFigures& figures);
    // arrived: the lines are those of a refresh that ended (else "…").
    void showAttention(const std::vector<AttentionLine>& lines, const QString& failure,
                       bool arrived);

    QLabel* heading_;
    QGridLayout* table_;
    QLabel* taxOwedLabel_;
    QLabel *taxCollectedLabel_, *taxPaidLabel_;
    ChartView* months_;
    ChartView* accounts_;
    QVBoxLayout* attention_;
    QWidget* attentionBox_;

    QString dir_;
    OverviewRequest request_;
    OverviewFigures shown_;
    std::thread worker_;
    bool running_ = false;
    bool pending_ = false;
};
