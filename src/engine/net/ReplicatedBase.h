#pragma once
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"
#include <cstdint>

namespace bramble {

class NetworkedComponent;

// The untyped side of a replicated variable, through which its component writes and reads it
// for the network.
class ReplicatedBase {
public:
    ReplicatedBase(NetworkedComponent* owner, const char* name);
    virtual ~ReplicatedBase() = default;
    ReplicatedBase(const ReplicatedBase&) = delete;
    ReplicatedBase& operator=(const ReplicatedBase&) = delete;

    const char* Name() const { return name_; }
    uint32_t Index() const { return index_; }
    virtual const char* TypeCode() const = 0;
    virtual void WriteValue(WireWriter& w) const = 0;
    enum class ReadMode { Check, Apply, ApplyAndNotify };
    // Takes a value from the host (Check only decodes). The callback runs only with
    // ApplyAndNotify and when the value changes; a malformed value changes nothing.
    virtual bool ReadValue(WireReader& r, ReadMode mode) = 0;

protected:
    // False (logged) when this device may not write the variable now.
    bool MayWrite() const;
    // Tells the network about a write the host made.
    void Written();

    NetworkedComponent* owner_;
    const char* name_;
    uint32_t index_ = 0;
};

} // namespace bramble
