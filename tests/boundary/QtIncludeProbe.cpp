// Built only by the boundary test: it must fail at its Qt include, as any core source would.
#include "OptionsChange.h"
#include "RepositoryXml.h"
#include "VersionCheckIn.h"
#include "VersionMover.h"

#include <QString>

QString probe()
{
    return QString();
}
