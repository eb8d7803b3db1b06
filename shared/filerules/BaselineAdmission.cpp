// The admission of a file into a baseline repository and its refusal texts.
#include "BaselineAdmission.h"

#include "BaselineFiles.h"

// The three questions are asked in a fixed order, and the first refusal found is the answer. The
// `stored` callback is called last, so the store is opened only for a file that neither the lock
// nor the list has already turned away.
BaselineAdmission admit_to_baseline(const std::string& dbFolder, const std::string& repository,
                                    const std::string& fileName, const StoredVersionQuery& stored)
{
    // Only the value 1 counts as locked. IsBaselineLocked also gives 1 when the marker's presence
    // cannot be settled, so such a baseline refuses every file.
    if (IsBaselineLocked(dbFolder, repository) == 1)
        return BaselineAdmission::Locked;
    const int listed = IsFileInBaselineList(dbFolder, repository, fileName);
    // A name with no stem, such as ".profile", gives 0 here and so reads as not listed.
    if (listed == 0)
        return BaselineAdmission::NotListed;
    // Every other value, such as -1 for an unusable repository name or a list that could not be
    // read or created, means the list is unreadable.
    if (listed != kListed)
        return BaselineAdmission::ListUnreadable;
    const std::optional<bool> already = stored();
    if (!already)
        return BaselineAdmission::VersionsUnreadable;
    return *already ? BaselineAdmission::AlreadyStored : BaselineAdmission::Admitted;
}

namespace {

// Whole records and listing entries alike.
template <class Version>
bool holdsNamed(const std::vector<Version>& versions, const std::string& fileName)
{
    // Each element's `fname` is compared exactly, so "Plan.doc" does not match "plan.doc".
    for (const Version& r : versions) {
        if (fileName == r.fname)
            return true;
    }
    return false;
}

}  // namespace

bool holds_version_named(const std::vector<dbm_record>& records, const std::string& fileName)
{
    return holdsNamed(records, fileName);
}

bool holds_listed_version_named(const std::vector<dbm_entry>& entries, const std::string& fileName)
{
    return holdsNamed(entries, fileName);
}

std::string baseline_locked_message(const std::string& repository)
{
    return "The baseline repository " + repository + " has been locked!";
}

std::string baseline_admission_message(BaselineAdmission admission, const std::string& repository,
                                       const std::optional<std::string>& path)
{
    // With a path of "/db/in/Plan.doc" the text begins "The file /db/in/Plan.doc"; without one it
    // begins "The file".
    const std::string file = path ? "The file " + *path : std::string("The file");
    switch (admission) {
    case BaselineAdmission::Admitted:
    case BaselineAdmission::VersionsUnreadable:
        return {};
    case BaselineAdmission::Locked:
        return baseline_locked_message(repository);
    case BaselineAdmission::NotListed:
        return file + " is not in this baseline's pre-defined files list!";
    case BaselineAdmission::ListUnreadable:
        return "The baseline's pre-defined files list cannot be opened!";
    case BaselineAdmission::AlreadyStored:
        return file + " is already in this baseline repository!";
    }
    // Reached only for a value outside the enumeration.
    return {};
}
