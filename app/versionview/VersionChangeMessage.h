// The one table of texts for the refusals of a change to a stored version, shared by Add Memo
// and Move, whose statuses each carry the refusals version_change_check() gives.
#pragma once
#include "BaselineAdmission.h"
#include "Repositories.h"

#include <string>

// The text for one of the statuses version_change_check() gives, in the command's own `Status`:
// nothing for Ok and NoVersion, the refusal for NotOpen, StoreDamaged, StoreReadOnly and
// `locked` (the command's status for a locked baseline). Empty for any other status, which the
// command words itself.
template <class Status>
std::string version_change_message(Status status, Status locked, const std::string& repository)
{
    if (status == Status::NotOpen)
        return "The repository is not open!";
    if (status == Status::StoreDamaged)
        return kDamagedStoreText;
    if (status == Status::StoreReadOnly)
        return kReadOnlyStoreText;
    if (status == locked)
        return baseline_locked_message(repository);
    return {};
}
