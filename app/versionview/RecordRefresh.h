// Fetching the open repository's records again after a command changed its store.
#pragma once
#include "OpenRepository.h"

// Replaces `repo.records` with the store's live records. On failure the records stay as they
// were and the store's code is returned; DBM_OK otherwise.
int refetch_records(OpenRepository& repo);
