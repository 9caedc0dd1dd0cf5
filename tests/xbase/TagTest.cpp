// Index tags: building, order, seeks, and keys kept in step with every change.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "EngineFixture.h"

namespace {

using testsupport::EngineTest;
using testsupport::readFile;

std::string dateOf(int day) {
    // Day 0 = 1 January 2020; a plain calendar walk is enough for keys.
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = 2020, m = 0;
    for (;;) {
        int len = mdays[m] + ((m == 1 && y % 4 == 0) ? 1 : 0);
        if (day < len) break;
        day -= len;
        if (++m == 12) m = 0, ++y;
    }
    char b[32];
    std::snprintf(b, sizeof b, "%04d%02d%02d", y, m + 1, day + 1);
    return b;
}

TEST_F(EngineTest, TagsOrderSeekAndNumericKeys) {
    DATA4* d = createExp();
    // rec: date, acc, folder
    append(d, "20230715", 33, 3, 1);    // 1
    append(d, "20230701", 7, 1, 2);     // 2
    append(d, "20230715", 7, 12, 3);    // 3
    append(d, "", 9999, -5, 4);         // 4 blank date
    append(d, "20240101", 101, 0, 5);   // 5
    append(d, "20230701", 7, 2, 6);     // 6 duplicate of record 2's keys
    append(d, "20230801", 33, -12, 7);  // 7
    ASSERT_EQ(i4create(d, "EXP", expTags()), 0) << code4errorText(c4);
    expectConsistent(d);

    d4tagSelect(d, d4tag(d, "EDATE"));
    EXPECT_EQ(walk(d), (std::vector<long>{4, 2, 6, 3, 1, 7, 5}));
    EXPECT_EQ(walkBack(d), (std::vector<long>{5, 7, 1, 3, 6, 2, 4}));
    d4tagSelect(d, d4tag(d, "EACC"));
    EXPECT_EQ(walk(d), (std::vector<long>{2, 6, 3, 1, 7, 5, 4}));
    d4tagSelect(d, d4tag(d, "FOLTAG"));
    EXPECT_EQ(walk(d), (std::vector<long>{7, 4, 5, 2, 6, 1, 3}));

    struct Seek {
        const char* tag;
        const char* key;
        int rc;
        long rec;
    } seeks[] = {
        {"EDATE", "20230701", 0, 2},         // a date alone: first key that starts with it
        {"EDATE", "20230715   7", 0, 3},     // a whole key
        {"EDATE", "20230702", XB_AFTER, 3},  // between keys: on the next greater one
        {"EDATE", "2023", 0, 2},
        {"EDATE", "20990101", XB_EOF, 0},
        {"EDATE", "", 0, 4},
        {"EACC", "  33", 0, 1},
        {"EACC", "  3320230801", 0, 7},
        {"EACC", "  3320230716", XB_AFTER, 7},
        {"EACC", "  34", XB_AFTER, 5},
        {"FOLTAG", "   2", 0, 6},  // PadNumber text on a numeric tag
        {"FOLTAG", "  -5", 0, 4},
        {"FOLTAG", " -12", 0, 7},
        {"FOLTAG", "   0", 0, 5},
        {"FOLTAG", "  12", 0, 3},
        {"FOLTAG", "   4", XB_AFTER, 3},
        {"FOLTAG", "  13", XB_EOF, 0},
        {"FOLTAG", "  -6", XB_AFTER, 4},
    };
    for (const Seek& s : seeks) {
        d4tagSelect(d, d4tag(d, s.tag));
        EXPECT_EQ(d4seek(d, s.key), s.rc) << s.tag << " '" << s.key << "'";
        EXPECT_EQ(d4recNo(d), s.rec) << s.tag << " '" << s.key << "'";
    }
    // A walk goes on from a seek, and from a record reached with d4go.
    d4tagSelect(d, d4tag(d, "EDATE"));
    ASSERT_EQ(d4seek(d, "20230715"), 0);
    EXPECT_EQ(d4skip(d, 1), 0);
    EXPECT_EQ(d4recNo(d), 1);
    ASSERT_EQ(d4go(d, 6), 0);
    EXPECT_EQ(d4skip(d, 1), 0);
    EXPECT_EQ(d4recNo(d), 3);
    ASSERT_EQ(d4go(d, 6), 0);
    EXPECT_EQ(d4skip(d, -1), 0);
    EXPECT_EQ(d4recNo(d), 2);
    ASSERT_EQ(d4go(d, 4), 0);
    EXPECT_EQ(d4skip(d, -1), XB_BOF);
    EXPECT_EQ(d4recNo(d), 4);
    EXPECT_EQ(d4tagSelected(d), d4tag(d, "EDATE"));
    d4tagSelect(d, nullptr);
    EXPECT_EQ(d4tagSelected(d), nullptr);
    EXPECT_EQ(walk(d), (std::vector<long>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(EngineTest, TagFileHeaderIsAClipperConditionalIndex) {
    DATA4* d = createExp();
    ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
    ASSERT_EQ(d4close(d), 0);
    std::string f = readFile(dir.file("EDate.ntx"));
    ASSERT_EQ(f.size(), 2048u);
    auto u16 = [&](size_t at) { return uint8_t(f[at]) | uint8_t(f[at + 1]) << 8; };
    EXPECT_EQ(u16(0), 7);
    EXPECT_EQ(u16(4) | u16(6) << 16, 1024);
    EXPECT_EQ(u16(8), 0);
    EXPECT_EQ(u16(12), 20);
    EXPECT_EQ(u16(14), 12);
    EXPECT_EQ(u16(18), 44);
    EXPECT_EQ(u16(20), 22);
    EXPECT_EQ(std::string(&f[22]), "DTOS(EXPDATE) + STR(ACCNO,4)");
    EXPECT_EQ(std::string(&f[282]), ".NOT. DELETED()");
    EXPECT_EQ(std::string(&f[538]), "EDATE");
    std::string fol = readFile(dir.file("FolTag.ntx"));
    EXPECT_EQ(std::string(&fol[22]), "FOLNO");
    EXPECT_EQ(uint8_t(fol[14]), 4);
    std::string group = readFile(dir.file("EXP.cgp"));
    EXPECT_EQ(group.substr(0, 22), "XBGROUP 3\nSTATE CLEAN ");
}

TEST_F(EngineTest, BuiltTreesAreWellFormedAtPageBoundaries) {
    // 44 keys fill one page of a 12-byte key; 45 need a root over two leaves;
    // 2024 = 44 + 45*44 is a full two-level tree, 2025 needs a third level.
    for (int n : {0, 1, 44, 45, 89, 2024, 2025, 5000}) {
        SCOPED_TRACE(n);
        std::string name = "T" + std::to_string(n);
        DATA4* d = createExp(name.c_str());
        for (int i = 0; i < n; ++i) append(d, dateOf(i * 7 % 900).c_str(), i % 13, i % 5, i, "");
        const std::string tagName = "D" + std::to_string(n);
        TAG4INFO tags[] = {
            {tagName.c_str(), "DTOS(EXPDATE) + STR(ACCNO,4)", ".NOT. DELETED()", 0, 0},
            {nullptr, nullptr, nullptr, 0, 0}};
        ASSERT_EQ(i4create(d, nullptr, tags), 0);
        expectConsistent(d);
        d4tagSelect(d, d4tag(d, tagName.c_str()));
        std::vector<long> fwd = walk(d), back = walkBack(d);
        ASSERT_EQ(fwd.size(), static_cast<size_t>(n));
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(fwd, back);
        ASSERT_EQ(d4close(d), 0);
    }
}

// A build sorts keys of few byte values by packing them into numbers, and
// keys of many (a payee of any text) by comparing them; either way every key
// comes in order, equal keys in record order, deleted records left out.
TEST_F(EngineTest, BuiltTagsHoldEveryKeyInOrderEqualKeysByRecord) {
    DATA4* d = createExp();
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        std::string payee;
        for (int j = 0, n = static_cast<int>(rng() % 12); j < n; ++j)
            payee += static_cast<char>(' ' + rng() % 95);
        append(d, dateOf(static_cast<int>(rng() % 40)).c_str(), static_cast<int>(rng() % 7) - 2,
               static_cast<int>(rng() % 4) * 300 - 5, i, i % 3 == 0 ? "same" : payee.c_str());
        if (i % 11 == 0) d4delete(d);
    }
    TAG4INFO tags[] = {{"EDate", "DTOS(EXPDATE) + STR(ACCNO,4)", ".NOT. DELETED()", 0, 0},
                       {"EAcc", "STR(ACCNO,4) + DTOS(EXPDATE)", ".NOT. DELETED()", 0, 0},
                       {"FolTag", "FOLNO", ".NOT. DELETED()", 0, 0},
                       {"Payee", "PAYTO", ".NOT. DELETED()", 0, 0},
                       {"All", "PAYTO + DTOS(EXPDATE)", "", 0, 0},
                       {nullptr, nullptr, nullptr, 0, 0}};
    ASSERT_EQ(i4create(d, nullptr, tags), 0) << code4errorText(c4);
    expectConsistent(d);
    for (const TAG4INFO* t = tags; t->name; ++t) {
        SCOPED_TRACE(t->name);
        TAG4* tag = d4tag(d, t->name);
        d4tagSelect(d, tag);
        std::vector<std::pair<std::string, long>> seen;
        for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1))
            seen.emplace_back(t4keyOfCurrent(tag), d4recNo(d));
        EXPECT_EQ(seen.size(), *t->filter ? 3000u - 273u : 3000u);
        for (size_t i = 1; i < seen.size(); ++i)
            ASSERT_LT(seen[i - 1], seen[i]) << "at " << i;
    }
    ASSERT_EQ(d4close(d), 0);
}

// Random changes against a model of what each tag must hold.
TEST_F(EngineTest, KeysFollowEveryKindOfChange) {
    DATA4* d = createExp();
    ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
    std::mt19937 rng(12345);
    struct Rec {
        std::string date;
        int acc, fol;
        bool deleted;
    };
    std::vector<Rec> model;
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        expectConsistent(d);
        // The date order walk gives the model's order.
        std::vector<std::tuple<std::string, int, long>> want;
        for (size_t i = 0; i < model.size(); ++i)
            if (!model[i].deleted)
                want.emplace_back(model[i].date, model[i].acc, static_cast<long>(i + 1));
        std::sort(want.begin(), want.end());
        std::vector<long> wantRecs;
        for (auto& w : want) wantRecs.push_back(std::get<2>(w));
        d4tagSelect(d, d4tag(d, "EDATE"));
        EXPECT_EQ(walk(d), wantRecs);
    };
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 1500; ++i) {
            int op = static_cast<int>(rng() % 10);
            if (op < 4 || model.empty()) {
                Rec r{dateOf(static_cast<int>(rng() % 400)), static_cast<int>(rng() % 50),
                      static_cast<int>(rng() % 7) - 2, false};
                append(d, r.date.c_str(), r.acc, r.fol, 1, "");
                model.push_back(r);
                continue;
            }
            long recNo = static_cast<long>(rng() % model.size()) + 1;
            ASSERT_EQ(d4go(d, recNo), 0);
            Rec& r = model[static_cast<size_t>(recNo - 1)];
            if (op < 7) {
                r.date = dateOf(static_cast<int>(rng() % 400));
                r.acc = static_cast<int>(rng() % 50);
                ASSERT_EQ(f4assign(d4field(d, "EXPDATE"), r.date.c_str()), 0);
                ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), r.acc), 0);
            } else if (op < 9) {
                d4delete(d);
                r.deleted = true;
            } else {
                d4recall(d);
                r.deleted = false;
            }
            // Every so often the change goes through a seek instead of a move.
            if (i % 17 == 0) {
                d4tagSelect(d, d4tag(d, "EACC"));
                d4seek(d, "  10");
                d4tagSelect(d, nullptr);
            }
        }
        check("after changes");
        if (round % 2 == 1) {
            ASSERT_EQ(d4pack(d), 0);
            std::vector<Rec> kept;
            for (auto& r : model)
                if (!r.deleted) kept.push_back(r);
            model = kept;
            check("after pack");
        }
        ASSERT_EQ(d4close(d), 0);
        d = d4open(c4, "EXP");
        ASSERT_NE(d, nullptr) << code4errorText(c4);
        check("after reopening");
    }
    // Deleting almost everything shrinks the trees and hands pages to the
    // free list. (Each deletion changes the record too, so that its keys go
    // at once rather than being left for a pack.)
    for (size_t i = 0; i < model.size(); ++i) {
        if (i % 50 == 0) continue;
        ASSERT_EQ(d4go(d, static_cast<long>(i + 1)), 0);
        d4delete(d);
        ASSERT_EQ(f4assignDouble(d4field(d, "AMOUNT"), 2), 0);
        model[i].deleted = true;
    }
    check("after deleting most records");
    // New keys then reuse free pages rather than growing the file.
    ASSERT_EQ(d4flush(d), 0);
    size_t before = readFile(dir.file("EDate.ntx")).size();
    for (int i = 0; i < 300; ++i) {
        Rec r{dateOf(i), i % 50, 1, false};
        append(d, r.date.c_str(), r.acc, r.fol, 1, "");
        model.push_back(r);
    }
    check("after refilling");
    ASSERT_EQ(d4flush(d), 0);
    EXPECT_EQ(readFile(dir.file("EDate.ntx")).size(), before);
}

