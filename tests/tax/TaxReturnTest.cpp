// Tax returns from small books whose every box is worked out by hand below
// (the books: TaxBooks.h). Each form's boxes, the records behind a box,
// the rounding of the forms, the categories kept beside the tables, lodging
// and the adjustments a later change makes.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>

#include "core/conversions/DbUtil.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/NewTables.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "core/tax/TaxForm.h"
#include "core/tax/TaxReturn.h"
#include "support/TestSupport.h"
#include "tax/TaxBooks.h"

namespace {

using taxtest::day;
using taxtest::kFrom;
using taxtest::kThrough;

class TaxReturnTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(CreateTables(dir(), false, true));
        InitEngine(store, dir());
        taxtest::WriteTaxBooks(store, &categories);
        ASSERT_TRUE(store.open(TableId::ProgramSettings));
        LoadSettings(store);
        ASSERT_TRUE(store.close(TableId::ProgramSettings));
        ASSERT_EQ(store.settings().GSTRate, 10.0);
    }
    void TearDown() override {
        static_cast<void>(CloseTables(store));
        ReleaseEngine(store);
    }
    QString dir() const { return QString::fromStdString(books.path()); }
    void addIncome(double date, int account, double amount, double tax) {
        taxtest::AddIncome(store, date, account, amount, tax);
    }

    std::vector<std::pair<QString, long long>> boxes(const char* id) {
        TaxForm form;
        EXPECT_TRUE(LoadTaxForm(id, &form));
        TaxReturn r;
        const Result built = BuildTaxReturn(store, form, categories, kFrom, kThrough, &r);
        EXPECT_TRUE(built) << built.message().toStdString();
        std::vector<std::pair<QString, long long>> out;
        for (size_t i = 0; i < form.boxes.size() && i < r.figures.size(); ++i)
            out.emplace_back(form.boxes[i].code, r.figures[i]);
        return out;
    }

    testsupport::TempDir books;
    DataStore store;  // the books the test works on
    AccountCategories categories;
};

using Boxes = std::vector<std::pair<QString, long long>>;

TEST_F(TaxReturnTest, EachFormsBoxesAsWorkedOutByHand) {
    // BAS: whole dollars, the cents dropped; 1A and 1B are the GST recorded.
    EXPECT_EQ(boxes("au-bas"), (Boxes{{"G1", 380600},
                                      {"G2", 200000},
                                      {"G3", 0},
                                      {"G10", 2200000},
                                      {"G11", 37500},
                                      {"1A", 16000},
                                      {"1B", 202700},
                                      {"Net", -186700}}));
    // VAT: boxes 1 to 5 to the penny, 6 to 9 in whole pounds, without VAT.
    EXPECT_EQ(boxes("uk-vat"), (Boxes{{"1", 16005},
                                      {"2", 0},
                                      {"3", 16005},
                                      {"4", 202703},
                                      {"5", -186698},
                                      {"6", 364600},
                                      {"7", 2034800},
                                      {"8", 0},
                                      {"9", 0}}));
    // GST101A at these books' 10 %: the fraction is 1/11; exempt interest is left out.
    EXPECT_EQ(boxes("nz-gst"), (Boxes{{"5", 376055},
                                      {"6", 200000},
                                      {"7", 176055},
                                      {"8", 16005},
                                      {"9", 0},
                                      {"10", 16005},
                                      {"11", 2229733},
                                      {"12", 202703},
                                      {"13", 0},
                                      {"14", 202703},
                                      {"15", -186698}}));
    EXPECT_EQ(
        boxes("plain"),
        (Boxes{{"S", 380622}, {"ST", 16005}, {"P", 2237503}, {"PT", 202703}, {"N", -186698}}));
    // The GST recorded agrees with a tenth of the taxable sales worked out again, within a dollar.
    EXPECT_LE(std::llabs(16005 - std::llround(176055 / 11.0)), 100);
}

// The records behind a box add up to it, before its rounding.
TEST_F(TaxReturnTest, TheRecordsBehindABoxAddUpToIt) {
    TaxForm bas, vat;
    ASSERT_TRUE(LoadTaxForm("au-bas", &bas));
    ASSERT_TRUE(LoadTaxForm("uk-vat", &vat));
    std::vector<ReturnRecord> records;
    ASSERT_TRUE(ReturnRecords(store, bas, categories, kFrom, kThrough, "G11", &records));
    long long gross = 0;
    for (const ReturnRecord& r : records) gross += r.cents;
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(gross, 37503);
    ASSERT_TRUE(ReturnRecords(store, vat, categories, kFrom, kThrough, "6", &records));
    long long net = 0;
    for (const ReturnRecord& r : records) net += r.cents - r.taxCents;
    EXPECT_EQ(net, 364617);
    // A box worked from others is made of their records.
    ASSERT_TRUE(ReturnRecords(store, bas, categories, kFrom, kThrough, "Net", &records));
    EXPECT_EQ(records.size(), 7u);  // four taxable sales, two stock, the van
}

