// The engine context: its settings, its errors, and the end of its work.
#include "xbase/CodeBasePrivate.h"

#include <cstdio>
#include <cstdlib>

using namespace xbase::detail;

namespace {

std::vector<CODE4*>& live() {
    static std::vector<CODE4*> contexts;
    return contexts;
}

}  // namespace

namespace xbase::detail {

const std::vector<CODE4*>& liveContexts() {
    return live();
}

std::vector<xbase::KeptIndexes*> everyKeptIndexes() {
    std::vector<xbase::KeptIndexes*> sets;
    for (CODE4* c4 : live()) sets.push_back(&c4->keptIndexes);
    return sets;
}

}  // namespace xbase::detail

CODE4* code4initP() {
    CODE4* c4 = new CODE4;
    live().push_back(c4);
    return c4;
}

CODE4* code4initApartP() {
    CODE4* c4 = new CODE4;
    c4->apart = true;
    c4->readOnly = 1;
    return c4;
}

int code4initUndoP(CODE4* c4) {
    if (c4 == nullptr) return 0;
    int rc = code4close(c4);
    // What its closes kept of the indexes goes with it: whatever of those
    // was left unwritten belongs to a group the close above left OPEN.
    if (!c4->apart) live().erase(std::find(live().begin(), live().end(), c4));
    delete c4;
    return rc;
}

int code4errorCode(CODE4* c4, int newCode) {
    int old = c4->error;
    c4->error = newCode;
    if (newCode == 0) c4->errorText.clear();
    return old;
}

const std::string& code4errorText(const CODE4* c4) {
    return c4->errorText;
}

void code4exitHandler(CODE4* c4, ExitHandler handler) {
    c4->exitHandler = std::move(handler);
}

namespace {
void endProgram(CODE4* c4, int code) {
    const std::string& text = c4->errorText;
    if (c4->exitHandler) {
        c4->exitHandler(code, text);
        return;
    }
    std::fprintf(stderr, "Tallywick: %s\n",
                 text.empty() ? ("error " + std::to_string(code)).c_str() : text.c_str());
    std::exit(EXIT_FAILURE);
}
}  // namespace

int error4exitTest(CODE4* c4) {
    if (c4->error >= 0) return 0;
    int code = c4->error;
    endProgram(c4, code);
    return code;
}

void code4exit(CODE4* c4) {
    endProgram(c4, c4->error);
}

int code4accessMode(CODE4* c4, int mode) {
    int old = c4->accessMode;
    c4->accessMode = mode;
    return old;
}
int code4autoOpen(CODE4* c4, int on) {
    int old = c4->autoOpen;
    c4->autoOpen = on;
    return old;
}
int code4safety(CODE4* c4, int on) {
    int old = c4->safety;
    c4->safety = on;
    return old;
}
int code4readOnly(CODE4* c4, int on) {
    int old = c4->readOnly;
    c4->readOnly = c4->apart ? 1 : on;
    return old;
}
int code4errTagName(CODE4* c4, int on) {
    int old = c4->errTagName;
    c4->errTagName = on;
    return old;
}

void code4directory(CODE4* c4, const std::string& dir) {
    c4->dir = dir;
}
const std::string& code4directoryGet(const CODE4* c4) {
    return c4->dir;
}
int code4fileSystem(CODE4* c4, xbase::FileSystem* fs) {
    // An open table's files were opened through the old one, and its group
    // would be written through the new one.
    if (!c4->tables.empty())
        return setError(c4, XB_ERR_PARAM,
                        "the file system cannot be changed while tables are open (" +
                            c4->tables.front()->dbf->path() + ")");
    // Groups this context left for its end hold files of the old one: end them now.
    if (int rc = code4close(c4); rc != XB_OK) return rc;
    c4->fs = fs ? fs : xbase::defaultFileSystem();
    return XB_OK;
}

int code4close(CODE4* c4) {
    int rc = 0;
    while (!c4->tables.empty()) {
        int r = d4close(c4->tables.back().get());
        if (rc == 0) rc = r;
    }
    // Tables closed with keys of deleted records still in their tags are
    // opened again to take them out; the rest only wait for their mark.
    std::vector<std::string> noted;
    for (const auto& entry : c4->pendingCleans)
        if (!entry.second.keysBehind.empty()) noted.push_back(entry.first);
    for (const std::string& groupPath : noted) {
        int r = finishNoted(groupPath);
        if (rc == 0) rc = r;
    }
    auto& pending = c4->pendingCleans;
    for (auto it = pending.begin(); it != pending.end();) {
        // Tags still behind their table are never marked clean: the group
        // stays OPEN, and the tags are made again at the next start.
        Status s = it->second.keysBehind.empty()
                       ? finishPending(c4->fs, it->first, it->second)
                       : Status::error(XB_ERR_INDEX, it->second.tablePath +
                                                         ": its index files could not be brought "
                                                         "up to date");
        if (!s.isOk() && rc == 0) rc = setError(c4, s);
        it = pending.erase(it);
    }
    return rc;
}

int code4flush(CODE4* c4) {
    int rc = 0;
    for (auto& t : c4->tables) {
        const int r = d4flush(t.get());
        if (rc == 0) rc = r;
    }
    return rc;
}