// The group's state line must follow the group file the table has now, also
// after the group was made again while the table stayed open.
// Records only marked deleted keep their keys until a pack makes the tags
// again; whatever needs the tags before that finds them up to date, whether
// a few deletions are taken out key by key or many by making the tags again.
TEST_F(EngineTest, DeletionsLeftToThePackNeverShowInTheTags) {
    struct Rec {
        std::string date;
        int acc;
        bool deleted;
    };
    // The pack of the table, and of the model with it.
    auto pack = [this](DATA4* d, std::vector<Rec>& model) {
        ASSERT_EQ(d4pack(d), 0) << code4errorText(c4);
        std::vector<Rec> kept;
        for (const Rec& r : model)
            if (!r.deleted) kept.push_back(r);
        model = kept;
    };
    const std::map<std::string, std::function<void(DATA4*&, std::vector<Rec>&)>> next = {
        {"walk", [](DATA4*&, std::vector<Rec>&) {}},
        {"seek",
         [&](DATA4*& d, std::vector<Rec>& model) {
             d4tagSelect(d, d4tag(d, "EDATE"));
             ASSERT_NE(d4seek(d, model[3].date.c_str()), XB_EOF);
             EXPECT_FALSE(d4deleted(d)) << d4recNo(d);
         }},
        {"recall",
         [](DATA4*& d, std::vector<Rec>& model) {
             ASSERT_EQ(d4go(d, 4), 0);
             d4recall(d);
             model[3].deleted = false;
             ASSERT_EQ(d4go(d, 5), 0);
         }},
        {"change",
         [](DATA4*& d, std::vector<Rec>& model) {
             ASSERT_EQ(d4go(d, 5), 0);
             ASSERT_EQ(f4assign(d4field(d, "EXPDATE"), "19990101"), 0);
             model[4].date = "19990101";
             ASSERT_EQ(d4go(d, 4), 0);
             ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), 77), 0);
             model[3].acc = 77;
             ASSERT_EQ(d4go(d, 6), 0);
         }},
        {"close",
         [&](DATA4*& d, std::vector<Rec>&) {
             ASSERT_EQ(d4close(d), 0);
             ASSERT_EQ(code4close(c4), 0);
             d = d4open(c4, "EXP");
             ASSERT_NE(d, nullptr) << code4errorText(c4);
         }},
        {"pack", [&](DATA4*& d, std::vector<Rec>& model) { pack(d, model); }},
        // The keys may stay in the tags past the close, while the work goes on.
        {"close, open again",
         [&](DATA4*& d, std::vector<Rec>&) {
             ASSERT_EQ(d4close(d), 0);
             d = d4open(c4, "EXP");
             ASSERT_NE(d, nullptr) << code4errorText(c4);
         }},
        {"close, a reader",
         [&](DATA4*& d, std::vector<Rec>& model) {
             ASSERT_EQ(d4close(d), 0);
             CODE4* reader = code4initP();
             code4directory(reader, dir.path());
             code4readOnly(reader, 1);
             DATA4* r = d4open(reader, "EXP");
             ASSERT_NE(r, nullptr) << code4errorText(reader);
             d4tagSelect(r, d4tag(r, "EDATE"));
             const long live = std::count_if(model.begin(), model.end(),
                                             [](const Rec& m) { return !m.deleted; });
             std::vector<long> seen = walk(r);
             EXPECT_EQ(static_cast<long>(seen.size()), live);
             for (long rec : seen) EXPECT_FALSE(model[static_cast<size_t>(rec - 1)].deleted) << rec;
             EXPECT_EQ(code4initUndoP(reader), 0);
             d = d4open(c4, "EXP");
             ASSERT_NE(d, nullptr) << code4errorText(c4);
         }},
        {"close, pack",
         [&](DATA4*& d, std::vector<Rec>& model) {
             ASSERT_EQ(d4close(d), 0);
             code4accessMode(c4, 1);
             d = d4open(c4, "EXP");
             code4accessMode(c4, 0);
             ASSERT_NE(d, nullptr) << code4errorText(c4);
             pack(d, model);
         }},
    };
    for (int deletions : {30, 1200}) {
        for (const auto& [what, then] : next) {
            SCOPED_TRACE(std::to_string(deletions) + " deletions, then " + what);
            code4safety(c4, 0);
            DATA4* d = createExp();
            std::vector<Rec> model;
            for (int i = 0; i < 4000; ++i) {
                model.push_back({dateOf(i * 37 % 500), i % 50, false});
                append(d, model.back().date.c_str(), model.back().acc, 1, i, "");
            }
            ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
            ASSERT_EQ(d4flush(d), 0);
            for (int i = 0; i < deletions; ++i) {
                const long recNo = 4 + i * 3;
                ASSERT_EQ(d4go(d, recNo), 0);
                d4delete(d);
                model[static_cast<size_t>(recNo - 1)].deleted = true;
            }
            then(d, model);
            if (HasFatalFailure()) return;
            std::vector<std::tuple<std::string, int, long>> want;
            for (size_t i = 0; i < model.size(); ++i)
                if (!model[i].deleted)
                    want.emplace_back(model[i].date, model[i].acc, static_cast<long>(i + 1));
            std::sort(want.begin(), want.end());
            std::vector<long> wantRecs;
            for (auto& w : want) wantRecs.push_back(std::get<2>(w));
            d4tagSelect(d, d4tag(d, "EDATE"));
            EXPECT_EQ(walk(d), wantRecs);
            expectConsistent(d);
            ASSERT_EQ(d4close(d), 0);
            ASSERT_EQ(code4close(c4), 0);
            d = d4open(c4, "EXP");
            ASSERT_NE(d, nullptr) << code4errorText(c4);
            expectConsistent(d);
            ASSERT_EQ(d4close(d), 0);
        }
    }
}

