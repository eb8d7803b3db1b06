// The registry keys that let the Explorer context menu and the Office add-ins find the programs.
#pragma once

class Registry;

// Writes the context-menu handler key and the six add-in keys, in that order. A key that cannot
// be written is skipped and the others are still written. Returns how many keys failed (0: all written).
int WriteIntegrationKeys(Registry& registry);
