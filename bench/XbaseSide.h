// The benchmark's steps on our table engine, through its call interface only.
#pragma once

#include <string>

#include "EngineSide.h"

struct CODE4;
struct DATA4;
struct FIELD4;
struct TAG4;

namespace bench {

class XbaseSide : public EngineSide {
  public:
    XbaseSide();
    ~XbaseSide() override;
    XbaseSide(const XbaseSide&) = delete;
    XbaseSide& operator=(const XbaseSide&) = delete;

    const char* name() const override { return "ours"; }
    void reset(const std::string& dir) override;
    void close() override;
    void append(const DataSet& data) override;
    void buildTags() override;
    void reopen() override;
    uint64_t monthWalk(const Workload& w) override;
    uint64_t accountWalk(const Workload& w) override;
    uint64_t saves(const Workload& w) override;
    uint64_t browse(const Workload& w) override;
    long deleteAndPack(const Workload& w) override;
    uint64_t tableDigest() override;
    uint64_t orderDigest() override;

    // Builds one tag alone into a group of its own (0 = EDate, 1 = EAcc) and
    // returns the seconds i4create took. Leaves the table open without tags.
    double buildOneTag(int which);
    // d4check over the open tags; an index out of step is an engine error.
    void verifyTags();
    std::string tablePath() const;

    // Where saves() spent its time since clearSaveSplit(), in seconds.
    struct SaveSplit {
        double edit = 0;     // d4go and the assignments
        double close = 0;    // d4close, which writes the record and its keys
        double open = 0;     // d4open with its group, the handles, the tag
        double restore = 0;  // d4go back to the record and reading it
    };
    const SaveSplit& lastSaveSplit() const { return split_; }
    // saves() adds its times to the split; this starts it again.
    void clearSaveSplit() { split_ = SaveSplit(); }

  private:
    enum Field {
        kDate,
        kCheckNo,
        kAccount,
        kFolder,
        kPayTo,
        kAmount,
        kLgste,
        kGste,
        kMemo,
        kArchive,
        kFieldCount
    };

    [[noreturn]] void fail(const char* call) const;
    void check(int rc, const char* call) const {
        if (rc < 0) fail(call);
    }
    void checkPending(const char* call) const;
    void open(bool withGroup);
    void takeFields();
    void selectTag(TAG4* tag);

    CODE4* c4_;
    DATA4* d4_ = nullptr;
    FIELD4* f_[kFieldCount] = {};
    TAG4* eDate_ = nullptr;
    TAG4* eAcc_ = nullptr;
    std::string dir_;
    SaveSplit split_;
};

}  // namespace bench