// Many deletions closed before their pack: the close makes no tag again
// (the pack will), and the tags are made once, by the pack; without a pack
// the end of the work brings them up to date.
TEST_F(EngineTest, AClosePutsOffTheTagsOfManyDeletionsToThePack) {
    auto inode = [this](const char* name) {
        struct stat st {};
        EXPECT_EQ(::stat(dir.file(name).c_str(), &st), 0) << name;
        return st.st_ino;
    };
    for (bool packs : {true, false}) {
        SCOPED_TRACE(packs ? "pack" : "no pack");
        code4safety(c4, 0);
        DATA4* d = createExp();
        for (int i = 0; i < 2000; ++i) append(d, dateOf(i % 300).c_str(), i % 40, 1, i, "");
        ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
        ASSERT_EQ(d4flush(d), 0);
        const auto before = inode("EDate.ntx");
        for (long recNo = 1; recNo <= 1500; ++recNo) {
            ASSERT_EQ(d4go(d, recNo), 0);
            d4delete(d);
        }
        ASSERT_EQ(d4close(d), 0);
        EXPECT_EQ(inode("EDate.ntx"), before);
        if (packs) {
            code4accessMode(c4, 1);
            d = d4open(c4, "EXP");
            code4accessMode(c4, 0);
            ASSERT_NE(d, nullptr) << code4errorText(c4);
            ASSERT_EQ(d4pack(d), 0) << code4errorText(c4);
            EXPECT_EQ(d4recCountDo(d), 500);
            ASSERT_EQ(d4close(d), 0);
        }
        ASSERT_EQ(code4close(c4), 0);
        d = d4open(c4, "EXP");
        ASSERT_NE(d, nullptr) << code4errorText(c4);
        d4tagSelect(d, d4tag(d, "EACC"));
        EXPECT_EQ(walk(d).size(), 500u);
        expectConsistent(d);
        ASSERT_EQ(d4close(d), 0);
        ASSERT_EQ(code4close(c4), 0);
    }
}