// Roundings on the half cent and on negative figures; a rule that names
// what is not there is refused when the form is read.
TEST(TaxFormTest, RoundingAndRules) {
    TaxForm form;
    ASSERT_TRUE(ReadTaxForm(R"json({"id": "t", "title": "T", "source": "S",
        "categories": ["taxable-sales"],
        "boxes": [
          {"code": "A", "label": "a", "rule": "fraction(gross(taxable-sales))", "round": "cents"},
          {"code": "B", "label": "b", "rule": "0 - box(A) - gross(taxable-sales)",
           "round": "whole-down"}]})json",
                            &form));
    CategorySums sums;
    const struct {
        long long gross;
        long long a, b;
    } cases[] = {
        {3, 1, 0},                 // 3 cents at 20 %: half a cent, away from zero
        {-3, -1, 0},               // and the same below zero
        {123456, 20576, -144000},  // 1,234.56 / 6 = 205.76; -(205.76 + 1,234.56), cents dropped
        {-123456, -20576, 144000},
    };
    for (const auto& c : cases) {
        sums.gross[0] = c.gross;
        const std::vector<long long> figures = WorkOutBoxes(form, sums, 20);
        EXPECT_EQ(figures[0], c.a) << c.gross;
        EXPECT_EQ(figures[1], c.b) << c.gross;
    }
    for (const char* rule :
         {"gross(nothing)", "box(Z)", "tax(taxable-sales", "gross(taxable-sales) *"}) {
        SCOPED_TRACE(rule);
        const QByteArray json =
            QByteArray(R"json({"id": "t", "title": "T", "source": "S", "boxes": [
                {"code": "A", "label": "a", "round": "cents", "rule": ")json") +
            rule + "\"}]}";
        EXPECT_FALSE(ReadTaxForm(json, &form));
    }
    EXPECT_EQ(LoadTaxForm("xx-none", &form).message(),
              "There is no tax form xx-none; the forms are au-bas, uk-vat, nz-gst, plain.");
}

// A category the form does not know is named before any figure is made.
TEST_F(TaxReturnTest, AnAccountTheFormHasNoPlaceForIsNamed) {
    TaxForm form;
    ASSERT_TRUE(ReadTaxForm(R"json({"id": "narrow", "title": "T", "source": "S",
        "categories": ["taxable-sales", "gst-free-sales", "input-taxed-sales", "not-reported",
                       "purchases-with-tax", "purchases-without-tax", "capital-purchases"],
        "boxes": [{"code": "A", "label": "a", "rule": "gross(taxable-sales)",
                   "round": "cents"}]})json",
                            &form));
    TaxReturn r;
    EXPECT_EQ(BuildTaxReturn(store, form, categories, kFrom, kThrough, &r).message(),
              "The form narrow has no place for these accounts' category: income account 2 "
              "Exports (Export sales).");
}

// The categories and the lodged returns are kept beside the tables; a later
// change to a lodged quarter shows as an adjustment.
TEST_F(TaxReturnTest, CategoriesAndLodgedReturnsAreKeptAndLaterChangesShow) {
    ASSERT_TRUE(SaveAccountCategories(dir(), categories));
    AccountCategories read;
    ASSERT_TRUE(LoadAccountCategories(dir(), &read));
    EXPECT_EQ(read.chosenAll(), categories.chosenAll());
    EXPECT_EQ(read.of(false, 1, true), ReturnCategory::PurchasesWithTax);  // the flag's default
    EXPECT_EQ(read.of(false, 2, false), ReturnCategory::NotReported);
    ASSERT_TRUE(testsupport::writeFile(books.file(kCategoriesFile), "income\t1\tno-such\n"));
    EXPECT_EQ(LoadAccountCategories(dir(), &read).message(),
              "The file tallywick-categories.txt cannot be read: line 1 is no account's category.");

    TaxForm bas;
    ASSERT_TRUE(LoadTaxForm("au-bas", &bas));
    TaxReturn quarter;
    ASSERT_TRUE(BuildTaxReturn(store, bas, categories, kFrom, kThrough, &quarter));
    ASSERT_TRUE(LodgeReturn(dir(), bas, quarter, day(2026, 4, 20)));
    std::vector<LodgedReturn> lodged;
    ASSERT_TRUE(LoadLodgedReturns(dir(), &lodged));
    ASSERT_EQ(lodged.size(), 1u);
    EXPECT_EQ(lodged[0].boxes[5], (std::pair<QString, long long>{"1A", 16000}));
    std::vector<Adjustment> adjustments;
    ASSERT_TRUE(AdjustmentsToLodged(store, bas, categories, day(2026, 7, 1), &adjustments));
    EXPECT_TRUE(adjustments.empty());

    // A sale of 330.00 with 30.00 GST entered in the lodged quarter later on.
    addIncome(day(2026, 2, 2), 1, 330.00, 30.00);
    ASSERT_TRUE(AdjustmentsToLodged(store, bas, categories, day(2026, 7, 1), &adjustments));
    ASSERT_EQ(adjustments.size(), 1u);
    using Change = std::pair<QString, std::pair<long long, long long>>;
    EXPECT_EQ(adjustments[0].boxes,
              (std::vector<Change>{
                  {"G1", {380600, 413600}}, {"1A", {16000, 19000}}, {"Net", {-186700, -183700}}}));
    // Lodging the same quarter again replaces the first.
    ASSERT_TRUE(BuildTaxReturn(store, bas, categories, kFrom, kThrough, &quarter));
    ASSERT_TRUE(LodgeReturn(dir(), bas, quarter, day(2026, 5, 2)));
    ASSERT_TRUE(LoadLodgedReturns(dir(), &lodged));
    ASSERT_EQ(lodged.size(), 1u);
    EXPECT_EQ(lodged[0].lodged, day(2026, 5, 2));
}

