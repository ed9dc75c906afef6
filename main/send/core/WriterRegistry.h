#pragma once
// The writers the dispatcher can call, by their names. A target whose writer has not been built
// into this program yet has no entry: the dispatcher logs that it could not serve it.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "main/send/core/SendEnvironment.h"
#include "main/send/core/SendResult.h"

namespace qz::send {

using WriterFn = std::function<SendResultCode(SendContext&)>;

class WriterRegistry {
public:
    // `failure`: the code the writer gives a step of its own that failed (a file writer's 17, the
    // database targets' 13), recorded when the writer is ended by a failure it did not catch.
    void Add(std::string name, WriterFn fn, SendResultCode failure = code::NoFolder)
    {
        writers_[std::move(name)] = {std::move(fn), failure};
    }
    const WriterFn* Find(std::string_view name) const
    {
        auto it = writers_.find(std::string(name));
        return it == writers_.end() ? nullptr : &it->second.fn;
    }
    SendResultCode FailureCode(std::string_view name) const
    {
        auto it = writers_.find(std::string(name));
        return it == writers_.end() ? code::NoFolder : it->second.failure;
    }
private:
    struct Entry {
        WriterFn fn;
        SendResultCode failure;
    };
    std::map<std::string, Entry> writers_;
};

// Every writer built into the program (one line per writer in WriterRegistry.cpp).
const WriterRegistry& BuiltInWriters();

// One row of the fixed target order: the settings section and the writer it selects for a send
// (empty when the row runs nothing for this record).
struct TargetRow {
    int order;
    const char* section;
    std::function<std::string(const SendContext&)> choose;
};

// The 44 targets in the order the dispatcher runs them.
const std::vector<TargetRow>& TargetOrder();

} // namespace qz::send
