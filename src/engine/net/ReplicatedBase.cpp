/*
 * Registers a replicated variable with its owning component and sends permission checks and write
 * notices there, so the component alone decides.
 */
#include "engine/net/ReplicatedBase.h"
#include "engine/net/NetworkedComponent.h"

namespace bramble {

ReplicatedBase::ReplicatedBase(NetworkedComponent* owner, const char* name) : owner_(owner), name_(name) {
    owner->AddVariable(this, index_);
}

bool ReplicatedBase::MayWrite() const {
    return owner_->MayWriteVariable(*this);
}

void ReplicatedBase::Written() {
    owner_->VariableWritten(*this);
}

} // namespace bramble
