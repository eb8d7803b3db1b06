// Ids of Quillet's popup menus: the repository trees' menus, chosen by the item and the tab, and
// the version report's menu. Each names one menu layout of the command table.
#pragma once

namespace popup_menu {
constexpr int RepositoryRoot = 166;            // the root item "Repository", on either tab
constexpr int DefaultVersionRepository = 167;  // "default" of the default database, Version tab
constexpr int VersionRepository = 168;         // any other repository on the Version tab
constexpr int VersionReport = 269;             // the rows of the version report
constexpr int DefaultBaseline = 270;           // "default" of the default database, BaseLine tab
constexpr int Baseline = 271;                  // any other baseline; it keeps its name
}  // namespace popup_menu