TEST_F(EngineTest, GroupStateFollowsAGroupMadeAgain) {
    DATA4* d = createExp();
    append(d, "20230101", 1, 1, 1, "");
    append(d, "20230102", 2, 1, 2, "");
    ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
    ASSERT_EQ(d4go(d, 1), 0);
    ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), 5), 0);
    ASSERT_EQ(d4flush(d), 0);
    code4safety(c4, 0);
    ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
    code4safety(c4, 1);
    ASSERT_EQ(d4go(d, 1), 0);
    ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), 6), 0);
    ASSERT_EQ(d4go(d, 2), 0);
    EXPECT_EQ(readFile(dir.file("EXP.cgp")).substr(10, 12), "STATE OPEN  ");
    // A close leaves the mark to the end of the work, for the save that opens it again.
    ASSERT_EQ(d4close(d), 0);
    EXPECT_EQ(readFile(dir.file("EXP.cgp")).substr(10, 12), "STATE OPEN  ");
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    ASSERT_EQ(code4close(c4), 0);
    EXPECT_EQ(readFile(dir.file("EXP.cgp")).substr(10, 12), "STATE CLEAN ");
}

// A save closes and reopens its table and keeps the tag pages it had read;
// they must never outlive a change made to the file by anyone else.
TEST_F(EngineTest, PagesKeptOverASaveNeverHideAnotherWriter) {
    DATA4* d = createExp();
    for (int i = 0; i < 3000; ++i) append(d, dateOf(i % 700).c_str(), i % 40, i % 5, i, "");
    ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
    d4tagSelect(d, d4tag(d, "EDATE"));
    ASSERT_EQ(d4top(d), 0);
    ASSERT_EQ(d4close(d), 0);  // pages kept
    // Another context changes keys in between.
    CODE4* other = code4initP();
    code4directory(other, dir.path());
    DATA4* o = d4open(other, "EXP");
    ASSERT_NE(o, nullptr);
    for (long r = 1; r <= 3000; r += 7) {
        ASSERT_EQ(d4go(o, r), 0);
        ASSERT_EQ(f4assign(d4field(o, "EXPDATE"), "19990101"), 0);
    }
    ASSERT_EQ(d4close(o), 0);
    code4initUndoP(other);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    expectConsistent(d);
    d4tagSelect(d, d4tag(d, "EDATE"));
    ASSERT_EQ(d4seek(d, "19990101"), 0);
    EXPECT_EQ(d4recNo(d), 1);
    // Saves one after another reuse the pages and stay right.
    for (long r = 2; r <= 3000; r += 97) {
        ASSERT_EQ(d4go(d, r), 0);
        ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), 99), 0);
        ASSERT_EQ(d4close(d), 0);
        d = d4open(c4, "EXP");
        ASSERT_NE(d, nullptr);
    }
    expectConsistent(d);
}

}  // namespace
