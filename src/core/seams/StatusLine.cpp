/*
 * Passes status text and progress to the installed sink, or drops them while none is installed.
 */
#include "core/seams/StatusLine.h"

namespace {
StatusSink* g_sink = nullptr;
}

void ShowStatus(const QString& text) {
    if (g_sink) g_sink->showStatus(text);
}

void ShowProgress(int percent) {
    if (g_sink) g_sink->showProgress(percent);
}

void SetStatusSink(StatusSink* sink) {
    g_sink = sink;
}

StatusSink* CurrentStatusSink() {
    return g_sink;
}
