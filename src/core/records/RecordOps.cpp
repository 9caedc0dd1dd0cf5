/*
 * Provides the widget-free helpers of the income and expense windows: splitting tax out of a
 * tax-inclusive amount, one tag-ordered pass that collects a browser's record numbers, loading and
 * parsing account or folder choices, and the period-lock check before an edit. The scan and the
 * loader both start the table's cursor at the top and leave it wherever the pass ended, so the
 * caller selects the tag first and repositions afterwards.
 */
#include "core/records/RecordOps.h"

#include "core/period/PeriodLock.h"
#include "core/store/TableAccess.h"

double TaxContained(double amount, double ratePercent) {
    const double r = ratePercent / 100.0;
    // Worked example: amount 115 at 15 percent gives r = 0.15 and 0.15 × 115 / 1.15 = 15, the tax
    // inside 115.
    return r * amount / (1.0 + r);
}

long ScanRecordNumbers(DATA4* d, FIELD4* folNo, FIELD4* archive, int folder, long wanted,
                       RecNoList* list) {
    list->clear();
    // Without a folder nearly every record is listed: one allocation instead
    // of a run of doublings. With one, the list stays as small as the folder.
    if (folder == -1) list->reserve(static_cast<size_t>(d4recCountDo(d)));
    long found = -1;
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) {
        if ((folder != -1 && f4int(folNo) != folder) || f4true(archive)) continue;
        const long recNo = d4recNo(d);
        // The size before push_back is the index this record is about to take, so found points at
        // its own entry.
        if (recNo == wanted) found = static_cast<long>(list->size());
        list->push_back(static_cast<uint32_t>(recNo));
    }
    // Archived records were reserved for and not listed.
    if (list->capacity() > 2 * list->size()) list->shrink_to_fit();
    return found;
}

ChoiceList LoadChoices(DATA4* d, FIELD4* number, FIELD4* text, int wanted) {
    ChoiceList out;
    int rc = d4top(d);
    out.empty = rc != 0;
    bool matched = false;
    for (; rc == 0; rc = d4skip(d, 1)) {
        if (d4deleted(d)) continue;
        if (!matched && f4int(number) == wanted) {
            // Only the first matching record sets match; with no match it stays 0, the first item.
            out.match = static_cast<int>(out.items.size());
            matched = true;
        }
        out.items << FieldText(number) + " - " + FieldText(text);
    }
    return out;
}

bool ChoiceNumber(const QString& item, int* number) {
    bool ok = false;
    // The number sits right-aligned in four characters: "  12 - Sales" gives "  12", trimmed to
    // "12", so n = 12; text that is not a number leaves *number untouched.
    const int n = item.left(4).trimmed().toInt(&ok);
    if (ok) *number = n;
    return ok;
}

Result RecordChangeAllowed(DataStore& books, double storedDate, double newDate) {
    const FolderSettings& lock = books.folderSettings();
    if (lock.locks(storedDate) || lock.locks(newDate))
        return Result::failure(LockedRecordMessage(books));
    return Result::ok();
}
