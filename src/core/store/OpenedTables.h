// The tables a piece of work opens for itself, closed again at its end; those
// its caller had open stay open.
#pragma once

#include <initializer_list>
#include <vector>

#include "core/Result.h"
#include "core/store/DataStore.h"

class OpenedTables {
  public:
    explicit OpenedTables(DataStore& books) : books_(books) {}
    ~OpenedTables() { static_cast<void>(close()); }
    OpenedTables(const OpenedTables&) = delete;
    OpenedTables& operator=(const OpenedTables&) = delete;

    Result open(std::initializer_list<TableId> ids) {
        for (TableId id : ids)
            if (!books_.isOpen(id)) {
                if (Result opened = books_.open(id); !opened) return opened;
                opened_.push_back(id);
            }
        return Result::ok();
    }
    // Closes them; fails as the first close that fails.
    Result close() {
        Result r = Result::ok();
        for (TableId id : opened_)
            if (Result closed = books_.close(id); r && !closed) r = std::move(closed);
        opened_.clear();
        return r;
    }

  private:
    DataStore& books_;
    std::vector<TableId> opened_;
};
