// Charts of amounts: bars by category, with a line over them where one is
// given. A chart is made from plain series (ChartData), in the colours of
// a palette, so that the overview, the report viewer and a printed page can
// each draw one from the same figures: MakeChart gives the chart itself
// (QChart draws through any painter), ChartView shows it in a window and
// lets the user choose a category with the mouse or the keyboard.
#pragma once

#include <QChartView>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <vector>

struct ChartSeries {
    QString name;                  // in the legend
    std::vector<long long> cents;  // one amount a category
    int colour = -1;               // a bar's BarColour; -1: its place among the bars
};

struct ChartData {
    QString title;
    QStringList categories;
    QStringList spokenCategories;  // as read out, where it says more; else categories
    std::vector<ChartSeries> bars;
    std::vector<ChartSeries> lines;  // drawn over the bars
    bool horizontal = false;         // bars along the value axis from the left
};

// The colours of the series: told apart by brightness as well as by hue
// (blue and orange, never red against green alone), lighter on a dark
// palette; a line takes the palette's text colour.
QColor BarColour(const QPalette& palette, int series);

// The chart, in the palette's colours and the font given, with a legend;
// the caller owns it. Amounts on the value axis are whole units, written as
// the system's locale writes numbers. Categories may share a label.
QChart* MakeChart(const ChartData& data, const QPalette& palette, const QFont& font);

// The chart's figures as sentences, for screen readers and tooltips: each
// category with each series' amount in the locale's format.
QString DescribeChart(const ChartData& data);

// Amounts as the locale writes them ("1,234.56").
QString AmountText(long long cents);

// A chart in a window. Left and Right (or Up and Down) move the chosen
// category, which the palette's highlight marks; Enter or Space, or a click
// on a bar, gives chosen(category).
class ChartView : public QChartView {
    Q_OBJECT
  public:
    explicit ChartView(QWidget* parent = nullptr);
    void setData(const ChartData& data);
    const ChartData& data() const { return data_; }
    // The category the keyboard stands on (-1: none).
    int current() const { return current_; }
    void setCurrent(int category);
    // Where the middle of the bar of series and category lies in the view.
    QPoint barCentre(int series, int category) const;

  signals:
    void chosen(int category);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();

    ChartData data_;
    int current_ = -1;
};