// Lodging keeps the return and locks its period together: a lock that was
// off goes to the period's end (not to a later date it still held), a later
// lock stays, and a lock that cannot be written leaves no lodging behind.
TEST_F(TaxReturnTest, LodgingLocksThePeriodOrLeavesNothing) {
    TaxForm bas;
    ASSERT_TRUE(LoadTaxForm("au-bas", &bas));
    TaxReturn quarter;
    ASSERT_TRUE(BuildTaxReturn(store, bas, categories, kFrom, kThrough, &quarter));
    const struct {
        bool enabled;
        double date;
        double after;
    } cases[] = {
        {false, 0, kThrough},
        {false, day(2026, 12, 31), kThrough},
        {true, day(2025, 12, 31), kThrough},
        {true, day(2026, 6, 30), day(2026, 6, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        FolderSettings lock;
        lock.lockEnabled = c.enabled;
        lock.lockDate = c.date;
        ASSERT_TRUE(SaveFolderSettings(dir(), lock));
        FolderSettings held;
        ASSERT_TRUE(LodgeAndLock(dir(), bas, quarter, day(2026, 4, 20), &held));
        EXPECT_TRUE(held.lockEnabled);
        EXPECT_EQ(held.lockDate, c.after);
        EXPECT_EQ(LoadFolderSettings(dir()).lockDate, c.after);
    }
    std::vector<LodgedReturn> lodged;
    ASSERT_TRUE(LoadLodgedReturns(dir(), &lodged));
    EXPECT_EQ(lodged.size(), 1u);

    // The folder's settings file cannot be replaced: no lodging stays.
    ASSERT_TRUE(std::filesystem::remove(books.file(kReturnsFile)));
    ASSERT_TRUE(std::filesystem::remove(books.file(kFolderSettingsFile)));
    std::filesystem::create_directory(books.file(kFolderSettingsFile));
    FolderSettings held;
    held.lockDate = day(2000, 1, 1);
    const Result r = LodgeAndLock(dir(), bas, quarter, day(2026, 4, 20), &held);
    EXPECT_FALSE(r);
    EXPECT_TRUE(
        r.message().startsWith("The records could not be locked, so the return is not "
                               "lodged: "))
        << r.message().toStdString();
    EXPECT_EQ(held.lockDate, day(2000, 1, 1));
    ASSERT_TRUE(LoadLodgedReturns(dir(), &lodged));
    EXPECT_TRUE(lodged.empty());
}

// The categories are part of the books: a backup takes them, a restore
// puts them back, and so does the undo of the restore's point.
TEST_F(TaxReturnTest, CategoriesTravelWithBackupsAndRestorePoints) {
    class NoQuestions : public CopyQuestions {
        bool diskFull(const QString&) override { return false; }
        bool writeProtected() override { return false; }
        bool insertDisk(const QString&) override { return false; }
        void notFound(const QString&) override {}
    } questions;
    const auto chosen = [&] {
        AccountCategories read;
        EXPECT_TRUE(LoadAccountCategories(dir(), &read));
        return read.chosenAll();
    };
    testsupport::TempDir backup;
    const QString backupDir = QString::fromStdString(backup.path());
    ASSERT_TRUE(SaveAccountCategories(dir(), categories));
    ASSERT_TRUE(CloseTables(store));
    ASSERT_TRUE(CopyDataFiles(store, true, backupDir, dir(), questions));
    EXPECT_TRUE(std::filesystem::exists(backup.file("tallywick-categories.bak")));

    AccountCategories later = categories;
    later.choose(false, 2, ReturnCategory::PurchasesWithoutTax);
    ASSERT_TRUE(SaveAccountCategories(dir(), later));
    ASSERT_TRUE(CopyDataFiles(store, false, backupDir, dir(), questions));
    EXPECT_EQ(chosen(), categories.chosenAll());

    // The restore's own point holds the categories it replaced.
    const std::vector<RestorePoint> points = ListRestorePoints(dir());
    ASSERT_EQ(points.size(), 1u);
    ASSERT_TRUE(UndoRestorePoint(dir(), points.front()));
    ASSERT_TRUE(RebuildIndexes(store, false));
    EXPECT_EQ(chosen(), later.chosenAll());
}

}  // namespace
