// The large books of the benchmarks: 200 expense and 100 income accounts,
// 20 folders, and n expense and n income records over ten years from
// 1 July 2016, written straight through the engine, then every tag built
// once. A failure ends the benchmark with its reason.
#pragma once

#include <QString>

double BigBooksFirstDay();
void FillBigBooks(const QString& dir, long n);
